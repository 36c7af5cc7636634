#include "objects/generic_operations.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "requests/answer_reader.h"
#include "requests/fetch.h"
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

/// A guarded deletion goes ahead as the policy says.
bool guarded_delete_allowed(std::FILE* out, const DeletePolicy& policy, std::string_view refusal,
                            std::string_view warning) {
  if (policy.safe_delete) {
    print_text(out, refusal);
    return false;
  }
  if (policy.ask) return policy.confirm && policy.confirm(warning);
  return true;
}

/// An object request on one object of the kind: "ID", and "ElementID" = the system for everything but
/// systems, ahead of the credentials and the properties the command collected.
void compose_object_request(RequestArea& request, const RequestTarget& target, SystemId system,
                            std::string_view operation, ObjectKind kind, const std::string& id) {
  begin_object_request(request, target, operation, kind_object_type(kind));
  if (kind != ObjectKind::Systems)
    put_property(request.pending_properties, "ElementID", system.value_or(std::string_view()));
  put_property(request.pending_properties, "ID", id);
  write_typed_properties(request);
  end_object_request(request);
}

}  // namespace

bool system_may_be_deleted(const ListAccess& access, std::FILE* out, SystemId system,
                           const DeletePolicy& policy, ListLabel& list_label) {
  ListResult listed = list_into_cache(access, system, ObjectKind::Vdisks, std::move(list_label));
  list_label = std::move(listed.list_label);
  print_text(out, listed.message);
  if (!listed.ok()) return false;
  if (!cache_has_kind(access.cache, ObjectKind::Vdisks)) return true;
  return guarded_delete_allowed(out, policy, kSystemHasVdisks, kSystemDeleteWarning);
}

bool vdisk_may_be_deleted(const ServerAccess& server, std::FILE* out, SystemId system, const std::string& id,
                          const DeletePolicy& policy, ListLabel& list_label) {
  Reply vdisk = fetch_objects(server, system, ObjectKind::Vdisks, id, std::move(list_label));
  list_label = std::move(vdisk.list_label);
  print_text(out, vdisk.message);
  if (!vdisk.ok()) return false;
  // The first "Lun" in any letter case, in document order.
  const AnswerToken* lun =
      nth_token(vdisk.tokens.get(), "Lun", 1, TokenOrder::ChildFirst, NameMatch::IgnoringCase);
  const bool presented = lun && lun->value && !lun->value->empty();
  return !presented || guarded_delete_allowed(out, policy, kVdiskHasLuns, kVdiskDeleteWarning);
}

void compose_delete(RequestArea& request, const RequestTarget& target, SystemId system, ObjectKind kind,
                    const std::string& id) {
  if (kind != ObjectKind::DrGroups) {
    compose_object_request(request, target, system, "Delete", kind, id);
    return;
  }
  begin_bridge_operation(request, target, "deleteobject", BridgeVersion::V3_2);
  put_property(request.pending_properties, "objecttype", "drmgroup");
  put_property(request.pending_properties, "objectid", id);
  put_property(request.pending_properties, "scellid", system.value_or(std::string_view()));
  write_plain_properties(request);
  end_bridge_operation(request);
}

void compose_set(RequestArea& request, const RequestTarget& target, SystemId system, ObjectKind kind,
                 const std::string& id) {
  if (kind != ObjectKind::DrGroups) {
    compose_object_request(request, target, system, "Set", kind, id);
    return;
  }
  begin_bridge_operation(request, target, "setproperties", BridgeVersion::V3_2);
  put_property(request.pending_properties, "objectid", id);
  write_plain_properties(request);
  end_bridge_operation(request);
}

}  // namespace tolvix
