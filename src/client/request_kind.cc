#include "client/request_kind.h"

#include <algorithm>
#include <array>

#include "client/text_search.h"

namespace tolvix {

namespace {

/// The object interface's operation element follows the envelope and its body line; values come after it.
constexpr std::string_view kObjectOperation = "<m:";
/// The bridge's operation is the first element inside this one.
constexpr std::string_view kBridgeOperation = "<NsaServerOperation>";

constexpr std::array<std::string_view, 4> kObjectWrites = {"Create", "Set", "Delete", "Copy"};
constexpr std::array<std::string_view, 5> kBridgeWrites = {"createobject", "setproperties", "deleteobject",
                                                           "startdiskexercise", "stopdiskexercise"};

/// The element name that starts at `at`: up to a blank, line end, '>' or '/'.
std::string_view NameAt(std::string_view text, size_t at) {
  const size_t end = text.find_first_of(" \t\r\n>/", at);
  return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

template <size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool IsWriteRequest(std::string_view request) {
  const size_t bridge = FindText(request, kBridgeOperation);
  if (bridge != std::string_view::npos) {
    const size_t element = request.find('<', bridge + kBridgeOperation.size());
    return element != std::string_view::npos && Among(kBridgeWrites, NameAt(request, element + 1));
  }
  const size_t object = FindText(request, kObjectOperation);
  return object != std::string_view::npos &&
         Among(kObjectWrites, NameAt(request, object + kObjectOperation.size()));
}

}  // namespace tolvix
