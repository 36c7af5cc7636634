#pragma once
// The text transport's Basic credential: user ":" MD5(user ":" password) in upper-case hex.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

/// Standard Base64 with '=' fill.
std::string base64_encode(std::string_view data);

/// Decodes standard Base64; nothing when the text is not valid Base64.
std::optional<std::string> base64_decode(std::string_view text);

/// MD5 of `text` as 32 upper-case hexadecimal digits.
std::string md5_upper_hex(std::string_view text);

/// The hash the program sends for a user: MD5(user ":" password).
std::string credential_hash(std::string_view user, std::string_view password);

/// Known users with the hash of their credential (the password itself is not kept).
class UserTable {
 public:
  /// Adds a user from its password.
  void add_password(const std::string& user, std::string_view password);
  /// Adds a user from its credential hash (32 hex digits).
  void add_hash(const std::string& user, const std::string& hash);
  /// True when the Authorization header value names a known user with the right hash.
  bool accepts(std::string_view authorization) const;
  /// The user named by an Authorization header value, when it can be read.
  static std::optional<std::string> user_of(std::string_view authorization);
  bool empty() const { return hashes_.empty(); }

 private:
  std::map<std::string, std::string, std::less<>> hashes_;
};

}  // namespace sim
