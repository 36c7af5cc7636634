#include "requests/fetch.h"

#include <memory>
#include <string>
#include <utility>

namespace tolvix {

namespace {

/// The system identifier of a list that is not bound to one system.
constexpr std::string_view kAllSystemsId = "0000000000000000000000000000000000000000";

/// Which reader an answer needs.
enum class AnswerForm { Soap, Bridge };

std::string_view selected_system(const CommandExchange& exchange) {
  const std::optional<std::string>& id = exchange.system_id;
  return id ? std::string_view(*id) : std::string_view();
}

/// While alive, the command's own pending properties are out of the way of the read being composed;
/// they are back in place when it goes, before anything is sent.
class PendingSetAside {
 public:
  explicit PendingSetAside(CommandExchange& exchange)
      : list_(exchange.request.pending_properties), kept_(std::move(list_)) {
    list_.clear();
  }
  ~PendingSetAside() { list_ = std::move(kept_); }
  PendingSetAside(const PendingSetAside&) = delete;
  PendingSetAside& operator=(const PendingSetAside&) = delete;

 private:
  PendingPropertyList& list_;
  PendingPropertyList kept_;
};

/// A bridge operation with the properties pending now.
void compose_bridge_operation(RequestArea& request, const RequestTarget& target, std::string_view operation,
                              BridgeVersion version) {
  begin_bridge_operation(request, target, operation, version);
  write_plain_properties(request);
  end_bridge_operation(request);
}

/// Sends the composed request and reads its answer into fresh answer tokens, then evaluates it.
int send_and_read(CommandExchange& exchange, AnswerForm form, bool tolerate) {
  if (send_request(exchange.settings, exchange.request.text, exchange.answer_text,
                   exchange.last_exchange_error) != 0) {
    return 1;
  }
  release_tokens(std::move(exchange.answer_tokens));
  exchange.answer_tokens = std::make_unique<AnswerToken>();
  const std::string& answer = *exchange.answer_text;
  const int read = form == AnswerForm::Soap ? parse_soap_answer(exchange.settings.out, exchange.list_label,
                                                                answer, *exchange.answer_tokens)
                                            : convert_bridge_answer(answer, *exchange.answer_tokens);
  if (read != 0) return 1;
  return evaluate_status(exchange.settings.out, exchange.answer_tokens.get(), tolerate);
}

/// Composes the version 4.00 read of one object by id, or the list of the kind for an empty id, into the
/// request with the properties pending there. True when a "600054" report must not fail the read.
bool compose_property_read(RequestArea& request, const RequestTarget& target,
                           const std::optional<std::string>& system_id, ObjectKind kind, std::string_view id) {
  // A system is read by its own id, or listed for the whole manager, before one is selected.
  const bool own_system = kind == ObjectKind::Systems || !system_id;
  bool tolerate = false;
  PendingPropertyList& pending = request.pending_properties;
  put_property(pending, "objecttype", kind_bridge_type(kind));
  std::string_view system = system_id ? std::string_view(*system_id) : std::string_view();
  std::string_view operation = "getobjectlist";
  if (!id.empty()) {
    operation = "getproperties";
    put_property(pending, "objectid", id);
    if (own_system) {
      system = id;
      // With the id standing in for the system, a "600054" report is printed but does not fail the read.
      tolerate = true;
    }
  } else if (own_system) {
    system = kAllSystemsId;
  }
  put_property(pending, "scellid", system);
  compose_bridge_operation(request, target, operation, BridgeVersion::V4_00);
  return tolerate;
}

}  // namespace

int fetch_objects(CommandExchange& exchange, ObjectKind kind, std::string_view id) {
  {
    PendingSetAside aside(exchange);
    PendingPropertyList& pending = exchange.request.pending_properties;
    RequestArea& request = exchange.request;
    if ((kind == ObjectKind::Vdisks || kind == ObjectKind::DR_Groups) && !id.empty()) {
      // One virtual disk or DR group by id is read through the version 3.2 bridge.
      put_property(pending, "objecttype",
                   kind == ObjectKind::Vdisks ? "virtualdisk" : kind_object_type(kind));
      put_property(pending, "objectid", id);
      put_property(pending, "scellid", selected_system(exchange));
      compose_bridge_operation(exchange.request, exchange.target, "getproperties", BridgeVersion::V3_2);
    } else {
      begin_object_request(request, exchange.target, "Get", kind_object_type(kind));
      if (kind != ObjectKind::Systems) put_property(pending, "ElementID", selected_system(exchange));
      put_property(pending, "ID", id);
      write_typed_properties(request);
      end_object_request(request);
    }
  }
  return send_and_read(exchange, AnswerForm::Soap, false);
}

int fetch_properties(CommandExchange& exchange, ObjectKind kind, std::string_view id) {
  bool tolerate = false;
  {
    PendingSetAside aside(exchange);
    tolerate = compose_property_read(exchange.request, exchange.target, exchange.system_id, kind, id);
  }
  return send_and_read(exchange, AnswerForm::Bridge, tolerate);
}

int read_object_list_once(const RequestTarget& target, const std::optional<std::string>& system_id,
                          ObjectKind kind, const CommandSender& send, std::unique_ptr<AnswerToken>& tokens) {
  RequestArea request;
  compose_property_read(request, target, system_id, kind, "");
  std::string answer;
  if (!send || send(request.text.c_str(), answer) != 0) return 1;
  auto read = std::make_unique<AnswerToken>();
  if (convert_bridge_answer(answer, *read) != 0) return 1;
  if (find_token(read.get(), "NotSuccessMsg") != nullptr) return 1;
  tokens = std::move(read);
  return 0;
}

int set_locate(CommandExchange& exchange, ObjectKind kind, std::string_view id, bool on) {
  {
    PendingSetAside aside(exchange);
    PendingPropertyList& pending = exchange.request.pending_properties;
    put_property(pending, "objecttype", kind_bridge_type(kind));
    put_property(pending, "objectid", id);
    put_property(pending, "scellid", selected_system(exchange));
    put_property(pending, "locate", on ? "on" : "off");
    compose_bridge_operation(exchange.request, exchange.target, "setproperties", BridgeVersion::V4_00);
  }
  return send_and_read(exchange, AnswerForm::Bridge, false);
}

int find_objects(CommandExchange& exchange, ObjectKind kind) {
  // The pending properties are the search criteria of the FIND command.
  put_property(exchange.request.pending_properties, "objecttype", kind_bridge_type(kind));
  compose_bridge_operation(exchange.request, exchange.target, "findobject", BridgeVersion::V4_00);
  return send_and_read(exchange, AnswerForm::Bridge, false);
}

}  // namespace tolvix
