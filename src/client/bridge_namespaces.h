#pragma once
// The namespace texts of the bridge interface's versions: the library's ready-made requests and the
// program's composed bridge operations write them, and the answer reader recognises them.

namespace tolvix {

inline constexpr char kBridgeNamespaceV3[] = "urn:Morvane-Vantrel:Helmgate:BridgeInterface:v3";
inline constexpr char kBridgeNamespaceV3_2[] = "urn:Morvane-Vantrel:Helmgate:BridgeInterface:v3.2";
inline constexpr char kBridgeNamespaceV4[] = "urn:Morvane-Vantrel:Helmgate:BridgeInterface:v4";

}  // namespace tolvix
