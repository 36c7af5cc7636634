// Tracked allocation must stay fast however many blocks a command holds: 100,000 blocks recorded and
// returned in any order should take milliseconds, not the quadratic time of walking the bookkeeping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "session/tracked_memory.h"

using namespace tolvix;

namespace {

// Times how tracked memory copes with 100,000 live 24-byte blocks. tracked_blocks() allocates them
// all and then frees them one by one in a chosen order, while BM_TrackedReleaseAll drops them with
// a single release_all(). Both count blocks as items, so the rates can be compared directly: a
// cost that depends on where a block sits in the bookkeeping shows up as a gap between the orders.
constexpr size_t kBlocks = 100000;

enum class ReleaseOrder { InOrder, Reverse, Random };

void tracked_blocks(benchmark::State& state, ReleaseOrder order) {
  std::vector<size_t> release_order(kBlocks);
  std::iota(release_order.begin(), release_order.end(), size_t{0});
  if (order == ReleaseOrder::Reverse) std::reverse(release_order.begin(), release_order.end());
  // The fixed seed gives the same shuffled order on each run, so results can be compared.
  if (order == ReleaseOrder::Random)
    std::shuffle(release_order.begin(), release_order.end(), std::mt19937(42));
  std::vector<void*> blocks(kBlocks);
  for (auto _ : state) {
    for (size_t i = 0; i < kBlocks; ++i)
      blocks[i] = tracked_alloc(24, "memory_bench", __LINE__);
    // release_order is a permutation of the indexes, so each block is freed exactly once.
    for (size_t index : release_order)
      tracked_free(blocks[index]);
    release_empty_pages();
    benchmark::DoNotOptimize(blocks.data());
  }
  release_all();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlocks));
}

void BM_TrackedReleaseInOrder(benchmark::State& state) {
  tracked_blocks(state, ReleaseOrder::InOrder);
}
void BM_TrackedReleaseReverse(benchmark::State& state) {
  tracked_blocks(state, ReleaseOrder::Reverse);
}
void BM_TrackedReleaseRandom(benchmark::State& state) {
  tracked_blocks(state, ReleaseOrder::Random);
}

void BM_TrackedReleaseAll(benchmark::State& state) {
  for (auto _ : state) {
    for (size_t i = 0; i < kBlocks; ++i)
      benchmark::DoNotOptimize(tracked_alloc(24, "memory_bench", __LINE__));
    // The pointers were not kept, so this call is the sole release.
    release_all();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlocks));
}

}  // namespace

BENCHMARK(BM_TrackedReleaseInOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackedReleaseReverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackedReleaseRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackedReleaseAll)->Unit(benchmark::kMillisecond);
