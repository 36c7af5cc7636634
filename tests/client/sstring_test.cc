#include "client/sstring.h"

#include <gtest/gtest.h>

#include <string>

#include "client_test_support.h"

namespace tolvix {

namespace {

std::string TextOf(const SString& text) {
  return text.Text() ? text.Text() : "<null>";
}

struct RangeCase {
  const char* text;
  int32_t from;
  int32_t to;
  const char* expected;
};

TEST(SStringTest, SubStrFromToNeedsTheEndStrictlyInsideTheText) {
  const RangeCase cases[] = {
      {"abcd", 0, 3, "abc"}, {"abcd", 0, 4, ""},  {"abcd", 2, 2, ""},  {"abcd", 1, 3, "bc"},
      {"abcd", 3, 1, ""},    {"abcd", -1, 2, ""}, {"abcd", 0, -1, ""}, {"", 0, 0, ""},
  };
  for (const RangeCase& c : cases) {
    EXPECT_EQ(c.expected, TextOf(SString(c.text).SubStrFromTo(c.from, c.to))) << c.from << ".." << c.to;
  }
}

struct FindCase {
  const char* text;
  const char* needle;
  int32_t expected;
};

TEST(SStringTest, Find) {
  const FindCase cases[] = {
      {"abc", "", 0},      {"abc", "c", 2}, {"abc", "d", -1},     {"abcabc", "bc", 1},
      {"abc", "abcd", -1}, {"", "", 0},     {"abc", nullptr, -1},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(c.expected, SString(c.text).Find(c.needle))
        << '"' << c.text << "\" " << (c.needle ? c.needle : "null");
  }
  EXPECT_EQ(1, SString("abc").Find(SString("bc")));
}

TEST(SStringTest, RemoveSpacesDropsBlanksOnly) {
  SString text("  a b ");
  EXPECT_EQ(0, text.RemovePrecedingSpaces());
  EXPECT_EQ("a b ", TextOf(text));
  EXPECT_EQ(0, text.RemoveTrailingSpaces());
  EXPECT_EQ("a b", TextOf(text));

  SString tabs("\t a\t");
  tabs.RemovePrecedingSpaces();
  tabs.RemoveTrailingSpaces();
  EXPECT_EQ("\t a\t", TextOf(tabs));

  SString blanks("   ");
  blanks.RemoveTrailingSpaces();
  EXPECT_EQ("", TextOf(blanks));
  SString empty("");
  EXPECT_EQ(0, empty.RemoveTrailingSpaces());
  EXPECT_EQ("", TextOf(empty));
}

TEST(SStringTest, CopyConcatenateAndJoin) {
  SString text("abc");
  EXPECT_EQ(1, text.CopyNewBuffer(nullptr));
  EXPECT_EQ("abc", TextOf(text));
  EXPECT_EQ(1, text.Concatenate(nullptr));
  EXPECT_EQ(0, text.Concatenate("de"));
  EXPECT_EQ(0, text.Append(SString("f")));
  EXPECT_EQ("abcdef", TextOf(text));
  EXPECT_EQ(6, text.Length());
  EXPECT_EQ("abcdefgh", TextOf(text.Join("gh")));
  EXPECT_EQ("abcdefxy", TextOf(text.Join(SString("xy"))));
  EXPECT_EQ("abcdef", TextOf(text));

  EXPECT_EQ(0, text.CopyNewBuffer(text.Text() + 3));
  EXPECT_EQ("def", TextOf(text));
  EXPECT_EQ("", TextOf(SString(nullptr)));
}

TEST(SStringTest, CopiesAreDeep) {
  SString original("abc");
  SString copy(original);
  SString assigned;
  assigned = original;
  original.Concatenate("d");
  EXPECT_EQ("abc", TextOf(copy));
  EXPECT_EQ("abc", TextOf(assigned));
  EXPECT_NE(copy.Text(), original.Text());
  assigned = "xyz";
  EXPECT_EQ("xyz", TextOf(assigned));
}

TEST(SStringTest, Equals) {
  SString text("Abc");
  EXPECT_EQ(1, text.Equals("Abc"));
  EXPECT_EQ(0, text.Equals("abc"));
  EXPECT_EQ(0, text.Equals(static_cast<const char*>(nullptr)));
  EXPECT_EQ(1, text.Equals(SString("Abc")));
}

/// Makes every SString allocation fail while it lives, in a directory of its own for the allocation log.
class SStringWithoutMemory : public ::testing::Test {
 protected:
  static void* Fail(size_t) { return nullptr; }
  void Starve() { previous_ = SetSStringAllocator(&Fail); }
  void Feed() { SetSStringAllocator(previous_); }
  void TearDown() override { Feed(); }

  std::string AllocationLog() const { return file_text(directory_.path() + "/EMClientAPIDebug.txt"); }

  ScopedWorkingDirectory directory_;
  SStringAllocator previous_ = nullptr;
};

TEST_F(SStringWithoutMemory, ObjectWithoutBufferBehavesAsStated) {
  Starve();
  SString text;
  Feed();
  EXPECT_EQ(nullptr, text.Text());
  EXPECT_EQ(-1, text.Length());
  EXPECT_EQ(-1, text.Find(""));
  EXPECT_EQ(1, text.Concatenate("a"));
  EXPECT_EQ(-1, text.RemovePrecedingSpaces());
  EXPECT_EQ(-1, text.RemoveTrailingSpaces());
  EXPECT_EQ("", TextOf(text.SubStrFromTo(0, 1)));
  EXPECT_EQ(0, text.Equals(""));
  EXPECT_EQ(0, SString("").Equals(text));
  EXPECT_EQ("m_pszBuffer allocation failed in SString::InitBuffer\n", AllocationLog());

  // A copy of a text without a buffer is an empty text again.
  EXPECT_EQ(1, text.CopyNewBuffer(nullptr));
  EXPECT_EQ(0, text.CopyNewBuffer("back"));
  EXPECT_EQ("back", TextOf(text));
}

TEST_F(SStringWithoutMemory, FailedChangesLogTheirMessage) {
  SString copied("abc");
  SString concatenated("abc");
  SString source("abcd");
  SString leading("  a");
  SString trailing("a  ");
  Starve();
  EXPECT_EQ(1, copied.CopyNewBuffer("xyz"));
  EXPECT_EQ(1, concatenated.Concatenate("d"));
  EXPECT_EQ(1, leading.RemovePrecedingSpaces());
  EXPECT_EQ(1, trailing.RemoveTrailingSpaces());
  SString part = source.SubStrFromTo(0, 2);
  Feed();
  EXPECT_EQ(nullptr, copied.Text());
  EXPECT_EQ("abc", TextOf(concatenated));
  EXPECT_EQ("  a", TextOf(leading));
  EXPECT_EQ("a  ", TextOf(trailing));
  EXPECT_EQ(nullptr, part.Text());
  EXPECT_EQ(
      "m_pszBuffer allocation failed in SString::CopyNewBuffer\n"
      "m_pszBuffer allocation failed in SString::Concatenate\n"
      "m_pszBuffer allocation failed in SString::RemovePrecedingSpaces\n"
      "m_pszBuffer allocation failed in SString::RemoveTrailingSpaces\n"
      "m_pszBuffer allocation failed in SString::InitBuffer\n"
      "m_pszBuffer allocation failed in SString::SubStrFromTo\n",
      AllocationLog());
}

TEST(SMessageTest, TargetComesFromTheHostLine) {
  SMessage message("POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:10.1.2.3:12301\nContent-Type: text/SOAP\n");
  EXPECT_EQ("10.1.2.3", TextOf(message.Host()));
  EXPECT_EQ("12301", TextOf(message.Port()));

  SMessage service("Host:mgr:wbem\n");
  EXPECT_EQ("mgr", TextOf(service.Host()));
  EXPECT_EQ("wbem", TextOf(service.Port()));

  SMessage without_port("Host:mgr\nX: y\n");
  EXPECT_EQ("", TextOf(without_port.Host()));
  EXPECT_EQ("mgr", TextOf(without_port.Port()));

  SMessage without_host("no host line");
  EXPECT_EQ("", TextOf(without_host.Host()));
  EXPECT_EQ("", TextOf(without_host.Port()));
}

TEST(SMessageTest, CopyKeepsTheTargetAssignmentReplacesOnlyTheText) {
  SMessage message("Host:a:1\n");
  message.Host();
  SMessage copy(message);
  EXPECT_EQ("a", TextOf(copy.Host()));
  message = "Host:b:2\n";
  EXPECT_EQ("Host:b:2\n", TextOf(message));
  EXPECT_EQ("a", TextOf(message.Host()));
  SMessage other("Host:c:3\n");
  message = other;
  EXPECT_EQ("c", TextOf(message.Host()));
  EXPECT_EQ("3", TextOf(message.Port()));
}

}  // namespace

}  // namespace tolvix
