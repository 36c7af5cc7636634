#pragma once
// Tracked allocation: every block handed out is recorded so that the end of the run, or a fatal
// condition, can return all of them at once. Recording and releasing are constant-time.

#include <cstddef>
#include <functional>
#include <string_view>

namespace tolvix {

/// Ends the program after an allocation failed; gets the whole failure message. Must not return.
using AllocationFailure = std::function<void(std::string_view message)>;

/// Installs what happens when the system has no memory left (the default prints and exits with 1).
void set_allocation_failure(AllocationFailure on_failure);

/// A zero-filled block of `size` bytes, recorded; a size of 0 gives a null pointer and records nothing.
/// `module` and `line` name the caller; they appear only in the failure message.
void* tracked_alloc(size_t size, const char* module, int line);
/// The same without recording.
void* untracked_alloc(size_t size, const char* module, int line);
/// Returns a recorded block; a null or unknown block is left alone.
void tracked_free(void* block);
/// Returns an untracked block.
void untracked_free(void* block);
/// Drops the bookkeeping pages that record no block.
void release_empty_pages();
/// Returns every recorded block and every bookkeeping page.
void release_all();
/// How many recorded blocks are live.
size_t tracked_block_count();
/// How many bookkeeping pages exist.
size_t tracked_page_count();

}  // namespace tolvix
