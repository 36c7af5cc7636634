#include "objects/generic_operations.h"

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

/// A system still holding virtual disks is deleted only when the safe-delete rules allow it.
bool system_may_be_deleted(CommandContext& ctx, SystemId system) {
  if (list_objects(ctx, system, ObjectKind::Vdisks).status != 0) return false;
  if (!cache_has_kind(ctx, ObjectKind::Vdisks)) return true;
  return guarded_delete_allowed(ctx, kSystemHasVdisks, kSystemDeleteWarning);
}

/// A virtual disk presented as a LUN is deleted only when the safe-delete rules allow it.
bool vdisk_may_be_deleted(CommandContext& ctx, SystemId system, const std::string& id) {
  const Reply vdisk = fetch_objects(ctx, system, ObjectKind::Vdisks, id);
  if (!vdisk.ok()) return false;
  // The first "Lun" in any letter case, in document order.
  const AnswerToken* lun =
      nth_token(vdisk.tokens.get(), "Lun", 1, TokenOrder::ChildFirst, NameMatch::IgnoringCase);
  const bool presented = lun && lun->value && !lun->value->empty();
  return !presented || guarded_delete_allowed(ctx, kVdiskHasLuns, kVdiskDeleteWarning);
}

/// An object request on one object of the kind: "ID", and "ElementID" = the system for everything but
/// systems, ahead of the credentials and the properties the command collected.
void compose_object_request(CommandContext& ctx, SystemId system, std::string_view operation, ObjectKind kind,
                            const std::string& id) {
  RequestArea& request = ctx.area().request;
  begin_object_request(request, ctx.state().request_target(), operation, kind_object_type(kind));
  if (kind != ObjectKind::Systems)
    put_property(request.pending_properties, "ElementID", system.value_or(std::string_view()));
  put_property(request.pending_properties, "ID", id);
  write_typed_properties(request);
  end_object_request(request);
}

}  // namespace

std::optional<std::string> named_object_id(CommandContext& ctx, SystemId system, ObjectKind kind) {
  const Text& name = ctx.area().object_name;
  if (!name) {
    std::fprintf(ctx.out(), "\nError: Incomplete command");
    return std::nullopt;
  }
  const CacheEntry* entry = lookup_object_bridge(ctx, system, kind, *name, false);
  if (!entry) return std::nullopt;
  return entry->id;
}

int send_change(CommandContext& ctx) {
  return send_command_request(ctx, AnswerForm::Soap, Verdict::Change).status;
}

int delete_object(CommandContext& ctx, ObjectKind kind) {
  const SystemId system = selected_system(ctx);
  const std::optional<std::string> id = named_object_id(ctx, system, kind);
  if (!id) return 1;
  return delete_object_with_id(ctx, system, kind, *id);
}

int delete_object_with_id(CommandContext& ctx, SystemId system, ObjectKind kind, const std::string& id) {
  if (kind == ObjectKind::Systems && !system_may_be_deleted(ctx, system)) return 1;
  if (kind == ObjectKind::Vdisks && !vdisk_may_be_deleted(ctx, system, id)) return 1;
  if (kind == ObjectKind::DR_Groups) {
    RequestArea& request = ctx.area().request;
    begin_bridge_operation(request, ctx.state().request_target(), "deleteobject", BridgeVersion::V3_2);
    put_property(request.pending_properties, "objecttype", "drmgroup");
    put_property(request.pending_properties, "objectid", id);
    put_property(request.pending_properties, "scellid", system.value_or(std::string_view()));
    write_plain_properties(request);
    end_bridge_operation(request);
  } else {
    compose_object_request(ctx, system, "Delete", kind, id);
  }
  return send_change(ctx);
}

int set_object(CommandContext& ctx, ObjectKind kind) {
  const SystemId system = selected_system(ctx);
  const std::optional<std::string> id = named_object_id(ctx, system, kind);
  if (!id) return 1;
  return set_object_with_id(ctx, system, kind, *id);
}

int set_object_with_id(CommandContext& ctx, SystemId system, ObjectKind kind, const std::string& id) {
  if (kind == ObjectKind::DR_Groups) {
    RequestArea& request = ctx.area().request;
    begin_bridge_operation(request, ctx.state().request_target(), "setproperties", BridgeVersion::V3_2);
    put_property(request.pending_properties, "objectid", id);
    write_plain_properties(request);
    end_bridge_operation(request);
  } else {
    compose_object_request(ctx, system, "Set", kind, id);
  }
  return send_change(ctx);
}

int evaluate_success(CommandContext& ctx, const AnswerToken* tokens) {
  return record_change(ctx, evaluate_change(ctx.out(), tokens));
}

}  // namespace tolvix
