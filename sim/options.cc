/*
 * Turns the argument vector into an Options value in one left-to-right pass, each option taking
 * its value either after "=" or from the next argument. The first bad argument ends the pass with
 * a message in error, and options then holds whatever was read up to that point. Rules that join
 * two options wait until the pass is over.
 */
#include "options.h"

#include <arpa/inet.h>

#include "text.h"

namespace sim {

const char* usage() {
  return "usage: helmgate-sim [--address ADDR|auto] [--port N] [--state FILE] [--save] "
         "[--user NAME:PASSWORD]... [--fault RULE]... [--log FILE] [--generate COUNTS] "
         "[--exit-with-parent] [--check-index]";
}

bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error) {
  options = Options{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inline_value;
    // The first "=" splits, so "--user=bob:a=b" gives the name "--user" and the value "bob:a=b".
    std::size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name == "--save" || name == "--exit-with-parent" || name == "--check-index") {
      if (inline_value) {
        error = name + " takes no value";
        return false;
      }
      (name == "--save"          ? options.save
       : name == "--check-index" ? options.check_index
                                 : options.exit_with_parent) = true;
      continue;
    }
    static const char* kValued[] = {"--address", "--port", "--state",   "--user",
                                    "--fault",   "--log",  "--generate"};
    bool known = false;
    for (const char* valued : kValued)
      known = known || name == valued;
    // This check comes before a value is fetched, so an unknown option is reported as such even
    // when it is the last argument. A name added to kValued needs a branch below as well, or its
    // value lands in options.generate.
    if (!known) {
      error = "unknown option " + args[i] + "; " + usage();
      return false;
    }
    std::string value;
    if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < args.size()) {
      // Moving i on here keeps the loop from reading the value as an option of its own.
      value = args[++i];
    } else {
      error = name + " needs a value";
      return false;
    }
    if (name == "--address" && value == "auto") {
      options.choose_address = true;
    } else if (name == "--address") {
      in_addr parsed{};
      if (inet_pton(AF_INET, value.c_str(), &parsed) != 1) {
        error = "--address needs a dotted IPv4 address, not '" + value + "'";
        return false;
      }
      options.address = value;
      // The last "--address" wins: a fixed address after "auto" switches the random choice off
      // again.
      options.choose_address = false;
    } else if (name == "--port") {
      auto port = parse_decimal(value);
      // Port 0 passes, and the upper bound keeps the cast to int below in range.
      if (!port || *port > 65535) {
        error = "--port needs a number from 0 to 65535, not '" + value + "'";
        return false;
      }
      options.port = static_cast<int>(*port);
    } else if (name == "--state") {
      options.state_path = value;
    } else if (name == "--user") {
      std::size_t colon = value.find(':');
      // Both parts must be non-empty. The first colon splits, so "bob:a:b" is the name "bob" with
      // the password "a:b".
      if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) {
        error = "--user needs NAME:PASSWORD";
        return false;
      }
      options.users.emplace_back(value.substr(0, colon), value.substr(colon + 1));
    } else if (name == "--fault") {
      options.faults.push_back(value);
    } else if (name == "--log") {
      options.log_path = value;
    } else {
      options.generate = value;
    }
  }
  // Checked after the loop so that "--save" may stand before or after "--state".
  if (options.save && !options.state_path) {
    error = "--save needs --state FILE (the bundled demo state is never written)";
    return false;
  }
  return true;
}

}  // namespace sim
