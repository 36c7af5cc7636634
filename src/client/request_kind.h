#pragma once
// Which requests change something on the server: a request that may have been carried out is never sent a
// second time on a guess.

#include <string_view>

namespace tolvix {

/// True for a request whose operation changes the server's state: the object interface's Create, Set,
/// Delete and Copy, the bridge's createobject, setproperties and deleteobject, and the start and stop of a
/// disk exercise. Every other request (and a text in neither dialect) only reads.
bool IsWriteRequest(std::string_view request);

}  // namespace tolvix
