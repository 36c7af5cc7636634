#include "client/transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "base/owned_file.h"
#include "client/base64.h"
#include "client/debug_log.h"
#include "client/md5.h"
#include "client/text_search.h"

namespace tolvix {

namespace {

constexpr std::string_view kObjectUserStart = "<UserName xsd:type=\"string\">";
constexpr std::string_view kObjectUserEnd = "</UserName>";
constexpr std::string_view kObjectPasswordStart = "<UserPassword xsd:type=\"string\">";
constexpr std::string_view kObjectPasswordEnd = "</UserPassword>";
constexpr std::string_view kBridgeUserStart = "<username>";
constexpr std::string_view kBridgeUserEnd = "</username>";
constexpr std::string_view kBridgePasswordStart = "<userpassword>";
constexpr std::string_view kBridgePasswordEnd = "</userpassword>";
constexpr char kAdministrator[] = "administrator";

// Record layout of the local access file: one record per line of at most 269 characters, the user name
// and the password field as NUL-terminated texts at fixed offsets.
constexpr size_t kAccessRecordLength = 269;
constexpr size_t kAccessUserOffset = 7;
constexpr size_t kAccessPasswordOffset = 199;
constexpr size_t kHostNameLimit = 127;

constexpr std::string_view kBodyStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<soap:Body>\n"
    "<m:executeTextTransport xmlns:m=\"urn:Morvane-Vantrel:BridgeXMLInterface.v3\">\n"
    "<xmlPayload>";
constexpr std::string_view kBodyEnd =
    "</xmlPayload>\n</m:executeTextTransport>\n</soap:Body>\n</soap:Envelope>";
constexpr std::string_view kHostIpStart = "<hostip>";
constexpr std::string_view kHostIpEnd = "</hostip>";
constexpr std::string_view kPayloadStart = "<xmlPayload>";
constexpr std::string_view kPayloadEnd = "</xmlPayload>";

SString ToSString(std::string_view text) {
  return SString(std::string(text).c_str());
}

/// The element text after the first start tag, up to the end tag (or the fall-back end tag) after it.
std::optional<std::string_view> ElementText(std::string_view text, std::string_view start,
                                            std::string_view end, std::string_view fallback_end) {
  size_t open = FindText(text, start);
  if (open == std::string_view::npos) return std::nullopt;
  size_t value = open + start.size();
  size_t close = FindText(text, end, value);
  if (close == std::string_view::npos && !fallback_end.empty()) close = FindText(text, fallback_end, value);
  if (close == std::string_view::npos) return std::string_view();
  return text.substr(value, close - value);
}

std::string_view CredentialElement(std::string_view text, std::string_view object_start,
                                   std::string_view object_end, std::string_view bridge_start,
                                   std::string_view bridge_end) {
  if (auto value = ElementText(text, object_start, object_end, bridge_end)) return *value;
  if (auto value = ElementText(text, bridge_start, bridge_end, {})) return *value;
  return {};
}

std::string_view UserNameIn(std::string_view request) {
  return CredentialElement(request, kObjectUserStart, kObjectUserEnd, kBridgeUserStart, kBridgeUserEnd);
}

std::string_view PasswordIn(std::string_view request) {
  return CredentialElement(request, kObjectPasswordStart, kObjectPasswordEnd, kBridgePasswordStart,
                           kBridgePasswordEnd);
}

/// Position of the first of two tags: the bridge form, else the object form.
size_t FindEither(std::string_view text, std::string_view bridge_tag, std::string_view object_tag) {
  size_t found = FindText(text, bridge_tag);
  return found != std::string_view::npos ? found : FindText(text, object_tag);
}

/// Position just after the first of two end tags.
size_t FindEndOfEither(std::string_view text, std::string_view bridge_tag, std::string_view object_tag) {
  size_t found = FindText(text, bridge_tag);
  if (found != std::string_view::npos) return found + bridge_tag.size();
  found = FindText(text, object_tag);
  return found != std::string_view::npos ? found + object_tag.size() : std::string_view::npos;
}

struct AddressListFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

std::optional<std::string> FirstAddress(const char* name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  std::unique_ptr<addrinfo, AddressListFree> list(found);
  char dotted[INET_ADDRSTRLEN];
  const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  if (inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof dotted) == nullptr) return std::nullopt;
  return std::string(dotted);
}

int64_t AccessFileStamp(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return 0;
  // The modification time: it moves exactly when the file's entries may have changed.
  return static_cast<int64_t>(status.st_mtime);
}

void TracePairForHashing(DebugLog& log, std::string_view user) {
  if (log.TraceLevel() < 2) return;
  log.Trace(2, " ** Username password pair build for MD5 hashing ->");
  log.Trace(2, (std::string(user) + ":" + kSecretMask).c_str());
}

std::string BasicCredentialText(DebugLog& log, std::string_view user, std::string_view password) {
  TracePairForHashing(log, user);
  std::string pair(user);
  pair += ':';
  pair += password;
  return std::string(user) + ":" + Md5HexUpper(pair);
}

/// Base64 of BuildBasicCredential(user, password), made again only when the pair changes.
const std::string& HashedAuthorization(DebugLog& log, AuthorizationCache& cache, std::string_view user,
                                       std::string_view password) {
  const size_t fingerprint = std::hash<std::string_view>{}(password);
  if (cache.filled && cache.user == user && cache.password_fingerprint == fingerprint) {
    // The log tells of every credential as if it had been built for this request.
    TracePairForHashing(log, user);
    return cache.value;
  }
  cache.value = Base64Encode(BasicCredentialText(log, user, password));
  cache.user = user;
  cache.password_fingerprint = fingerprint;
  cache.filled = true;
  return cache.value;
}

/// The payload's parts around the cut credentials: from the envelope to the first credential element,
/// and from the end of the second one on. 200 when there is no envelope or the elements stand in an
/// impossible order.
EMClientAPIError StripInto(DebugLog& log, std::string_view text, std::string& payload) {
  constexpr size_t npos = std::string_view::npos;
  size_t start = FindText(text, "<Envelope");
  if (start == npos) start = FindText(text, "<SOAP:Envelope");
  if (start == npos) return ReportError(log, EMClientAPIError::EMCLIENTAPI_RESQUESTINVALID_ERROR);

  size_t user = FindEither(text, kBridgeUserStart, kObjectUserStart);
  size_t user_end = FindEndOfEither(text, kBridgeUserEnd, kObjectUserEnd);
  size_t password = FindEither(text, kBridgePasswordStart, kObjectPasswordStart);
  size_t password_end = FindEndOfEither(text, kBridgePasswordEnd, kObjectPasswordEnd);

  // The span from the first credential element to the end of the second is cut out.
  size_t cut_from = npos;
  size_t cut_to = npos;
  if (user != npos && password_end != npos && user < password_end) {
    cut_from = user;
    cut_to = password_end;
  } else if (password != npos && user_end != npos) {
    if (user_end < password) {
      log.Trace(0, "Username and password invalid order.");
      return ReportError(log, EMClientAPIError::EMCLIENTAPI_RESQUESTINVALID_ERROR);
    }
    cut_from = password;
    cut_to = user_end;
  } else if (user != npos && user_end != npos) {
    cut_from = user;
    cut_to = user_end;
  } else if (password != npos && password_end != npos) {
    // A password element alone must not travel either.
    cut_from = password;
    cut_to = password_end;
  }
  if (cut_from == npos) {
    payload.assign(text.substr(start));
  } else {
    cut_from = std::max(cut_from, start);
    payload.assign(text.substr(start, cut_from - start));
    if (cut_to > cut_from) payload.append(text.substr(cut_to));
  }
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError FillHostIp(DebugLog& log, std::string& payload, const std::optional<std::string>& address) {
  size_t open = FindText(payload, kHostIpStart);
  if (open == std::string::npos) return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  if (!address) return ReportError(log, EMClientAPIError::EMCLIENTAPISOCKET_CANNOTRESOLVELOCALHOSTIP_ERROR);
  size_t value = open + kHostIpStart.size();
  size_t close = FindText(payload, kHostIpEnd, value);
  if (close == std::string::npos) return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  payload.replace(value, close - value, *address);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

size_t CountAngleBrackets(std::string_view text) {
  size_t count = 0;
  for (char c : text)
    count += (c == '<') | (c == '>');
  return count;
}

/// Appends text with every angle bracket escaped; brackets is their number.
void AppendEscaped(std::string& out, std::string_view text, size_t brackets) {
  size_t at = out.size();
  out.resize(at + text.size() + 3 * brackets);
  char* next = out.data() + at;
  for (char c : text) {
    if (c == '<') {
      std::memcpy(next, "&lt;", 4);
      next += 4;
    } else if (c == '>') {
      std::memcpy(next, "&gt;", 4);
      next += 4;
    } else {
      *next++ = c;
    }
  }
}

/// Appends text with every "&lt;" as '<' and every "&gt;" as '>'. One pass does what replacing all of the
/// first and then all of the second does: neither entity can overlap the other, and a '<' put in cannot
/// be part of a "&gt;".
void AppendUnescaped(std::string& out, std::string_view text) {
  // Written a step at a time, so that a long list touches no more memory than its unescaped length.
  static constexpr size_t kStep = 4096;
  out.reserve(out.size() + text.size());
  size_t at = 0;
  while (at < text.size()) {
    // Every character written consumes at least one read, so a step writes at most kStep characters.
    const size_t step_end = std::min(text.size(), at + kStep);
    const size_t start = out.size();
    out.resize(start + (step_end - at));
    char* next = out.data() + start;
    // Entities come every few characters in an answer: a plain walk beats searching for each '&'.
    for (; at < step_end; ++at) {
      const char c = text[at];
      if (c == '&' && at + 3 < text.size() && text[at + 2] == 't' && text[at + 3] == ';' &&
          (text[at + 1] == 'l' || text[at + 1] == 'g')) {
        *next++ = text[at + 1] == 'l' ? '<' : '>';
        at += 3;
      } else {
        *next++ = c;
      }
    }
    out.resize(static_cast<size_t>(next - out.data()));
  }
}

/// The whole wrapped request around the request's payload; `payload` is the caches' text kept from request
/// to request, so its block is reused (it holds no credentials).
EMClientAPIError ComposeWrapped(DebugLog& log, std::string& payload, std::string_view request,
                                std::string_view host, std::string_view port, std::string_view authorization,
                                const std::optional<std::string>& local_address, std::string& wrapped) {
  payload.clear();
  EMClientAPIError result = StripInto(log, request, payload);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  result = FillHostIp(log, payload, local_address);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;

  static constexpr std::string_view kRequestLine = "POST /qnbridge HTTP/1.1\nHost:";
  static constexpr std::string_view kAgent = "\nUser-Agent: SoapClient 1.0\nAuthorization: Basic ";
  static constexpr std::string_view kContent = "\nContent-Type:text/xml; charset=utf-8\nContent-Length:";
  static constexpr std::string_view kAction =
      "\nSOAPAction:\"urn:Morvane-Vantrel:BridgeXMLInterface.v3/executeTextTransport\"\n\n";
  const size_t brackets = CountAngleBrackets(payload);
  const size_t body_length = kBodyStart.size() + payload.size() + 3 * brackets + kBodyEnd.size();
  const std::string length_text = std::to_string(body_length);
  wrapped.clear();
  wrapped.reserve(kRequestLine.size() + host.size() + 1 + port.size() + kAgent.size() + authorization.size() +
                  kContent.size() + length_text.size() + kAction.size() + body_length);
  wrapped += kRequestLine;
  wrapped += host;
  wrapped += ':';
  wrapped += port;
  wrapped += kAgent;
  wrapped += authorization;
  wrapped += kContent;
  wrapped += length_text;
  wrapped += kAction;
  wrapped += kBodyStart;
  AppendEscaped(wrapped, payload, brackets);
  wrapped += kBodyEnd;
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

}  // namespace

std::string AccessFilePath() {
  const char* configured = std::getenv("TOLVIX_ACCESS_FILE");
  return configured && *configured ? configured : kDefaultAccessFile;
}

SString RequestUserName(const SString& request) {
  return ToSString(UserNameIn(View(request)));
}

SString RequestPassword(const SString& request) {
  return ToSString(PasswordIn(View(request)));
}

bool HasPassword(const SString& request) {
  return !PasswordIn(View(request)).empty();
}

SString BuildBasicCredential(DebugLog& log, const SString& user, const SString& password) {
  return SString(BasicCredentialText(log, View(user), View(password)).c_str());
}

std::optional<std::string> LocalHostName() {
  const char* configured = std::getenv(kHostNameVariable);
  if (configured && *configured) return std::string(configured).substr(0, kHostNameLimit);
  char name[kHostNameLimit + 1] = {};
  if (gethostname(name, kHostNameLimit) != 0 || name[0] == '\0') return std::nullopt;
  return std::string(name);
}

std::optional<std::string> LocalHostAddress() {
  std::optional<std::string> name = LocalHostName();
  if (!name) return std::nullopt;
  return FirstAddress(name->c_str());
}

bool IsLocalHost(const SString& host) {
  std::string_view text = View(host);
  if (text == "localhost") return true;
  std::optional<std::string> name = LocalHostName();
  if (name && text == *name) return true;
  // Resolved for each request that asks: only requests without a password do.
  const std::optional<std::string> address = LocalHostAddress();
  return address && text == *address;
}

SString LoadAdministratorPassword(AdministratorCache& cache) {
  std::string path = AccessFilePath();
  int64_t stamp = AccessFileStamp(path);
  if (cache.stamp == 0 || cache.stamp < stamp) {
    OwnedFile file(std::fopen(path.c_str(), "r"));
    if (file) {
      char record[kAccessRecordLength + 1];
      for (;;) {
        std::memset(record, 0, sizeof record);
        if (std::fgets(record, sizeof record, file.get()) == nullptr) break;
        if (std::strcmp(record + kAccessUserOffset, kAdministrator) == 0) {
          cache.password = record + kAccessPasswordOffset;
          break;
        }
      }
      cache.stamp = stamp;
    }
  }
  return cache.password;
}

void InsertAdministratorCredentials(AdministratorCache& cache, SMessage& request) {
  std::string text(View(request));
  std::string password(View(LoadAdministratorPassword(cache)));
  size_t body = text.find("<Body>");
  if (body != std::string::npos) {
    text.insert(body + 6, "<username>administrator</username><userpassword>" + password + "</userpassword>");
  } else {
    // The object envelope's body tag carries its namespace after "<SOAP:Body": the block goes in there.
    size_t soap_body = text.find("<SOAP:Body");
    if (soap_body == std::string::npos) return;
    text.insert(soap_body + 10, std::string(kObjectUserStart) + kAdministrator + std::string(kObjectUserEnd) +
                                    std::string(kObjectPasswordStart) + password +
                                    std::string(kObjectPasswordEnd));
  }
  request = text.c_str();
}

EMClientAPIError WrapTextTransport(DebugLog& log, TransportCaches& caches, SMessage& request,
                                   const std::optional<std::string>& local_address, std::string& wrapped) {
  std::string_view text = View(request);
  std::string_view host = View(request.Host());
  std::string_view port = View(request.Port());
  std::string_view password = PasswordIn(text);
  std::string& payload = caches.payload;
  if (!password.empty()) {
    const std::string& authorization =
        HashedAuthorization(log, caches.authorization, UserNameIn(text), password);
    return ComposeWrapped(log, payload, text, host, port, authorization, local_address, wrapped);
  }
  if (!IsLocalHost(request.Host())) {
    return ComposeWrapped(log, payload, text, host, port, "", local_address, wrapped);
  }
  // The access file's password field already holds the hashed form. The block goes into a copy: the
  // request stays as composed for a resend.
  SMessage with_administrator(request);
  InsertAdministratorCredentials(caches.administrator, with_administrator);
  std::string_view changed = View(with_administrator);
  std::string credential(UserNameIn(changed));
  credential += ':';
  credential += PasswordIn(changed);
  return ComposeWrapped(log, payload, changed, host, port, Base64Encode(credential), local_address, wrapped);
}

EMClientAPIError UnwrapPayload(DebugLog& log, std::string_view answer, std::string& payload) {
  payload.clear();
  size_t open = FindText(answer, kPayloadStart);
  size_t value = open == std::string_view::npos ? open : open + kPayloadStart.size();
  size_t close = open == std::string_view::npos ? open : FindText(answer, kPayloadEnd, value);
  if (close == std::string_view::npos || close == value) {
    return ReportError(log, EMClientAPIError::EMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR);
  }
  std::string_view inner = answer.substr(value, close - value);
  // An inner answer sent unescaped stays as it is.
  if (ContainsText(inner, "&lt;")) {
    AppendUnescaped(payload, inner);
  } else {
    payload.assign(inner);
  }
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

}  // namespace tolvix
