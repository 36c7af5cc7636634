#include "server.h"

#include <arpa/inet.h>
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/http.h>
// The request's HTTP version and its chunked flag: evhttp writes chunks without extensions or trailers.
#include <event2/http_struct.h>
#include <event2/keyvalq_struct.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "text.h"

namespace sim {

namespace {

// An answer larger than one segment ends in a small piece; without TCP_NODELAY that piece waits for the
// client's delayed acknowledgement, some 40 ms per answer.
evutil_socket_t connection_socket(evhttp_request* request);

void answer_without_delay(evhttp_request* request) {
  const evutil_socket_t fd = connection_socket(request);
  if (fd < 0) return;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

constexpr int kSplitPauseMs = 50;
constexpr const char* kXmlType = "text/xml; charset=utf-8";
/// What the banner fault sends in place of an answer: the greeting of another service on the port.
constexpr std::string_view kBanner = "SSH-2.0-OpenSSH_9.2p1 helmgate-sim\r\n";
/// The chunked answer's chunks are small, so that even a short answer has several and a long one many.
constexpr std::size_t kChunkSize = 100;
/// How long the cut fault waits for room in the socket before it gives the rest of its bytes up.
constexpr int kCutWriteWaitMs = 1000;
// The program keeps its connection for the whole run and never expects the server to drop it; a
// connection silent for a day has been abandoned.
constexpr int kAbandonedAfterSeconds = 24 * 3600;

// A random pick collides with a busy address rarely (there are some 16 million): a few tries are plenty.
constexpr int kAddressTries = 64;

/// A random loopback address 127.x.y.z with no octet 0 or 255 (so never 127.0.0.1, which users keep for
/// servers of their own).
std::string random_loopback_address() {
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> octet(1, 254);
  return "127." + std::to_string(octet(generator)) + "." + std::to_string(octet(generator)) + "." +
         std::to_string(octet(generator));
}

timeval milliseconds(int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return tv;
}

/// The body in the chunked transfer coding: chunks of kChunkSize bytes, each size line with an extension,
/// the last chunk followed by a trailer field.
std::string chunked_body(const std::string& body) {
  std::string coded;
  std::size_t count = 0;
  for (std::size_t at = 0; at < body.size(); at += kChunkSize) {
    const std::size_t size = std::min(kChunkSize, body.size() - at);
    char line[64];
    std::snprintf(line, sizeof line, "%zx;chunk=%zu\r\n", size, ++count);
    coded += line;
    coded.append(body, at, size);
    coded += "\r\n";
  }
  coded += "0\r\nX-Helmgate-Chunks: " + std::to_string(count) + "\r\n\r\n";
  return coded;
}

/// The whole HTTP answer of an element-manager body as the server writes it: with its length, or in chunks.
std::string http_answer_bytes(const std::string& body, bool chunked) {
  std::string bytes = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(kXmlType) + "\r\n";
  if (chunked) return bytes + "Transfer-Encoding: chunked\r\n\r\n" + chunked_body(body);
  return bytes + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

/// Chunked answers need HTTP/1.1 on the request (the program always sends it).
bool takes_chunks(const evhttp_request* request) {
  return request->major > 1 || (request->major == 1 && request->minor >= 1);
}

/// The descriptor of the request's connection; -1 when it has none.
evutil_socket_t connection_socket(evhttp_request* request) {
  evhttp_connection* connection = evhttp_request_get_connection(request);
  bufferevent* events = connection ? evhttp_connection_get_bufferevent(connection) : nullptr;
  return events ? bufferevent_getfd(events) : -1;
}

/// The dotted address the request's connection came from; empty when it is not known.
std::string peer_address(evhttp_request* request) {
  evhttp_connection* connection = evhttp_request_get_connection(request);
  char* address = nullptr;
  ev_uint16_t port = 0;
  if (connection) evhttp_connection_get_peer(connection, &address, &port);
  return address ? address : "";
}

std::string request_body(evhttp_request* request) {
  evbuffer* input = evhttp_request_get_input_buffer(request);
  std::size_t length = evbuffer_get_length(input);
  std::string body(length, '\0');
  if (length > 0) evbuffer_copyout(input, body.data(), length);
  return body;
}

}  // namespace

Server::Server(ServerSettings settings, Manager& manager, UserTable users, FaultRules faults, RequestLog& log)
    : settings_(std::move(settings)),
      manager_(manager),
      element_manager_(manager),
      users_(std::move(users)),
      faults_(std::move(faults)),
      log_(log) {}

Server::~Server() {
  flush_pending();
  // The HTTP server goes before the event base it runs on.
  http_.reset();
  interrupt_.reset();
  terminate_.reset();
  base_.reset();
}

bool Server::listen(std::string& error) {
  base_.reset(event_base_new());
  if (!base_) {
    error = "cannot create the event loop";
    return false;
  }
  http_.reset(evhttp_new(base_.get()));
  if (!http_) {
    error = "cannot create the HTTP server";
    return false;
  }
  evhttp_set_allowed_methods(http_.get(), EVHTTP_REQ_POST | EVHTTP_REQ_GET);
  timeval idle{kAbandonedAfterSeconds, 0};
  evhttp_set_timeout_tv(http_.get(), &idle);
  evhttp_set_gencb(http_.get(), &Server::on_request, this);
  evhttp_bound_socket* socket = nullptr;
  if (settings_.choose_address) {
    socket = bind_chosen_address(error);
    if (!socket) return false;
  } else {
    socket = evhttp_bind_socket_with_handle(http_.get(), settings_.address.c_str(),
                                            static_cast<ev_uint16_t>(settings_.port));
    if (!socket) {
      error = "cannot listen on " + settings_.address + ":" + std::to_string(settings_.port) + ": " +
              std::strerror(errno);
      return false;
    }
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  evutil_socket_t fd = evhttp_bound_socket_get_fd(socket);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    error = std::string("cannot read the bound port: ") + std::strerror(errno);
    return false;
  }
  bound_port_ = ntohs(bound.sin_port);
  // A server started in the background of a script has SIGINT ignored, so that an interrupt typed at the
  // prompt beside it does not stop it; that choice is kept.
  struct sigaction interrupt_action {};
  bool interrupt_ignored =
      sigaction(SIGINT, nullptr, &interrupt_action) == 0 && interrupt_action.sa_handler == SIG_IGN;
  if (!interrupt_ignored) {
    interrupt_.reset(evsignal_new(base_.get(), SIGINT, &Server::on_signal, this));
    if (!interrupt_ || evsignal_add(interrupt_.get(), nullptr) != 0) {
      error = "cannot catch SIGINT";
      return false;
    }
  }
  terminate_.reset(evsignal_new(base_.get(), SIGTERM, &Server::on_signal, this));
  if (!terminate_ || evsignal_add(terminate_.get(), nullptr) != 0) {
    error = "cannot catch SIGTERM";
    return false;
  }
  return true;
}

evhttp_bound_socket* Server::bind_chosen_address(std::string& error) {
  for (int i = 0; i < kAddressTries; ++i) {
    const std::string address = random_loopback_address();
    evhttp_bound_socket* socket = evhttp_bind_socket_with_handle(http_.get(), address.c_str(),
                                                                 static_cast<ev_uint16_t>(settings_.port));
    if (socket) {
      settings_.address = address;
      return socket;
    }
    // Only a port taken on that address is worth another pick.
    if (errno != EADDRINUSE) {
      error =
          "cannot listen on " + address + ":" + std::to_string(settings_.port) + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  error = "cannot listen on a loopback address at port " + std::to_string(settings_.port) + ": " +
          std::to_string(kAddressTries) + " random addresses were taken";
  return nullptr;
}

void Server::run() {
  event_base_dispatch(base_.get());
  flush_pending();
}

void Server::on_signal(evutil_socket_t, short, void* self) {
  event_base_loopbreak(static_cast<Server*>(self)->base_.get());
}

void Server::on_request(evhttp_request* request, void* self) {
  answer_without_delay(request);
  static_cast<Server*>(self)->handle(request);
}

void Server::reply(evhttp_request* request, int code, const char* reason, const std::string& body,
                   const char* type) {
  evkeyvalq* headers = evhttp_request_get_output_headers(request);
  evhttp_add_header(headers, "Content-Type", type);
  evbuffer* buffer = evbuffer_new();
  evbuffer_add(buffer, body.data(), body.size());
  // evhttp puts the status line, the headers and the body into one output buffer, written at once.
  evhttp_send_reply(request, code, reason, buffer);
  evbuffer_free(buffer);
}

void Server::reply_unauthorized(evhttp_request* request) {
  // No XML declaration anywhere: the program then reads "Unauthorized" as a refused credential.
  evhttp_add_header(evhttp_request_get_output_headers(request), "WWW-Authenticate",
                    "Basic realm=\"Helmgate\"");
  reply(request, 401, "Unauthorized", "Unauthorized\n", "text/plain");
}

Answer Server::answer(const Request& inner) {
  Answer answer = element_manager_.answer(inner);
  if (settings_.check_index && !element_manager_.index_in_step()) {
    std::fprintf(stderr,
                 "helmgate-sim: the index of the model's objects differs from the model after %s %s\n",
                 inner.operation.c_str(), inner.type.c_str());
    std::exit(3);
  }
  return answer;
}

void Server::handle(evhttp_request* request) {
  const char* uri = evhttp_request_get_uri(request);
  std::string path = uri ? uri : "";
  path = path.substr(0, path.find('?'));
  if (evhttp_request_get_command(request) != EVHTTP_REQ_POST || path != "/qnbridge") {
    reply(request, 404, "Not Found", "Not Found\n", "text/plain");
    return;
  }
  const std::string peer = peer_address(request);
  std::string payload;
  bool wrapped = unwrap_transport(request_body(request), payload);
  Request inner;
  std::string error;
  bool readable = wrapped && read_request(payload, inner, error);
  // Only the credential is checked before anything else is answered.
  const char* authorization = evhttp_find_header(evhttp_request_get_input_headers(request), "Authorization");
  if (!authorization || !users_.accepts(authorization)) {
    log_.write(readable ? &inner : nullptr, "unauthorized", 401, peer);
    reply_unauthorized(request);
    return;
  }
  if (!wrapped) {
    log_.write(nullptr, "no payload", 0, peer);
    reply(request, 400, "Bad Request", "The request holds no xmlPayload\n", "text/plain");
    return;
  }
  if (!readable) {
    log_.write(nullptr, "unreadable", status::kInvalid, peer);
    Status failure{status::kInvalid, error};
    std::string answer = payload.rfind("<SOAP:Envelope", 0) == 0
                             ? object_failure_answer(manager_.envelopes.object, failure)
                             : bridge40_answer(failure, {});
    reply(request, 200, "OK", transport_answer(answer), "text/xml; charset=utf-8");
    return;
  }

  FaultPlan plan = faults_.plan(inner.operation);
  if (plan.drop_idle_ms > 0) {
    timeval idle = milliseconds(plan.drop_idle_ms);
    evhttp_connection_set_timeout_tv(evhttp_request_get_connection(request), &idle);
  }
  std::string body;
  if (plan.answer == FaultKind::kLoseAnswer || plan.answer == FaultKind::kCut) {
    // The element manager carries the request out; its answer is lost on the way.
    Answer answer = this->answer(inner);
    const bool lose = plan.answer == FaultKind::kLoseAnswer;
    log_.write(&inner, lose ? "fault lose-answer" : "fault cut", answer.status, peer);
    if (answer.changed) save();
    const std::size_t cut = lose ? 0 : static_cast<std::size_t>(plan.cut_bytes);
    close_after(request,
                http_answer_bytes(transport_answer(answer.inner), plan.chunked && takes_chunks(request)),
                cut);
    return;
  }
  if (plan.answer) {
    // An injected fault answers in place of the element manager: the model stays as it was.
    switch (*plan.answer) {
      case FaultKind::kUnauthorized:
        log_.write(&inner, "fault unauthorized", 401, peer);
        reply_unauthorized(request);
        return;
      case FaultKind::kClose:
        log_.write(&inner, "fault close", 0, peer);
        evhttp_connection_free(evhttp_request_get_connection(request));
        return;
      case FaultKind::kBanner: {
        // Written past evhttp, which then waits for an answer that is never given; the request goes when
        // the client closes the connection.
        log_.write(&inner, "fault banner", 0, peer);
        const evutil_socket_t fd = connection_socket(request);
        if (fd >= 0) static_cast<void>(send(fd, kBanner.data(), kBanner.size(), MSG_NOSIGNAL));
        return;
      }
      case FaultKind::kDoctype:
        log_.write(&inner, "fault doctype", 666666, peer);
        body = transport_answer(restarting_page());
        break;
      case FaultKind::kEmpty:
        log_.write(&inner, "fault empty", 666667, peer);
        body = transport_answer("");
        break;
      default:
        log_.write(&inner, "fault status", plan.status, peer);
        body = transport_answer(element_manager_.failure_answer(
            inner, {plan.status, "Injected fault: status " + std::to_string(plan.status)}));
        break;
    }
  } else {
    Answer answer = this->answer(inner);
    log_.write(&inner, answer.status == 0 ? "ok" : "failure", answer.status, peer);
    if (answer.changed) save();
    body = transport_answer(answer.inner);
  }
  if (plan.latin1) body = utf8_to_latin1(body);
  const bool chunked = plan.chunked && takes_chunks(request);
  if (plan.delay_ms > 0 || plan.split) {
    send_later(request, std::move(body), plan.delay_ms, plan.split, chunked);
    return;
  }
  if (chunked) {
    start_answer(request, body.size(), true);
    finish_answer(request, body, true);
    return;
  }
  reply(request, 200, "OK", body, kXmlType);
}

void Server::close_after(evhttp_request* request, const std::string& bytes, std::size_t count) {
  const evutil_socket_t fd = connection_socket(request);
  if (fd >= 0) {
    // Written past evhttp, which never sends an answer of its own for this request.
    std::string_view rest = std::string_view(bytes).substr(0, count);
    while (!rest.empty()) {
      const ssize_t sent = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        rest.remove_prefix(static_cast<std::size_t>(sent));
        continue;
      }
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, kCutWriteWaitMs) > 0) continue;
      }
      break;
    }
    // The bytes go first, then the end of the connection, as when a server dies halfway through.
    shutdown(fd, SHUT_WR);
  }
  evhttp_connection_free(evhttp_request_get_connection(request));
}

void Server::start_answer(evhttp_request* request, std::size_t length, bool chunked) {
  evkeyvalq* headers = evhttp_request_get_output_headers(request);
  evhttp_add_header(headers, "Content-Type", kXmlType);
  if (!chunked) evhttp_add_header(headers, "Content-Length", std::to_string(length).c_str());
  // Without a length evhttp announces "Transfer-Encoding: chunked" itself; the chunks are then made by
  // finish_answer, with the extensions and the trailer that evhttp's own never carry.
  evhttp_send_reply_start(request, 200, "OK");
  if (chunked) request->chunked = 0;
}

void Server::finish_answer(evhttp_request* request, const std::string& body, bool chunked) {
  const std::string bytes = chunked ? chunked_body(body) : body;
  evbuffer* buffer = evbuffer_new();
  evbuffer_add(buffer, bytes.data(), bytes.size());
  evhttp_send_reply_chunk(request, buffer);
  evbuffer_free(buffer);
  evhttp_send_reply_end(request);
}

void Server::send_later(evhttp_request* request, std::string body, int delay_ms, bool split, bool chunked) {
  Pending& pending = pending_.emplace_back();
  pending.server = this;
  pending.request = request;
  pending.body = std::move(body);
  pending.split = split;
  pending.chunked = chunked;
  pending.timer.reset(evtimer_new(base_.get(), &Server::on_pending, &pending));
  timeval wait = milliseconds(delay_ms);
  evtimer_add(pending.timer.get(), &wait);
}

void Server::on_pending(evutil_socket_t, short, void* pending) {
  Pending* p = static_cast<Pending*>(pending);
  p->server->advance(p);
}

// A delayed answer goes out whole; a split one sends its header, and the body 50 ms later. A request whose
// client has gone is released by evhttp when it is answered.
void Server::advance(Pending* pending) {
  evhttp_request* request = pending->request;
  if (pending->split && !pending->header_sent) {
    start_answer(request, pending->body.size(), pending->chunked);
    pending->header_sent = true;
    timeval wait = milliseconds(kSplitPauseMs);
    evtimer_add(pending->timer.get(), &wait);
    return;
  }
  if (!pending->split) start_answer(request, pending->body.size(), pending->chunked);
  finish_answer(request, pending->body, pending->chunked);
  pending_.remove_if([pending](const Pending& p) { return &p == pending; });
}

void Server::flush_pending() {
  while (!pending_.empty()) {
    Pending& p = pending_.front();
    p.timer.reset();
    if (p.split && !p.header_sent) p.split = false;
    advance(&p);
  }
}

void Server::save() {
  if (!settings_.save_path) return;
  std::string error;
  if (!write_state_file(manager_, *settings_.save_path, error))
    std::fprintf(stderr, "helmgate-sim: %s\n", error.c_str());
}

}  // namespace sim
