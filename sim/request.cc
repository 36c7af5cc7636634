/*
 * Turns the body of a transport call into a Request in two steps: unwrap_transport cuts the
 * payload out as plain text, and read_request repairs, parses and reads it. The root element's
 * name picks one of two readers, which fill the same structure from different XML layouts.
 * Properties stay in a list rather than a map, so wire order and repeated names survive, and
 * lookups scan it from the front.
 */
#include "request.h"

#include <pugixml.hpp>

#include "text.h"

namespace sim {

// The pointer leads into properties and is valid only until that vector changes.
const std::string* Request::find(std::string_view name) const {
  for (const Property& p : properties) {
    if (p.name == name) return &p.value;
  }
  return nullptr;
}

// An absent property and an empty one look the same here; find tells them apart.
std::string Request::value(std::string_view name) const {
  const std::string* found = find(name);
  return found ? *found : std::string();
}

std::vector<std::string> Request::all(std::string_view name) const {
  std::vector<std::string> out;
  for (const Property& p : properties) {
    if (p.name == name) out.push_back(p.value);
  }
  return out;
}

bool unwrap_transport(std::string_view body, std::string& payload) {
  constexpr std::string_view kOpen = "<xmlPayload>";
  constexpr std::string_view kClose = "</xmlPayload>";
  std::size_t open = body.find(kOpen);
  if (open == std::string_view::npos) return false;
  std::size_t start = open + kOpen.size();
  // The search starts behind the opening tag, so a closing tag ahead of it is not matched. On
  // either failure payload is left untouched.
  std::size_t close = body.find(kClose, start);
  if (close == std::string_view::npos) return false;
  payload = unescape_angles(body.substr(start, close - start));
  return true;
}

namespace {

// Credentials only reach the payload in the client's local-administrator fall-back; they are never used.
bool is_credential(std::string_view name) {
  // The comparison is case-sensitive, hence both spellings of each name.
  return name == "UserName" || name == "UserPassword" || name == "username" || name == "userpassword";
}

// The program never encodes '&' and writes the object body tag as "<SOAP:Body=...>": make the text
// well-formed before the XML parser sees it.
std::string tolerant_form(std::string_view payload) {
  // Every "&" is escaped, even one that already starts an entity: "R&D" comes back from the parser
  // as "R&D", and "&lt;" as those four characters, not as "<".
  std::string text = replace_all(payload, "&", "&amp;");
  constexpr std::string_view kBodyWithUrn = "<SOAP:Body=";
  std::size_t at = text.find(kBodyWithUrn);
  if (at != std::string::npos) {
    std::size_t end = text.find('>', at);
    // The whole tag up to its ">" is swapped for a plain one, because "=" straight after an
    // element name is not XML. Without a ">" the text stays as it is and the parser reports the
    // error.
    if (end != std::string::npos) text.replace(at, end - at + 1, "<SOAP:Body>");
  }
  return text;
}

void read_properties(const pugi::xml_node& operation, Request& request) {
  for (pugi::xml_node child : operation.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string name = child.name();
    // Credentials are dropped before they enter properties, so whatever walks that list later,
    // such as the request log, cannot show them.
    if (is_credential(name)) continue;
    request.properties.push_back({name, child.child_value()});
  }
}

bool read_object_request(const pugi::xml_document& doc, Request& request, std::string& error) {
  // In pugixml a missing child is an empty node whose own children are empty too, so one test
  // covers a missing envelope and a missing body.
  pugi::xml_node body = doc.child("SOAP:Envelope").child("SOAP:Body");
  if (!body) {
    error = "The request has no SOAP:Body";
    return false;
  }
  pugi::xml_node operation;
  for (pugi::xml_node child : body.children()) {
    if (child.type() == pugi::node_element) {
      operation = child;
      break;
    }
  }
  std::string_view name = operation ? operation.name() : "";
  // "m:Get" gives the operation "Get"; a bare "m:", another prefix or a body without elements is
  // refused.
  if (name.substr(0, 2) != "m:" || name.size() == 2) {
    error = "The request names no operation";
    return false;
  }
  request.dialect = Dialect::kObject;
  request.operation = std::string(name.substr(2));
  read_properties(operation, request);
  // Looked up in the list just filled, so it must follow read_properties; the property itself
  // stays in the list.
  request.type = request.value("Type");
  return true;
}

bool read_bridge_request(const pugi::xml_document& doc, Request& request, std::string& error) {
  pugi::xml_node envelope = doc.child("Envelope");
  pugi::xml_node operations = envelope.child("Body").child("NsaServerOperation");
  pugi::xml_node operation;
  for (pugi::xml_node child : operations.children()) {
    if (child.type() == pugi::node_element) {
      operation = child;
      break;
    }
  }
  if (!operation) {
    error = "The request names no operation";
    return false;
  }
  request.dialect = Dialect::kBridge;
  request.version = envelope.child("Header").child("version").child_value();
  // The test keeps an absent element (hostip unset) apart from an empty one (hostip set to an
  // empty string).
  if (pugi::xml_node hostip = envelope.child("Header").child("application").child("hostip"))
    request.hostip = hostip.child_value();
  request.operation = operation.name();
  read_properties(operation, request);
  request.type = request.value("objecttype");
  return true;
}

}  // namespace

bool read_request(std::string_view payload, Request& request, std::string& error) {
  // Clears what a reused Request held. Both readers check for errors before they fill anything in,
  // so after a failure the request still has its default values.
  request = Request{};
  std::string text = tolerant_form(payload);
  pugi::xml_document doc;
  // A value made of blanks only is a value all the same (a name or a comment of blanks): the element's only
  // text is kept, while the blanks between elements still go.
  pugi::xml_parse_result parsed = doc.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  if (!parsed) {
    error = std::string("The request is not readable XML: ") + parsed.description();
    return false;
  }
  pugi::xml_node root = doc.document_element();
  std::string_view root_name = root.name();
  // Prefixes are compared as literal text, since pugixml does not resolve namespaces: an envelope
  // with a prefix other than "SOAP:" matches neither form.
  if (root_name == "SOAP:Envelope") return read_object_request(doc, request, error);
  if (root_name == "Envelope") return read_bridge_request(doc, request, error);
  error = "The request is neither an object request nor a bridge operation";
  return false;
}

}  // namespace sim
