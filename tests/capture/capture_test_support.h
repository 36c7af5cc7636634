#pragma once
// What the capture tests share: streams whose text the test reads back, and small server answers built
// from property lists in both answer forms.

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace capture_test {

/// A C stream whose whole text the test reads back (or, given text, one the program reads from).
class CapturedStream {
 public:
  CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {}
  explicit CapturedStream(const std::string& input)
      : input_(input), stream_(fmemopen(input_.data(), input_.size(), "r")) {}
  ~CapturedStream() {
    std::fclose(stream_);
    std::free(buffer_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* get() const { return stream_; }
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  std::string input_;
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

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
  std::string text =
      "<?xml version=\"1.0\"?><Envelope><Header><version>4.00</version></Header><Body>"
      "<NsaServerOperationResponse><status><statuscode>0</statuscode><statusdescription>Success"
      "</statusdescription></status>";
  for (const std::string& object : objects)
    text += object;
  return text + "</NsaServerOperationResponse></Body></Envelope>";
}

/// An object-interface answer holding the objects as groups of plain fields.
inline std::string soap_answer(const std::vector<Fields>& objects) {
  std::string text = "<SOAP:Envelope><SOAP:Body><m:getResponse xmlns:m=\"VEXA-URI\">";
  for (const Fields& object : objects)
    text += "<object>" + elements(object) + "</object>";
  return text + "</m:getResponse></SOAP:Body></SOAP:Envelope>";
}

/// An object-interface list answer with these names and ids.
inline std::string soap_list(const std::vector<std::pair<std::string, std::string>>& objects) {
  std::string text = "<SOAP:Envelope><SOAP:Body><m:getResponse xmlns:m=\"VEXA-URI\">";
  text += "<ArrayOfString xsd:type=\"u:string[2," + std::to_string(objects.size()) + "]\">";
  for (const auto& [name, id] : objects)
    text += "<Name>" + name + "</Name><ID>" + id + "</ID>";
  return text + "</ArrayOfString></m:getResponse></SOAP:Body></SOAP:Envelope>";
}

/// A version 4.00 list answer with these names and ids.
inline std::string bridge_list(const std::vector<std::pair<std::string, std::string>>& objects) {
  std::vector<std::string> listed;
  for (const auto& [name, id] : objects)
    listed.push_back(bridge_object({{"objectid", id}, {"objectname", name}}));
  return bridge_answer(listed);
}

/// The presentations of a virtual disk, nested as the server reports them.
inline std::string presentations(const std::vector<std::pair<std::string, std::string>>& luns) {
  std::string text = "<presentations>";
  for (const auto& [lun, host] : luns)
    text +=
        "<presentation><lunnumber>" + lun + "</lunnumber><hostname>" + host + "</hostname></presentation>";
  return text + "</presentations>";
}

}  // namespace capture_test

namespace capture_test {

inline constexpr const char* kManager = "mgr.lab:12301";

/// Fills the "0000" after "Content-Length: " with the text's length, as the composer does.
inline std::string with_length(std::string text) {
  char field[8];
  std::snprintf(field, sizeof field, "%4zu", text.size());
  text.replace(text.find("Content-Length: ") + 16, 4, field);
  return text;
}

/// A whole version 4.00 bridge operation with the user admin, password s3cret and these plain properties.
inline std::string bridge_request(const std::string& operation, const Fields& properties) {
  std::string text =
      std::string("POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:") + kManager +
      "\nContent-Type: text/SOAP\nSOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n"
      "Content-Length: 0000\n\n\n<Envelope xmlns='urn:Morvane-Vantrel:Helmgate:BridgeInterface:v4'>\n"
      "<Header>\n<version>4.00</version>\n<application>\n<hostip>111.111.111.111</hostip>\n"
      "<hostname>notspecified</hostname>\n<applicationname>Tolvix</applicationname>\n"
      "<applicationtype>0a</applicationtype>\n</application>\n<tracerequest>always</tracerequest>\n"
      "<disablevalidation/>\n</Header>\n<Body>\n<username>admin</username>\n"
      "<userpassword>s3cret</userpassword>\n<NsaServerOperation>\n<" +
      operation + ">\n";
  for (const auto& [name, value] : properties)
    text += "<" + name + ">" + value + "</" + name + ">\n";
  return with_length(text + "</" + operation + ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n");
}

/// The properties of one virtual disk of a system, read by id.
inline std::string vdisk_properties_request(const std::string& system_id, const std::string& vdisk_id) {
  return bridge_request("getproperties",
                        {{"scellid", system_id}, {"objectid", vdisk_id}, {"objecttype", "virtualdisk"}});
}

}  // namespace capture_test
