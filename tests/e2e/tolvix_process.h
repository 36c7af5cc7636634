#pragma once
// Runs the built tolvix program as a child process with its own standard input and output.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// What one finished run printed on standard output, and how it ended.
struct TolvixRun {
  std::string output;
  int exit_code = -1;
};

/// One running tolvix; standard input and output are pipes held by the test.
class TolvixProcess {
 public:
  /// Starts the program with `arguments` after the program name, in `directory` when one is given, with
  /// at most `address_space` bytes of address space when that is not 0.
  explicit TolvixProcess(const std::vector<std::string>& arguments, const std::string& directory = {},
                         size_t address_space = 0);
  ~TolvixProcess();
  TolvixProcess(const TolvixProcess&) = delete;
  TolvixProcess& operator=(const TolvixProcess&) = delete;

  pid_t pid() const { return pid_; }
  /// Sends text to the program's standard input.
  void write_input(std::string_view text);
  /// Reads standard output until what was read so far holds `marker`, or the output ends.
  const std::string& read_until(std::string_view marker);
  /// Closes standard input, reads the rest of the output and waits for the exit.
  TolvixRun finish();

 private:
  void close_input();

  pid_t pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  std::string output_;
  bool finished_ = false;
};

/// Runs tolvix to its end with `input` as the whole of its standard input.
TolvixRun run_tolvix(const std::vector<std::string>& arguments, std::string_view input = {},
                     const std::string& directory = {}, size_t address_space = 0);

/// The banner every run starts with.
inline constexpr std::string_view kBanner = "\n\nTolvix for Morvane Vantrel Helmgate Quenda 4.1 [v4.1.12]\n";
