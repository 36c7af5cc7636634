/*
 * Runs the simulated server as a child process for one test and turns its request log into lines
 * the test can compare. Both constructors end in start(), which forks the server with its output
 * on a pipe and waits for the first line it prints. The address comes from that line, or from a
 * reservation that is given up just before the start. A failed start is not reported here; it
 * shows as an empty ready line. The readers sent(), exchanges(), senders() and operations() all
 * build on requests(), and logged() writes the expected text in the form sent() returns.
 */
#include "e2e/sim_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace e2e {

namespace {

/// The text of the JSON string `key` of a logged line; empty when the line has none.
std::string logged_field(const std::string& line, const std::string& key) {
  // The value runs to the next double quote and escapes are not undone, so this suits keys whose
  // values hold no quotes.
  const std::string opening = "\"" + key + "\":\"";
  const size_t start = line.find(opening);
  if (start == std::string::npos) return "";
  const size_t from = start + opening.size();
  return line.substr(from, line.find('"', from) - from);
}

}  // namespace

std::string state_file(const std::string& name) {
  return std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/data/" + name;
}

// log_ is built from scratch_, so scratch_ must be declared before it in the class. The address is
// what stands between the prefix and the last colon: "listening on HOST:12301" gives HOST. Any
// other first line leaves it empty.
SimServer::SimServer(const std::vector<std::string>& options, const std::string& scratch_name)
    : scratch_(scratch_name), log_(scratch_.file("requests.log")) {
  start("auto", options);
  const std::string kReady = "listening on ";
  const size_t colon = ready_line_.rfind(':');
  if (ready_line_.rfind(kReady, 0) == 0 && colon != std::string::npos)
    address_ = ready_line_.substr(kReady.size(), colon - kReady.size());
}

SimServer::SimServer(loopback::ReservedAddress& reserved, const std::vector<std::string>& options,
                     const std::string& scratch_name)
    : scratch_(scratch_name), address_(reserved.address()), log_(scratch_.file("requests.log")) {
  // The reservation must be given up before the server starts, or the server could not bind the
  // address.
  reserved.release();
  if (!address_.empty()) start(address_, options);
}

void SimServer::start(const std::string& address_word, const std::vector<std::string>& options) {
  // A test that fails, crashes, times out or is killed leaves no server behind.
  // Every test checks the server's index of its model after each request, too.
  std::vector<std::string> words = {HELMGATE_SIM_BINARY,  "--address",    address_word, "--port", "12301",
                                    "--exit-with-parent", "--check-index"};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), {"--log", log_});
  // These pointers lead into the strings of words, so words must not change from here on. execv
  // needs the closing null pointer.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  int output[2];
  // Both pipe ends close on exec, while the copy dup2 makes on standard output stays open. The
  // server thus holds the pipe only as its output.
  if (scratch_.path().empty() || pipe2(output, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(output[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    // _exit ends the child without running the test program's exit handlers or flushing its copied
    // buffers.
    _exit(127);
  }
  // While the parent held the write end, the pipe would never report its end, and a server that
  // failed to start would cost the full time limit.
  close(output[1]);
  output_fd_ = output[0];
  read_ready_line();
}

SimServer::~SimServer() {
  // The check also keeps kill from getting 0 or -1, which would signal whole groups of processes.
  // Waiting makes sure the server is gone before the object is.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (output_fd_ >= 0) close(output_fd_);
}

void SimServer::read_ready_line() {
  // A server that cannot start ends, and its output with it; the limit only guards against one that hangs.
  constexpr int kStartLimitMilliseconds = 20000;
  std::string text;
  while (text.find('\n') == std::string::npos) {
    pollfd wait_for_output{output_fd_, POLLIN, 0};
    // The limit applies to each wait, not to the sum of them. On a timeout or the end of the
    // output, the text read so far is kept as the ready line.
    if (poll(&wait_for_output, 1, kStartLimitMilliseconds) <= 0) break;
    char buffer[256];
    const ssize_t count = read(output_fd_, buffer, sizeof buffer);
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  ready_line_ = text.substr(0, text.find('\n'));
}

std::vector<std::string> SimServer::requests() const {
  std::vector<std::string> lines;
  // The log is read afresh on each call, so the result grows with the requests. A log that cannot
  // be opened gives an empty list.
  std::ifstream log(log_);
  for (std::string line; std::getline(log, line);)
    lines.push_back(line);
  return lines;
}

std::vector<std::string> SimServer::sent() const {
  std::vector<std::string> lines;
  for (const std::string& line : requests()) {
    const size_t from = line.find("\"operation\"");
    const size_t to = line.find(",\"status\"");
    // Keeps the part from "operation" up to the comma before "status". A line without both is
    // returned whole, so that it shows up in a failed comparison.
    lines.push_back(from == std::string::npos || to == std::string::npos ? line
                                                                         : line.substr(from, to - from));
  }
  return lines;
}

std::vector<std::string> SimServer::senders() const {
  std::vector<std::string> lines;
  for (const std::string& line : requests())
    lines.push_back(logged_field(line, "hostip") + " from " + logged_field(line, "peer"));
  return lines;
}

std::vector<std::string> SimServer::exchanges() const {
  std::vector<std::string> lines;
  for (const std::string& line : requests()) {
    const size_t from = line.find("\"operation\"");
    const size_t to = line.find(",\"status\"");
    const size_t verdict = line.find("\"answer\":\"");
    if (from == std::string::npos || to == std::string::npos || verdict == std::string::npos) {
      lines.push_back(line);
      continue;
    }
    const size_t verdict_from = verdict + std::string("\"answer\":\"").size();
    lines.push_back(line.substr(from, to - from) + " -> " +
                    line.substr(verdict_from, line.find('"', verdict_from) - verdict_from));
  }
  return lines;
}

std::vector<std::string> SimServer::operations() const {
  std::vector<std::string> lines;
  for (const std::string& line : requests())
    lines.push_back(logged_field(line, "operation") + " " + logged_field(line, "type"));
  return lines;
}

std::string json_text(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    // Only backslashes and double quotes are escaped: a"b becomes a\"b.
    if (c == '\\' || c == '"') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

// The order of the properties counts, since the result is compared as text. No properties give
// "properties":[], and only the property values are escaped.
std::string logged(const std::string& operation, const std::string& type,
                   const LoggedProperties& properties) {
  std::string line = "\"operation\":\"" + operation + "\",\"type\":\"" + type + "\",\"properties\":[";
  for (size_t i = 0; i < properties.size(); ++i) {
    if (i > 0) line += ",";
    line += "[\"" + properties[i].first + "\",\"" + json_text(properties[i].second) + "\"]";
  }
  return line + "]";
}

}  // namespace e2e
