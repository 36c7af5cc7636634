/*
 * Builds answer texts by appending to one string, from a Status and lists of Field trees; no state
 * is kept between calls. The flat forms open with open_envelope, add their leaves and finish with
 * close_envelope, which must get the same opening tag. They reduce nested fields to leaves through
 * add_flat, while the 4.00 form keeps the nesting through add_nested. Where a Status fails, its
 * text goes through plain_text and the objects are left out. transport_answer comes last: it takes
 * a finished inner answer and wraps it as escaped text.
 */
#include "answer.h"

#include "text.h"

namespace sim {

namespace {

constexpr std::string_view kBodyOpen = "<SOAP:Body>\n";
constexpr std::string_view kBodyClose = "</SOAP:Body>\n";
constexpr std::string_view kResponseOpen = "<m:getResponse xmlns:m=\"VEXA-URI\">\n";
constexpr std::string_view kResponseClose = "</m:getResponse>\n";

// The element name of an opening tag: what follows "<" up to a blank, "=" or ">", as the reader takes it.
std::string_view tag_name(std::string_view tag) {
  // Dropping the first character needs a non-empty tag, since substr(1) throws on an empty one. A
  // tag "SOAP:Envelope a=b" in angle brackets gives "SOAP:Envelope", because the name stops at the
  // blank.
  std::string_view name = tag.substr(1);
  return name.substr(0, name.find_first_of(" \t\n=>"));
}

// Leaves the envelope and the body open; the caller appends its content and must then call
// close_envelope with the same tag.
std::string open_envelope(std::string_view envelope) {
  std::string out(envelope);
  out += '\n';
  out += kBodyOpen;
  return out;
}

// The closing name is taken from the opening tag, so attributes and namespace declarations given
// there are not repeated and the two names cannot differ.
void close_envelope(std::string& out, std::string_view envelope) {
  out += kBodyClose;
  out += "</";
  out += tag_name(envelope);
  out += ">\n";
}

// The table-driven reader only knows these structure names; anything else must be a plain leaf.
bool is_known_group(std::string_view name) {
  return name == "object" || name == "membervirtualdisks" || name == "member" || name == "linkscells" ||
         name == "link" || name == "remotevdisk" || name == "remotevdiskmembers";
}

void add_leaf(std::string& out, std::string_view name, std::string_view value) {
  // An empty value becomes a self-closing element. Other values are written as they stand, without
  // escaping, which is why the failure answers pass their descriptions through plain_text first.
  if (value.empty()) {
    out += '<';
    out += name;
    out += "/>\n";
    return;
  }
  out += '<';
  out += name;
  out += '>';
  out += value;
  out += "</";
  out += name;
  out += ">\n";
}

// Nested fields flattened into leaves, keeping the groups the reader knows.
void add_flat(std::string& out, const Field& field, bool keep_groups) {
  // A field with children contributes just its children; its own value is not written. With
  // keep_groups, a "member" holding two leaves gives an opening tag, two leaves and a closing tag;
  // a group of an unknown name gives the two leaves alone.
  if (field.children.empty()) {
    add_leaf(out, field.name, field.value);
    return;
  }
  bool group = keep_groups && is_known_group(field.name);
  if (group) out += "<" + field.name + ">\n";
  for (const Field& child : field.children)
    add_flat(out, child, keep_groups);
  if (group) out += "</" + field.name + ">\n";
}

// A failure text may echo what the client sent; markup characters in it would break the answer's framing.
std::string plain_text(std::string_view text) {
  std::string out(text);
  // Replacement is one character for one, so the length stays the same: "a<b" comes out as "a?b".
  for (char& c : out) {
    if (c == '<' || c == '>' || c == '&') c = '?';
  }
  return out;
}

// The conditions the program waits out and sends again (busy, locked, in progress, not yet ready).
bool is_passing(int code) {
  static constexpr int kPassing[] = {38,    51,    97,    4058,   6018,   9009,   9042,  12003,
                                     14002, 14007, 14008, 18018,  18034,  18060,  18065, 18070,
                                     18071, 19003, 24004, 600002, 600013, 600014, 600068};
  for (int passing : kPassing) {
    if (code == passing) return true;
  }
  return false;
}

// The envelope reports the request as a whole, in a word; the operation's own status says what went wrong.
std::string envelope_description(const Status& status) {
  return status.ok() ? "Success" : "Operation failed";
}

// Version 4.00 answers go through a real XML parser, which decodes "&amp;".
std::string xml_text(std::string_view value) {
  return replace_all(value, "&", "&amp;");
}

void add_nested(std::string& out, const Field& field) {
  out += '<';
  out += field.name;
  out += '>';
  // As in add_flat, a field's own value counts when it has no children; otherwise the children are
  // written inside its element, at any depth.
  if (field.children.empty()) {
    out += xml_text(field.value);
  } else {
    for (const Field& child : field.children)
      add_nested(out, child);
  }
  out += "</";
  out += field.name;
  out += ">";
}

std::size_t leaf_count(const Field& field) {
  // Must agree with what add_flat writes without groups: one leaf for each childless field. An
  // empty value counts too, since add_leaf still writes an element for it.
  if (field.children.empty()) return 1;
  std::size_t count = 0;
  for (const Field& child : field.children)
    count += leaf_count(child);
  return count;
}

}  // namespace

bool is_envelope_tag(std::string_view tag) {
  // The shortest tag that passes has one character between the brackets. This also guarantees that
  // `inside` is not empty when its last character is read below.
  if (tag.size() < 3 || tag.front() != '<' || tag.back() != '>') return false;
  std::string_view inside = tag.substr(1, tag.size() - 2);
  // Refuses a second tag in the same text and a self-closing one, neither of which could be closed
  // again by close_envelope.
  if (inside.find_first_of("<>") != std::string_view::npos || inside.back() == '/') return false;
  std::string_view name = tag_name(tag);
  // tag_name also stops at "=", so a name running straight into "=" has to be refused here. The
  // index stays in range because the name ends before the final ">".
  if (name.empty() || tag[1 + name.size()] == '=') return false;
  for (char c : name) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && c != ':' && c != '-' && c != '.' && !(c >= '0' && c <= '9')) return false;
  }
  // Digits, "-" and "." may stand inside a name but not begin it.
  return !(name.front() >= '0' && name.front() <= '9') && name.front() != '-' && name.front() != '.';
}

std::string object_list_answer(std::string_view envelope, const std::vector<Fields>& objects) {
  // The first object alone is measured, so every object must have the same leaves. Two objects of
  // three leaves each are declared as [3,2]; an empty list as [0,0].
  std::size_t per_object = 0;
  for (const Field& field : objects.empty() ? Fields{} : objects.front())
    per_object += leaf_count(field);
  std::string out = open_envelope(envelope);
  out += kResponseOpen;
  out += "<ArrayOfString xsd:type=\"u:string[" + std::to_string(per_object) + "," +
         std::to_string(objects.size()) + "]\">\n";
  // The leaves of all objects follow one another without a separator, so the declared bounds are
  // what tells where one object ends and the next begins.
  for (const Fields& object : objects) {
    for (const Field& field : object)
      add_flat(out, field, false);
  }
  out += "</ArrayOfString>\n";
  out += kResponseClose;
  close_envelope(out, envelope);
  return out;
}

std::string object_properties_answer(std::string_view envelope, const std::vector<Fields>& objects) {
  std::string out = open_envelope(envelope);
  out += kResponseOpen;
  for (const Fields& object : objects) {
    out += "<object>\n";
    for (const Field& field : object)
      add_flat(out, field, false);
    out += "</object>\n";
  }
  out += kResponseClose;
  close_envelope(out, envelope);
  return out;
}

std::string object_success_answer(std::string_view envelope, std::string_view text) {
  std::string out = open_envelope(envelope);
  // The default text keeps an empty `text` from turning into a self-closing element with no
  // message.
  add_leaf(out, "SuccessMsg", text.empty() ? "Operation completed successfully" : text);
  close_envelope(out, envelope);
  return out;
}

std::string object_failure_answer(std::string_view envelope, const Status& status) {
  std::string out = open_envelope(envelope);
  add_leaf(out, "NotSuccessMsg", plain_text(status.description));
  add_leaf(out, "MessageNum", std::to_string(status.code));
  close_envelope(out, envelope);
  return out;
}

std::string bridge32_answer(std::string_view envelope, const Status& status, const Fields& fields,
                            bool change) {
  std::string code = std::to_string(status.code);
  std::string out = open_envelope(envelope);
  add_leaf(out, "version", "3.2");
  add_leaf(out, "statuscode", code);
  add_leaf(out, "statusdescription", envelope_description(status));
  // The same code appears a second time, as in the 4.00 answer, where the header and the
  // operation's own status each carry one.
  add_leaf(out, "statuscode", code);
  if (!status.ok()) {
    add_leaf(out, "NotSuccessMsg", plain_text(status.description));
  } else {
    // Known groups are kept here, unlike in the object interface answers. On failure `fields` is
    // ignored altogether.
    for (const Field& field : fields)
      add_flat(out, field, true);
    if (change) add_leaf(out, "SuccessMsg", "Operation completed successfully");
  }
  close_envelope(out, envelope);
  return out;
}

std::string bridge40_answer(const Status& status, const std::vector<Fields>& objects,
                            std::string_view trace) {
  std::string code = std::to_string(status.code);
  std::string description = status.ok() ? "Success" : plain_text(status.description);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Envelope>\n<Header><version>4.00</version>";
  out += "<statuscode>" + code + "</statuscode><statusdescription>" + envelope_description(status) +
         "</statusdescription></Header>\n<Body>\n<NsaServerOperationResponse>\n";
  out += "<status><statuscode>" + code + "</statuscode><statusdescription>" + description +
         "</statusdescription>";
  // A successful answer carries an empty trace element even when the caller passed a trace.
  if (status.ok() || trace.empty()) {
    out += "<nsatrace/>";
  } else {
    // A passing condition is transient: its trace is informational (level 0), which the program does not
    // print.
    std::string level = is_passing(status.code) ? "0" : "1";
    out += "<nsatrace><entry><level>" + level + "</level><text>" + plain_text(trace) +
           "</text></entry></nsatrace>";
  }
  out += "</status>\n";
  if (status.ok()) {
    // Values here are escaped by add_nested and so reach the reader unchanged, whereas status
    // texts have their markup replaced by "?".
    for (const Fields& object : objects) {
      out += "<object>";
      for (const Field& field : object)
        add_nested(out, field);
      out += "</object>\n";
    }
  }
  out += "</NsaServerOperationResponse>\n</Body>\n</Envelope>\n";
  return out;
}

std::string library_answer(std::string_view version, const Status& status, std::string_view inner) {
  // A refusal must not hold "<statuscode>0" anywhere: the library reads that prefix as success.
  std::string code = std::to_string(status.code);
  // Two things keep the success prefix out of a refusal: a non-zero number never prints with a
  // leading 0, and plain_text removes the angle brackets with which a description could spell the
  // element.
  std::string description = status.ok() ? "Success" : plain_text(status.description);
  std::string out = "<Envelope><Header><version>";
  out += version;
  out += "</version><statuscode>" + code + "</statuscode><statusdescription>" + envelope_description(status) +
         "</statusdescription></Header><Body><NsaServerOperationResponse><status><statuscode>" + code +
         "</statuscode><statusdescription>" + description + "</statusdescription></status>";
  // `inner` is markup already, so it goes in unescaped; a refusal drops it.
  if (status.ok()) out += inner;
  out += "</NsaServerOperationResponse></Body></Envelope>\n";
  return out;
}

std::string restarting_page() {
  return "<!DOCTYPE html>\n<html><head><title>Helmgate</title></head><body>The element manager is "
         "restarting. "
         "Please try again later.</body></html>\n";
}

std::string transport_answer(std::string_view inner) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
      "<executeTextTransportResponse xmlns=\"urn:Morvane-Vantrel:BridgeXMLInterface.v3\"><xmlPayload>";
  // With its angle brackets escaped, the inner answer travels as the text of xmlPayload instead of
  // becoming child elements of the outer envelope.
  out += escape_angles(inner);
  out += "</xmlPayload></executeTextTransportResponse></soap:Body></soap:Envelope>";
  return out;
}

}  // namespace sim
