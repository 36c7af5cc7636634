#include "client/debug_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "client/emclientapi.h"
#include "client_test_support.h"

namespace tolvix {

namespace {

/// A log in a temporary directory, with the environment settings cleared and the levels reset afterwards.
class DebugLogTest : public ::testing::Test {
 protected:
  // Stores this test's path with logging off. The tests then raise the level with a null path,
  // which keeps the path given here.
  void SetUp() override { EMClientAPITNGSetDebug(0, log_path_.c_str()); }
  // Runs before the members are destroyed, so logging is off by the time the directory is removed.
  void TearDown() override { EMClientAPITNGSetDebug(0, log_path_.c_str()); }

  std::string Log() const { return file_text(log_path_); }

  /// The messages of the log's entries, without their time lines.
  std::vector<std::string> Messages() const {
    // Finds the time lines first and takes the text between them, because a message may itself
    // contain line feeds and so cannot be split by lines.
    std::vector<std::string> messages;
    std::string log = Log();
    // Matches a weekday, month, day, time and year, then the empty line, for 26 characters in all.
    // It is static so that the expression is compiled once.
    static const std::regex kEntry("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d{2}:\\d{2}:\\d{2} \\d{4}\n\n");
    std::sregex_iterator entry(log.begin(), log.end(), kEntry), end;
    std::vector<std::pair<size_t, size_t>> marks;
    for (; entry != end; ++entry)
      marks.emplace_back(entry->position(), entry->length());
    for (size_t i = 0; i < marks.size(); ++i) {
      size_t start = marks[i].first + marks[i].second;
      // A message ends where the next time line starts, or at the end of the file for the last
      // entry.
      size_t stop = i + 1 < marks.size() ? marks[i + 1].first : log.size();
      messages.push_back(log.substr(start, stop - start - 1));  // without the entry's last line feed
    }
    return messages;
  }

  // The order of these members matters: log_path_ is built from directory_, so the directory must
  // be declared before it. Destruction runs backwards, so the environment is restored before the
  // directory goes.
  ScopedWorkingDirectory directory_;
  ScopedEnvironment no_level_{"LOG_LEVEL", std::nullopt};
  // With "0" entries are accepted, unlike a small limit such as 499, which refuses them.
  ScopedEnvironment default_size_{"FILE_SIZE", "0"};
  ScopedEnvironment no_name_{"FILE_NAME", std::nullopt};
  std::string log_path_ = directory_.path() + "/trace.txt";
};

// Compares the whole file, which also shows that the second entry is appended to the first and
// that a line feed inside a message is kept as it is.
TEST_F(DebugLogTest, EntryIsTimeLineEmptyLineAndMessage) {
  EMClientAPITNGSetDebug(1, nullptr);
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPIDebugWrite("first", 0));
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPIDebugWrite("second\nline", 0));
  std::string log = Log();
  EXPECT_TRUE(
      std::regex_match(log, std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d{2}:\\d{2}:\\d{2} \\d{4}\n"
                                       "\nfirst\n"
                                       "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d{2}:\\d{2}:\\d{2} \\d{4}\n"
                                       "\nsecond\nline\n")))
      << log;
}

// At level 0 a write reports success but leaves no entry. Level 3 is an invalid parameter, yet the
// force flag writes even then. A null text is refused at a valid level. Only the forced message
// may be in the file at the end.
TEST_F(DebugLogTest, LevelsDecideWhatIsWritten) {
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPIDebugWrite("level 0", 0));
  EMClientAPITNGSetDebug(3, nullptr);
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR, EMClientAPIDebugWrite("level 3", 0));
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPIDebugWrite("forced", 1));
  EMClientAPITNGSetDebug(2, nullptr);
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR, EMClientAPIDebugWrite(nullptr, 0));
  EXPECT_EQ(std::vector<std::string>{"forced"}, Messages());
}

// A line is produced when its own level does not exceed the level set in the process. The second
// half shows that LOG_LEVEL cannot raise it: with the process at 0 and the variable at 2, nothing
// is added.
TEST_F(DebugLogTest, TraceLevelDecidesWhichLinesAreProduced) {
  EMClientAPITNGSetDebug(1, nullptr);
  TraceLine(1, "one");
  TraceLine(2, "two");
  EMClientAPITNGSetDebug(0, nullptr);
  ScopedEnvironment level("LOG_LEVEL", "2");
  TraceLine(1, "not produced");
  EXPECT_EQ(std::vector<std::string>{"one"}, Messages());
}

// The variable can only silence here: the process is at level 2, yet neither the trace lines nor
// the error dump create the file.
TEST_F(DebugLogTest, LogLevelZeroFromTheEnvironmentSilencesEverything) {
  EMClientAPITNGSetDebug(2, nullptr);
  ScopedEnvironment level("LOG_LEVEL", "0");
  TraceLine(1, "one");
  TraceLine(2, "two");
  EMClientAPIGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR, nullptr, 0);
  EXPECT_FALSE(FileExists(log_path_));
}

// At 1 the variable lets a trace line of level 2 through but holds back the dump that the error
// text function would write.
TEST_F(DebugLogTest, LogLevelOneKeepsTraceLinesButNotTheErrorDump) {
  EMClientAPITNGSetDebug(2, nullptr);
  ScopedEnvironment level("log_level", "1");  // the names are read without regard to case
  TraceLine(2, " ** Request sent to server");
  EMClientAPIGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR, nullptr, 0);
  EXPECT_EQ(std::vector<std::string>{" ** Request sent to server"}, Messages());
}

// The dump is three entries: an opening marker, the error text with the system's codes, and a
// closing marker.
TEST_F(DebugLogTest, ErrorDumpAtLogLevelTwo) {
  EMClientAPITNGSetDebug(2, nullptr);
  RecordSocketError(ECONNREFUSED);
  // Set directly before the call, since library calls in between may change errno.
  errno = ECONNREFUSED;
  EMClientAPIGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR, nullptr, 0);
  std::vector<std::string> messages = Messages();
  ASSERT_EQ(3u, messages.size());
  EXPECT_EQ("** ERROR ->", messages[0]);
  EXPECT_EQ(
      "EMClientAPI error ->\nEMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the "
      "server.\n"
      "\n\nWindows specific -> WSALastErrorCode=" +
          std::to_string(ECONNREFUSED) + ", Win32LastErrorCode=" + std::to_string(ECONNREFUSED) +
          "\nWindows FormatMessage result ->   " + strerror(ECONNREFUSED) +
          "  Extended description: Unknown extended error code",
      messages[1]);
  EXPECT_EQ("<- ERROR **", messages[2]);

  // The second dump adds entries 3 to 5, so index 4 is its text. ECONNRESET has an extended
  // description, where ECONNREFUSED above got the unknown one.
  RecordSocketError(ECONNRESET);
  EMClientAPIGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_RECEIVE_ERROR, nullptr, 0);
  EXPECT_NE(std::string::npos, Messages()[4].find("  Extended description: WSAECONNRESET"));
}

// An unknown code asked of the TNG function leaves two dumps of three entries each, first the
// plain one and then the one marked tng, so its text is at index 4.
TEST_F(DebugLogTest, UnknownCodeDumpFollowsTheTraceLevel) {
  EMClientAPITNGSetDebug(2, nullptr);
  char buffer[2048];
  EMClientAPITNGGetErrorText(static_cast<EMClientAPIError>(7), buffer, sizeof buffer);
  std::vector<std::string> messages = Messages();
  ASSERT_EQ(6u, messages.size());
  EXPECT_EQ("** ERROR ->", messages[0]);
  EXPECT_EQ("** ERROR tng ->", messages[3]);
  EXPECT_EQ(0u, messages[4].find(
                    "EMClientAPITNG error ->\nUnknown EMCLIENTAPITNGError(7)\n\n\nWindows specific -> "));
  EXPECT_EQ("<- ERROR tng **", messages[5]);
}

TEST_F(DebugLogTest, FileLargerThanTheLimitMovesToOld) {
  ScopedEnvironment size("FILE_SIZE", "1000");
  EMClientAPITNGSetDebug(1, nullptr);
  std::string line(100, 'x');
  int writes = 0;
  while (file_text(log_path_).size() <= 1000 && writes < 100) {
    ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPIDebugWrite(line.c_str(), 0));
    ++writes;
  }
  std::string previous = Log();
  EXPECT_FALSE(FileExists(log_path_ + ".old"));
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPIDebugWrite("fresh", 0));
  EXPECT_EQ(previous, file_text(log_path_ + ".old"));
  EXPECT_EQ(std::vector<std::string>{"fresh"}, Messages());

  // Only one generation is kept.
  while (file_text(log_path_).size() <= 1000 && writes < 200) {
    EMClientAPIDebugWrite(line.c_str(), 0);
    ++writes;
  }
  std::string second = Log();
  EMClientAPIDebugWrite("third", 0);
  EXPECT_EQ(second, file_text(log_path_ + ".old"));
}

// The refusal comes before the file is opened, so not even an empty file appears.
TEST_F(DebugLogTest, LimitBelow500RefusesEveryEntry) {
  ScopedEnvironment size("FILE_SIZE", "499");
  EMClientAPITNGSetDebug(2, nullptr);
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR, EMClientAPIDebugWrite("x", 0));
  EXPECT_FALSE(FileExists(log_path_));
}

TEST_F(DebugLogTest, FileNameFromTheEnvironment) {
  std::string other = directory_.path() + "/other.txt";
  ScopedEnvironment name("FILE_NAME", other);
  EMClientAPITNGSetDebug(1, nullptr);
  EMClientAPIDebugWrite("here", 0);
  EXPECT_FALSE(FileExists(log_path_));
  EXPECT_NE(std::string::npos, file_text(other).find("\n\nhere\n"));
}

unsigned ModeOf(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The log holds the traffic: it is its owner's alone, and a link planted in its place (or in place of the
// log FILE_NAME names) is never written through.
TEST_F(DebugLogTest, LogIsPrivateAndNeverWrittenThroughALink) {
  EMClientAPITNGSetDebug(1, nullptr);
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPIDebugWrite("mine", 0));
  EXPECT_EQ(0600u, ModeOf(log_path_));

  const std::string target = directory_.path() + "/target.txt";
  std::ofstream(target) << "not the log\n";
  const std::string planted = directory_.path() + "/planted.txt";
  ASSERT_EQ(0, symlink(target.c_str(), planted.c_str()));
  EMClientAPITNGSetDebug(1, planted.c_str());
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_OPENDEBUGFILE_ERROR, EMClientAPIDebugWrite("traffic", 0));
  {
    ScopedEnvironment name("FILE_NAME", planted);
    EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_OPENDEBUGFILE_ERROR, EMClientAPIDebugWrite("traffic", 0));
  }
  EXPECT_EQ("not the log\n", file_text(target));
}

// A link in place of the ".old" generation is replaced by the generation itself; its target stays as it was.
TEST_F(DebugLogTest, RotationReplacesALinkInPlaceOfTheOldGeneration) {
  ScopedEnvironment size("FILE_SIZE", "500");
  const std::string target = directory_.path() + "/target.txt";
  std::ofstream(target) << "not the log\n";
  ASSERT_EQ(0, symlink(target.c_str(), (log_path_ + ".old").c_str()));
  EMClientAPITNGSetDebug(1, nullptr);
  const std::string line(600, 'x');
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPIDebugWrite(line.c_str(), 0));
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPIDebugWrite("fresh", 0));
  EXPECT_EQ(std::vector<std::string>{"fresh"}, Messages());
  EXPECT_EQ(0600u, ModeOf(log_path_ + ".old"));
  EXPECT_NE(std::string::npos, file_text(log_path_ + ".old").find(line));
  EXPECT_EQ("not the log\n", file_text(target));
}

// The missing directory is not created. The direct write reports the error, while a trace line
// drops it, so logging trouble does not reach the operation being traced.
TEST_F(DebugLogTest, UnopenableFileLosesTheEntry) {
  EMClientAPITNGSetDebug(1, (directory_.path() + "/missing/trace.txt").c_str());
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_OPENDEBUGFILE_ERROR, EMClientAPIDebugWrite("lost", 0));
  TraceLine(1, "lost too");  // the traced operation goes on
}

// The label is right-aligned to 20 characters, seven blanks before "Start Command" and three
// before "Performance check", which stands in for a null label. The two clock values may be
// negative, but the difference may not.
TEST_F(DebugLogTest, PerformanceEntry) {
  EMClientAPITNGSetDebug(2, nullptr);
  PerformanceCheck("Start Command");
  PerformanceCheck(nullptr);
  std::vector<std::string> messages = Messages();
  ASSERT_EQ(2u, messages.size());
  EXPECT_TRUE(std::regex_match(messages[0], std::regex("\\(       Start Command\\) -- Previous = -?\\d+, "
                                                       "Current = -?\\d+, Difference = \\d+")))
      << messages[0];
  EXPECT_EQ(0u, messages[1].find("(   Performance check) -- Previous = "));
}

// The mask has eight asterisks whatever the length of the value, so "a" and "s3cret" look alike.
// Both spellings of the tag and the escaped form are covered. An empty value stays empty, and a
// value without its end tag is masked to the end of the text, as happens with a message that was
// cut off.
TEST(MaskSecretsTest, EveryPasswordAndAuthorizationValueIsMasked) {
  const struct {
    const char* text;
    const char* masked;
  } table[] = {
      {"<username>u</username><userpassword>s3cret</userpassword>",
       "<username>u</username><userpassword>********</userpassword>"},
      {"<UserPassword xsd:type=\"string\">s3cret</UserPassword>\n<UserName xsd:type=\"string\">u</UserName>",
       "<UserPassword xsd:type=\"string\">********</UserPassword>\n<UserName "
       "xsd:type=\"string\">u</UserName>"},
      {"<userpassword>a</userpassword><userpassword>b</userpassword>",
       "<userpassword>********</userpassword><userpassword>********</userpassword>"},
      {"&lt;userpassword&gt;s3cret&lt;/userpassword&gt;",
       "&lt;userpassword&gt;********&lt;/userpassword&gt;"},
      {"User-Agent: x\nAuthorization: Basic dTpBQkM=\nContent-Type:text/xml",
       "User-Agent: x\nAuthorization: Basic ********\nContent-Type:text/xml"},
      {"Authorization: Basic dTpBQkM=\r\nX", "Authorization: Basic ********\r\nX"},
      {"Authorization: Basic \nX", "Authorization: Basic \nX"},
      {"<userpassword></userpassword>", "<userpassword></userpassword>"},
      {"<userpassword>cut off", "<userpassword>********"},
      {"no secrets", "no secrets"},
  };
  for (const auto& c : table)
    EXPECT_EQ(c.masked, MaskSecrets(c.text)) << c.text;
}

}  // namespace

}  // namespace tolvix
