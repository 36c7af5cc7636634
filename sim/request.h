#pragma once
// One inner request as it travels inside the text transport: object interface or bridge.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

/// Which interface of the element manager a request speaks.
enum class Dialect { kObject, kBridge };

/// One name/value pair of a request, in wire order.
struct Property {
  std::string name;
  std::string value;
};

/// A request read from the payload: operation, object type and properties in wire order.
struct Request {
  Dialect dialect = Dialect::kObject;
  std::string version;    ///< bridge header version ("3.00", "3.2", "4.00"); empty for object requests
  std::string operation;  ///< "Get", "Create", ... or "getobjectlist", "getproperties", ...
  std::string type;       ///< "Type" of an object request, "objecttype" of a bridge operation
  std::vector<Property> properties;
  std::optional<std::string> hostip;  ///< the header's "hostip" of a bridge request, when it has one

  /// The first property of that name, or nullptr.
  const std::string* find(std::string_view name) const;
  /// The value of the first property of that name, empty when absent.
  std::string value(std::string_view name) const;
  /// Every value of properties of that name, in wire order.
  std::vector<std::string> all(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
};

/// Takes the payload out of an executeTextTransport body and undoes its escaping.
bool unwrap_transport(std::string_view body, std::string& payload);

/// Reads a payload (credentials are ignored if present). Returns false with a message when unreadable.
bool read_request(std::string_view payload, Request& request, std::string& error);

}  // namespace sim
