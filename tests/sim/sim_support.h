#pragma once
// Test support for helmgate-sim: the server as a child process, a client that speaks exactly as Tolvix
// does, request builders, and readers that check answers the way the program reads them.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace simtest {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/// The demo user of the bundled demo state.
inline constexpr const char* kDemoUser = "demo";
inline constexpr const char* kDemoPassword = "helmgate-demo";
inline constexpr const char* kAllSystems = "0000000000000000000000000000000000000000";

/// helmgate-sim running as a child process, on a random loopback address of its own unless the test names
/// one; stopped with SIGTERM when the object goes, and by itself when the test process ends.
class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  /// Starts the server with these arguments ("--address auto" first unless they name an address, and
  /// "--exit-with-parent") and waits for its "listening on" line.
  bool start(const std::vector<std::string>& args);
  /// The address and port of the ready line.
  const std::string& address() const { return address_; }
  int port() const { return port_; }
  /// Sends SIGTERM and waits; returns the exit status (or -1).
  int stop();
  /// Sends SIGINT and waits; returns the exit status (or -1).
  int interrupt();
  /// The line the server printed when it was ready.
  const std::string& ready_line() const { return ready_line_; }
  /// Everything the server wrote to standard error so far (after stop()).
  const std::string& errors() const { return errors_; }

 private:
  int end_with(int signal_number);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string ready_line_;
  std::string address_;
  int port_ = 0;
  std::string errors_;
};

/// Runs helmgate-sim to completion (for option errors); returns exit status and standard error.
std::pair<int, std::string> run_to_exit(const std::vector<std::string>& args);

/// An HTTP answer as it came off the socket.
struct HttpAnswer {
  int code = 0;
  std::string head;         ///< status line and headers
  std::string body;         ///< exactly Content-Length bytes
  std::string first_piece;  ///< the bytes of the first read
  bool complete = false;
};

/// A client connection that sends requests exactly as the program does (bare line feeds, its headers).
class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool open(const std::string& address, int port = 12301);
  /// The address the connection leaves from; empty when not connected.
  std::string local_address() const;
  void close();
  /// Sends raw bytes.
  bool send_raw(const std::string& bytes);
  /// Reads one answer (headers and Content-Length body) within the time limit.
  HttpAnswer read_answer(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  /// Reads raw bytes until they end with `end` or the limit passes; what was read.
  std::string read_until_end(const std::string& end,
                             std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  /// True when the server closed the connection (reads end of file within the limit).
  bool closed_by_peer(std::chrono::milliseconds limit);
  /// Sends a payload wrapped in the transport call with the given credentials and reads the answer.
  HttpAnswer exchange(const std::string& payload, const std::string& user = kDemoUser,
                      const std::string& password = kDemoPassword);

 private:
  int fd_ = -1;
  std::string pending_;
};

/// The transport call body and the HTTP request around a payload, as the program writes them.
std::string transport_body(const std::string& payload);
std::string http_request(const std::string& body, const std::string& authorization, const std::string& host);
std::string basic_credential(const std::string& user, const std::string& password);

/// The escaped payload of a transport answer, unescaped; nothing when there is none.
std::optional<std::string> payload_of(const std::string& body);

/// An object request exactly as the program writes it ("<SOAP:Body=...>" and all), credentials cut out.
/// `front` are the properties before the credential gap, `back` those after "Type".
std::string object_request(const std::string& operation, const std::string& type, const Pairs& front,
                           const Pairs& back = {});
/// A bridge operation built with pugixml, in the composer's layout (version "3.2" or "4.00").
std::string bridge_request(const std::string& version, const std::string& operation, const Pairs& properties);
/// A library request: one line, versions "3.00" or "3.2", credentials cut out.
std::string library_request(const std::string& version, const std::string& operation_xml);

/// One field read by the table-driven reader: its name and text.
struct TableField {
  std::string name;
  std::string value;
};

/// Reads a table-reader answer as the program does; false with a message when it could not.
/// Lists come back as `objects` (one vector of fields per array element); the rest as `fields`.
struct TableAnswer {
  std::vector<std::vector<TableField>> objects;
  std::vector<TableField> fields;
  std::string error;
  /// The first field of that name, or nothing.
  std::optional<std::string> field(const std::string& name) const;
  /// Every field of that name, in order.
  std::vector<std::string> all(const std::string& name) const;
};
bool read_table_answer(const std::string& text, TableAnswer& answer);

/// A version 4.00 answer: its status and objects (each object's direct children as name/value pairs).
struct BridgeAnswer {
  std::string header_status;
  std::string status;
  std::string description;
  std::vector<Pairs> objects;
  std::string error;
  /// Value of the first child of that name of object i.
  std::optional<std::string> value(std::size_t i, const std::string& name) const;
  /// The id of the object of that name, or empty.
  std::string id_of(const std::string& name) const;
};
bool read_bridge_answer(const std::string& text, BridgeAnswer& answer);

/// Path of the bundled demo state.
std::string demo_state_path();
/// A fresh copy of the demo state in a temporary directory (removed by the caller's TempDir).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

}  // namespace simtest
