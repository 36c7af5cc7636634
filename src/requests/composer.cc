#include "requests/composer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "client/bridge_namespaces.h"

namespace tolvix {

namespace {

PendingPropertyList::iterator find_property(PendingPropertyList& list, std::string_view name) {
  return std::find_if(list.begin(), list.end(),
                      [name](const PendingProperty& property) { return property.name == name; });
}

std::string_view counted(const char* chars, size_t length) {
  return length == 0 ? std::string_view() : std::string_view(chars, length);
}

bool fits(const RequestArea& area, size_t length) {
  return length <= RequestArea::kCapacity && area.text.size() <= RequestArea::kCapacity - length;
}

void report_overflow(RequestArea& area) {
  if (!area.on_overflow) std::abort();
  area.on_overflow(kRequestOverflowMessage);
}

constexpr std::string_view kLengthHeader = "Content-Length: ";
constexpr size_t kLengthFieldWidth = 4;

// The header line with "0000" in the length field; the slot is filled in when the request is closed.
void append_length_header(RequestArea& area) {
  const size_t slot = area.text.size() + kLengthHeader.size();
  append_request_line(area, std::string(kLengthHeader) + "0000");
  area.content_length_slot = slot;
}

// The length counts the whole text, request line and header included, right-aligned in four characters. A
// request of 10000 characters or more cannot show its length there; the field then reads "****", as a number
// too wide for its field usually does. The field is only the program's own record (the traffic dump): the
// client library sends the envelope alone, with a length of its own.
void fill_length_field(RequestArea& area) {
  if (area.content_length_slot + kLengthFieldWidth > area.text.size()) return;
  char field[16];
  const size_t length = area.text.size();
  if (length < 10000) {
    std::snprintf(field, sizeof field, "%4d", static_cast<int>(length));
  } else {
    std::snprintf(field, sizeof field, "****");
  }
  area.text.replace(area.content_length_slot, kLengthFieldWidth, field, kLengthFieldWidth);
}

void begin_request(RequestArea& area) {
  area.text.clear();
  area.text.reserve(RequestArea::kCapacity);
  area.content_length_slot = 0;
}

void close_request(RequestArea& area) {
  fill_length_field(area);
  area.operation_name.reset();
}

std::string_view open_operation(const RequestArea& area) {
  return area.operation_name ? std::string_view(*area.operation_name) : std::string_view();
}

std::string element(std::string_view start_tag_tail, const PendingProperty& property) {
  // Built whole however long the value is: only the request area bounds an element.
  std::string line;
  line.reserve(2 * property.name.size() + start_tag_tail.size() + property.value.size() + 4);
  line.append("<").append(property.name).append(start_tag_tail);
  line.append(property.value);
  line.append("</").append(property.name).append(">");
  return line;
}

void write_properties(RequestArea& area, std::string_view start_tag_tail) {
  for (const PendingProperty& property : area.pending_properties) {
    append_request_line(area, element(start_tag_tail, property));
  }
  area.pending_properties.clear();
}

}  // namespace

void put_property(PendingPropertyList& list, std::string_view name, std::string_view value) {
  auto existing = find_property(list, name);
  if (existing != list.end()) {
    existing->value.assign(value);
    return;
  }
  list.push_front(PendingProperty{std::string(name), std::string(value)});
}

void put_property_n(PendingPropertyList& list, std::string_view name, const char* chars, size_t length) {
  put_property(list, name, counted(chars, length));
}

void push_property_n(PendingPropertyList& list, std::string_view name, const char* chars, size_t length) {
  list.push_front(PendingProperty{std::string(name), std::string(counted(chars, length))});
}

void append_property(PendingPropertyList& list, std::string_view name, std::string_view value) {
  auto existing = find_property(list, name);
  if (existing != list.end()) {
    existing->value.assign(value);
    return;
  }
  list.push_back(PendingProperty{std::string(name), std::string(value)});
}

void append_property_n(PendingPropertyList& list, std::string_view name, const char* chars, size_t length) {
  append_property(list, name, counted(chars, length));
}

void append_request_text(RequestArea& area, std::string_view text) {
  if (!fits(area, text.size())) {
    report_overflow(area);
    return;
  }
  area.text.append(text);
}

void append_request_line(RequestArea& area, std::string_view text) {
  if (!fits(area, text.size() + 1)) {
    report_overflow(area);
    return;
  }
  area.text.append(text);
  area.text.push_back('\n');
}

void begin_object_request(RequestArea& area, const RequestTarget& target, std::string_view operation,
                          std::string_view type) {
  begin_request(area);
  const std::string op(operation);
  append_request_line(area, "POST /ResEltTlxEmber/Vexa HTTP/1.1");
  append_request_line(area, "Host:" + std::string(target.manager_address));
  append_request_line(area, "Content-Type: text/SOAP");
  append_length_header(area);
  append_request_line(area, "SOAP Action:\"" + op + "\"");
  append_request_line(area, "");
  append_request_line(area, "<SOAP:Envelope xmlns:SOAP=\"" + std::string(kSoapEnvelopeNamespace) + "\">");
  append_request_line(area, "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>");
  append_request_line(area, "<m:" + op + " xmlns:m=\"VEXA-URI\">");
  // Each goes to the front, so they are written UserPassword, UserName, Type: the client library finds the
  // two credentials next to each other and lifts them out before sending.
  put_property(area.pending_properties, "Type", type);
  put_property(area.pending_properties, "UserName", target.user_name);
  put_property(area.pending_properties, "UserPassword", target.password);
  area.operation_name = op;
}

void end_object_request(RequestArea& area) {
  const std::string op(open_operation(area));
  append_request_line(area, "</m:" + op + ">");
  append_request_line(area, "</SOAP:Body>");
  append_request_line(area, "</SOAP:Envelope>");
  close_request(area);
}

void begin_bridge_operation(RequestArea& area, const RequestTarget& target, std::string_view operation,
                            BridgeVersion version) {
  const bool v4 = version == BridgeVersion::V4_00;
  begin_request(area);
  const std::string op(operation);
  append_request_line(area, "POST /ResEltTlxEmber/XMLIntr HTTP/1.1");
  append_request_line(area, "Host:" + std::string(target.manager_address));
  append_request_line(area, "Content-Type: text/SOAP");
  append_request_line(area, "SOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'");
  append_length_header(area);
  append_request_line(area, "");
  append_request_line(area, "");
  append_request_line(
      area, "<Envelope xmlns='" + std::string(v4 ? kBridgeNamespaceV4 : kBridgeNamespaceV3_2) + "'>");
  append_request_line(area, "<Header>");
  append_request_line(area, v4 ? "<version>4.00</version>" : "<version>3.2</version>");
  append_request_line(area, "<application>");
  // The client library puts the local machine's address into "hostip" before sending.
  append_request_line(area, "<hostip>111.111.111.111</hostip>");
  append_request_line(area, "<hostname>notspecified</hostname>");
  append_request_line(area, "<applicationname>Tolvix</applicationname>");
  append_request_line(area, "<applicationtype>0a</applicationtype>");
  append_request_line(area, "</application>");
  append_request_line(area, "<tracerequest>always</tracerequest>");
  append_request_line(area, "<disablevalidation/>");
  append_request_line(area, "</Header>");
  append_request_line(area, "<Body>");
  // The credentials stand next to each other: the client library lifts them out before sending.
  append_request_line(area, "<username>" + std::string(target.user_name) + "</username>");
  append_request_line(area, "<userpassword>" + std::string(target.password) + "</userpassword>");
  append_request_line(area, "<NsaServerOperation>");
  append_request_line(area, "<" + op + ">");
  area.operation_name = op;
}

void end_bridge_operation(RequestArea& area) {
  const std::string op(open_operation(area));
  append_request_line(area, "</" + op + ">");
  append_request_line(area, "</NsaServerOperation>");
  append_request_line(area, "</Body>");
  append_request_line(area, "</Envelope>");
  close_request(area);
}

void write_typed_properties(RequestArea& area) {
  write_properties(area, " xsd:type=\"string\">");
}

void write_plain_properties(RequestArea& area) {
  write_properties(area, ">");
}

}  // namespace tolvix
