#pragma once
// The inner answers, in the forms each of the program's readers expects.
#include <string>
#include <string_view>
#include <vector>

namespace sim {

/// One property of an object; a property with children is a nested structure (members, presentations).
struct Field {
  std::string name;
  std::string value;
  std::vector<Field> children;
};
using Fields = std::vector<Field>;

/// The opening tags of the envelopes around the answers the program's table-driven reader reads: which
/// namespace a server declares there is its own setting, so the state document chooses them.
struct Envelopes {
  std::string object = "<SOAP:Envelope>";  ///< around object-interface answers
  std::string bridge = "<SOAP:Envelope>";  ///< around version 3.2 bridge answers
};

/// True for an opening tag an envelope can have: "<", a name, attributes, ">", and no other markup.
bool is_envelope_tag(std::string_view tag);

/// An operation's outcome: 0 for success, otherwise a server status number and its text.
struct Status {
  int code = 0;
  std::string description;
  bool ok() const { return code == 0; }
};

// `envelope` is the opening tag of the answer's envelope (Envelopes::object or Envelopes::bridge).

/// Object interface list: one ArrayOfString element per object, each with the same leaves.
std::string object_list_answer(std::string_view envelope, const std::vector<Fields>& objects);
/// Object interface single read: one <object> group per object, nested structures flattened.
std::string object_properties_answer(std::string_view envelope, const std::vector<Fields>& objects);
/// Object interface change answers.
std::string object_success_answer(std::string_view envelope, std::string_view text);
std::string object_failure_answer(std::string_view envelope, const Status& status);

/// Version 3.2 bridge answer, flat, for the program's table-driven reader. A change carries
/// SuccessMsg or NotSuccessMsg; a read carries NotSuccessMsg only on failure.
std::string bridge32_answer(std::string_view envelope, const Status& status, const Fields& fields,
                            bool change);

/// Version 4.00 bridge answer: the header, then objects or a failing status. A failure's "nsatrace" holds
/// `trace` (where it arose), which the program prints in brackets after the description.
std::string bridge40_answer(const Status& status, const std::vector<Fields>& objects,
                            std::string_view trace = "");

/// The library's fixed requests (versions 3.00 and 3.2), read by text search.
std::string library_answer(std::string_view version, const Status& status, std::string_view inner);

/// The web page the bridge relays while the element manager restarts.
std::string restarting_page();

/// The executeTextTransport answer around an inner answer (escaped here).
std::string transport_answer(std::string_view inner);

}  // namespace sim
