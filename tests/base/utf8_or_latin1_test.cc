// The byte rule of the JSON output: valid UTF-8 stays as it is; anything else is taken whole as Latin-1,
// so that every byte comes back when the text is encoded as Latin-1 again.

#include <gtest/gtest.h>

#include <string>

#include "base/utf8_or_latin1.h"

namespace tolvix {

namespace {

struct ByteCase {
  const char* name;
  std::string bytes;
  bool latin1;
  std::string text;
};

class ByteRule : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ByteRule, TextIsUtf8AsItStandsOrLatin1Whole) {
  const ByteCase& c = GetParam();
  const Utf8Text converted = utf8_or_latin1(c.bytes);
  EXPECT_EQ(c.latin1, converted.latin1);
  EXPECT_EQ(c.text, converted.text);
  EXPECT_TRUE(is_valid_utf8(converted.text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ByteRule,
    ::testing::Values(ByteCase{"Empty", "", false, ""},
                      ByteCase{"Ascii", "Disk Group 1", false, "Disk Group 1"},
                      ByteCase{"ControlCharacters", std::string("a\0b\t", 4), false,
                               std::string("a\0b\t", 4)},
                      ByteCase{"TwoByteCharacter", "Caf\xC3\xA9", false, "Caf\xC3\xA9"},
                      ByteCase{"ThreeAndFourBytes", "\xE2\x82\xAC \xF0\x9F\x92\xBE", false,
                               "\xE2\x82\xAC \xF0\x9F\x92\xBE"},
                      ByteCase{"HighestCharacter", "\xF4\x8F\xBF\xBF", false, "\xF4\x8F\xBF\xBF"},
                      // Each of these is no UTF-8: the whole text, its valid part too, becomes Latin-1.
                      ByteCase{"LoneLatin1Byte", "Caf\xE9", true, "Caf\xC3\xA9"},
                      ByteCase{"ValidAndInvalidMixed", "\xC3\xA9\xE9", true, "\xC3\x83\xC2\xA9\xC3\xA9"},
                      ByteCase{"LoneContinuationByte", "\x80", true, "\xC2\x80"},
                      ByteCase{"SequenceCutShort", "ab\xE2\x82", true, "ab\xC3\xA2\xC2\x82"},
                      ByteCase{"OverlongSlash", "\xC0\xAF", true, "\xC3\x80\xC2\xAF"},
                      ByteCase{"OverlongThreeBytes", "\xE0\x80\xAF", true, "\xC3\xA0\xC2\x80\xC2\xAF"},
                      ByteCase{"Surrogate", "\xED\xA0\x80", true, "\xC3\xAD\xC2\xA0\xC2\x80"},
                      ByteCase{"BeyondU10FFFF", "\xF4\x90\x80\x80", true, "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
                      ByteCase{"ByteFF", "\xFF", true, "\xC3\xBF"}),
    [](const ::testing::TestParamInfo<ByteCase>& param_info) { return std::string(param_info.param.name); });

/// Encoding the converted text as Latin-1 again gives every byte back, for each of the 256.
TEST(ByteRuleRoundTrip, EveryByteComesBackFromItsLatin1Character) {
  std::string bytes;
  for (int code = 0; code < 256; ++code)
    bytes.push_back(static_cast<char>(code));
  const Utf8Text converted = utf8_or_latin1(bytes);
  ASSERT_TRUE(converted.latin1);
  std::string back;
  for (size_t index = 0; index < converted.text.size(); ++index) {
    const auto lead = static_cast<unsigned char>(converted.text[index]);
    if (lead < 0x80) {
      back.push_back(static_cast<char>(lead));
    } else {
      const auto trail = static_cast<unsigned char>(converted.text[++index]);
      back.push_back(static_cast<char>(((lead & 0x03) << 6) | (trail & 0x3F)));
    }
  }
  EXPECT_EQ(bytes, back);
}

}  // namespace

}  // namespace tolvix
