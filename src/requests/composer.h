#pragma once
// The request composer: the pending property list and both request envelopes.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolvix {

/// One parameter of the request being built.
struct PendingProperty {
  std::string name;
  std::string value;
};
/// Parameters of the request being built, written front to back.
using PendingPropertyList = std::deque<PendingProperty>;

/// Front, replacing the value of an entry of the same name.
void put_property(PendingPropertyList& list, std::string_view name, std::string_view value);
/// Counted form of put_property (the token just matched).
void put_property_n(PendingPropertyList& list, std::string_view name, const char* chars, size_t length);
/// Front, always a new entry: for properties that may repeat.
void push_property_n(PendingPropertyList& list, std::string_view name, const char* chars, size_t length);
/// Back, replacing the value of an entry of the same name.
void append_property(PendingPropertyList& list, std::string_view name, std::string_view value);
/// Counted form of append_property.
void append_property_n(PendingPropertyList& list, std::string_view name, const char* chars, size_t length);

/// The manager and credentials every request carries.
struct RequestTarget {
  std::string_view manager_address;
  std::string_view user_name;
  std::string_view password;
};

/// The bridge interface version a bridge operation is sent with.
enum class BridgeVersion { V3_2, V4_00 };

/// Namespace text of the object interface's envelope (the bridge interface's are in
/// client/bridge_namespaces.h). The server does not check it, but the answer reader must know it.
constexpr std::string_view kSoapEnvelopeNamespace = "urn:schemas-xmlsoap-org:soap.v1";

/// What on_overflow is given when a request no longer fits the request area.
constexpr std::string_view kRequestOverflowMessage =
    "\nError: SOAP buffer exceeded when building SOAP command";

/// Ends the program after the request area overflowed; it prints the message it is given.
using FatalExit = std::function<void(std::string_view message)>;

/// The fixed request area and the pending properties of the request being built.
struct RequestArea {
  static constexpr size_t kCapacity = 29999;
  std::string text;
  /// Offset of the four characters after "Content-Length: ".
  size_t content_length_slot = 0;
  std::optional<std::string> operation_name;
  PendingPropertyList pending_properties;
  /// Called with kRequestOverflowMessage when an append would pass kCapacity: the fatal exit of the command
  /// the area composes for; it must not return. Should it return, the text stays as it was before the
  /// refused append. An area without one aborts: composing outside a command is a fault of the program.
  FatalExit on_overflow;
};

/// Appends the text whole, or nothing and on_overflow when it would pass kCapacity.
void append_request_text(RequestArea& area, std::string_view text);
/// Appends the text and a line feed, whole or not at all.
void append_request_line(RequestArea& area, std::string_view text);

/// Starts an object request and puts "Type", "UserName" and "UserPassword" at the front of the list.
void begin_object_request(RequestArea& area, const RequestTarget& target, std::string_view operation,
                          std::string_view type);
/// Closes the object request and fills in its length.
void end_object_request(RequestArea& area);
/// Starts a bridge operation; the credentials are written into its body directly.
void begin_bridge_operation(RequestArea& area, const RequestTarget& target, std::string_view operation,
                            BridgeVersion version);
/// Closes the bridge operation and fills in its length.
void end_bridge_operation(RequestArea& area);
/// Object requests: "<name xsd:type=\"string\">value</name>" per property; empties the list.
void write_typed_properties(RequestArea& area);
/// Bridge operations: "<name>value</name>" per property; empties the list.
void write_plain_properties(RequestArea& area);

}  // namespace tolvix
