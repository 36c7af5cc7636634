/*
 * Runs the server as a child process, talks to it over TCP, composes requests in its dialects and
 * reads the answers back. A test starts a ServerProcess, opens a Connection to the address from
 * the ready line and calls exchange, which wraps the payload, adds the credential and reads one
 * answer. payload_of then unwraps the payload for one of the two readers. Bytes that arrive after
 * an answer wait in pending_, which the next read uses up first. Reads have a deadline, so a
 * silent server gives an incomplete answer and not a hanging test.
 */
#include "sim_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "credentials.h"

// POSIX leaves this declaration to the program. It is handed to the child, which so inherits the
// test's environment.
extern char** environ;

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

// A deadline that has passed gives 0, since a negative time-out would make poll wait without
// limit.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads what is there within the time limit; false on end of file or time-out.
bool read_some(int fd, std::string& out, Clock::time_point deadline) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, remaining_ms(deadline)) <= 0) return false;
  char buffer[8192];
  // One call takes at most 8192 bytes, so callers loop until they have what they need. At end of
  // file poll reports the descriptor as ready and read returns 0.
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  out.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string drain(int fd) {
  std::string out;
  // The 500 ms cover the whole loop, not each read. After the child has exited, end of file
  // normally ends it sooner.
  auto deadline = Clock::now() + std::chrono::milliseconds(500);
  while (read_some(fd, out, deadline)) {
  }
  return out;
}

// On success the two descriptors are the reading ends of the child's output and error pipes, and
// the caller has to close them. The result is -1 when no process was started.
pid_t spawn(const std::vector<std::string>& args, int& out_fd, int& err_fd) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0) return -1;
  if (pipe(err_pipe) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output and error become the writing ends; it has no use for the reading
  // ends, which are closed in it.
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  std::vector<std::string> argv_text = {HELMGATE_SIM_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // The pointers lead into the strings of argv_text, which must therefore not grow or go away
  // before the process is spawned.
  std::vector<char*> argv;
  for (std::string& a : argv_text)
    argv.push_back(a.data());
  // The argument list must end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, HELMGATE_SIM_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  // The parent also gives up its copies of the writing ends here. While it held one, its reads
  // would not see end of file after the child's exit.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  out_fd = out_pipe[0];
  err_fd = err_pipe[0];
  return pid;
}

// Gives the exit code, or 128 plus the signal number for a child ended by a signal, so 143 for
// SIGTERM (15). A child that outlives the limit is killed and gives -1.
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child's state is looked at every 10 ms.
    usleep(10000);
  }
  kill(pid, SIGKILL);
  int status = 0;
  // After SIGKILL the wait may block; it collects the child, so that no zombie stays behind.
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace

// After an explicit stop, or without a start, this does nothing, because end_with returns early
// when there is no process.
ServerProcess::~ServerProcess() {
  stop();
}

bool ServerProcess::start(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  // A test that names an address itself keeps it; the others get an automatic one.
  if (std::find(args.begin(), args.end(), "--address") == args.end()) words = {"--address", "auto"};
  words.insert(words.end(), args.begin(), args.end());
  // A test that fails, crashes or is killed leaves no server behind; the server checks its index of the
  // model after every request.
  words.push_back("--exit-with-parent");
  words.push_back("--check-index");
  pid_ = spawn(words, out_fd_, err_fd_);
  if (pid_ < 0) return false;
  std::string out;
  // One limit of 20 seconds covers the whole start, however many pieces the ready line comes in.
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (out.find('\n') == std::string::npos) {
    if (!read_some(out_fd_, out, deadline)) break;
  }
  std::size_t newline = out.find('\n');
  // The process may still be running here. pid_ stays set, so the destructor ends it.
  if (newline == std::string::npos) return false;
  ready_line_ = out.substr(0, newline);
  const std::string kReady = "listening on ";
  const std::size_t colon = ready_line_.rfind(':');
  if (ready_line_.rfind(kReady, 0) != 0 || colon == std::string::npos) return false;
  address_ = ready_line_.substr(kReady.size(), colon - kReady.size());
  port_ = std::atoi(ready_line_.c_str() + colon + 1);
  return true;
}

int ServerProcess::stop() {
  return end_with(SIGTERM);
}

int ServerProcess::interrupt() {
  return end_with(SIGINT);
}

int ServerProcess::end_with(int signal_number) {
  if (pid_ < 0) return -1;
  kill(pid_, signal_number);
  int status = wait_for(pid_, std::chrono::seconds(10));
  // The errors are read once the process is gone, so they include what it wrote while ending.
  errors_ += drain(err_fd_);
  ::close(out_fd_);
  ::close(err_fd_);
  // Marks the server as stopped. A later call then sends no signal to a process id that the system
  // may have given to another process.
  pid_ = -1;
  return status;
}

// The arguments go to the program as they are, without the additions that start makes. It suits
// runs that end by themselves; one still running after 10 seconds is killed and gives -1.
std::pair<int, std::string> run_to_exit(const std::vector<std::string>& args) {
  int out_fd = -1;
  int err_fd = -1;
  pid_t pid = spawn(args, out_fd, err_fd);
  if (pid < 0) return {-1, ""};
  int status = wait_for(pid, std::chrono::seconds(10));
  std::string errors = drain(err_fd);
  ::close(out_fd);
  ::close(err_fd);
  return {status, errors};
}

Connection::~Connection() {
  close();
}

bool Connection::open(const std::string& address, int port) {
  // An object can be opened again: the old socket and its unread bytes are dropped first.
  close();
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close();
    return false;
  }
  return true;
}

// The address the system chose for this end of the connection, or an empty string when there is
// none.
std::string Connection::local_address() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return "";
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &local.sin_addr, dotted, sizeof dotted);
  return dotted;
}

void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Left in place, these bytes would be taken for the start of the next connection's first answer.
  pending_.clear();
}

bool Connection::send_raw(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed connection
    // an error result, where SIGPIPE would end the test program.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

HttpAnswer Connection::read_answer(std::chrono::milliseconds limit) {
  HttpAnswer answer;
  auto deadline = Clock::now() + limit;
  std::string data = std::move(pending_);
  pending_.clear();
  // Bytes left from the read before count as the first piece; the socket is read only when there
  // are none.
  if (data.empty()) {
    if (!read_some(fd_, data, deadline)) return answer;
  }
  answer.first_piece = data;
  std::size_t head_end;
  // The search runs over all the data again after each read, so an empty line that is divided
  // between two reads is found as well.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (!read_some(fd_, data, deadline)) return answer;
  }
  answer.head = data.substr(0, head_end);
  // The code follows the first blank: "HTTP/1.1 200 OK" gives 200.
  answer.code = std::atoi(answer.head.c_str() + answer.head.find(' ') + 1);
  std::size_t length = 0;
  std::size_t at = answer.head.find("Content-Length:");
  // 15 is the length of the header's name with its colon, and strtoul skips the blank after it.
  // Without this header the length stays 0, and what follows the head goes to pending_.
  if (at != std::string::npos) length = std::strtoul(answer.head.c_str() + at + 15, nullptr, 10);
  std::size_t body_start = head_end + 4;
  // When the connection ends before the announced length, the answer keeps its head and code, but
  // body stays empty and complete is not set.
  while (data.size() < body_start + length) {
    if (!read_some(fd_, data, deadline)) return answer;
  }
  answer.body = data.substr(body_start, length);
  pending_ = data.substr(body_start + length);
  answer.complete = true;
  return answer;
}

// The end text counts only as the last bytes received, not in the middle. A close or a time-out
// also ends the reading, and the caller gets what has come and must tell the cases apart.
std::string Connection::read_until_end(const std::string& end, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  std::string data = std::move(pending_);
  pending_.clear();
  while (!(data.size() >= end.size() && data.compare(data.size() - end.size(), end.size(), end) == 0)) {
    if (!read_some(fd_, data, deadline)) break;
  }
  return data;
}

bool Connection::closed_by_peer(std::chrono::milliseconds limit) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
  char c;
  // A result of 0 means an orderly close. MSG_PEEK leaves a waiting byte in the socket for the
  // next read; such a byte gives false, as does a time-out.
  return ::recv(fd_, &c, 1, MSG_PEEK) == 0;
}

HttpAnswer Connection::exchange(const std::string& payload, const std::string& user,
                                const std::string& password) {
  std::string request = http_request(transport_body(payload), basic_credential(user, password), "mgr:12301");
  // A request that could not be sent gives an empty answer, which the caller sees as not complete.
  if (!send_raw(request)) return {};
  return read_answer();
}

// The angle brackets are escaped so that the payload travels as text inside its element;
// payload_of reverses this on the way back.
std::string transport_body(const std::string& payload) {
  std::string escaped;
  for (char c : payload) {
    if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else {
      escaped += c;
    }
  }
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<soap:Body>\n"
         "<m:executeTextTransport xmlns:m=\"urn:Morvane-Vantrel:BridgeXMLInterface.v3\">\n"
         "<xmlPayload>" +
         escaped + "</xmlPayload>\n</m:executeTextTransport>\n</soap:Body>\n</soap:Envelope>";
}

std::string basic_credential(const std::string& user, const std::string& password) {
  // The credential holds a hash made from user and password in the place where Basic
  // authentication has the password itself.
  return sim::base64_encode(user + ":" + sim::credential_hash(user, password));
}

// The lines end in a bare line feed and some headers have no blank after the colon. Tidying this
// would change what the server is tested with. Content-Length counts the bytes of the body.
std::string http_request(const std::string& body, const std::string& authorization, const std::string& host) {
  return "POST /qnbridge HTTP/1.1\nHost:" + host + "\nUser-Agent: SoapClient 1.0\nAuthorization: Basic " +
         authorization +
         "\nContent-Type:text/xml; charset=utf-8\nContent-Length:" + std::to_string(body.size()) +
         "\nSOAPAction:\"urn:Morvane-Vantrel:BridgeXMLInterface.v3/executeTextTransport\"\n\n" + body;
}

std::optional<std::string> payload_of(const std::string& body) {
  std::size_t open = body.find("<xmlPayload>");
  if (open == std::string::npos) return std::nullopt;
  // 12 is the length of the opening tag.
  std::size_t start = open + 12;
  std::size_t close = body.find("</xmlPayload>", start);
  if (close == std::string::npos) return std::nullopt;
  std::string text = body.substr(start, close - start);
  std::string out;
  // A single pass that does not look at its own output again: "&lt;a&gt;" becomes "<a>", and other
  // entities stay as they are.
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 4, "&lt;") == 0) {
      out += '<';
      i += 4;
    } else if (text.compare(i, 4, "&gt;") == 0) {
      out += '>';
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Put together as text because the Body tag, with a value straight after its name, is not
// well-formed XML. The pairs in front go before Type and those in back after it, in the given
// order and without escaping.
std::string object_request(const std::string& operation, const std::string& type, const Pairs& front,
                           const Pairs& back) {
  std::string out = "<SOAP:Envelope xmlns:SOAP=\"urn:schemas-xmlsoap-org:soap.v1\">\n";
  out += "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n";
  out += "<m:" + operation + " xmlns:m=\"VEXA-URI\">\n";
  auto line = [](const std::string& name, const std::string& value) {
    return "<" + name + " xsd:type=\"string\">" + value + "</" + name + ">\n";
  };
  for (const auto& [name, value] : front)
    out += line(name, value);
  out += "\n";  // where the credential lines were
  out += line("Type", type);
  for (const auto& [name, value] : back)
    out += line(name, value);
  out += "</m:" + operation + ">\n</SOAP:Body>\n</SOAP:Envelope>\n";
  return out;
}

std::string bridge_request(const std::string& version, const std::string& operation,
                           const Pairs& properties) {
  pugi::xml_document doc;
  pugi::xml_node envelope = doc.append_child("Envelope");
  // Only 4.00 gets the v4 namespace; any other version is sent with that of 3.2.
  envelope.append_attribute("xmlns") = version == "4.00" ? "urn:bridge:v4" : "urn:bridge:v3.2";
  pugi::xml_node header = envelope.append_child("Header");
  header.append_child("version").text() = version.c_str();
  pugi::xml_node application = header.append_child("application");
  application.append_child("hostip").text() = "192.0.2.1";
  application.append_child("hostname").text() = "notspecified";
  application.append_child("applicationname").text() = "Tolvix";
  application.append_child("applicationtype").text() = "0a";
  header.append_child("tracerequest").text() = "always";
  header.append_child("disablevalidation");
  pugi::xml_node body = envelope.append_child("Body");
  pugi::xml_node op = body.append_child("NsaServerOperation").append_child(operation.c_str());
  for (const auto& [name, value] : properties)
    op.append_child(name.c_str()).text() = value.c_str();
  std::ostringstream text;
  // Without empty-element tags, disablevalidation is written as a start tag and an end tag. No
  // declaration is written either.
  doc.save(text, "", pugi::format_indent | pugi::format_no_declaration | pugi::format_no_empty_element_tags);
  // The composer writes the namespace attribute in single quotes.
  std::string out = text.str();
  // The envelope is the root, so the first match is its attribute. Its opening quote is 6
  // characters on, and the search for the closing one starts just behind that.
  std::size_t at = out.find("xmlns=\"");
  out[at + 6] = '\'';
  out[out.find('"', at + 7)] = '\'';
  return out;
}

// The version goes into both the namespace and the version element, and the operation is inserted
// as it stands, so the caller must pass finished XML.
std::string library_request(const std::string& version, const std::string& operation_xml) {
  return "<Envelope xmlns='urn:bridge:v" + version + "'><Header><version>" + version +
         "</version><application><hostip>192.0.2.1</hostip><hostname>unknown</hostname><applicationname>"
         "EMClientAPITNG</applicationname><applicationtype>00</applicationtype></"
         "application><tracerequest>never"
         "</tracerequest><disablevalidation/></Header><Body><NsaServerOperation>" +
         operation_xml + "</NsaServerOperation></Body></Envelope>\n";
}

// ---------------------------------------------------------------- the table-driven reader

namespace {

// Walks an answer from '<' to '<' as the program's reader does.
class TableWalker {
 public:
  // Both references are kept, so text and answer must outlive the walker.
  TableWalker(const std::string& text, TableAnswer& answer) : t_(text), a_(answer) {}

  bool walk() {
    if (t_.rfind("<?xml", 0) == 0) return fail("the answer starts with an XML declaration");
    return level("", &a_.fields, true);
  }

 private:
  // Returns false so that a caller can report and give up in one statement. The offset is normally
  // that of the tag being read.
  bool fail(const std::string& message) {
    a_.error = message + " at offset " + std::to_string(pos_);
    return false;
  }

  static bool starts(const std::string& t, std::size_t at, std::string_view prefix) {
    return t.compare(at, prefix.size(), prefix) == 0;
  }

  // Reads up to the end tag named by closing, or to the end of the text when it is empty. Leaves
  // go to sink; top tells whether the walk is still outside every group.
  bool level(const std::string& closing, std::vector<TableField>* sink, bool top) {
    while (true) {
      std::size_t lt = t_.find('<', pos_);
      if (lt == std::string::npos) {
        if (closing.empty()) return true;
        return fail("no end tag </" + closing);
      }
      pos_ = lt;
      if (starts(t_, pos_, "</")) {
        if (closing.empty()) return fail("an end tag at the top level");
        if (!starts(t_, pos_ + 2, closing + ">")) return fail("end tag does not match " + closing);
        // Besides the name an end tag has three characters: "</object>" is 3 + 6 = 9 long.
        pos_ += 3 + closing.size();
        return true;
      }
      static constexpr std::string_view kWrappers[] = {"<SOAP:Envelope>",
                                                       "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>",
                                                       "<SOAP:Body>", "<m:getResponse xmlns:m=\"VEXA-URI\">"};
      static constexpr std::string_view kGroups[] = {
          "<object>", "<OBJECT>",      "<membervirtualdisks>", "<member>",  "<linkscells>",
          "<link>",   "<remotevdisk>", "<remotevdiskmembers>", "<Category>"};
      bool handled = false;
      for (std::string_view w : kWrappers) {
        if (!starts(t_, pos_, w)) continue;
        // The name ends at a blank, > or =, so the Body tag with a value still expects
        // "</SOAP:Body>" as its end.
        std::string name(w.substr(1, w.find_first_of(" >=") - 1));
        pos_ += w.size();
        // A wrapper passes top on unchanged, since it only encloses the answer, while a group
        // further down sets it to false.
        if (!level(name, sink, top)) return false;
        handled = true;
        break;
      }
      if (handled) continue;
      for (std::string_view g : kGroups) {
        if (!starts(t_, pos_, g)) continue;
        std::string name(g.substr(1, g.size() - 2));
        pos_ += g.size();
        // The leaves of a group go into the same flat sink, so names can repeat there; all()
        // collects such fields.
        if (!level(name, sink, false)) return false;
        handled = true;
        break;
      }
      if (handled) continue;
      if (starts(t_, pos_, "<LabelName xsd:type=\"u:string\">")) {
        std::size_t end = t_.find("</LabelName>", pos_);
        if (end == std::string::npos) return fail("no end of a label");
        // A label is skipped with its text and does not become a field.
        pos_ = end + 12;
        continue;
      }
      if (starts(t_, pos_, "<ArrayOfString xsd:type=\"u:string[")) {
        // An array is the answer's list only outside the groups and before any field has been
        // read.
        if (!array(top && sink->empty())) return false;
        continue;
      }
      if (!leaf(*sink)) return false;
    }
  }

  bool leaf(std::vector<TableField>& sink) {
    std::size_t name_end = t_.find_first_of(" >=/", pos_ + 1);
    if (name_end == std::string::npos) return fail("no '>' after a tag");
    std::string name = t_.substr(pos_ + 1, name_end - pos_ - 1);
    if (name.empty() || name[0] == '!' || name[0] == '?') return fail("a comment, declaration or empty tag");
    if (starts(t_, name_end, "/>")) {
      sink.push_back({name, ""});
      pos_ = name_end + 2;
      return true;
    }
    std::size_t gt = t_.find('>', name_end);
    if (gt == std::string::npos) return fail("no '>' after " + name);
    // Only the form without a blank, "<name/>", passes as an empty leaf above.
    if (t_[gt - 1] == '/') return fail("'<" + name + " />' is not read as an empty leaf");
    std::size_t next = t_.find('<', gt);
    if (next == std::string::npos) return fail("no end tag of " + name);
    std::string value = t_.substr(gt + 1, next - gt - 1);
    std::string closing = "</" + name + ">";
    // The value runs to the next <, which must begin the leaf's own end tag, so nested elements
    // are an error.
    if (!starts(t_, next, closing)) return fail("leaf " + name + " holds other elements");
    sink.push_back({name, value});
    pos_ = next + closing.size();
    return true;
  }

  bool array(bool is_list) {
    std::size_t open = pos_ + std::string_view("<ArrayOfString xsd:type=\"u:string[").size();
    std::size_t comma = t_.find(',', open);
    std::size_t close = t_.find(']', open);
    if (comma == std::string::npos || close == std::string::npos || comma > close)
      return fail("bad array counts");
    // The brackets hold fields per object, then the number of objects. "[4,3]" announces 12
    // leaves, which become 3 objects of 4 fields, the second made of leaves 4 to 7 counted from 0.
    std::size_t per = std::strtoul(t_.c_str() + open, nullptr, 10);
    std::size_t count = std::strtoul(t_.c_str() + comma + 1, nullptr, 10);
    pos_ = t_.find('>', close) + 1;
    std::vector<TableField> leaves;
    while (true) {
      std::size_t lt = t_.find('<', pos_);
      if (lt == std::string::npos) return fail("no end of the array");
      pos_ = lt;
      if (starts(t_, pos_, "</ArrayOfString>")) {
        pos_ += 16;
        break;
      }
      if (!leaf(leaves)) return false;
    }
    // Without this check the slicing below could run past the leaves that were read.
    if (leaves.size() != per * count) {
      return fail("array announces " + std::to_string(per) + "x" + std::to_string(count) +
                  " leaves but holds " + std::to_string(leaves.size()));
    }
    if (!is_list) return fail("a field comes before the list's array");
    for (std::size_t i = 0; i < count; ++i) {
      a_.objects.emplace_back(leaves.begin() + static_cast<long>(i * per),
                              leaves.begin() + static_cast<long>((i + 1) * per));
    }
    return true;
  }

  const std::string& t_;
  TableAnswer& a_;
  // Each step moves this past what it has read, so the walk only goes forward.
  std::size_t pos_ = 0;
};

}  // namespace

// Returns the first field of that name. An absent field and an empty one stay distinct.
std::optional<std::string> TableAnswer::field(const std::string& name) const {
  for (const TableField& f : fields) {
    if (f.name == name) return f.value;
  }
  return std::nullopt;
}

std::vector<std::string> TableAnswer::all(const std::string& name) const {
  std::vector<std::string> out;
  for (const TableField& f : fields) {
    if (f.name == name) out.push_back(f.value);
  }
  return out;
}

bool read_table_answer(const std::string& text, TableAnswer& answer) {
  // Nothing from an earlier read remains. After a failure the fields read up to that point stay,
  // beside the error.
  answer = TableAnswer{};
  return TableWalker(text, answer).walk();
}

std::optional<std::string> BridgeAnswer::value(std::size_t i, const std::string& name) const {
  if (i >= objects.size()) return std::nullopt;
  for (const auto& [n, v] : objects[i]) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::string BridgeAnswer::id_of(const std::string& name) const {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // An object without a name matches nothing. The empty result stands both for no such object
    // and for one without an id.
    if (value(i, "objectname") == name) return value(i, "objectid").value_or("");
  }
  return "";
}

bool read_bridge_answer(const std::string& text, BridgeAnswer& answer) {
  answer = BridgeAnswer{};
  pugi::xml_document doc;
  if (!doc.load_string(text.c_str())) {
    answer.error = "not well-formed";
    return false;
  }
  pugi::xml_node root = doc.document_element();
  // pugixml gives an empty text for missing nodes, so an answer without a header status is not an
  // error here.
  answer.header_status = root.child("Header").child_value("statuscode");
  pugi::xml_node response = root.child("Body").child("NsaServerOperationResponse");
  if (!response) {
    answer.error = "no Body/NsaServerOperationResponse";
    return false;
  }
  // Elements other than status and object are passed over. Of an object's fields only the text
  // directly inside them is kept.
  for (pugi::xml_node child : response.children()) {
    std::string name = child.name();
    if (name == "status") {
      answer.status = child.child_value("statuscode");
      answer.description = child.child_value("statusdescription");
    } else if (name == "object") {
      Pairs fields;
      for (pugi::xml_node f : child.children())
        fields.emplace_back(f.name(), f.child_value());
      answer.objects.push_back(std::move(fields));
    }
  }
  return true;
}

std::string demo_state_path() {
  // The path is fixed when the tests are built, so they can run from any directory.
  return std::string(TOLVIX_SOURCE_DIR) + "/sim/states/demo.json";
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "helmgate-sim-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so it needs the string's own buffer.
  // When it fails the path is empty.
  path_ = mkdtemp(pattern.data()) ? pattern : "";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // With an error code, remove_all reports failures of the file system without throwing, as a
  // destructor needs.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as empty.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so a server started afterwards
  // finds the whole text. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace simtest
