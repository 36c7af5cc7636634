/*
 * Hashes user credentials and checks received Authorization values against a table of them. Both
 * ways into the table store an upper-case hash under the user name. accepts takes a header value
 * apart through split_credential and base64_decode, then compares its hash part with the stored
 * one. A value that cannot be read becomes an empty optional on the way, which accepts turns into
 * false.
 */
#include "credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdio>
#include <vector>

#include "text.h"

namespace sim {

std::string base64_encode(std::string_view data) {
  // Each three bytes, or part of three, take four characters, and EVP_EncodeBlock adds a closing
  // zero byte: 4 bytes need 4 * 2 + 1 = 9, of which length counts 8.
  std::vector<unsigned char> out(4 * ((data.size() + 2) / 3) + 1);
  int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(data.data()),
                               static_cast<int>(data.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.empty()) return std::string();
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out(3 * text.size() / 4 + 1);
  int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  // EVP_DecodeBlock counts the fill characters as zero bytes.
  std::size_t fill = 0;
  // "QQ==" decodes to a length of 3 with a fill of 2, which leaves the single byte "A".
  if (text.back() == '=') ++fill;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++fill;
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length) - fill);
}

std::string md5_upper_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string out;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", digest[i]);
    out += pair;
  }
  return out;
}

std::string credential_hash(std::string_view user, std::string_view password) {
  std::string text(user);
  text += ':';
  text.append(password);
  return md5_upper_hex(text);
}

void UserTable::add_password(const std::string& user, std::string_view password) {
  hashes_[user] = credential_hash(user, password);
}

void UserTable::add_hash(const std::string& user, const std::string& hash) {
  // Upper case because accepts compares bytes and md5_upper_hex writes upper case; a later call
  // for the same user replaces the hash.
  hashes_[user] = to_upper(hash);
}

namespace {

// The decoded "user:hash" of a Basic value, split at its last ':'.
std::optional<std::pair<std::string, std::string>> split_credential(std::string_view authorization) {
  constexpr std::string_view kBasic = "Basic ";
  if (authorization.substr(0, kBasic.size()) != kBasic) return std::nullopt;
  std::string_view encoded = authorization.substr(kBasic.size());
  // base64_decode refuses a length that is not a multiple of 4, so trailing blanks have to go
  // first.
  while (!encoded.empty() && (encoded.back() == ' ' || encoded.back() == '\t'))
    encoded.remove_suffix(1);
  std::optional<std::string> decoded = base64_decode(encoded);
  if (!decoded) return std::nullopt;
  // A hexadecimal hash holds no ':', but a user name may: "a:b:FF" gives "a:b" and "FF".
  std::size_t colon = decoded->rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  return std::make_pair(decoded->substr(0, colon), decoded->substr(colon + 1));
}

}  // namespace

std::optional<std::string> UserTable::user_of(std::string_view authorization) {
  auto parts = split_credential(authorization);
  if (!parts) return std::nullopt;
  return parts->first;
}

bool UserTable::accepts(std::string_view authorization) const {
  auto parts = split_credential(authorization);
  if (!parts) return false;
  auto known = hashes_.find(parts->first);
  if (known == hashes_.end()) return false;
  const std::string& expected = known->second;
  const std::string& given = parts->second;
  // The sizes must match first, as CRYPTO_memcmp reads given.size() bytes from both; its time does
  // not depend on where they differ.
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace sim
