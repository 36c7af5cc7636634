// helmgate-sim: a substitute Helmgate element manager for trying and testing Tolvix.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "generate.h"
#include "options.h"
#include "server.h"

namespace {

constexpr int kUsageError = 2;

int fail(const std::string& message) {
  std::fprintf(stderr, "helmgate-sim: %s\n", message.c_str());
  return kUsageError;
}

// The bundled demo state: beside the build tree's sources, or where the build said the sources are.
std::string demo_state_path() {
  char self[4096];
  ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string exe(self, static_cast<std::size_t>(length));
    std::string dir = exe.substr(0, exe.rfind('/'));
    for (const char* relative : {"/../sim/states/demo.json", "/../share/helmgate-sim/demo.json"}) {
      std::string candidate = dir + relative;
      if (std::ifstream(candidate).good()) return candidate;
    }
  }
  return HELMGATE_SIM_DEMO_STATE;
}

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream contents;
  contents << in.rdbuf();
  text = contents.str();
  return static_cast<bool>(in) || in.eof();
}

}  // namespace

int main(int argc, char** argv) {
  // Taken before anything else, so that a parent gone during start-up is noticed below.
  const pid_t parent = getppid();
  std::signal(SIGPIPE, SIG_IGN);
  sim::Options options;
  std::string error;
  if (!sim::parse_options(std::vector<std::string>(argv + 1, argv + argc), options, error))
    return fail(error);
  if (options.exit_with_parent) {
    // The parent's end sends SIGTERM, which ends the server as an interrupt does. A parent that ended
    // after start-up began but before the request was made has handed the server on: it ends at once.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return fail("cannot follow the parent process");
    if (getppid() != parent) return 0;
  }

  std::string state_path = options.state_path.value_or(demo_state_path());
  std::string text;
  if (!read_file(state_path, text)) return fail("cannot read the state file " + state_path);
  sim::Manager manager;
  if (!sim::load_state(text, manager, error)) return fail("invalid state file " + state_path + ": " + error);
  if (options.generate && !sim::generate_system(*options.generate, manager, error)) return fail(error);

  sim::UserTable users;
  for (const sim::User& user : manager.users) {
    if (!user.hash.empty()) {
      users.add_hash(user.name, user.hash);
    } else {
      users.add_password(user.name, user.password);
    }
  }
  for (const auto& [name, password] : options.users)
    users.add_password(name, password);

  sim::FaultRules faults;
  for (const std::string& rule_text : options.faults) {
    sim::FaultRule rule;
    if (!sim::parse_fault(rule_text, rule, error)) return fail(error);
    faults.add(rule, rule_text);
  }
  sim::RequestLog log;
  if (options.log_path && !log.open(*options.log_path, error)) return fail(error);

  sim::ServerSettings settings{options.address, options.choose_address, options.port, std::nullopt};
  if (options.save) settings.save_path = state_path;
  settings.check_index = options.check_index;
  sim::Server server(settings, manager, std::move(users), std::move(faults), log);
  if (!server.listen(error)) return fail(error);
  std::printf("listening on %s:%d\n", server.address().c_str(), server.port());
  std::fflush(stdout);
  server.run();
  return 0;
}
