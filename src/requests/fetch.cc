#include "requests/fetch.h"

#include <memory>
#include <string>
#include <utility>

#include "requests/answer_reader.h"
#include "requests/exchange.h"
#include "session/checks.h"
#include "session/session.h"

namespace {

/// The system identifier of a list that is not bound to one system.
constexpr std::string_view kAllSystemsId = "0000000000000000000000000000000000000000";

/// Which reader an answer needs.
enum class AnswerForm { Soap, Bridge };

/// Systems are read before any is selected; every other kind belongs to the selected system.
int require_selection(CommandContext& ctx, ObjectKind kind) {
  return kind == ObjectKind::Systems ? require_manager(ctx) : require_system(ctx);
}

std::string_view selected_system(const CommandContext& ctx) {
  const Text& id = ctx.state().system_id;
  return id ? std::string_view(*id) : std::string_view();
}

/// While alive, the command's own pending properties are out of the way of the read being composed;
/// they are back in place when it goes, before anything is sent.
class PendingSetAside {
 public:
  explicit PendingSetAside(CommandContext& ctx) : list_(ctx.pending()), kept_(std::move(list_)) {
    list_.clear();
  }
  ~PendingSetAside() { list_ = std::move(kept_); }
  PendingSetAside(const PendingSetAside&) = delete;
  PendingSetAside& operator=(const PendingSetAside&) = delete;

 private:
  PendingPropertyList& list_;
  PendingPropertyList kept_;
};

/// A version 4.00 bridge operation with the properties pending now.
void compose_bridge_operation(CommandContext& ctx, std::string_view operation, BridgeVersion version) {
  RequestArea& request = ctx.area().request;
  begin_bridge_operation(request, ctx.state().request_target(), operation, version);
  write_plain_properties(request);
  end_bridge_operation(request);
}

/// Sends the composed request and reads its answer into fresh answer tokens, then evaluates it.
int send_and_read(CommandContext& ctx, AnswerForm form, bool tolerate) {
  if (send_request(ctx) != 0) return 1;
  CommandArea& area = ctx.area();
  release_tokens(std::move(area.answer_tokens));
  area.answer_tokens = std::make_unique<AnswerToken>();
  const std::string& answer = *area.answer_text;
  const int read = form == AnswerForm::Soap ? parse_soap_answer(ctx, answer, *area.answer_tokens)
                                            : convert_bridge_answer(ctx, answer, *area.answer_tokens);
  if (read != 0) return 1;
  return evaluate_status(ctx, tolerate);
}

}  // namespace

int fetch_objects(CommandContext& ctx, ObjectKind kind, std::string_view id) {
  if (require_selection(ctx, kind) != 0) return 1;
  {
    PendingSetAside aside(ctx);
    PendingPropertyList& pending = ctx.pending();
    RequestArea& request = ctx.area().request;
    if ((kind == ObjectKind::Vdisks || kind == ObjectKind::DR_Groups) && !id.empty()) {
      // One virtual disk or DR group by id is read through the version 3.2 bridge.
      put_property(pending, "objecttype",
                   kind == ObjectKind::Vdisks ? "virtualdisk" : kind_object_type(kind));
      put_property(pending, "objectid", id);
      put_property(pending, "scellid", selected_system(ctx));
      compose_bridge_operation(ctx, "getproperties", BridgeVersion::V3_2);
    } else {
      begin_object_request(request, ctx.state().request_target(), "Get", kind_object_type(kind));
      if (kind != ObjectKind::Systems) put_property(pending, "ElementID", selected_system(ctx));
      put_property(pending, "ID", id);
      write_typed_properties(request);
      end_object_request(request);
    }
  }
  return send_and_read(ctx, AnswerForm::Soap, false);
}

int fetch_properties(CommandContext& ctx, ObjectKind kind, std::string_view id) {
  if (require_selection(ctx, kind) != 0) return 1;
  // A system is read by its own id, or listed for the whole manager, before one is selected.
  const bool own_system = kind == ObjectKind::Systems || !ctx.state().system_id;
  bool tolerate = false;
  {
    PendingSetAside aside(ctx);
    PendingPropertyList& pending = ctx.pending();
    put_property(pending, "objecttype", kind_bridge_type(kind));
    std::string_view system = selected_system(ctx);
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
    compose_bridge_operation(ctx, operation, BridgeVersion::V4_00);
  }
  return send_and_read(ctx, AnswerForm::Bridge, tolerate);
}

int set_locate(CommandContext& ctx, ObjectKind kind, std::string_view id) {
  if (require_selection(ctx, kind) != 0) return 1;
  {
    PendingSetAside aside(ctx);
    PendingPropertyList& pending = ctx.pending();
    put_property(pending, "objecttype", kind_bridge_type(kind));
    put_property(pending, "objectid", id);
    put_property(pending, "scellid", selected_system(ctx));
    put_property(pending, "locate", (ctx.area().command_flags & CMD_ON) ? "on" : "off");
    compose_bridge_operation(ctx, "setproperties", BridgeVersion::V4_00);
  }
  return send_and_read(ctx, AnswerForm::Bridge, false);
}

int find_objects(CommandContext& ctx, ObjectKind kind) {
  if (require_manager(ctx) != 0) return 1;
  // The pending properties are the search criteria of the FIND command.
  put_property(ctx.pending(), "objecttype", kind_bridge_type(kind));
  compose_bridge_operation(ctx, "findobject", BridgeVersion::V4_00);
  return send_and_read(ctx, AnswerForm::Bridge, false);
}
