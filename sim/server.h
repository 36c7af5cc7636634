#pragma once
// The HTTP side of the element manager: POST /qnbridge with the text transport, on libevent's evhttp.
#include <event2/event.h>
#include <event2/http.h>

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "credentials.h"
#include "element_manager.h"
#include "faults.h"
#include "request_log.h"

namespace sim {

/// What the server needs besides the model.
struct ServerSettings {
  std::string address = "127.0.0.1";
  bool choose_address = false;  ///< listen on a random 127.x.y.z where the port is free instead
  int port = 12301;
  std::optional<std::string> save_path;  ///< every change is written here when set
  /// After every request the index of the model's objects is compared with one built afresh; a difference
  /// ends the server (exit code 3). A check of the server itself, which makes every request cost time in
  /// proportion to the model.
  bool check_index = false;
};

/// Serves one element manager on one address until SIGINT or SIGTERM.
class Server {
 public:
  Server(ServerSettings settings, Manager& manager, UserTable users, FaultRules faults, RequestLog& log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  /// Binds the address (or chooses one); false with a message when it cannot.
  bool listen(std::string& error);
  /// The address it listens on.
  const std::string& address() const { return settings_.address; }
  /// The port actually bound (the chosen one for port 0).
  int port() const { return bound_port_; }
  /// Serves until a signal arrives.
  void run();

 private:
  struct EventBaseDeleter {
    void operator()(event_base* base) const { event_base_free(base); }
  };
  struct HttpDeleter {
    void operator()(evhttp* http) const { evhttp_free(http); }
  };
  struct EventDeleter {
    void operator()(event* e) const { event_free(e); }
  };
  using EventPointer = std::unique_ptr<event, EventDeleter>;

  /// An answer held back by a delay or split fault.
  struct Pending {
    Server* server = nullptr;
    evhttp_request* request = nullptr;
    std::string body;
    bool split = false;
    bool chunked = false;
    bool header_sent = false;
    EventPointer timer;
  };

  static void on_request(evhttp_request* request, void* self);
  static void on_signal(evutil_socket_t, short, void* self);
  static void on_pending(evutil_socket_t, short, void* pending);
  /// Binds a random loopback address where the port is free; nullptr with a message when none is.
  evhttp_bound_socket* bind_chosen_address(std::string& error);
  void handle(evhttp_request* request);
  /// The element manager's answer to one request, the index checked after it when the settings ask.
  Answer answer(const Request& inner);
  void reply(evhttp_request* request, int code, const char* reason, const std::string& body,
             const char* type);
  void reply_unauthorized(evhttp_request* request);
  /// Sends the first `count` bytes of `bytes` on the request's connection, then closes it.
  void close_after(evhttp_request* request, const std::string& bytes, std::size_t count);
  void send_later(evhttp_request* request, std::string body, int delay_ms, bool split, bool chunked);
  /// Sends the status line and the header of an element-manager answer: with its length, or announcing
  /// chunks.
  void start_answer(evhttp_request* request, std::size_t length, bool chunked);
  /// Sends the body after start_answer, whole or in chunks, and ends the answer.
  void finish_answer(evhttp_request* request, const std::string& body, bool chunked);
  void advance(Pending* pending);
  void flush_pending();
  void save();

  ServerSettings settings_;
  Manager& manager_;
  ElementManager element_manager_;
  UserTable users_;
  FaultRules faults_;
  RequestLog& log_;
  std::unique_ptr<event_base, EventBaseDeleter> base_;
  std::unique_ptr<evhttp, HttpDeleter> http_;
  EventPointer interrupt_;
  EventPointer terminate_;
  std::list<Pending> pending_;
  int bound_port_ = 0;
};

}  // namespace sim
