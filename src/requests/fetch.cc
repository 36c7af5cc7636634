#include "requests/fetch.h"

#include <string>
#include <utility>

namespace tolvix {

namespace {

/// A request area of the read's own, ending the run as the command's would should it overflow.
RequestArea read_area(const ServerAccess& server) {
  RequestArea area;
  area.on_overflow = server.fatal_exit;
  return area;
}

/// A version 4.00 bridge operation with the properties pending in `request` now.
void compose_bridge_operation(const RequestTarget& target, RequestArea& request, std::string_view operation,
                              BridgeVersion version) {
  begin_bridge_operation(request, target, operation, version);
  write_plain_properties(request);
  end_bridge_operation(request);
}

Reply send_bridge_read(const ServerAccess& server, const RequestArea& request, Verdict verdict) {
  return send_and_evaluate(server.settings, request.text, AnswerForm::Bridge, verdict);
}

/// Composes the version 4.00 read of one object by id, or the list of the kind for an empty id, into
/// `request`; the verdict its answer takes.
Verdict compose_property_read(const RequestTarget& target, SystemId system, ObjectKind kind,
                              std::string_view id, RequestArea& request) {
  // A system is read by its own id, or listed for the whole manager, before one is selected.
  const bool own_system = kind == ObjectKind::Systems || !system;
  Verdict verdict = Verdict::FailureReport;
  PendingPropertyList& pending = request.pending_properties;
  put_property(pending, "objecttype", kind_bridge_type(kind));
  std::string_view system_id = system.value_or(std::string_view());
  std::string_view operation = "getobjectlist";
  if (!id.empty()) {
    operation = "getproperties";
    put_property(pending, "objectid", id);
    if (own_system) {
      system_id = id;
      // With the id standing in for the system, a "600054" report is printed but does not fail the read.
      verdict = Verdict::FailureReportTolerated;
    }
  } else if (own_system) {
    system_id = kAllSystemsId;
  }
  put_property(pending, "scellid", system_id);
  compose_bridge_operation(target, request, operation, BridgeVersion::V4_00);
  return verdict;
}

}  // namespace

Reply fetch_objects(const ServerAccess& server, SystemId system, ObjectKind kind, std::string_view id,
                    ListLabel list_label) {
  if (const std::string_view missing = missing_selection(server, kind); !missing.empty()) {
    Reply refused = refused_reply(missing);
    refused.list_label = std::move(list_label);
    return refused;
  }
  RequestArea request = read_area(server);
  PendingPropertyList& pending = request.pending_properties;
  const std::string_view system_id = system.value_or(std::string_view());
  if ((kind == ObjectKind::Vdisks || kind == ObjectKind::DrGroups) && !id.empty()) {
    // One virtual disk or DR group by id is read through the version 3.2 bridge.
    put_property(pending, "objecttype", kind == ObjectKind::Vdisks ? "virtualdisk" : kind_object_type(kind));
    put_property(pending, "objectid", id);
    put_property(pending, "scellid", system_id);
    compose_bridge_operation(server.target, request, "getproperties", BridgeVersion::V3_2);
  } else {
    begin_object_request(request, server.target, "Get", kind_object_type(kind));
    if (kind != ObjectKind::Systems) put_property(pending, "ElementID", system_id);
    put_property(pending, "ID", id);
    write_typed_properties(request);
    end_object_request(request);
  }
  return send_and_evaluate(server.settings, request.text, AnswerForm::Soap, Verdict::FailureReport,
                           std::move(list_label));
}

Reply fetch_properties(const ServerAccess& server, SystemId system, ObjectKind kind, std::string_view id) {
  if (const std::string_view missing = missing_selection(server, kind); !missing.empty())
    return refused_reply(missing);
  RequestArea request = read_area(server);
  const Verdict verdict = compose_property_read(server.target, system, kind, id, request);
  return send_bridge_read(server, request, verdict);
}

std::string object_list_request(const RequestTarget& target, SystemId system, ObjectKind kind) {
  RequestArea request;
  compose_property_read(target, system, kind, "", request);
  return std::move(request.text);
}

Reply set_locate(const ServerAccess& server, SystemId system, ObjectKind kind, std::string_view id, bool on) {
  if (const std::string_view missing = missing_selection(server, kind); !missing.empty())
    return refused_reply(missing);
  RequestArea request = read_area(server);
  PendingPropertyList& pending = request.pending_properties;
  put_property(pending, "objecttype", kind_bridge_type(kind));
  put_property(pending, "objectid", id);
  put_property(pending, "scellid", system.value_or(std::string_view()));
  put_property(pending, "locate", on ? "on" : "off");
  compose_bridge_operation(server.target, request, "setproperties", BridgeVersion::V4_00);
  return send_bridge_read(server, request, Verdict::FailureReport);
}

Reply find_objects(const ServerAccess& server, RequestArea& request, ObjectKind kind) {
  if (!server.manager_selected) return refused_reply(kNoManagerSelected);
  // The pending properties are the search criteria of the FIND command.
  put_property(request.pending_properties, "objecttype", kind_bridge_type(kind));
  compose_bridge_operation(server.target, request, "findobject", BridgeVersion::V4_00);
  return send_bridge_read(server, request, Verdict::FailureReport);
}

}  // namespace tolvix
