#pragma once
// What the program is given and prints in a run against helmgate-sim: the demo user's SELECT MANAGER, the
// echo of every argument command behind its prompt, the text up to a selected system, and the lines of the
// property and bridge displays at width 80.

#include <string>
#include <utility>
#include <vector>

#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"

namespace e2e {

/// Keeps argument runs from waiting between commands or for retries.
inline constexpr const char* kNoOptionWaits = "SET OPTIONS NOCOMMAND_DELAY NORETRIES";

/// The program's echo of an argument command behind the prompt.
inline std::string echo(const std::string& prompt, const std::string& line) {
  return "\n" + prompt + "> " + line + "\n";
}

/// SELECT MANAGER of the demo user at `address`.
inline std::string select_manager(const std::string& address) {
  return "SELECT MANAGER " + address + " USERNAME=demo PASSWORD=helmgate-demo";
}
inline std::string select_manager(const SimServer& sim) {
  return select_manager(sim.address());
}
/// The echo of select_manager, the password masked.
inline std::string select_manager_echo(const std::string& address) {
  return echo("NoSystemSelected", "SELECT MANAGER " + address + " USERNAME=demo PASSWORD=********");
}

/// The arguments that select `system` on the server, followed by `commands`.
inline std::vector<std::string> on_system(const SimServer& sim, const std::string& system,
                                          const std::vector<std::string>& commands) {
  std::vector<std::string> arguments = {kNoOptionWaits, select_manager(sim), "SELECT SYSTEM " + system};
  arguments.insert(arguments.end(), commands.begin(), commands.end());
  return arguments;
}

/// What the program prints from its banner until the manager is selected, with the arguments of on_system.
inline std::string manager_selected(const SimServer& sim) {
  return std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) + select_manager_echo(sim.address());
}

/// What the program prints from its banner until `system` is selected, with the arguments of on_system.
inline std::string selected(const SimServer& sim, const std::string& system) {
  return manager_selected(sim) + echo("NoSystemSelected", "SELECT SYSTEM " + system);
}

/// One line of the property display: the name right-aligned in `column` characters.
inline std::string field(size_t column, const std::string& name, const std::string& value) {
  return "\n" + std::string(column - name.size(), ' ') + name + " : " + value;
}

/// One line of the property display at width 80: the name right-aligned in 26 columns.
inline std::string shown(const std::string& name, const std::string& value) {
  return field(26, name, value);
}

/// One line of the aligned bridge display at width 80, `indent` blanks in: the colon in column 41.
inline std::string aligned(const std::string& name, const std::string& value, size_t indent = 2) {
  return std::string(indent, ' ') + name + " " + std::string(40 - indent - name.size() - 1, '.') + ": " +
         value + "\n";
}

/// One bridge object as LS and FIND print it: its fields aligned.
inline std::string bridge_object(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string text = "\nobject\n";
  for (const auto& [name, value] : fields)
    text += aligned(name, value);
  return text;
}

}  // namespace e2e
