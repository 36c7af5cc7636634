#pragma once
// The program's version and build, as the banner, DEBUG INFORMATION and capture headers print them.

namespace tolvix {

inline constexpr const char* kTolvixVersion = "4.1";
inline constexpr const char* kTolvixBuild = "12";
/// The product's name, which the banner and DEBUG INFORMATION print before the version.
inline constexpr const char* kProductName = "Tolvix for Morvane Vantrel Helmgate Quenda";

}  // namespace tolvix
