#pragma once
// What the capture tests share: small server answers built from property lists in both answer forms, and
// the whole requests the capture reads them with (the composer writes them as it writes a command's, so
// they come from the command tests' builders).

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/command_test_support.h"
#include "test_support/answers.h"
#include "test_support/captured_stream.h"

namespace tolvix {

namespace capture_test {

using command_test::kManager;
using test_support::CapturedStream;
using test_support::object_list;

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

/// The properties of one virtual disk of a system, read by id.
inline std::string vdisk_properties_request(const std::string& system_id, const std::string& vdisk_id) {
  return command_test::bridge_request(
      "getproperties", true, {{"scellid", system_id}, {"objectid", vdisk_id}, {"objecttype", "virtualdisk"}});
}

}  // namespace capture_test

}  // namespace tolvix
