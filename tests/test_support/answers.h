#pragma once
// Small answers of the management server, as tests script them: object-interface lists and answers around
// their fields, version 4.00 lists and answers with their status, and the objects they hold.

#include <string>
#include <utility>
#include <vector>

namespace test_support {

/// A name and the id that goes with it.
using NamedObject = std::pair<std::string, std::string>;

/// An object-interface list answer with these names and ids.
inline std::string object_list(const std::vector<NamedObject>& objects) {
  std::string answer = "<SOAP:Envelope><SOAP:Body><m:getResponse xmlns:m=\"VEXA-URI\">";
  answer += "<ArrayOfString xsd:type=\"u:string[2," + std::to_string(objects.size()) + "]\">";
  for (const auto& [name, id] : objects)
    answer += "<Name>" + name + "</Name><ID>" + id + "</ID>";
  return answer + "</ArrayOfString></m:getResponse></SOAP:Body></SOAP:Envelope>";
}

/// A version 4.00 list answer with these names and ids, and neither header nor status.
inline std::string bridge_list(const std::vector<NamedObject>& objects) {
  std::string answer = "<?xml version=\"1.0\"?><Envelope><Body><NsaServerOperationResponse>";
  for (const auto& [name, id] : objects)
    answer += "<object><objectid>" + id + "</objectid><objectname>" + name + "</objectname></object>";
  return answer + "</NsaServerOperationResponse></Body></Envelope>";
}

/// An object-interface answer holding these fields.
inline std::string soap_fields(const std::string& fields) {
  return "<SOAP:Envelope><SOAP:Body>" + fields + "</SOAP:Body></SOAP:Envelope>";
}

/// A version 4.00 answer with its header and the status "Success" in front of `response`.
inline std::string bridge_answer(const std::string& response) {
  return "<?xml version=\"1.0\"?>\n<Envelope><Header><version>4.00</version></Header><Body>"
         "<NsaServerOperationResponse><status><statuscode>0</statuscode><statusdescription>Success"
         "</statusdescription></status>" +
         response + "</NsaServerOperationResponse></Body></Envelope>";
}

/// A version 4.00 list answer with its header and status: each object's name, then its id.
inline std::string bridge_list_with_status(const std::vector<NamedObject>& objects) {
  std::string response;
  for (const auto& [name, id] : objects)
    response += "<object><objectname>" + name + "</objectname><objectid>" + id + "</objectid></object>";
  return bridge_answer(response);
}

/// A version 4.00 answer that reports only a failure.
inline std::string bridge_failure(const std::string& code, const std::string& text) {
  return "<?xml version=\"1.0\"?>\n<Envelope><Header><version>4.00</version></Header><Body>"
         "<NsaServerOperationResponse><status><statuscode>" +
         code + "</statuscode><statusdescription>" + text +
         "</statusdescription></status></NsaServerOperationResponse></Body></Envelope>";
}

inline const std::string kSuccess = soap_fields("<SuccessMsg>done</SuccessMsg>");
inline const std::string kOperationCompleted = soap_fields("<SuccessMsg>Operation completed</SuccessMsg>");
/// An object answer refusing the change with `text` and the server's message number.
inline std::string failure(const std::string& text, const std::string& message_number = "600005") {
  return soap_fields("<NotSuccessMsg>" + text + "</NotSuccessMsg><MessageNum>" + message_number +
                     "</MessageNum>");
}

/// Properties of one object in answer order; a field without a name is raw text (nested elements).
using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string elements(const Fields& fields) {
  std::string text;
  for (const auto& [name, value] : fields)
    text += name.empty() ? value : "<" + name + ">" + value + "</" + name + ">";
  return text;
}

/// One object of a version 4.00 answer; "objectname" and "objectid" become "Name" and "ID" when read.
inline std::string bridge_object(const Fields& fields) {
  return "<object>" + elements(fields) + "</object>";
}

/// A version 4.00 answer with a passing status and these objects.
inline std::string bridge_answer(const std::vector<std::string>& objects) {
  std::string response;
  for (const std::string& object : objects)
    response += object;
  return bridge_answer(response);
}

/// An object-interface answer holding the objects as groups of plain fields.
inline std::string soap_answer(const std::vector<Fields>& objects) {
  std::string text = "<SOAP:Envelope><SOAP:Body><m:getResponse xmlns:m=\"VEXA-URI\">";
  for (const Fields& object : objects)
    text += "<object>" + elements(object) + "</object>";
  return text + "</m:getResponse></SOAP:Body></SOAP:Envelope>";
}

}  // namespace test_support
