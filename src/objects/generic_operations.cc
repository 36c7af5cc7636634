#include "objects/generic_operations.h"

#include <strings.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/lookup.h"
#include "requests/answer_reader.h"
#include "session/checks.h"
#include "session/command_exchange.h"
#include "session/session.h"

namespace tolvix {

namespace {

constexpr std::string_view kSystemHasVdisks =
    "\nError: Cannot delete system when Vdisks are still present.\n       Delete all storage on this cell "
    "first";
constexpr std::string_view kSystemDeleteWarning =
    "\nThis command will destroy all customer data and delete all configuration\ninformation (GROUPS, "
    "STORAGE, "
    "HOSTS and LUNs) on this cell!";
constexpr std::string_view kVdiskHasLuns =
    "\nError: Cannot delete Vdisks when LUNs are still present.\n       Delete all LUNS associated with this "
    "STORAGE first";
constexpr std::string_view kVdiskDeleteWarning =
    "\nThis command will also delete all LUNs associated with this storage!";

void print_text(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

std::string_view selected_system_id(const CommandContext& ctx) {
  const Text& id = ctx.session->system_id;
  return id ? std::string_view(*id) : std::string_view();
}

/// The id of the object the command names, looked up in the kind's bridge list; none after a message.
std::optional<std::string> look_up_named_object(CommandContext& ctx, ObjectKind kind) {
  const Text& name = ctx.area().object_name;
  if (!name) {
    std::fprintf(ctx.out(), "\nError: Incomplete command");
    return std::nullopt;
  }
  const CacheEntry* entry = lookup_object_bridge(ctx, kind, *name, false);
  if (!entry) return std::nullopt;
  return entry->id;
}

/// A guarded deletion goes ahead: refused with SAFE_DELETE on, confirmed at the prompt with it off, and
/// unasked in scripts and program arguments.
bool guarded_delete_allowed(CommandContext& ctx, std::string_view refusal, std::string_view warning) {
  const ProgramValues& program = ctx.session->program;
  if (program.safe_delete) {
    print_text(ctx.out(), refusal);
    return false;
  }
  if (program.input_mode == INPUT_INTERACTIVE) return confirm_command(ctx, warning) == 0;
  return true;
}

/// The first token named "Lun" in any letter case, in document order: a token, what hangs below it,
/// then what follows it.
const AnswerToken* first_lun_token(const AnswerToken* root) {
  std::vector<const AnswerToken*> waiting;
  if (root) waiting.push_back(root);
  while (!waiting.empty()) {
    const AnswerToken* token = waiting.back();
    waiting.pop_back();
    if (token->name && strcasecmp(token->name->c_str(), "Lun") == 0) return token;
    if (token->next) waiting.push_back(token->next.get());
    if (token->child) waiting.push_back(token->child.get());
  }
  return nullptr;
}

/// A system still holding virtual disks is deleted only when the safe-delete rules allow it.
bool system_may_be_deleted(CommandContext& ctx) {
  if (list_objects(ctx, ObjectKind::Vdisks) != 0) return false;
  if (!cache_has_kind(ctx, ObjectKind::Vdisks)) return true;
  return guarded_delete_allowed(ctx, kSystemHasVdisks, kSystemDeleteWarning);
}

/// A virtual disk presented as a LUN is deleted only when the safe-delete rules allow it.
bool vdisk_may_be_deleted(CommandContext& ctx, const std::string& id) {
  if (fetch_objects(ctx, ObjectKind::Vdisks, id) != 0) return false;
  const AnswerToken* lun = first_lun_token(ctx.area().answer_tokens.get());
  const bool presented = lun && lun->value && !lun->value->empty();
  if (presented && !guarded_delete_allowed(ctx, kVdiskHasLuns, kVdiskDeleteWarning)) return false;
  ctx.area().answer_tokens.reset();
  return true;
}

/// An object request on one object of the kind: "ID", and "ElementID" for everything but systems,
/// ahead of the credentials and the properties the command collected.
void compose_object_request(CommandContext& ctx, std::string_view operation, ObjectKind kind,
                            const std::string& id) {
  RequestArea& request = ctx.area().request;
  begin_object_request(request, ctx.state().request_target(), operation, kind_object_type(kind));
  if (kind != ObjectKind::Systems)
    put_property(request.pending_properties, "ElementID", selected_system_id(ctx));
  put_property(request.pending_properties, "ID", id);
  write_typed_properties(request);
  end_object_request(request);
}

/// Sends the composed change and judges its answer.
int send_change(CommandContext& ctx) {
  if (send_request(ctx) != 0) return 1;
  CommandArea& area = ctx.area();
  area.answer_tokens = std::make_unique<AnswerToken>();
  const std::string_view answer = area.answer_text ? std::string_view(*area.answer_text) : std::string_view();
  if (parse_soap_answer(ctx, answer, *area.answer_tokens) != 0) return 1;
  return evaluate_success(ctx);
}

}  // namespace

int delete_object(CommandContext& ctx, ObjectKind kind) {
  const std::optional<std::string> id = look_up_named_object(ctx, kind);
  if (!id) return 1;
  return delete_object_with_id(ctx, kind, *id);
}

int delete_object_with_id(CommandContext& ctx, ObjectKind kind, const std::string& id) {
  if (kind == ObjectKind::Systems && !system_may_be_deleted(ctx)) return 1;
  if (kind == ObjectKind::Vdisks && !vdisk_may_be_deleted(ctx, id)) return 1;
  if (kind == ObjectKind::DR_Groups) {
    RequestArea& request = ctx.area().request;
    begin_bridge_operation(request, ctx.state().request_target(), "deleteobject", BridgeVersion::V3_2);
    put_property(request.pending_properties, "objecttype", "drmgroup");
    put_property(request.pending_properties, "objectid", id);
    put_property(request.pending_properties, "scellid", selected_system_id(ctx));
    write_plain_properties(request);
    end_bridge_operation(request);
  } else {
    compose_object_request(ctx, "Delete", kind, id);
  }
  return send_change(ctx);
}

int set_object(CommandContext& ctx, ObjectKind kind) {
  const std::optional<std::string> id = look_up_named_object(ctx, kind);
  if (!id) return 1;
  if (kind == ObjectKind::DR_Groups) {
    RequestArea& request = ctx.area().request;
    begin_bridge_operation(request, ctx.state().request_target(), "setproperties", BridgeVersion::V3_2);
    put_property(request.pending_properties, "objectid", *id);
    write_plain_properties(request);
    end_bridge_operation(request);
  } else {
    compose_object_request(ctx, "Set", kind, *id);
  }
  return send_change(ctx);
}

int evaluate_success(CommandContext& ctx) {
  const AnswerToken* tokens = ctx.area().answer_tokens.get();
  const bool success = find_token(tokens, "SuccessMsg") != nullptr;
  const AnswerToken* failure = find_token(tokens, "NotSuccessMsg");
  if (success && failure) {
    std::fprintf(ctx.out(), "\nError: Both SUCCESS and FAILURE were returned by this command");
    return 1;
  }
  if (success) {
    ctx.area().command_flags |= CMD_SUCCESS;
    return 0;
  }
  if (failure) {
    std::fprintf(ctx.out(), "\nError: %s", failure->value ? failure->value->c_str() : "");
    ctx.area().command_flags |= CMD_FAILURE;
    return 0;
  }
  std::fprintf(ctx.out(), "\nError: Neither SUCCESS nor FAILURE were returned by this command");
  return 1;
}

}  // namespace tolvix
