#include "e2e/envelope_forms.h"

#include "e2e/sim_server.h"
#include "requests/drovex_soap.h"
#include "test_support/scratch_folder.h"

namespace e2e {

namespace {

// The third octet of a form's addresses lies this far above the default form's.
constexpr int kOctetStep = 100;

std::vector<EnvelopeForm> make_forms() {
  const std::string object = "<SOAP:Envelope xmlns:SOAP=\"" + std::string(kSoapEnvelopeNamespace) + "\">";
  const std::string bridge = "<SOAP:Envelope xmlns=\"" + std::string(kBridgeNamespaceV3) +
                             "\" xmlns:qnapi=\"" + std::string(kBridgeNamespaceV3) + "\">";
  return {{"BareEnvelopes", "", ""}, {"NamespacedEnvelopes", object, bridge}};
}

}  // namespace

const std::vector<EnvelopeForm>& envelope_forms() {
  static const std::vector<EnvelopeForm> forms = make_forms();
  return forms;
}

std::string EnvelopeForm::address(const std::string& address) const {
  size_t index = 0;
  while (index < envelope_forms().size() && envelope_forms()[index].name != name)
    ++index;
  // "127.0.X.Y": the form moves X.
  const size_t second_dot = address.find('.', address.find('.') + 1);
  const size_t third_dot = address.find('.', second_dot + 1);
  const int octet = std::stoi(address.substr(second_dot + 1, third_dot - second_dot - 1));
  return address.substr(0, second_dot + 1) + std::to_string(octet + kOctetStep * static_cast<int>(index)) +
         address.substr(third_dot);
}

std::string EnvelopeForm::state(const std::string& path) const {
  if (object.empty() && bridge.empty()) return path;
  static const ScratchFolder folder("tolvix-envelopes");
  std::string document = file_text(path);
  const std::string envelopes = "\n \"envelopes\": {\"object\": \"" + json_text(object) +
                                "\", \"bridge\": \"" + json_text(bridge) + "\"},";
  document.insert(document.find('{') + 1, envelopes);
  return folder.write(name + "-" + path.substr(path.rfind('/') + 1), document);
}

}  // namespace e2e
