#pragma once
// The text transport: every request travels as one executeTextTransport call of the bridge, its
// envelope escaped inside "xmlPayload" and its credentials moved into a hashed Basic authorization.

#include <optional>
#include <string>
#include <string_view>

#include "client/errors.h"
#include "client/sstring.h"
#include "client/transport_caches.h"

namespace tolvix {

class DebugLog;

/// The local access file when "TOLVIX_ACCESS_FILE" names none.
inline constexpr char kDefaultAccessFile[] = "/etc/tolvix/TLXKOVD.ACL";
/// The local access file: the value of "TOLVIX_ACCESS_FILE", else kDefaultAccessFile.
std::string AccessFilePath();

/// The user name of the first credential element (object form looked for first).
SString RequestUserName(const SString& request);
/// The password of the first credential element; empty when absent.
SString RequestPassword(const SString& request);
bool HasPassword(const SString& request);

/// user ":" and the 32 upper-case hexadecimal digits of MD5(user ":" password), traced in `log`.
SString BuildBasicCredential(DebugLog& log, const SString& user, const SString& password);

/// Names the host name used in place of the machine's own: a test aid for a machine whose name does not
/// resolve.
inline constexpr char kHostNameVariable[] = "TOLVIX_HOST_NAME";
/// The local machine's name (the value of "TOLVIX_HOST_NAME" when set), if it has one.
std::optional<std::string> LocalHostName();
/// The dotted form of the local machine's first address, if its name resolves.
std::optional<std::string> LocalHostAddress();
/// True for "localhost", the local machine's name and its first dotted address (exact match); a name that
/// does not resolve has no address to match.
bool IsLocalHost(const SString& host);

/// The administrator's password field from the access file, read again when the file has changed.
SString LoadAdministratorPassword(AdministratorCache& cache);
/// Puts an administrator credential block in front of the request's own credential elements.
void InsertAdministratorCredentials(AdministratorCache& cache, SMessage& request);

/// The complete HTTP request that is sent for request on a connection leaving from local_address: 0, 113
/// or 200. The request's text stays as it is: the administrator's credential elements of a local manager
/// go into a copy.
EMClientAPIError WrapTextTransport(DebugLog& log, TransportCaches& caches, SMessage& request,
                                   const std::optional<std::string>& local_address, std::string& wrapped);

/// The inner answer between "<xmlPayload>" and "</xmlPayload>", unescaped; 203 (payload empty) when there
/// is none.
EMClientAPIError UnwrapPayload(DebugLog& log, std::string_view answer, std::string& payload);

}  // namespace tolvix
