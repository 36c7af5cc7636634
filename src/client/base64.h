#pragma once
// Base64 (standard alphabet, '=' fill), carried by the library for the Authorization header.

#include <string>
#include <string_view>

namespace tolvix {

/// The encoding of data on one unbroken line, as HTTP Basic authentication requires.
std::string Base64Encode(std::string_view data);

}  // namespace tolvix
