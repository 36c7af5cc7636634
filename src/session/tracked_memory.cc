#include "session/tracked_memory.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvix {

namespace {

// A page records up to 4095 live blocks, as the program has always kept its bookkeeping; an index from block
// address to slot makes recording and releasing independent of the number of live blocks.
constexpr size_t kSlotsPerPage = 4095;

/// One live block: its address and size.
struct BlockSlot {
  void* block = nullptr;
  size_t size = 0;
};

/// A bookkeeping page: its slots and a stack of the free ones.
struct BookkeepingPage {
  BookkeepingPage() {
    for (size_t i = 0; i < kSlotsPerPage; ++i)
      free_slots[i] = static_cast<uint16_t>(kSlotsPerPage - 1 - i);
  }
  bool empty() const { return free_count == kSlotsPerPage; }

  std::array<BlockSlot, kSlotsPerPage> slots{};
  std::array<uint16_t, kSlotsPerPage> free_slots{};
  size_t free_count = kSlotsPerPage;
  /// Whether the page stands in pages_with_room.
  bool listed_with_room = true;
};

/// Where a live block is recorded.
struct BlockLocation {
  BookkeepingPage* page;
  uint16_t slot;
};

/// The whole bookkeeping of the run.
struct Bookkeeping {
  ~Bookkeeping() { release(); }

  void release() {
    for (auto& [block, location] : index)
      std::free(const_cast<void*>(block));
    index.clear();
    pages_with_room.clear();
    pages.clear();
  }

  /// Newest first.
  std::list<std::unique_ptr<BookkeepingPage>> pages;
  /// Pages that may have a free slot; a page that filled up is dropped when next looked at.
  std::vector<BookkeepingPage*> pages_with_room;
  std::unordered_map<const void*, BlockLocation> index;
  AllocationFailure on_failure;
};

Bookkeeping& bookkeeping() {
  static Bookkeeping instance;
  return instance;
}

void report_failure(size_t size, const char* module, int line) {
  char message[256];
  std::snprintf(message, sizeof message,
                "\nError: Could not allocate %zu bytes for Drovex use in module %s, line %d", size,
                module ? module : "", line);
  release_all();
  Bookkeeping& books = bookkeeping();
  if (books.on_failure) {
    books.on_failure(message);
    return;
  }
  std::fputs(message, stdout);
  std::fputs("\n\nPress return to exit", stdout);
  std::fflush(stdout);
  std::fgetc(stdin);
  std::exit(1);
}

BookkeepingPage* page_with_room(const char* module, int line) {
  Bookkeeping& books = bookkeeping();
  auto& rooms = books.pages_with_room;
  while (!rooms.empty() && rooms.back()->free_count == 0) {
    rooms.back()->listed_with_room = false;
    rooms.pop_back();
  }
  if (!rooms.empty()) return rooms.back();
  std::unique_ptr<BookkeepingPage> page(new (std::nothrow) BookkeepingPage);
  if (!page) {
    report_failure(sizeof(BookkeepingPage), module, line);
    return nullptr;
  }
  rooms.push_back(page.get());
  books.pages.push_front(std::move(page));
  return rooms.back();
}

}  // namespace

void set_allocation_failure(AllocationFailure on_failure) {
  bookkeeping().on_failure = std::move(on_failure);
}

void* tracked_alloc(size_t size, const char* module, int line) {
  if (size == 0) return nullptr;
  void* block = std::calloc(1, size);
  if (block == nullptr) {
    report_failure(size, module, line);
    return nullptr;
  }
  BookkeepingPage* page = page_with_room(module, line);
  if (page == nullptr) {
    std::free(block);
    return nullptr;
  }
  const uint16_t slot = page->free_slots[--page->free_count];
  page->slots[slot] = BlockSlot{block, size};
  bookkeeping().index.emplace(block, BlockLocation{page, slot});
  return block;
}

void* untracked_alloc(size_t size, const char* module, int line) {
  if (size == 0) return nullptr;
  void* block = std::calloc(1, size);
  if (block == nullptr) report_failure(size, module, line);
  return block;
}

void tracked_free(void* block) {
  if (block == nullptr) return;
  Bookkeeping& books = bookkeeping();
  const auto found = books.index.find(block);
  // A block that is not recorded (never handed out, or already returned) is left alone.
  if (found == books.index.end()) return;
  const BlockLocation location = found->second;
  books.index.erase(found);
  location.page->slots[location.slot] = BlockSlot{};
  location.page->free_slots[location.page->free_count++] = location.slot;
  if (!location.page->listed_with_room) {
    location.page->listed_with_room = true;
    books.pages_with_room.push_back(location.page);
  }
  std::free(block);
}

void untracked_free(void* block) {
  std::free(block);
}

void release_empty_pages() {
  Bookkeeping& books = bookkeeping();
  std::erase_if(books.pages_with_room, [](const BookkeepingPage* page) { return page->empty(); });
  books.pages.remove_if([](const std::unique_ptr<BookkeepingPage>& page) { return page->empty(); });
}

void release_all() {
  bookkeeping().release();
}

size_t tracked_block_count() {
  return bookkeeping().index.size();
}

size_t tracked_page_count() {
  return bookkeeping().pages.size();
}

}  // namespace tolvix
