/*
 * Edits a text by building the result in a new heap block, sized to its length plus a NUL, and
 * then letting the object take that block over. Blocks come from one replaceable allocator that
 * all texts share. A failed block is logged, not thrown. The message class looks up its target on
 * first request and answers from that result afterwards.
 */
#include "client/sstring.h"

#include <cstring>
#include <string>

#include "client/debug_log.h"

namespace tolvix {

namespace {

// Null means malloc. Blocks are released with free whichever allocator made them, so a replacement
// must return memory that free accepts.
SStringAllocator g_allocator = nullptr;

char* AllocateText(size_t size) {
  void* block = g_allocator ? g_allocator(size) : std::malloc(size);
  return static_cast<char*>(block);
}

/// A block of exactly length + 1 bytes holding the given characters.
std::unique_ptr<char, CHeapFree> MakeText(const char* chars, size_t length) {
  std::unique_ptr<char, CHeapFree> block(AllocateText(length + 1));
  if (block) {
    if (length > 0) std::memcpy(block.get(), chars, length);
    block.get()[length] = '\0';
  }
  return block;
}

}  // namespace

SStringAllocator SetSStringAllocator(SStringAllocator allocator) {
  SStringAllocator previous = g_allocator;
  g_allocator = allocator;
  return previous;
}

SString::SString() {
  InitBuffer();
}

SString::SString(const char* text) {
  InitBuffer();
  CopyNewBuffer(text);
}

SString::SString(const SString& other) {
  InitBuffer();
  CopyNewBuffer(other.Text());
}

SString& SString::operator=(const char* text) {
  CopyNewBuffer(text);
  return *this;
}

SString& SString::operator=(const SString& other) {
  // A source without a block changes nothing: its null text is refused and the old text stays.
  if (this != &other) CopyNewBuffer(other.Text());
  return *this;
}

int32_t SString::InitBuffer() {
  m_pszBuffer.reset();
  m_pszBuffer = MakeText("", 0);
  if (!m_pszBuffer) {
    WriteAllocationLog("m_pszBuffer allocation failed in SString::InitBuffer");
    return 1;
  }
  return 0;
}

int32_t SString::CopyNewBuffer(const char* text) {
  if (text == nullptr) return 1;
  // The text may be our own; copy before letting go of the old block.
  std::unique_ptr<char, CHeapFree> copy = MakeText(text, std::strlen(text));
  // From here a failed copy leaves the object without a block, whereas Concatenate keeps the old
  // text when it fails.
  m_pszBuffer.reset();
  if (!copy) {
    WriteAllocationLog("m_pszBuffer allocation failed in SString::CopyNewBuffer");
    return 1;
  }
  m_pszBuffer = std::move(copy);
  return 0;
}

int32_t SString::Concatenate(const char* text) {
  if (text == nullptr || !m_pszBuffer) return 1;
  size_t own = std::strlen(m_pszBuffer.get());
  size_t added = std::strlen(text);
  std::unique_ptr<char, CHeapFree> joined(AllocateText(own + added + 1));
  if (!joined) {
    WriteAllocationLog("m_pszBuffer allocation failed in SString::Concatenate");
    return 1;
  }
  std::memcpy(joined.get(), m_pszBuffer.get(), own);
  std::memcpy(joined.get() + own, text, added);
  joined.get()[own + added] = '\0';
  // The old block is released only after both parts are copied, so text may point into it, as when
  // a text is appended to itself.
  m_pszBuffer = std::move(joined);
  return 0;
}

int32_t SString::Append(const SString& other) {
  return Concatenate(other.Text());
}

SString SString::Join(const SString& other) const {
  return Join(other.Text());
}

SString SString::Join(const char* text) const {
  SString joined(*this);
  // The return code is dropped: if only this step fails, or text is null, the result is this text
  // alone.
  joined.Concatenate(text);
  return joined;
}

int32_t SString::Length() const {
  if (!m_pszBuffer) return -1;
  return static_cast<int32_t>(std::strlen(m_pszBuffer.get()));
}

int32_t SString::Find(const char* needle) const {
  if (!m_pszBuffer || needle == nullptr) return -1;
  const char* found = std::strstr(m_pszBuffer.get(), needle);
  return found ? static_cast<int32_t>(found - m_pszBuffer.get()) : -1;
}

int32_t SString::Find(const SString& needle) const {
  return Find(needle.Text());
}

SString SString::SubStrFromTo(int32_t from, int32_t to) const {
  SString part;
  if (!m_pszBuffer) return part;
  // Compared as unsigned, a negative position fails the test too: -1 becomes 4294967295. In
  // "abcdef", 2 to 5 gives "cde", while 2 to 6 gives an empty text because 6 is the length.
  uint32_t begin = static_cast<uint32_t>(from);
  uint32_t end = static_cast<uint32_t>(to);
  if (!(begin < end && end < static_cast<uint32_t>(Length()))) return part;
  std::unique_ptr<char, CHeapFree> chars = MakeText(m_pszBuffer.get() + begin, end - begin);
  if (!chars) {
    WriteAllocationLog("m_pszBuffer allocation failed in SString::SubStrFromTo");
    return part;
  }
  part.m_pszBuffer = std::move(chars);
  return part;
}

int32_t SString::RemovePrecedingSpaces() {
  if (!m_pszBuffer) return -1;
  const char* start = m_pszBuffer.get();
  while (*start == ' ')
    ++start;
  std::unique_ptr<char, CHeapFree> trimmed = MakeText(start, std::strlen(start));
  if (!trimmed) {
    WriteAllocationLog("m_pszBuffer allocation failed in SString::RemovePrecedingSpaces");
    return 1;
  }
  // This makes a second copy; if it fails the text is lost, while a failure above leaves it
  // untouched.
  return CopyNewBuffer(trimmed.get());
}

int32_t SString::RemoveTrailingSpaces() {
  if (!m_pszBuffer) return -1;
  size_t length = std::strlen(m_pszBuffer.get());
  while (length > 0 && m_pszBuffer.get()[length - 1] == ' ')
    --length;
  std::unique_ptr<char, CHeapFree> trimmed = MakeText(m_pszBuffer.get(), length);
  if (!trimmed) {
    WriteAllocationLog("m_pszBuffer allocation failed in SString::RemoveTrailingSpaces");
    return 1;
  }
  return CopyNewBuffer(trimmed.get());
}

int32_t SString::Equals(const char* text) const {
  if (!m_pszBuffer || text == nullptr) return 0;
  return std::strcmp(m_pszBuffer.get(), text) == 0 ? 1 : 0;
}

int32_t SString::Equals(const SString& other) const {
  return Equals(other.Text());
}

SMessage& SMessage::operator=(const SMessage& other) {
  if (this != &other) {
    SString::operator=(other);
    m_sHost = other.m_sHost;
    m_sPort = other.m_sPort;
    // The flag travels with the cached target; copied from an unread source, it makes this message
    // search its own text when asked.
    m_bTargetRead = other.m_bTargetRead;
  }
  return *this;
}

const SString& SMessage::Host() {
  ReadTarget();
  return m_sHost;
}

const SString& SMessage::Port() {
  ReadTarget();
  return m_sPort;
}

void SMessage::ReadTarget() {
  if (m_bTargetRead) return;
  // Set before the search, so a text without a "Host:" line is searched just once and its target
  // stays empty, even if only the text is replaced later.
  m_bTargetRead = true;
  static constexpr char kHostTag[] = "Host:";
  int32_t tag = Find(kHostTag);
  if (tag < 0) return;
  const char* line = Text() + tag + (sizeof kHostTag - 1);
  const char* line_end = std::strchr(line, '\n');
  size_t line_length = line_end ? static_cast<size_t>(line_end - line) : std::strlen(line);
  // Bounded by the line, so a colon in a later line is not taken. "Host:server:12301" gives host
  // "server" and port "12301"; blanks, or a carriage return before the line feed, are kept.
  const char* colon = static_cast<const char*>(std::memchr(line, ':', line_length));
  if (colon == nullptr) {
    // A "Host:" line without a port: the whole line stands where the port would.
    m_sPort = SString(std::string(line, line_length).c_str());
    return;
  }
  m_sHost = SString(std::string(line, static_cast<size_t>(colon - line)).c_str());
  m_sPort = SString(std::string(colon + 1, line + line_length - colon - 1).c_str());
}

}  // namespace tolvix
