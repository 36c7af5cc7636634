#pragma once
// Small answers of the management server, as tests script them: an object-interface list, a version 4.00
// list and an object answer around its fields.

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

}  // namespace test_support
