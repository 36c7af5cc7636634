#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixture_grammar.h"
#include "language/matcher.h"

namespace tolvix {

namespace {

/// Callbacks run by the grammar below; a dry walk must run none of them.
int callback_calls = 0;

int store_address(CommandContext& ctx) {
  ++callback_calls;
  if (ctx.value() == "bad") {
    std::fputs("\nError: Bad address", ctx.out());
    return 1;
  }
  ctx.area().object_name = std::string(ctx.value());
  return 0;
}

int store_password(CommandContext& ctx) {
  ++callback_calls;
  ctx.state().password = std::string(ctx.value());
  return 0;
}

int store_user_name(CommandContext& ctx) {
  ++callback_calls;
  ctx.state().user_name = std::string(ctx.value());
  return 0;
}

extern const GrammarNode manager_options[];

const GrammarNode password_slot[] = {
    {NODE_VALUE | NODE_PASSWORD | NODE_LAST, store_password, manager_options, "Password for SAN access"},
};

const GrammarNode user_name_slot[] = {
    {NODE_VALUE | NODE_LAST, store_user_name, manager_options, "Username for SAN access"},
};

const GrammarNode manager_options[] = {
    {NODE_EQUALS, nullptr, password_slot, "PASSWORD"},
    {NODE_EQUALS | NODE_LAST, nullptr, user_name_slot, "USERNAME"},
};

const GrammarNode manager_slot[] = {
    {NODE_VALUE | NODE_LAST, store_address, manager_options, "IP address of managing appliance"},
};

const GrammarNode system_slot[] = {
    {NODE_VALUE | NODE_LAST, store_address, nullptr, "Name of storage system"},
};

const GrammarNode select_table[] = {
    {0, nullptr, manager_slot, "MANAGER"},
    {NODE_LAST, nullptr, system_slot, "SYSTEM"},
};

const GrammarNode echo_slot[] = {
    {NODE_VALUE | NODE_LAST, nullptr, nullptr, "Text to echo"},
};

const GrammarNode mask_root[] = {
    {0, nullptr, echo_slot, "ECHO"},
    {NODE_LAST, nullptr, select_table, "SELECT"},
};

struct MaskCase {
  std::string line;
  std::string masked;
};

const std::vector<MaskCase> kMaskCases = {
    {"SELECT MANAGER 10.0.0.1 PASSWORD=secret USERNAME=admin",
     "SELECT MANAGER 10.0.0.1 PASSWORD=******** USERNAME=admin"},
    {"sel man 10.0.0.1 pass=secret", "sel man 10.0.0.1 pass=********"},
    {"SELECT MANAGER 10.0.0.1 P = secret", "SELECT MANAGER 10.0.0.1 P = ********"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD=\"my secret\"", "SELECT MANAGER 10.0.0.1 PASSWORD=********"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD=( my (nested) secret ) USERNAME=u",
     "SELECT MANAGER 10.0.0.1 PASSWORD=******** USERNAME=u"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD=a USERNAME=u PASSWORD=b",
     "SELECT MANAGER 10.0.0.1 PASSWORD=******** USERNAME=u PASSWORD=********"},
    // A password that reads like a keyword is still the password.
    {"SELECT MANAGER 10.0.0.1 PASSWORD=USERNAME", "SELECT MANAGER 10.0.0.1 PASSWORD=********"},
    // Other values stay as typed.
    {"SELECT MANAGER 10.0.0.1 USERNAME=secret", "SELECT MANAGER 10.0.0.1 USERNAME=secret"},
    {"SELECT SYSTEM secret", "SELECT SYSTEM secret"},
    {"ECHO secret", "ECHO secret"},
    {"", ""},
    // Lines that fail still hide what was bound before the failure, callbacks that would refuse included.
    {"SELECT MANAGER 10.0.0.1 PASSWORD=secret BOGUS", "SELECT MANAGER 10.0.0.1 PASSWORD=******** BOGUS"},
    {"SELECT MANAGER bad PASSWORD=secret", "SELECT MANAGER bad PASSWORD=********"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD=secret\t", "SELECT MANAGER 10.0.0.1 PASSWORD=********"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD=secret USERNAME=",
     "SELECT MANAGER 10.0.0.1 PASSWORD=******** USERNAME="},
    // Where the walk stops at the password, what was typed there is hidden to the end of the line.
    {"SELECT MANAGER 10.0.0.1 PASSWORD=\"my secret", "SELECT MANAGER 10.0.0.1 PASSWORD=********"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD= (my secret", "SELECT MANAGER 10.0.0.1 PASSWORD= ********"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD secret USERNAME=u", "SELECT MANAGER 10.0.0.1 PASSWORD ********"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD=?secret", "SELECT MANAGER 10.0.0.1 PASSWORD=********"},
    // A bare help request hides nothing.
    {"SELECT MANAGER 10.0.0.1 PASSWORD=?", "SELECT MANAGER 10.0.0.1 PASSWORD=?"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD ?", "SELECT MANAGER 10.0.0.1 PASSWORD ?"},
    {"SELECT MANAGER 10.0.0.1 PASSWORD=", "SELECT MANAGER 10.0.0.1 PASSWORD="},
    // Where the matcher stops before the password, the words of the line still show it: a word that
    // abbreviates PASSWORD, then '=', in a line that begins SELECT MANAGER ...
    {"SELECT MANAGER x BOGUS PASSWORD=secret1", "SELECT MANAGER x BOGUS PASSWORD=********"},
    {"SELECT MANAGER PASSWORD=secret4", "SELECT MANAGER PASSWORD=********"},
    {"sel man x bogus p=secret", "sel man x bogus p=********"},
    {"SELECT MANAGER x BOGUS PA = \"two words\" tail", "SELECT MANAGER x BOGUS PA = ******** tail"},
    {"SELECT MANAGER x BOGUS PASSWORD=(open (nested) rest", "SELECT MANAGER x BOGUS PASSWORD=********"},
    {"SELECT MANAGER x BOGUS PASSWORD=\"open rest", "SELECT MANAGER x BOGUS PASSWORD=********"},
    {"SELECT MANAGER x BOGUS PASSWORD=one USERNAME=u PASSWORD=two",
     "SELECT MANAGER x BOGUS PASSWORD=******** USERNAME=u PASSWORD=********"},
    // ... or one of at least "PAS" in any line. A plain value runs to the next blank, '=' and all.
    {"ECHO x PAS=secret", "ECHO x PAS=********"},
    {"NOSUCH pass=a=b c", "NOSUCH pass=******** c"},
    {"() PASSWORD=secret", "() PASSWORD=********"},
    // Where the matcher and the words find different stretches, both are hidden as one.
    {"SELECT MANAGER 10.0.0.1 PASSWORD=ab=cd", "SELECT MANAGER 10.0.0.1 PASSWORD=********"},
    // Shorter abbreviations name the password only after SELECT MANAGER.
    {"ECHO PA=secret", "ECHO PA=secret"},
    {"SELECT SYSTEM s P=secret", "SELECT SYSTEM s P=secret"},
    // Not a password: a longer word, no '=', a quoted word, a help request, an empty value.
    {"SELECT MANAGER x BOGUS PASSWORDS=secret", "SELECT MANAGER x BOGUS PASSWORDS=secret"},
    {"SELECT MANAGER x BOGUS PASSWORD secret", "SELECT MANAGER x BOGUS PASSWORD secret"},
    {"ECHO \"PASSWORD=secret\"", "ECHO \"PASSWORD=secret\""},
    {"SELECT MANAGER x BOGUS PASSWORD=? tail", "SELECT MANAGER x BOGUS PASSWORD=? tail"},
    {"SELECT MANAGER x BOGUS PASSWORD=\"\" tail", "SELECT MANAGER x BOGUS PASSWORD=\"\" tail"},
    {"SELECT MANAGER x BOGUS PASSWORD= ", "SELECT MANAGER x BOGUS PASSWORD= "},
    // Every blank and control character parts words; a byte-order mark at the start is no word.
    {"\tSELECT MANAGER 10.0.0.5 USERNAME=admin P=Sup3rSecret",
     "\tSELECT MANAGER 10.0.0.5 USERNAME=admin P=********"},
    {"SELECT\tMANAGER 10.0.0.5 USERNAME=admin PA=Sup3rSecret",
     "SELECT\tMANAGER 10.0.0.5 USERNAME=admin PA=********"},
    {"\xEF\xBB\xBFSELECT MANAGER 10.0.0.5 USERNAME=admin P=Sup3rSecret",
     "\xEF\xBB\xBFSELECT MANAGER 10.0.0.5 USERNAME=admin P=********"},
    {"\xEF\xBB\xBFSELECT MANAGER 10.0.0.5 PASSWORD=USERNAME",
     "\xEF\xBB\xBFSELECT MANAGER 10.0.0.5 PASSWORD=********"},
    {"SELECT MANAGER\v10.0.0.5\rP=Sup3rSecret\x7fUSERNAME=u",
     "SELECT MANAGER\v10.0.0.5\rP=********\x7fUSERNAME=u"},
    {"ECHO\tPAS\t=\tSup3rSecret\ttail", "ECHO\tPAS\t=\t********\ttail"},
    // A value may itself be a PASSWORD word with a value of its own, a control character before its '='.
    {"sel man x USERNAME=u p=\x02paSS\x03=\x7fsecret", "sel man x USERNAME=u p=********=\x7f********"},
    {"ECHO PAS=PASS\t=secret tail", "ECHO PAS=********\t=******** tail"},
    // A byte-order mark inside a line is no byte-order mark.
    {"ECHO \xEF\xBB\xBFSELECT MANAGER x P=secret", "ECHO \xEF\xBB\xBFSELECT MANAGER x P=secret"},
};

TEST(MaskPasswords, HidesEveryTokenBoundToThePasswordSlot) {
  callback_calls = 0;
  for (const MaskCase& c : kMaskCases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    EXPECT_EQ(c.masked, mask_passwords(mask_root, c.line));
  }
  EXPECT_EQ(0, callback_calls);
}

TEST(MaskPasswords, SpansCoverQuotesAndParentheses) {
  const std::string line = "SELECT MANAGER m PASSWORD=\"a b\" USERNAME=u PASSWORD=(c)";
  const std::vector<std::pair<size_t, size_t>> expected = {{26, 5}, {52, 3}};
  EXPECT_EQ(expected, password_spans(mask_root, line));
}

TEST(MaskPasswords, SpansOfTheMatcherAndOfTheWordsAreJoined) {
  const std::string line = "SELECT MANAGER m PASSWORD=ab=cd BOGUS PASSWORD=ef";
  EXPECT_EQ((std::vector<std::pair<size_t, size_t>>{{26, 2}}), matched_password_spans(mask_root, line));
  EXPECT_EQ((std::vector<std::pair<size_t, size_t>>{{26, 5}, {47, 2}}), worded_password_spans(line));
  EXPECT_EQ((std::vector<std::pair<size_t, size_t>>{{26, 5}, {47, 2}}), password_spans(mask_root, line));
}

// Whatever the live walk stores as the password never survives in the masked line.
TEST(MaskPasswords, DryWalkHidesWhatTheLiveWalkStores) {
  matcher_fixture::Harness harness;
  int stored = 0;
  for (const MaskCase& c : kMaskCases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    harness.session.password.reset();
    harness.match(c.line, mask_root);
    if (!harness.session.password) continue;
    ++stored;
    EXPECT_EQ(std::string::npos, mask_passwords(mask_root, c.line).find(*harness.session.password));
  }
  EXPECT_GT(stored, 0);
}

}  // namespace

}  // namespace tolvix
