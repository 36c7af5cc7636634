// The prompt as an administrator meets it at a terminal: the real program on a pseudo-terminal, keys typed
// one after another, and the screen they leave compared line by line.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

extern char** environ;

namespace {

constexpr unsigned short kColumns = 200;
constexpr unsigned short kRows = 50;
/// Only guards against a program that hangs; every wait ends as soon as the screen shows what it waits for.
constexpr int kOutputLimitMilliseconds = 20000;
constexpr char kUp[] = "\x1b[A";
constexpr char kDown[] = "\x1b[B";
constexpr char kKillLine[] = "\x15";
constexpr char kEndOfInput[] = "\x04";
const std::string kPrompt = "NoSystemSelected> ";
constexpr char kHistoryHeader[] = "_HiStOrY_V2_\n";

/// Just enough of a terminal to follow the editing prompt: printable characters, carriage return, line feed,
/// backspace, automatic wrap at the last column, and the cursor moves and erasures of the escape sequences.
class Screen {
 public:
  void feed(std::string_view bytes) {
    for (const char c : bytes)
      feed(c);
  }
  const std::vector<std::string>& rows() const { return rows_; }
  const std::string& cursor_row() const { return rows_[row_]; }
  size_t cursor_row_index() const { return row_; }

 private:
  void feed(char c) {
    if (!escape_.empty()) {
      escape_ += c;
      const bool final_byte = escape_.size() > 2 && c >= '@' && c <= '~';
      if (escape_.size() == 2 && c != '[') {
        escape_.clear();
      } else if (final_byte) {
        apply_escape();
        escape_.clear();
      }
      return;
    }
    switch (c) {
      case '\x1b':
        escape_ = c;
        return;
      case '\r':
        column_ = 0;
        return;
      case '\n':
        next_row();
        return;
      case '\b':
        if (column_ > 0) --column_;
        return;
      default:
        break;
    }
    if (static_cast<unsigned char>(c) < ' ') return;
    if (column_ == kColumns) {
      next_row();
      column_ = 0;
    }
    std::string& row = rows_[row_];
    if (row.size() <= column_) row.resize(column_ + 1, ' ');
    row[column_++] = c;
  }

  void next_row() {
    if (++row_ == rows_.size()) rows_.emplace_back();
  }

  void apply_escape() {
    const char command = escape_.back();
    const std::string parameters = escape_.substr(2, escape_.size() - 3);
    const size_t count = parameters.empty() ? 1 : std::stoul(parameters);
    switch (command) {
      case 'A':
        row_ -= std::min(count, row_);
        break;
      case 'B':
        for (size_t i = 0; i < count; ++i)
          next_row();
        break;
      case 'C':
        column_ = std::min<size_t>(column_ + count, kColumns - 1);
        break;
      case 'D':
        column_ -= std::min(count, column_);
        break;
      case 'K':
        if (rows_[row_].size() > column_) rows_[row_].resize(column_);
        break;
      case 'J':
        if (rows_[row_].size() > column_) rows_[row_].resize(column_);
        rows_.resize(row_ + 1);
        break;
      default:
        break;
    }
  }

  std::vector<std::string> rows_{1};
  size_t row_ = 0;
  size_t column_ = 0;
  std::string escape_;
};

/// Where the program's standard output and standard error go: the terminal, or a pipe as in `tolvix | tee`.
enum class Output { kTerminal, kPipe };

/// tolvix at a pseudo-terminal of its own, with HOME and TERM set for it.
class TerminalRun {
 public:
  explicit TerminalRun(const std::string& home, Output output = Output::kTerminal) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view variable(*entry);
      if (!variable.starts_with("HOME=") && !variable.starts_with("TERM="))
        environment.emplace_back(variable);
    }
    environment.push_back("HOME=" + home);
    environment.push_back("TERM=vt100");
    std::vector<char*> envp;
    for (std::string& variable : environment)
      envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = TOLVIX_BINARY;
    char* argv[] = {program.data(), nullptr};
    winsize size{kRows, kColumns, 0, 0};
    int piped[2] = {-1, -1};
    if (output == Output::kPipe && pipe(piped) != 0) return;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (piped[1] >= 0) {
        dup2(piped[1], STDOUT_FILENO);
        dup2(piped[1], STDERR_FILENO);
        close(piped[0]);
        close(piped[1]);
      }
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    if (piped[1] >= 0) close(piped[1]);
    piped_ = piped[0];
  }
  ~TerminalRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (terminal_ >= 0) close(terminal_);
    if (piped_ >= 0) close(piped_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  void type(std::string_view keys) {
    while (!keys.empty()) {
      const ssize_t written = write(terminal_, keys.data(), keys.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      keys.remove_prefix(static_cast<size_t>(written));
    }
  }

  /// Reads the program's output until the row under the cursor is `row`, or the output ends.
  bool wait_for_cursor_row(const std::string& row) {
    return read_until([&] { return screen_.cursor_row() == row; });
  }
  /// The same, with the cursor on a row below `above`.
  bool wait_for_cursor_row_below(size_t above, const std::string& row) {
    return read_until([&] { return screen_.cursor_row_index() > above && screen_.cursor_row() == row; });
  }
  /// Reads the program's output until one of the rows of the screen is `row`, or the output ends.
  bool wait_for_row(const std::string& row) {
    return read_until([&] {
      const auto& rows = screen_.rows();
      return std::find(rows.begin(), rows.end(), row) != rows.end();
    });
  }
  /// Types the line and its return, and reads until the next prompt stands on a row below.
  bool enter(std::string_view line) {
    const size_t row = screen_.cursor_row_index();
    type(line);
    type("\r");
    return wait_for_cursor_row_below(row, kPrompt);
  }
  /// Reads on until the program ends; its exit code.
  int wait_for_exit() {
    read_until([] { return false; });
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  /// What the program wrote to the pipe, read to its end: for a run started with Output::kPipe.
  std::string piped_output() {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t count = read(piped_, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return text;
      text.append(buffer, static_cast<size_t>(count));
    }
  }

  const Screen& screen() const { return screen_; }
  /// The whole screen, for the message of a failed wait.
  std::string shown() const {
    std::string text;
    for (const std::string& row : screen_.rows())
      text += "[" + row + "]\n";
    return text;
  }
  /// The rows from `first` to the cursor's row.
  std::vector<std::string> rows_from(size_t first) const {
    const auto& rows = screen_.rows();
    const size_t last = std::min(rows.size(), screen_.cursor_row_index() + 1);
    return first < last ? std::vector<std::string>(rows.begin() + static_cast<long>(first),
                                                   rows.begin() + static_cast<long>(last))
                        : std::vector<std::string>();
  }

 private:
  bool read_until(const std::function<bool()>& done) {
    char buffer[4096];
    while (terminal_ >= 0 && !done()) {
      pollfd wait_for_output{terminal_, POLLIN, 0};
      if (poll(&wait_for_output, 1, kOutputLimitMilliseconds) <= 0) return false;
      const ssize_t count = read(terminal_, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      // The terminal reports an error once the program has ended and closed its side.
      if (count <= 0) return done();
      screen_.feed({buffer, static_cast<size_t>(count)});
    }
    return done();
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  int piped_ = -1;
  bool ended_ = false;
  Screen screen_;
};

class PromptAtTerminal : public ::testing::Test {
 protected:
  std::string history_file() const { return home_ + "/.tolvix_history"; }
  unsigned history_mode() const {
    struct stat status {};
    if (stat(history_file().c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
  }

  ScratchFolder home_folder_{"tolvix-prompt"};
  const std::string home_ = home_folder_.path();
};

TEST_F(PromptAtTerminal, CompletesRecallsMasksAndKeepsTheHistory) {
  e2e::SimServer server({"--user", "admin:helm-secret"});
  ASSERT_TRUE(server.ready()) << server.ready_line();
  const std::string address = server.address();
  TerminalRun run(home_);
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();

  run.type("SET OPT\t");
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt + "SET OPTIONS ")) << run.shown();
  run.type("NOR\t");
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt + "SET OPTIONS NORETRIES ")) << run.shown();
  run.type("noc\t");
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt + "SET OPTIONS NORETRIES NOCOMMAND_DELAY ")) << run.shown();
  EXPECT_TRUE(run.enter("")) << run.shown();

  // Several candidates are listed under the line, which is shown again as it was.
  const size_t line_row = run.screen().cursor_row_index();
  run.type("LS D\t");
  ASSERT_TRUE(run.wait_for_cursor_row_below(line_row, kPrompt + "LS D")) << run.shown();
  const size_t list_row = run.screen().cursor_row_index() - 1;
  EXPECT_EQ((std::vector<std::string>{"DISK        DISK_GROUP  DISKSHELF   DR_GROUP", kPrompt + "LS D"}),
            run.rows_from(list_row));
  run.type(kKillLine);
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();

  EXPECT_TRUE(run.enter("SELECT MANAGER " + address + " USERNAME=admin PASSWORD=helm-secret")) << run.shown();
  // The recalled line shows the mask, and running it keeps the password given before.
  run.type(kUp);
  EXPECT_TRUE(
      run.wait_for_cursor_row(kPrompt + "SELECT MANAGER " + address + " USERNAME=admin PASSWORD=********"));
  EXPECT_TRUE(run.enter("")) << run.shown();
  const size_t systems_row = run.screen().cursor_row_index();
  ASSERT_TRUE(run.enter("LS SYSTEM")) << run.shown();
  EXPECT_EQ(
      (std::vector<std::string>{kPrompt + "LS SYSTEM", "", "Systems available on this Manager:", "  Lisbon",
                                "  Porto", "  Uninitialized Storage System [5000-1FE1-5000-C300]", kPrompt}),
      run.rows_from(systems_row));

  // The confirmation question reads the plain terminal line.
  const size_t question_row = run.screen().cursor_row_index();
  run.type("DEBUG ARE_YOU_SURE\r");
  ASSERT_TRUE(run.wait_for_cursor_row("If so, type \"Yes\" (Note: case sensitive) ")) << run.shown();
  ASSERT_TRUE(run.enter("Yes")) << run.shown();
  EXPECT_EQ(
      (std::vector<std::string>{
          kPrompt + "DEBUG ARE_YOU_SURE", "", "This is a test of the \"Are you sure\" capability of Tolvix",
          "", "Are you sure you wish to execute this command?",
          "If so, type \"Yes\" (Note: case sensitive) Yes", "", "A SUCCESS was returned", kPrompt}),
      run.rows_from(question_row));

  run.type("EXIT\r");
  EXPECT_EQ(0, run.wait_for_exit());

  EXPECT_EQ(0600u, history_mode());
  // libedit's history format writes a blank as \040.
  EXPECT_EQ(std::string(kHistoryHeader) +
                "SET\\040OPTIONS\\040NORETRIES\\040NOCOMMAND_DELAY\n"
                "SELECT\\040MANAGER\\040" +
                address +
                "\\040USERNAME=admin\\040PASSWORD=********\n"
                "LS\\040SYSTEM\n"
                "DEBUG\\040ARE_YOU_SURE\n"
                "EXIT\n",
            file_text(history_file()));
}

// TAB in a name slot offers the names of the selected manager's and system's objects: from the session's
// cache, else from the one list the matching LS reads. Nothing is sent before a manager is selected, and
// only reads are sent at all.
TEST_F(PromptAtTerminal, CompletesTheNamesOfTheSelectedManagerAndSystem) {
  e2e::SimServer server({"--user", "admin:helm-secret"});
  ASSERT_TRUE(server.ready()) << server.ready_line();
  TerminalRun run(home_);
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();

  // No manager: the slot shows its help text and nothing goes to the server.
  size_t row = run.screen().cursor_row_index();
  run.type("SELECT SYSTEM L\t");
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, kPrompt + "SELECT SYSTEM L")) << run.shown();
  EXPECT_EQ((std::vector<std::string>{"Name of storage system", kPrompt + "SELECT SYSTEM L"}),
            run.rows_from(row + 1));
  EXPECT_TRUE(server.requests().empty());
  run.type(kKillLine);
  ASSERT_TRUE(run.enter("SELECT MANAGER " + server.address() + " USERNAME=admin PASSWORD=helm-secret"))
      << run.shown();

  // One system begins with "L": it completes, and the line runs as completed.
  run.type("SELECT SYSTEM L\t");
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt + "SELECT SYSTEM Lisbon ")) << run.shown();
  const std::string lisbon = "Lisbon> ";
  row = run.screen().cursor_row_index();
  run.type("\r");
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, lisbon)) << run.shown();
  // The traffic dump shows what commands send; completion's reads print nothing, even so.
  row = run.screen().cursor_row_index();
  run.type("DEBUG DUMP\r");
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, lisbon)) << run.shown();

  // Virtual disks by their last component, without "\ACTIVE"; the keywords of the slot's table come first.
  row = run.screen().cursor_row_index();
  run.type("SHOW VDISK \t");
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, lisbon + "SHOW VDISK ")) << run.shown();
  EXPECT_EQ((std::vector<std::string>{"FULL     NOFULL   db01     snap01   spare01  test01   web01",
                                      "Name of object to show", lisbon + "SHOW VDISK "}),
            run.rows_from(row + 1));
  // The list read for the first TAB stays in the cache: this one sends nothing.
  run.type("w\t");
  EXPECT_TRUE(run.wait_for_cursor_row(lisbon + "SHOW VDISK web01 ")) << run.shown();
  run.type(kKillLine);
  // A slot offers only what its command can name there, from the same list: a copy fills a container, a
  // snapshot is taken of an active disk, and "web01" is the disk's name, not its snapshot's.
  run.type("ADD COPY c CONTAINER=\t");
  EXPECT_TRUE(run.wait_for_cursor_row(lisbon + "ADD COPY c CONTAINER=spare01 ")) << run.shown();
  run.type(kKillLine);
  row = run.screen().cursor_row_index();
  run.type("ADD SNAPSHOT s VDISK=\t");
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, lisbon + "ADD SNAPSHOT s VDISK=")) << run.shown();
  EXPECT_EQ(
      (std::vector<std::string>{"db01    test01  web01", "Name of Vdisk", lisbon + "ADD SNAPSHOT s VDISK="}),
      run.rows_from(row + 1));
  run.type(kKillLine);

  // The hosts a HOST= names; several that share a start are listed with it filled in.
  row = run.screen().cursor_row_index();
  run.type("ADD LUN 1 HOST=\t");
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, lisbon + "ADD LUN 1 HOST=")) << run.shown();
  EXPECT_EQ(
      (std::vector<std::string>{"aix01  db01   esx01  web01", "Name of host", lisbon + "ADD LUN 1 HOST="}),
      run.rows_from(row + 1));
  run.type("e\t");
  EXPECT_TRUE(run.wait_for_cursor_row(lisbon + "ADD LUN 1 HOST=esx01 ")) << run.shown();
  run.type(kKillLine);

  // A name with blanks is written in double quotes; the shared start of two such names opens them.
  run.type("SET DISK_GROUP D\t");
  EXPECT_TRUE(run.wait_for_cursor_row(lisbon + "SET DISK_GROUP \"Default Disk Group\" ")) << run.shown();
  run.type(kKillLine);
  row = run.screen().cursor_row_index();
  run.type("LOCATE DISK \"Disk 00\t");
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, lisbon + "LOCATE DISK \"Disk 00")) << run.shown();
  run.type("7\t");
  EXPECT_TRUE(run.wait_for_cursor_row(lisbon + "LOCATE DISK \"Disk 007\" ")) << run.shown();
  run.type(kKillLine);

  // A new name completes nothing; neither does a disk group of another system.
  run.type("ADD HOST w\tx");
  EXPECT_TRUE(run.wait_for_cursor_row(lisbon + "ADD HOST wx")) << run.shown();
  run.type(kKillLine);
  run.type("ADD DR_GROUP d DESTINATION_DISK_GROUP=\\\tx");
  EXPECT_TRUE(run.wait_for_cursor_row(lisbon + "ADD DR_GROUP d DESTINATION_DISK_GROUP=\\x")) << run.shown();
  run.type(kKillLine);

  run.type("EXIT\r");
  EXPECT_EQ(0, run.wait_for_exit());
  // Completion read each kind once, and only read: SELECT SYSTEM's own lookup is the second list of systems.
  EXPECT_EQ((std::vector<std::string>{"getobjectlist storagecell", "getobjectlist storagecell",
                                      "getobjectlist virtualdisk", "getobjectlist host",
                                      "getobjectlist diskgroup", "getobjectlist disk"}),
            server.operations());
}

// A completion read that the server does not answer within its time limit leaves the line as it was and
// prints nothing; its connection goes, so the late answer is never read as the next command's.
TEST_F(PromptAtTerminal, ANameReadThatTimesOutLeavesTheLineAsItWas) {
  e2e::SimServer server({"--user", "admin:helm-secret", "--fault", "getobjectlist@2:delay=3000"});
  ASSERT_TRUE(server.ready()) << server.ready_line();
  TerminalRun run(home_);
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();
  ASSERT_TRUE(run.enter("SELECT MANAGER " + server.address() + " USERNAME=admin PASSWORD=helm-secret"))
      << run.shown();
  const std::string lisbon = "Lisbon> ";
  size_t row = run.screen().cursor_row_index();
  run.type("SELECT SYSTEM Lisbon\r");
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, lisbon)) << run.shown();

  row = run.screen().cursor_row_index();
  // The key typed after TAB shows once the read has given up.
  run.type("SHOW HOST \tx");
  ASSERT_TRUE(run.wait_for_cursor_row(lisbon + "SHOW HOST x")) << run.shown();
  EXPECT_EQ((std::vector<std::string>{lisbon + "SHOW HOST x"}), run.rows_from(row));
  run.type(kKillLine);
  row = run.screen().cursor_row_index();
  run.type("LS HOST\r");
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, lisbon)) << run.shown();
  EXPECT_EQ((std::vector<std::string>{lisbon + "LS HOST", "",
                                      "Hosts available on this Cell:", "  \\Hosts\\Web\\web01",
                                      "  \\Hosts\\aix01", "  \\Hosts\\db01", "  \\Hosts\\esx01", lisbon}),
            run.rows_from(row));
  run.type("EXIT\r");
  EXPECT_EQ(0, run.wait_for_exit());
}

TEST_F(PromptAtTerminal, HistoryOfAnEarlierRunIsRecalledAndAddedTo) {
  std::ofstream(history_file()) << kHistoryHeader << "HELP\nLS\\040OPTIONS\n";
  TerminalRun run(home_);
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();
  run.type(kUp);
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt + "LS OPTIONS")) << run.shown();
  run.type(kUp);
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt + "HELP")) << run.shown();
  run.type(kDown);
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt + "LS OPTIONS")) << run.shown();
  run.type(kKillLine);
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();
  const size_t options_row = run.screen().cursor_row_index();
  ASSERT_TRUE(run.enter("ls opt   ")) << run.shown();
  EXPECT_EQ(
      (std::vector<std::string>{kPrompt + "ls opt   ", "", "Options:", "    COMMAND_DELAY = 10 (seconds)",
                                "    DISPLAY_WIDTH = 80", "    ON_ERROR = CONTINUE",
                                "    RETRIES = 4 (minutes)", "    SAFE_DELETE", kPrompt}),
      run.rows_from(options_row));
  // The end of input at the prompt (libedit shows the ^D) ends the run as it does on plain input.
  const size_t end_row = run.screen().cursor_row_index();
  run.type(kEndOfInput);
  EXPECT_EQ(0, run.wait_for_exit());
  EXPECT_EQ((std::vector<std::string>{kPrompt + "^D", "Error: Input stream error:", "       Success"}),
            run.rows_from(end_row));

  EXPECT_EQ(std::string(kHistoryHeader) + "HELP\nLS\\040OPTIONS\nls\\040opt\n", file_text(history_file()));
  EXPECT_EQ(0600u, history_mode());
}

// A history file that is a link the user made stays a link: the history is written beside the file it leads
// to and takes that one's place.
TEST_F(PromptAtTerminal, HistoryKeepsTheLinkTheUserMade) {
  const std::string kept = home_ + "/dotfiles/tolvix_history";
  ASSERT_EQ(0, mkdir((home_ + "/dotfiles").c_str(), 0700));
  std::ofstream(kept) << kHistoryHeader << "HELP\n";
  ASSERT_EQ(0, symlink("dotfiles/tolvix_history", history_file().c_str()));
  TerminalRun run(home_);
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();
  ASSERT_TRUE(run.enter("LS OPTIONS")) << run.shown();
  run.type("EXIT\r");
  EXPECT_EQ(0, run.wait_for_exit());
  struct stat status {};
  ASSERT_EQ(0, lstat(history_file().c_str(), &status));
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(std::string(kHistoryHeader) + "HELP\nLS\\040OPTIONS\nEXIT\n", file_text(kept));
  ASSERT_EQ(0, stat(kept.c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 07777);
}

// The terminal shows a typed line as it was typed, so the caret points into it there; the history keeps
// every line masked, also one that the matcher refuses before its password.
TEST_F(PromptAtTerminal, CaretPointsIntoTheTypedLineAndTheHistoryMasksLinesThatFail) {
  const std::string long_password = "SELECT MANAGER m1 PASSWORD=averyverylongsecret BOGUS";
  const std::string early_failure = "SELECT MANAGER m1 BOGUS PASSWORD=secret1";
  TerminalRun run(home_);
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();
  const size_t first_row = run.screen().cursor_row_index();
  ASSERT_TRUE(run.enter(long_password)) << run.shown();
  ASSERT_TRUE(run.enter(early_failure)) << run.shown();
  const std::string syntax_error = "Error: Syntax error at or near here";
  EXPECT_EQ((std::vector<std::string>{kPrompt + long_password, std::string(18 + 47, ' ') + "^", syntax_error,
                                      kPrompt + early_failure, std::string(18 + 18, ' ') + "^", syntax_error,
                                      kPrompt}),
            run.rows_from(first_row));
  run.type(kUp);
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt + "SELECT MANAGER m1 BOGUS PASSWORD=********")) << run.shown();
  run.type(kUp);
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt + "SELECT MANAGER m1 PASSWORD=******** BOGUS")) << run.shown();
  run.type(kKillLine);
  EXPECT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();
  run.type("EXIT\r");
  EXPECT_EQ(0, run.wait_for_exit());
  EXPECT_EQ(std::string(kHistoryHeader) +
                "SELECT\\040MANAGER\\040m1\\040PASSWORD=********\\040BOGUS\n"
                "SELECT\\040MANAGER\\040m1\\040BOGUS\\040PASSWORD=********\n"
                "EXIT\n",
            file_text(history_file()));
}

// With standard output in a pipe (`tolvix | tee log`) the terminal still shows the line as it was typed, and
// the caret points into it there.
TEST_F(PromptAtTerminal, CaretPointsIntoTheTypedLineWhateverStandardOutputIs) {
  const std::string long_password = "SELECT MANAGER m1 PASSWORD=averyverylongsecret BOGUS";
  TerminalRun run(home_, Output::kPipe);
  run.type(long_password + "\rEXIT\r");
  EXPECT_EQ(0, run.wait_for_exit());
  EXPECT_EQ(std::string(kBanner) + "\n" + kPrompt + std::string(18 + 47, ' ') +
                "^\nError: Syntax error at or near here\n" + kPrompt,
            run.piped_output());
}

// The shapes of password lines that a terminal can type (Ctrl-V before TAB types a tab), and the over-long
// ones: no piece of the password reaches the history.
TEST_F(PromptAtTerminal, HistoryKeepsNoPieceOfAPassword) {
  constexpr char kLiteralTab[] = "\x16\t";
  const std::string start = "SELECT MANAGER 10.0.0.5 USERNAME=admin";
  const std::vector<std::string> lines = {
      start + " PASSWORD=Sup3rSecret",
      kLiteralTab + start + " P=Sup3rSecret",
      std::string("SELECT") + kLiteralTab + "MANAGER 10.0.0.5 USERNAME=admin PA=Sup3rSecret",
      start + std::string(2048 - 9 - start.size(), ' ') + "PASSWORD=Sup3rSecret",
      start + std::string(2048 - 4 - start.size(), ' ') + "PASSWORD=Sup3rSecret",
  };
  TerminalRun run(home_);
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();
  for (const std::string& line : lines)
    ASSERT_TRUE(run.enter(line)) << run.shown();
  run.type("EXIT\r");
  EXPECT_EQ(0, run.wait_for_exit());
  const std::string history = file_text(history_file());
  EXPECT_NE(std::string::npos, history.find("USERNAME=admin\\040PASSWORD=********\n")) << history;
  EXPECT_NE(std::string::npos, history.find("USERNAME=admin\\040P=********\n")) << history;
  EXPECT_NE(std::string::npos, history.find("USERNAME=admin\\040PA=********\n")) << history;
  EXPECT_EQ(std::string::npos, history.find("Sup3r")) << history;
  EXPECT_EQ(std::string::npos, history.find("Secret")) << history;
}

TEST_F(PromptAtTerminal, LineOfTheLimitIsRefusedWhole) {
  const std::string kept = "!" + std::string(2046, 'A');
  const std::string too_long = "!" + std::string(2047, 'B');
  TerminalRun run(home_);
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();
  ASSERT_TRUE(run.enter(kept)) << run.shown();
  // The characters beyond the limit are no line of their own: the EXIT at the end does not run.
  ASSERT_TRUE(run.enter(too_long + "EXIT")) << run.shown();
  const size_t error_row = run.screen().cursor_row_index() - 2;
  EXPECT_EQ((std::vector<std::string>{"", "Error: Input line too long, limit 2048 characters", kPrompt}),
            run.rows_from(error_row));
  run.type("EXIT\r");
  EXPECT_EQ(0, run.wait_for_exit());
  // A line that is not run is not kept.
  EXPECT_EQ(std::string(kHistoryHeader) + kept + "\nEXIT\n", file_text(history_file()));
}

/// Waits until `reached` holds for the server's request log: the requests it names have reached it whole.
bool wait_for_requests(const e2e::SimServer& server,
                       const std::function<bool(const std::vector<std::string>& operations)>& reached) {
  for (int waited = 0; waited < kOutputLimitMilliseconds / 10; ++waited) {
    if (reached(server.operations())) return true;
    usleep(10000);
  }
  return false;
}

/// The last request the server received is `operation` (as SimServer::operations gives it).
std::function<bool(const std::vector<std::string>&)> last_is(const std::string& operation) {
  return [operation](const std::vector<std::string>& operations) {
    return !operations.empty() && operations.back() == operation;
  };
}

constexpr char kInterrupt[] = "\x03";
const std::string kInterrupted = "Error: Command interrupted";
const std::string kLisbon = "Lisbon> ";

/// The prompt on Lisbon of a server whose answers the faults hold back, with halting errors and no waits.
class InterruptAtTerminal : public PromptAtTerminal {
 protected:
  void start(const std::vector<std::string>& faults) {
    std::vector<std::string> options = {"--user", "admin:helm-secret"};
    for (const std::string& fault : faults) {
      options.push_back("--fault");
      options.push_back(fault);
    }
    server_ = std::make_unique<e2e::SimServer>(options);
    ASSERT_TRUE(server_->ready()) << server_->ready_line();
    run_ = std::make_unique<TerminalRun>(home_);
    ASSERT_TRUE(run_->wait_for_cursor_row(kPrompt)) << run_->shown();
    ASSERT_TRUE(run_->enter("SET OPTIONS NORETRIES NOCOMMAND_DELAY ON_ERROR=HALT_ON_ERROR")) << run_->shown();
    ASSERT_TRUE(run_->enter("SELECT MANAGER " + server_->address() + " USERNAME=admin PASSWORD=helm-secret"))
        << run_->shown();
    ASSERT_TRUE(type_and_wait("SELECT SYSTEM Lisbon\r", kLisbon)) << run_->shown();
  }
  /// Types the keys and reads until the prompt `prompt` stands on a row below the one the cursor was on.
  bool type_and_wait(const std::string& keys, const std::string& prompt) {
    const size_t row = run_->screen().cursor_row_index();
    run_->type(keys);
    return run_->wait_for_cursor_row_below(row, prompt);
  }
  /// Types the command, waits until its request `operation` reached the server, and presses Ctrl-C; returns
  /// the rows from the command to the prompt that comes back.
  std::vector<std::string> interrupt_exchange(const std::string& command, const std::string& operation) {
    const size_t row = run_->screen().cursor_row_index();
    run_->type(command + "\r");
    EXPECT_TRUE(wait_for_requests(*server_, last_is(operation)));
    run_->type(kInterrupt);
    EXPECT_TRUE(run_->wait_for_cursor_row_below(row, kLisbon)) << run_->shown();
    return run_->rows_from(row);
  }

  std::unique_ptr<e2e::SimServer> server_;
  std::unique_ptr<TerminalRun> run_;
};

// A server that accepts a request and holds its answer no longer holds the prompt: Ctrl-C gives the command
// up and drops its connection, and the prompt comes back with the manager, the system and the options as they
// were. The next command works.
TEST_F(InterruptAtTerminal, CtrlCGivesUpAnExchangeAndThePromptComesBack) {
  start({"getobjectlist@2:delay=60000"});
  EXPECT_EQ((std::vector<std::string>{kLisbon + "LS HOST", "^C", kInterrupted, kLisbon}),
            interrupt_exchange("LS HOST", "getobjectlist host"));
  const size_t row = run_->screen().cursor_row_index();
  ASSERT_TRUE(type_and_wait("LS HOST\r", kLisbon)) << run_->shown();
  EXPECT_EQ((std::vector<std::string>{kLisbon + "LS HOST", "",
                                      "Hosts available on this Cell:", "  \\Hosts\\Web\\web01",
                                      "  \\Hosts\\aix01", "  \\Hosts\\db01", "  \\Hosts\\esx01", kLisbon}),
            run_->rows_from(row));
  ASSERT_TRUE(type_and_wait("LS OPTIONS\r", kLisbon)) << run_->shown();
  EXPECT_EQ(
      (std::vector<std::string>{"Options:", "    NOCOMMAND_DELAY", "    DISPLAY_WIDTH = 80",
                                "    ON_ERROR = HALT_ON_ERROR", "    NORETRIES", "    SAFE_DELETE", kLisbon}),
      run_->rows_from(run_->screen().cursor_row_index() - 6));
  run_->type("EXIT\r");
  EXPECT_EQ(0, run_->wait_for_exit());
}

// A write the server has whole may have been carried out: the command says so before it reports the
// interruption, and the change stands, made once.
TEST_F(InterruptAtTerminal, CtrlCAfterAWriteReachedTheServerSaysItsAnswerIsLost) {
  start({"Create@1:delay=60000"});
  const std::string add = "ADD FOLDER \"\\Virtual Disks\\held\"";
  EXPECT_EQ((std::vector<std::string>{
                kLisbon + add, "^C", "Error: EMClientAPITNG error ->",
                "EMCLIENTAPISOCKET_ANSWERLOST_ERROR : The request was sent but its answer was "
                "lost; it may have been carried out. Check the result before repeating the "
                "command.",
                "", kInterrupted, kLisbon}),
            interrupt_exchange(add, "Create Folder"));
  ASSERT_TRUE(type_and_wait("LS FOLDER\r", kLisbon)) << run_->shown();
  EXPECT_TRUE(run_->wait_for_row("  \\Virtual Disks\\held\\")) << run_->shown();
  run_->type("EXIT\r");
  EXPECT_EQ(0, run_->wait_for_exit());
  const std::vector<std::string> operations = server_->operations();
  EXPECT_EQ(1, std::count(operations.begin(), operations.end(), "Create Folder"));
}

// Ctrl-C in the middle of a script run from the prompt ends its sleep, the script and the script that ran it;
// at the confirmation question it answers No; while a line is typed it drops the line. None of it stops the
// run under HALT_ON_ERROR.
TEST_F(PromptAtTerminal, CtrlCEndsSleepsAndScriptsAnswersNoAndDropsTheLineBeingTyped) {
  const std::string inner = home_folder_.write("inner.tlx", "PAUSE 60\nLS OPTIONS\n");
  const std::string outer = home_folder_.write("outer.tlx", "FILE " + inner + "\nLS OPTIONS\n");
  TerminalRun run(home_);
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt)) << run.shown();
  ASSERT_TRUE(run.enter("SET OPTIONS ON_ERROR=HALT_ON_ERROR")) << run.shown();

  size_t row = run.screen().cursor_row_index();
  run.type("FILE " + outer + "\r");
  ASSERT_TRUE(run.wait_for_row(kPrompt + "PAUSE 60")) << run.shown();
  run.type(kInterrupt);
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, kPrompt)) << run.shown();
  EXPECT_EQ((std::vector<std::string>{kPrompt + "FILE " + outer, "", kPrompt + "FILE " + inner, "",
                                      kPrompt + "PAUSE 60", "^C", kInterrupted, kPrompt}),
            run.rows_from(row));

  row = run.screen().cursor_row_index();
  run.type("DEBUG ARE_YOU_SURE\r");
  ASSERT_TRUE(run.wait_for_cursor_row("If so, type \"Yes\" (Note: case sensitive) ")) << run.shown();
  run.type(kInterrupt);
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, kPrompt)) << run.shown();
  EXPECT_EQ((std::vector<std::string>{"If so, type \"Yes\" (Note: case sensitive) ^C", "Command aborted", "",
                                      "A FAILURE was returned", kPrompt}),
            run.rows_from(run.screen().cursor_row_index() - 4));

  // The line dropped by Ctrl-C does not come back: what is typed next is a line of its own (the EXIT, which
  // would fail the run as "LS OPTEXIT").
  row = run.screen().cursor_row_index();
  run.type("LS OPT");
  ASSERT_TRUE(run.wait_for_cursor_row(kPrompt + "LS OPT")) << run.shown();
  run.type(kInterrupt);
  ASSERT_TRUE(run.wait_for_cursor_row_below(row, kPrompt)) << run.shown();
  run.type("EXIT\r");
  EXPECT_EQ(0, run.wait_for_exit());
  EXPECT_EQ((std::vector<std::string>{kPrompt + "LS OPT", kPrompt + "EXIT", ""}), run.rows_from(row));
  // The dropped line is not kept either.
  EXPECT_EQ(std::string::npos, file_text(history_file()).find("LS\\040OPT\n"));
}

// A capture step given up by Ctrl-C ends as a failed step ends: neither its temporary file nor a step file of
// its name is left.
TEST_F(InterruptAtTerminal, CtrlCDuringACaptureLeavesNoPartOfTheStep) {
  start({"6:delay=60000"});
  const std::string capture = home_ + "/lis.txt";
  const size_t row = run_->screen().cursor_row_index();
  run_->type("CAPTURE CONFIGURATION " + capture + "\r");
  ASSERT_TRUE(wait_for_requests(
      *server_, [](const std::vector<std::string>& operations) { return operations.size() >= 6; }));
  // The step is being written: its temporary file stands beside the step file's name.
  const auto step_files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("lis_")) names.push_back(name);
    }
    return names;
  };
  const std::vector<std::string> during = step_files();
  ASSERT_EQ(1u, during.size());
  EXPECT_TRUE(during.front().starts_with("lis_Step1A.txt.")) << during.front();
  run_->type(kInterrupt);
  ASSERT_TRUE(run_->wait_for_cursor_row_below(row, kLisbon)) << run_->shown();
  const std::vector<std::string> rows = run_->rows_from(run_->screen().cursor_row_index() - 2);
  EXPECT_EQ((std::vector<std::string>{"    CAPTURE CONFIGURATION Step1A failed", kInterrupted, kLisbon}),
            rows);
  EXPECT_TRUE(step_files().empty());
  run_->type("EXIT\r");
  EXPECT_EQ(0, run_->wait_for_exit());
}

}  // namespace
