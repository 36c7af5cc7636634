// helmgate-sim under load: small requests per second on one kept-alive connection, the time to load a
// state of many virtual disks, and the memory held per object.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "credentials.h"
#include "generate.h"
#include "model.h"

// Starts the simulator binary as a child and drives it over a raw socket, or calls its model code
// directly to load states in-process. The request benchmarks go from Server::start() through
// connect_to_server() to run_requests(), which sends one request and reads its answer in full
// before the next. For the large system, ask() and id_before() first look up the ids that the
// timed request needs. The state benchmarks start no server: generated_state() builds a text that
// load_state() then parses.
extern char** environ;

namespace {

constexpr int kPort = 12301;

// The server binary as a child process on a loopback address of its own, stopped when the benchmark ends
// (and by itself should the benchmark die).
class Server {
 public:
  // Returns true once the child has announced its address, so a caller can connect straight away.
  // After a false return, a child that did start is still ended by the destructor.
  bool start(std::vector<std::string> extra = {}) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string binary = HELMGATE_SIM_BINARY;
    std::vector<std::string> args = {binary, "--address", "auto", "--exit-with-parent"};
    args.insert(args.end(), extra.begin(), extra.end());
    // Built after extra is inserted, because growing args could move the strings these pointers
    // refer to.
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    bool spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's own write end is closed by now, so a child that exits early gives end of file
    // instead of a long wait. The 10-second limit applies to each byte, not to the whole line.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    while (spawned && line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 &&
           ::read(out[0], &c, 1) == 1)
      line += c;
    ::close(out[0]);
    if (line.rfind("listening on ", 0) != 0) return false;
    address_ = line.substr(13, line.rfind(':') - 13);
    return true;
  }
  const std::string& address() const { return address_; }
  ~Server() {
    // The check matters: kill() with -1 would signal every process it has permission for. Waiting
    // afterwards leaves no zombie behind.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

std::string wrapped_request(const std::string& payload) {
  std::string escaped;
  for (char c : payload)
    escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<soap:Envelope xmlns:soap=\"s\">\n<soap:Body>\n"
      "<m:executeTextTransport xmlns:m=\"urn:Morvane-Vantrel:BridgeXMLInterface.v3\">\n<xmlPayload>" +
      escaped + "</xmlPayload>\n</m:executeTextTransport>\n</soap:Body>\n</soap:Envelope>";
  std::string credential = sim::base64_encode("demo:" + sim::credential_hash("demo", "helmgate-demo"));
  // The server reads no more of the "Host:" line than the program's requests need.
  return "POST /qnbridge HTTP/1.1\nHost:manager:12301\nUser-Agent: SoapClient 1.0\n"
         "Authorization: Basic " +
         credential +
         "\nContent-Type:text/xml; charset=utf-8\nContent-Length:" + std::to_string(body.size()) +
         "\nSOAPAction:\"urn:Morvane-Vantrel:BridgeXMLInterface.v3/executeTextTransport\"\n\n" + body;
}

// Reads one answer (headers and Content-Length body); false on error.
bool read_answer(int fd, std::string& buffer) {
  // buffer is the caller's and lives across calls: bytes read beyond this answer stay in it as the
  // start of the next.
  char chunk[16384];
  std::size_t head_end;
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  // A match past head_end would lie in the body, so it counts as a missing header. The value
  // starts 15 characters on; with head_end at 100 and a length of 50, the answer ends at 154.
  std::size_t at = buffer.find("Content-Length:");
  if (at == std::string::npos || at > head_end) return false;
  std::size_t total = head_end + 4 + std::strtoul(buffer.c_str() + at + 15, nullptr, 10);
  while (buffer.size() < total) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  buffer.erase(0, total);
  return true;
}

int connect_to_server(const std::string& address) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kPort);
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string bridge(const std::string& operation, const std::string& properties) {
  return "<Envelope "
         "xmlns='urn:v4'>\n<Header>\n<version>4.00</version>\n</Header>\n<Body>\n\n<NsaServerOperation>\n<" +
         operation + ">\n" + properties + "</" + operation +
         ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n";
}

// The answer's payload, unescaped.
std::string ask(int fd, const std::string& payload) {
  // Failure gives an empty string, so callers have to treat that as no answer. The buffer starts
  // empty each time, which fits one request followed by one answer.
  std::string request = wrapped_request(payload);
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    return "";
  std::string buffer;
  char chunk[65536];
  std::size_t head_end;
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return "";
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  std::size_t total =
      head_end + 4 + std::strtoul(buffer.c_str() + buffer.find("Content-Length:") + 15, nullptr, 10);
  while (buffer.size() < total) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return "";
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  // Unescapes the whole body, the envelope around the payload included, so that id_before() can
  // search it for plain tags.
  std::string out;
  for (std::size_t i = head_end + 4; i < total;) {
    if (buffer.compare(i, 4, "&lt;") == 0) {
      out += '<';
      i += 4;
    } else if (buffer.compare(i, 4, "&gt;") == 0) {
      out += '>';
      i += 4;
    } else {
      out += buffer[i++];
    }
  }
  return out;
}

// The id of the object named `name` in a list answer.
std::string id_before(const std::string& list, const std::string& name) {
  // Searching with both tags keeps "Scale" from matching a longer name. The id has to precede the
  // name within an object, so that the nearest objectid tag before the match belongs to it; 10
  // characters skip that tag and the next 40 are the id.
  std::size_t at = list.find("<objectname>" + name + "</objectname>");
  if (at == std::string::npos) return "";
  std::size_t id = list.rfind("<objectid>", at);
  return list.substr(id + 10, 40);
}

void run_requests(benchmark::State& state, int fd, const std::string& payload) {
  const std::string request = wrapped_request(payload);
  std::string buffer;
  for (auto _ : state) {
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
        !read_answer(fd, buffer)) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  // One item is one request, so the report shows requests per second.
  state.SetItemsProcessed(state.iterations());
}

// One small request after another on a kept-alive connection, as the program sends them.
void BM_SmallRequests(benchmark::State& state) {
  Server server;
  if (!server.start()) {
    state.SkipWithError("helmgate-sim did not start");
    return;
  }
  int fd = connect_to_server(server.address());
  if (fd < 0) {
    state.SkipWithError("cannot connect");
    return;
  }
  run_requests(state, fd,
               bridge("getobjectlist",
                      "<scellid>0000000000000000000000000000000000000000</scellid>\n<objecttype>storagecell</"
                      "objecttype>\n"));
  ::close(fd);
}

// A capture reads every disk's properties: one disk of a system of 10,000, with 500 hosts and 4,000 LUNs.
void BM_PropertiesInLargeSystem(benchmark::State& state) {
  Server server;
  if (!server.start({"--generate", "vdisks=10000,hosts=500,luns=4000"})) {
    state.SkipWithError("helmgate-sim did not start");
    return;
  }
  int fd = connect_to_server(server.address());
  if (fd < 0) {
    state.SkipWithError("cannot connect");
    return;
  }
  // Two lookups lead to the disk: the system list gives the id of "Scale", and that id is needed
  // to list its virtual disks.
  std::string systems = ask(fd, bridge("getobjectlist",
                                       "<scellid>0000000000000000000000000000000000000000</scellid>\n"
                                       "<objecttype>storagecell</objecttype>\n"));
  std::string scale = id_before(systems, "Scale");
  std::string disks = ask(
      fd,
      bridge("getobjectlist", "<scellid>" + scale + "</scellid>\n<objecttype>virtualdisk</objecttype>\n"));
  std::string disk = id_before(disks, "\\Virtual Disks\\vd005000\\ACTIVE");
  // A failed lookup yields an empty string, so this one test catches a failed disk listing as well
  // as a missing name.
  if (disk.empty()) {
    state.SkipWithError("no disk vd005000 in the generated system");
    ::close(fd);
    return;
  }
  run_requests(state, fd,
               bridge("getproperties", "<scellid>" + scale + "</scellid>\n<objectid>" + disk +
                                           "</objectid>\n<objecttype>virtualdisk</objecttype>\n"));
  ::close(fd);
}
// Wall-clock time, because the server's share of the work runs in another process.
BENCHMARK(BM_PropertiesInLargeSystem)->UseRealTime()->MinTime(2.0);

BENCHMARK(BM_SmallRequests)->UseRealTime()->MinTime(2.0);

// Returns the saved text, not the manager, because text is what load_state() reads. For 10,000
// disks it asks for 100 hosts and 5,000 LUNs.
std::string generated_state(std::int64_t vdisks) {
  sim::Manager manager;
  std::string error;
  sim::generate_system("vdisks=" + std::to_string(vdisks) + ",hosts=100,luns=" + std::to_string(vdisks / 2),
                       manager, error);
  return sim::save_state(manager);
}

// Loading the state at start-up: 10,000 virtual disks must take well under a second.
void BM_LoadState(benchmark::State& state) {
  const std::string text = generated_state(state.range(0));
  for (auto _ : state) {
    sim::Manager manager;
    std::string error;
    if (!sim::load_state(text, manager, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(manager.systems.size());
  }
  state.counters["state_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadState)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Heap held per virtual disk: constant across sizes means memory grows linearly with the objects.
void BM_MemoryPerObject(benchmark::State& state) {
  const std::string text = generated_state(state.range(0));
  double per_object = 0;
  for (auto _ : state) {
    // Taken after text exists, so the text itself is not counted.
    std::size_t before = mallinfo2().uordblks;
    {
      sim::Manager manager;
      std::string error;
      sim::load_state(text, manager, error);
      // Measured while manager is still alive. Hosts and LUNs are included in the figure:
      // 2,000,000 bytes more for 1,000 disks reads as 2,000 per disk.
      per_object = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(state.range(0));
      benchmark::DoNotOptimize(manager.systems.size());
    }
  }
  state.counters["bytes_per_vdisk"] = per_object;
}
// One iteration is enough, since the result is an amount of memory and not a time.
BENCHMARK(BM_MemoryPerObject)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
