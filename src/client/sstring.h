#pragma once
// The client library's text class: one heap block holding a NUL-terminated single-byte text, and the
// message holder that also knows the target named in its "Host:" line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace tolvix {

/// Releases a block of the C heap.
struct CHeapFree {
  void operator()(char* block) const { std::free(block); }
};

/// How SString gets its blocks; replaceable so that tests can make allocation fail.
using SStringAllocator = void* (*)(size_t size);
/// Installs an allocator (null restores malloc) and returns the one it replaced.
SStringAllocator SetSStringAllocator(SStringAllocator allocator);

/// A text that owns its block. After an allocation failure it may hold no block at all; every
/// operation accepts that state (lengths and positions are then -1, results empty).
class SString {
 public:
  SString();
  /// A null text leaves the object empty.
  explicit SString(const char* text);
  SString(const SString& other);
  virtual ~SString() = default;

  /// Same as CopyNewBuffer.
  virtual SString& operator=(const char* text);
  /// Copies the other's text.
  virtual SString& operator=(const SString& other);

  /// Replaces the text by an empty one; 0, or 1 when no block could be had.
  int32_t InitBuffer();
  /// Replaces the text by a copy of text; 1 for a null text (unchanged) or an allocation failure.
  int32_t CopyNewBuffer(const char* text);
  /// Appends text; 1 for a null text, no block or an allocation failure (unchanged).
  int32_t Concatenate(const char* text);
  /// Appends the other's text.
  int32_t Append(const SString& other);
  /// A new text: this one followed by the other.
  SString Join(const SString& other) const;
  SString Join(const char* text) const;

  /// Number of characters; -1 without a block.
  int32_t Length() const;
  /// The C text; null without a block.
  const char* Text() const { return m_pszBuffer.get(); }

  /// First position of needle, or -1 (absent, no block, null needle). An empty needle is at 0.
  int32_t Find(const char* needle) const;
  int32_t Find(const SString& needle) const;
  /// Characters [from, to); empty unless from < to and to < length (the end must lie strictly inside).
  SString SubStrFromTo(int32_t from, int32_t to) const;

  /// Drops leading blanks (32 only); -1 without a block.
  int32_t RemovePrecedingSpaces();
  /// Drops trailing blanks (32 only); -1 without a block.
  int32_t RemoveTrailingSpaces();

  /// 1 when both texts exist and are equal byte for byte, else 0.
  int32_t Equals(const char* text) const;
  int32_t Equals(const SString& other) const;

 protected:
  std::unique_ptr<char, CHeapFree> m_pszBuffer;
};

/// A request or answer text together with the target its "Host:" line names.
class SMessage : public SString {
 public:
  SMessage() = default;
  explicit SMessage(const char* text) : SString(text) {}
  explicit SMessage(const SString& text) : SString(text) {}
  SMessage(const SMessage& other) = default;
  SMessage& operator=(const SMessage& other);
  /// Replace only the message text; the cached target stays.
  using SString::operator=;

  /// The text after the first "Host:" up to the next ':'.
  const SString& Host();
  /// The text after that ':' up to the line feed that ends the "Host:" line: a number or "wbem".
  const SString& Port();

 private:
  void ReadTarget();

  SString m_sHost;
  SString m_sPort;
  bool m_bTargetRead = false;
};

/// The string's text as a view; an empty view for a string without one.
inline std::string_view View(const SString& text) {
  return text.Text() ? std::string_view(text.Text()) : std::string_view();
}

}  // namespace tolvix
