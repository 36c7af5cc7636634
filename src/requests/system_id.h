#pragma once
// The storage system a request addresses, and the id that stands for them all.

#include <optional>
#include <string_view>

namespace tolvix {

/// The storage system a request addresses: its id, or absent while none is selected.
using SystemId = std::optional<std::string_view>;
/// The system id that stands for every storage system of the manager: a list not bound to one system, a
/// discovery of them all.
inline constexpr std::string_view kAllSystemsId = "0000000000000000000000000000000000000000";

}  // namespace tolvix
