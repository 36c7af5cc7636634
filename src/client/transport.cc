#include "client/transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/base64.h"
#include "client/debug_log.h"
#include "client/md5.h"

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

constexpr char kBodyStart[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<soap:Body>\n"
    "<m:executeTextTransport xmlns:m=\"urn:Morvane-Vantrel:BridgeXMLInterface.v3\">\n"
    "<xmlPayload>";
constexpr char kBodyEnd[] = "</xmlPayload>\n</m:executeTextTransport>\n</soap:Body>\n</soap:Envelope>";

std::string_view View(const SString& text) {
  return text.Text() ? std::string_view(text.Text()) : std::string_view();
}

SString ToSString(std::string_view text) {
  return SString(std::string(text).c_str());
}

/// The element text after the first start tag, up to the end tag (or the fall-back end tag) after it.
std::optional<std::string_view> ElementText(std::string_view text, std::string_view start,
                                            std::string_view end, std::string_view fallback_end) {
  size_t open = text.find(start);
  if (open == std::string_view::npos) return std::nullopt;
  size_t value = open + start.size();
  size_t close = text.find(end, value);
  if (close == std::string_view::npos && !fallback_end.empty()) close = text.find(fallback_end, value);
  if (close == std::string_view::npos) return std::string_view();
  return text.substr(value, close - value);
}

SString CredentialElement(const SString& request, std::string_view object_start, std::string_view object_end,
                          std::string_view bridge_start, std::string_view bridge_end) {
  std::string_view text = View(request);
  if (auto value = ElementText(text, object_start, object_end, bridge_end)) return ToSString(*value);
  if (auto value = ElementText(text, bridge_start, bridge_end, {})) return ToSString(*value);
  return SString("");
}

/// Position of the first of two tags: the bridge form, else the object form.
size_t FindEither(std::string_view text, std::string_view bridge_tag, std::string_view object_tag) {
  size_t found = text.find(bridge_tag);
  return found != std::string_view::npos ? found : text.find(object_tag);
}

/// Position just after the first of two end tags.
size_t FindEndOfEither(std::string_view text, std::string_view bridge_tag, std::string_view object_tag) {
  size_t found = text.find(bridge_tag);
  if (found != std::string_view::npos) return found + bridge_tag.size();
  found = text.find(object_tag);
  return found != std::string_view::npos ? found + object_tag.size() : std::string_view::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string replaced;
  replaced.reserve(text.size());
  size_t done = 0;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, done)) {
    replaced.append(text.substr(done, at - done));
    replaced.append(to);
    done = at + from.size();
  }
  replaced.append(text.substr(done));
  return replaced;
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

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// The administrator password cache and the time stamp of the access file when it was read.
struct AdministratorCache {
  SString password;
  int64_t stamp = 0;
};

AdministratorCache& Cache() {
  static AdministratorCache cache;
  return cache;
}

int64_t AccessFileStamp(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return 0;
  // The modification time: it moves exactly when the file's entries may have changed.
  return static_cast<int64_t>(status.st_mtime);
}

}  // namespace

std::string AccessFilePath() {
  const char* configured = std::getenv("TOLVIX_ACCESS_FILE");
  return configured && *configured ? configured : kDefaultAccessFile;
}

SString RequestUserName(const SString& request) {
  return CredentialElement(request, kObjectUserStart, kObjectUserEnd, kBridgeUserStart, kBridgeUserEnd);
}

SString RequestPassword(const SString& request) {
  return CredentialElement(request, kObjectPasswordStart, kObjectPasswordEnd, kBridgePasswordStart,
                           kBridgePasswordEnd);
}

bool HasPassword(const SString& request) {
  return RequestPassword(request).Length() > 0;
}

SString BuildBasicCredential(const SString& user, const SString& password) {
  std::string user_text(View(user));
  std::string pair = user_text + ":" + std::string(View(password));
  if (TraceLevel() >= 2) {
    TraceLine(2, " ** Username password pair build for MD5 hashing ->");
    TraceLine(2, (user_text + ":" + kSecretMask).c_str());
  }
  return SString((user_text + ":" + Md5HexUpper(pair)).c_str());
}

std::optional<std::string> LocalHostName() {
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
  std::optional<std::string> address = name ? FirstAddress(name->c_str()) : std::nullopt;
  return address && text == *address;
}

SString LoadAdministratorPassword() {
  AdministratorCache& cache = Cache();
  std::string path = AccessFilePath();
  int64_t stamp = AccessFileStamp(path);
  if (cache.stamp == 0 || cache.stamp < stamp) {
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "r"));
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

void InsertAdministratorCredentials(SMessage& request) {
  std::string text(View(request));
  std::string password(View(LoadAdministratorPassword()));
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

EMClientAPIError StripCredentials(const SString& request, SString& payload) {
  std::string_view text = View(request);
  constexpr size_t npos = std::string_view::npos;
  size_t start = text.find("<Envelope");
  if (start == npos) start = text.find("<SOAP:Envelope");
  if (start == npos) return ReportError(EMClientAPIError::EMCLIENTAPI_RESQUESTINVALID_ERROR);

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
      TraceLine(0, "Username and password invalid order.");
      return ReportError(EMClientAPIError::EMCLIENTAPI_RESQUESTINVALID_ERROR);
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
  std::string result;
  if (cut_from == npos) {
    result = text.substr(start);
  } else {
    cut_from = std::max(cut_from, start);
    result = std::string(text.substr(start, cut_from - start));
    if (cut_to > cut_from) result += text.substr(cut_to);
  }
  payload = result.c_str();
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError SetLocalHostIp(SString& payload) {
  std::string text(View(payload));
  static constexpr std::string_view kStart = "<hostip>";
  size_t open = text.find(kStart);
  if (open == std::string::npos) return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  std::optional<std::string> address = LocalHostAddress();
  if (!address) return ReportError(EMClientAPIError::EMCLIENTAPISOCKET_CANNOTRESOLVELOCALHOSTIP_ERROR);
  size_t value = open + kStart.size();
  size_t close = text.find("</hostip>", value);
  if (close == std::string::npos) return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  text.replace(value, close - value, *address);
  payload = text.c_str();
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

std::string EscapePayload(std::string_view payload) {
  std::string escaped;
  escaped.reserve(payload.size() + payload.size() / 4);
  for (char c : payload) {
    if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

EMClientAPIError WrapTextTransport(SMessage& request, SMessage& wrapped) {
  SString credential("");
  if (HasPassword(request)) {
    credential = BuildBasicCredential(RequestUserName(request), RequestPassword(request));
  } else if (IsLocalHost(request.Host())) {
    // The access file's password field already holds the hashed form.
    InsertAdministratorCredentials(request);
    credential = RequestUserName(request).Join(":").Join(RequestPassword(request));
  }
  std::string authorization = Base64Encode(View(credential));

  SString payload;
  EMClientAPIError result = StripCredentials(request, payload);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  result = SetLocalHostIp(payload);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;

  std::string body = kBodyStart + EscapePayload(View(payload)) + kBodyEnd;
  std::string text;
  text.reserve(body.size() + 320);
  text += "POST /qnbridge HTTP/1.1\nHost:";
  text += View(request.Host());
  text += ':';
  text += View(request.Port());
  text += "\nUser-Agent: SoapClient 1.0\nAuthorization: Basic ";
  text += authorization;
  text += "\nContent-Type:text/xml; charset=utf-8\nContent-Length:";
  text += std::to_string(body.size());
  text += "\nSOAPAction:\"urn:Morvane-Vantrel:BridgeXMLInterface.v3/executeTextTransport\"\n\n";
  text += body;
  wrapped = SMessage(text.c_str());
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError UnwrapPayload(const SString& answer, SMessage& payload) {
  std::string_view text = View(answer);
  static constexpr std::string_view kStart = "<xmlPayload>";
  size_t open = text.find(kStart);
  size_t value = open == std::string_view::npos ? open : open + kStart.size();
  size_t close = open == std::string_view::npos ? open : text.find("</xmlPayload>", value);
  if (close == std::string_view::npos || close == value) {
    payload = "";
    return ReportError(EMClientAPIError::EMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR);
  }
  std::string inner(text.substr(value, close - value));
  // An inner answer sent unescaped stays as it is.
  if (inner.find("&lt;") != std::string::npos) {
    inner = ReplaceAll(ReplaceAll(inner, "&lt;", "<"), "&gt;", ">");
  }
  payload = inner.c_str();
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}
