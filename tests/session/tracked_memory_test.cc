/*
 * Exercises an allocator that zero-fills its blocks and records the tracked ones on bookkeeping
 * pages, reading the block and page counts to see what each call changed. That record is shared by
 * the whole process, so the fixture empties it before and after its tests. The page tests allocate
 * just past a multiple of the page capacity, where a page opens or empties. The last two tests
 * make an allocation fail: with a handler the caller gets a message and null, without one the
 * process prints and exits.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "session/tracked_memory.h"

namespace tolvix {

namespace {

// One bookkeeping page records this many blocks.
constexpr size_t kBlocksPerPage = 4095;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A size the system refuses at once (more than half the address space).
constexpr size_t kImpossibleSize = std::numeric_limits<size_t>::max() / 2 + 1;

class TrackedMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { release_all(); }
  void TearDown() override {
    // The handler goes first, because the failure test's handler refers to a vector local to the
    // test body, which is gone by now.
    set_allocation_failure(nullptr);
    release_all();
  }

  // Blocks come back in allocation order, so after a fresh start the first 4095 entries are the
  // ones recorded on the first page.
  std::vector<void*> allocate(size_t count) {
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i)
      blocks.push_back(tracked_alloc(8, "memory_test", 1));
    return blocks;
  }
};

TEST_F(TrackedMemoryTest, BlocksAreZeroFilledAndRecorded) {
  auto* first = static_cast<unsigned char*>(tracked_alloc(100, "memory_test", 10));
  auto* second = static_cast<unsigned char*>(tracked_alloc(3, "memory_test", 11));
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(std::vector<unsigned char>(100, 0), std::vector<unsigned char>(first, first + 100));
  EXPECT_EQ(std::vector<unsigned char>(3, 0), std::vector<unsigned char>(second, second + 3));
  EXPECT_EQ(2u, tracked_block_count());
  EXPECT_EQ(1u, tracked_page_count());
}

TEST_F(TrackedMemoryTest, SizeZeroGivesNullAndRecordsNothing) {
  EXPECT_EQ(nullptr, tracked_alloc(0, "memory_test", 1));
  EXPECT_EQ(nullptr, untracked_alloc(0, "memory_test", 1));
  EXPECT_EQ(0u, tracked_block_count());
  EXPECT_EQ(0u, tracked_page_count());
}

TEST_F(TrackedMemoryTest, DoubleNullAndUnknownReleasesAreIgnored) {
  void* block = tracked_alloc(16, "memory_test", 1);
  void* kept = tracked_alloc(16, "memory_test", 2);
  tracked_free(block);
  tracked_free(block);
  tracked_free(nullptr);
  // Not handed out by the tracked allocator: it must stay valid (a release would be a double free below).
  void* foreign = std::malloc(16);
  tracked_free(foreign);
  // Only the exact start address of a block identifies it; one byte further in counts as unknown,
  // so kept is still recorded afterwards.
  tracked_free(static_cast<char*>(kept) + 1);
  std::free(foreign);
  EXPECT_EQ(1u, tracked_block_count());
  tracked_free(kept);
  EXPECT_EQ(0u, tracked_block_count());
}

TEST_F(TrackedMemoryTest, UntrackedBlocksAreNotRecorded) {
  void* block = untracked_alloc(32, "memory_test", 1);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0u, tracked_block_count());
  tracked_free(block);  // unknown to the bookkeeping: left alone
  untracked_free(block);
}

TEST_F(TrackedMemoryTest, ReleaseAllReturnsEveryBlockAndPage) {
  // 2 * 4095 + 1 = 8191 blocks fill two pages and put a single block on a third.
  allocate(2 * kBlocksPerPage + 1);
  EXPECT_EQ(2 * kBlocksPerPage + 1, tracked_block_count());
  EXPECT_EQ(3u, tracked_page_count());
  release_all();
  EXPECT_EQ(0u, tracked_block_count());
  EXPECT_EQ(0u, tracked_page_count());
}

TEST_F(TrackedMemoryTest, ReleaseEmptyPagesDropsOnlyPagesThatRecordNothing) {
  // 4096 blocks leave the last one alone on the second page, so freeing the first 4095 empties
  // page one while page two must survive until its own block goes.
  std::vector<void*> blocks = allocate(kBlocksPerPage + 1);
  ASSERT_EQ(2u, tracked_page_count());
  for (size_t i = 0; i < kBlocksPerPage; ++i)
    tracked_free(blocks[i]);
  release_empty_pages();
  EXPECT_EQ(1u, tracked_page_count());
  EXPECT_EQ(1u, tracked_block_count());
  tracked_free(blocks[kBlocksPerPage]);
  release_empty_pages();
  EXPECT_EQ(0u, tracked_page_count());
}

TEST_F(TrackedMemoryTest, FreedSlotsAreReusedBeforeANewPage) {
  std::vector<void*> blocks = allocate(kBlocksPerPage);
  tracked_free(blocks[17]);
  // The full page has just the freed slot open, so this block must land there; the next allocation
  // finds no slot and opens page two.
  blocks[17] = tracked_alloc(8, "memory_test", 1);
  EXPECT_EQ(1u, tracked_page_count());
  allocate(1);
  EXPECT_EQ(2u, tracked_page_count());
}

TEST_F(TrackedMemoryTest, BlocksStayUsableAfterEmptyPagesAreDropped) {
  // 4097 blocks put two on the second page; with ten more it records 12, and one release leaves
  // 11.
  std::vector<void*> blocks = allocate(kBlocksPerPage + 2);
  for (size_t i = 0; i < kBlocksPerPage; ++i)
    tracked_free(blocks[i]);
  release_empty_pages();
  // The remaining page still records its blocks, and new blocks find room in it.
  allocate(10);
  EXPECT_EQ(12u, tracked_block_count());
  EXPECT_EQ(1u, tracked_page_count());
  tracked_free(blocks[kBlocksPerPage]);
  EXPECT_EQ(11u, tracked_block_count());
}

TEST_F(TrackedMemoryTest, AllocationFailureReportsReleasesAllAndCallsTheHandler) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator aborts on an impossible size";
  std::vector<std::string> messages;
  set_allocation_failure([&messages](std::string_view message) { messages.emplace_back(message); });
  // These three blocks exist so that the failure has something to release; the counts below must
  // drop to zero.
  allocate(3);
  EXPECT_EQ(nullptr, tracked_alloc(kImpossibleSize, "drovex_storage", 412));
  EXPECT_EQ(std::vector<std::string>{"\nError: Could not allocate " + std::to_string(kImpossibleSize) +
                                     " bytes for Drovex use in module drovex_storage, line 412"},
            messages);
  EXPECT_EQ(0u, tracked_block_count());
  EXPECT_EQ(0u, tracked_page_count());
}

TEST(TrackedMemoryDeathTest, AllocationFailureWithoutHandlerPrintsAndExitsWithOne) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator aborts on an impossible size";
  // The death test matches standard error alone, so standard output is joined to it. Reading from
  // /dev/null ends the wait for the return key at once, and exit code 3 sets a failed redirection
  // apart from the expected 1.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(3);
        set_allocation_failure(nullptr);
        untracked_alloc(kImpossibleSize, "drovex_soap", 7);
      },
      ::testing::ExitedWithCode(1),
      "^\nError: Could not allocate [0-9]+ bytes for Drovex use in module drovex_soap, line 7\n\nPress "
      "return to "
      "exit$");
}

}  // namespace

}  // namespace tolvix
