#pragma once
// What a client library keeps from request to request for wrapping them: the administrator entry of the
// local access file, the authorization last built, and a reused text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/sstring.h"

namespace tolvix {

/// The administrator's password field of the local access file, and the file's time stamp when it was read.
struct AdministratorCache {
  SString password;
  int64_t stamp = 0;
};

/// The Authorization value last built, with the user name and a fingerprint of the password it came from.
/// Every request of a run carries the same pair, so the digest and its Base64 form are made once per pair.
/// The password is not kept: only the fingerprint, and the value that every request carries anyway.
struct AuthorizationCache {
  bool filled = false;
  std::string user;
  size_t password_fingerprint = 0;
  std::string value;
};

/// What one client library keeps for wrapping its requests: the administrator entry, the authorization,
/// and the payload text whose block is reused from request to request.
struct TransportCaches {
  AdministratorCache administrator;
  AuthorizationCache authorization;
  std::string payload;
};

}  // namespace tolvix
