#pragma once
// MD5 message digest (RFC 1321), carried by the library for the hashed Basic credential.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvix {

/// The 16-byte digest of data.
std::array<uint8_t, 16> Md5Digest(std::string_view data);

/// The digest as 32 upper-case hexadecimal digits, two per byte in the digest's order.
std::string Md5HexUpper(std::string_view data);

}  // namespace tolvix
