#pragma once
// The command line of helmgate-sim.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

/// Everything the command line asks for.
struct Options {
  std::string address = "127.0.0.1";
  bool choose_address = false;  ///< "--address auto": a random loopback address where the port is free
  int port = 12301;
  bool exit_with_parent = false;  ///< end when the process that started the server ends
  bool check_index = false;       ///< after every request, compare the index of the model with the model
  std::optional<std::string> state_path;
  bool save = false;
  std::vector<std::pair<std::string, std::string>> users;  ///< name, password
  std::vector<std::string> faults;
  std::optional<std::string> log_path;
  std::optional<std::string> generate;
};

/// Reads the arguments; false with a one-line message on a bad option.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

/// The usage line.
const char* usage();

}  // namespace sim
