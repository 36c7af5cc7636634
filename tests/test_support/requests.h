#pragma once
// Whole requests exactly as the composer writes them for the manager mgr.lab and the user admin: object
// requests with their typed properties, bridge operations with their plain ones, and the lists of a system.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

/// The manager every request goes to, as its Host line names it.
inline constexpr const char* kManager = "mgr.lab:12301";
/// A full-length system id.
inline constexpr const char* kSystemId = "5000A1B2C3D4E5F600000000000000000000000A";

using Property = std::pair<std::string, std::string>;
using Properties = std::vector<Property>;

/// Fills in the length field the way the composer does.
inline std::string with_length(std::string head, const std::string& body) {
  char length[8];
  std::snprintf(length, sizeof length, "%4d", static_cast<int>(head.size() + body.size()));
  head.replace(head.find("0000"), 4, length);
  return head + body;
}

/// An object request exactly as the composer writes it; `properties` are every typed element in wire
/// order, credentials and "Type" included.
inline std::string object_request(const std::string& operation, const Properties& properties) {
  std::string body =
      "<SOAP:Envelope xmlns:SOAP=\"urn:schemas-xmlsoap-org:soap.v1\">\n"
      "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n<m:" +
      operation + " xmlns:m=\"VEXA-URI\">\n";
  for (const auto& [name, value] : properties)
    body += "<" + name + " xsd:type=\"string\">" + value + "</" + name + ">\n";
  body += "</m:" + operation + ">\n</SOAP:Body>\n</SOAP:Envelope>\n";
  return with_length(std::string("POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:") + kManager +
                         "\nContent-Type: text/SOAP\nContent-Length: 0000\nSOAP Action:\"" + operation +
                         "\"\n\n",
                     body);
}

/// The credentials and type an object request carries in front of its other properties.
inline Properties credentials_and_type(const std::string& type) {
  return {{"UserPassword", "s3cret"}, {"UserName", "admin"}, {"Type", type}};
}

/// An object request whose own properties `before` stand ahead of the credentials and type, and `after`
/// behind them.
inline std::string object_request(const std::string& operation, const std::string& type,
                                  const Properties& before, const Properties& after = {}) {
  Properties all = before;
  for (const Property& property : credentials_and_type(type))
    all.push_back(property);
  all.insert(all.end(), after.begin(), after.end());
  return object_request(operation, all);
}

/// The list of every object of the type on the system: object request "Get" with an empty "ID".
inline std::string list_request(const std::string& type, const std::string& system_id = kSystemId) {
  return object_request("Get", type, {{"ID", ""}, {"ElementID", system_id}});
}

/// A bridge operation exactly as the composer writes it, with these plain properties in wire order.
inline std::string bridge_request(const std::string& operation, bool version_4,
                                  const Properties& properties) {
  std::string body =
      std::string("\n<Envelope xmlns='urn:Morvane-Vantrel:Helmgate:BridgeInterface:") +
      (version_4 ? "v4" : "v3.2") + "'>\n<Header>\n<version>" + (version_4 ? "4.00" : "3.2") +
      "</version>\n<application>\n<hostip>111.111.111.111</hostip>\n"
      "<hostname>notspecified</hostname>\n<applicationname>Tolvix</applicationname>\n"
      "<applicationtype>0a</applicationtype>\n</application>\n<tracerequest>always</tracerequest>\n"
      "<disablevalidation/>\n</Header>\n<Body>\n<username>admin</username>\n"
      "<userpassword>s3cret</userpassword>\n<NsaServerOperation>\n<" +
      operation + ">\n";
  for (const auto& [name, value] : properties)
    body += "<" + name + ">" + value + "</" + name + ">\n";
  body += "</" + operation + ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n";
  return with_length(std::string("POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:") + kManager +
                         "\nContent-Type: text/SOAP\nSOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n"
                         "Content-Length: 0000\n\n",
                     body);
}

/// The bridge list of every object of the bridge type on the system.
inline std::string bridge_list_request(const std::string& bridge_type,
                                       const std::string& system_id = kSystemId) {
  return bridge_request("getobjectlist", true, {{"scellid", system_id}, {"objecttype", bridge_type}});
}

/// The properties of one virtual disk of a system, read by id.
inline std::string vdisk_properties_request(const std::string& system_id, const std::string& vdisk_id) {
  return bridge_request("getproperties", true,
                        {{"scellid", system_id}, {"objectid", vdisk_id}, {"objecttype", "virtualdisk"}});
}

}  // namespace test_support
