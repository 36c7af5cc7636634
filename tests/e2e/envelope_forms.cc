/*
 * Builds the envelope forms once per process and derives the state document for each, by passing
 * the original through or by writing a copy with the opening tags added.
 */
#include "e2e/envelope_forms.h"

#include "client/bridge_namespaces.h"
#include "e2e/sim_server.h"
#include "requests/composer.h"
#include "test_support/scratch_folder.h"

namespace e2e {

namespace {

std::vector<EnvelopeForm> make_forms() {
  const std::string object =
      "<SOAP:Envelope xmlns:SOAP=\"" + std::string(tolvix::kSoapEnvelopeNamespace) + "\">";
  const std::string bridge = "<SOAP:Envelope xmlns=\"" + std::string(tolvix::kBridgeNamespaceV3) +
                             "\" xmlns:qnapi=\"" + std::string(tolvix::kBridgeNamespaceV3) + "\">";
  return {{"BareEnvelopes", "", ""}, {"NamespacedEnvelopes", object, bridge}};
}

}  // namespace

const std::vector<EnvelopeForm>& envelope_forms() {
  static const std::vector<EnvelopeForm> forms = make_forms();
  return forms;
}

std::string EnvelopeForm::state(const std::string& path) const {
  if (object.empty() && bridge.empty()) return path;
  // Static, so the copies outlast this call and can be opened by a server started later.
  static const ScratchFolder folder("tolvix-envelopes");
  std::string document = file_text(path);
  const std::string envelopes = "\n \"envelopes\": {\"object\": \"" + json_text(object) +
                                "\", \"bridge\": \"" + json_text(bridge) + "\"},";
  // Goes in right after the first brace; the text ends in a comma, so the document's object must
  // already have a member.
  document.insert(document.find('{') + 1, envelopes);
  return folder.write(name + "-" + path.substr(path.rfind('/') + 1), document);
}

}  // namespace e2e
