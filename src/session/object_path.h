#pragma once
// Object names are paths: the folders that hold an object, each followed by a backslash, then the
// object's own name; a folder's own path ends in its backslash.

#include <string_view>

namespace tolvix {

/// What separates the components of an object's path.
inline constexpr char kPathSeparator = '\\';

/// The component of the path that names the object: after its last backslash, and for a folder's path
/// before the final backslash ("\Hosts\lab\" gives "lab"). A name without a backslash is its own.
std::string_view last_component(std::string_view path);

}  // namespace tolvix
