// The editing prompt over a terminal (a pseudo-terminal the target holds both ends of): it loads the
// history file the input gives (as an earlier run or someone else left it) at start, reads lines typed as
// the input's keys, each after a line with a marker password typed first, and writes the history file again
// after every line. The marker must not reach the file, and every line read must fit the buffer.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "session/session.h"
#include "shell/command_grammar.h"
#include "shell/line_editor.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

constexpr std::string_view kMarker = "Zq7Mk9Hidden";
constexpr char kPlanted[] = "SELECT MANAGER 10.0.0.1 USERNAME=admin PASSWORD=Zq7Mk9Hidden\r";
constexpr size_t kMostLines = 4;
constexpr size_t kMostHistoryBytes = 2048;

/// Reads whatever the editor writes to the terminal, so that it never waits for room, and presses return
/// every few milliseconds, so that the editor never waits for a line end that the input's keys took into
/// a quoted character or a key sequence of their own.
class TerminalDrain {
 public:
  explicit TerminalDrain(int master)
      : thread_([this, master] {
          char buffer[1024];
          for (unsigned turn = 1; !stop_; ++turn) {
            if (read(master, buffer, sizeof buffer) <= 0) usleep(200);
            // A full input buffer takes no more returns; the draining goes on.
            if (turn % 4 == 0 && write(master, "\r", 1) < 0) usleep(200);
          }
        }) {}
  ~TerminalDrain() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t history_end = bytes.find('\0');
  const std::string_view history = bytes.substr(0, history_end);
  if (history.size() > kMostHistoryBytes || history.find(kMarker.substr(0, 4)) != history.npos) return 0;
  const std::string_view keys =
      history_end == bytes.npos ? std::string_view() : bytes.substr(history_end + 1);
  if (keys.find(kMarker.substr(0, 4)) != keys.npos) return 0;

  fuzz::ScratchDirectory scratch;
  std::vector<char> home(4096);
  if (getcwd(home.data(), home.size()) == nullptr) fuzz::report_fault("no current directory");
  setenv("HOME", home.data(), 1);
  setenv("TERM", "vt100", 1);
  fuzz::write_file(kHistoryFileName, history);

  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) fuzz::report_fault("no pseudo-terminal");
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // A Ctrl-S among the keys would stop the terminal's output before the editor takes the terminal over.
  termios settings{};
  tcgetattr(slave, &settings);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(slave, TCSANOW, &settings);
  std::FILE* in = fdopen(dup(slave), "r");
  std::FILE* out = fdopen(dup(slave), "w");
  {
    TerminalDrain drain(master);
    RunSettings program;
    program.standard_input = in;
    program.standard_output = out;
    const std::unique_ptr<LineReader> reader = make_line_reader(program, command_grammar_root());
    // The planted line first, then the input's keys.
    std::string typed = kPlanted + std::string(keys) + "\r";
    if (write(master, typed.data(), typed.size()) < 0) fuzz::report_fault("cannot type");
    char line[kMaxLineLength + 1];
    for (size_t read = 0; read <= kMostLines; ++read) {
      std::memset(line, 'x', sizeof line);
      if (!reader->read_line("NoSystemSelected", line, sizeof line)) break;
      if (std::memchr(line, '\0', sizeof line) == nullptr) fuzz::report_fault("a line read past its buffer");
    }
  }
  std::fclose(in);
  std::fclose(out);
  close(slave);
  close(master);
  if (read_file(kHistoryFileName).find(kMarker) != std::string::npos)
    fuzz::report_fault("the history file shows the password");
  return 0;
}
