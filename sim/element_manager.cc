/*
 * Takes parsed requests of the object interface and the bridge, runs them against the model and
 * builds the answer text. answer() chooses between the library, object and bridge handlers, which
 * return a Reply with a status, a shape and lists of fields. It then wraps that Reply in the form
 * the caller's dialect and version expect. Changes to virtual disks that arrive through the bridge
 * are turned into object requests, and most object reads are built from the bridge's lists and
 * views. Lookups such as the LUNs of a host go through an index built on the first request, which
 * the change handlers keep in step with the model.
 */
#include "element_manager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <utility>

#include "change_rules.h"
#include "fields.h"
#include "text.h"

namespace sim {

using namespace detail;

namespace {

// A name and id pair, the common form in which objects of different kinds are gathered before they
// are sorted and named.
struct Entry {
  std::string name;
  std::string id;
};

// A list's objects: the entries sorted by name, each named as the interface names its objects.
std::vector<Fields> sorted_objects(std::vector<Entry>& entries,
                                   Fields (*named_as)(const std::string& name, const std::string& id)) {
  // Names compare byte by byte, so in ASCII all capital letters sort before the small ones: "Zeta"
  // comes before "alpha".
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  std::vector<Fields> out;
  out.reserve(entries.size());
  for (const Entry& e : entries)
    out.push_back(named_as(e.name, e.id));
  return out;
}

// Works for any map from id to an item with a `name`. The id is taken from the key, and entries
// are appended, so several maps can be gathered into one list.
template <typename Map>
void collect(const Map& items, std::vector<Entry>& out) {
  for (const auto& [id, item] : items)
    out.push_back({item.name, id});
}

// Records sit in a vector rather than a map, so the id comes from the record itself.
void collect_records(const std::vector<Record>& records, std::vector<Entry>& out) {
  for (const Record& r : records)
    out.push_back({r.name, r.id});
}

// A null result means the type is not a list of records, and callers go on to try other kinds.
// Case matters: "Monitor" is a record list, while "monitor" stands for the hardware.
const std::vector<Record>* records_of(const System& s, const std::string& type) {
  if (type == "Monitor") return &s.monitors;
  if (type == "DiskEvents") return &s.disk_events;
  if (type == "ManagementEvents") return &s.management_events;
  if (type == "SystemEvents") return &s.system_events;
  if (type == "TerminationEvents") return &s.termination_events;
  return nullptr;
}

// The library's fixed requests: every version 3.00 request and the disk exercise and system information
// operations of any version.
bool is_library_request(const Request& request) {
  // The operation can decide regardless of version: "getsysteminfo" at version 3.2 is a library
  // request, while "getproperties" at 3.2 is not.
  return request.dialect == Dialect::kBridge &&
         (request.version == "3.00" || request.operation == "startdiskexercise" ||
          request.operation == "stopdiskexercise" || request.operation == "diskexercisesummary" ||
          request.operation == "getsysteminfo");
}

// The systems in the order both interfaces list them: by name, systems of one name by world wide name.
std::vector<const System*> systems_in_order(const Manager& m) {
  // The pointers refer to entries of the manager's own map, so the list is meant for immediate use
  // and not for keeping across changes to the systems.
  std::vector<const System*> systems;
  for (const auto& [id, sys] : m.systems)
    systems.push_back(&sys);
  std::sort(systems.begin(), systems.end(), [](const System* a, const System* b) {
    return std::pair(system_name(*a), a->wwn) < std::pair(system_name(*b), b->wwn);
  });
  return systems;
}

// One object of a kind kept by id, through its view; false when the id is not there.
template <typename Map, typename View>
bool view_one(const Map& items, const std::string& id, Fields& out, View view) {
  // `out` is left untouched when the id is missing.
  auto found = items.find(id);
  if (found == items.end()) return false;
  out = view(found->second);
  return true;
}

// The object interface's name of a kind that it lists and reads as the bridge does, under the bridge's
// type name; nothing for the kinds it reports in its own way.
std::optional<std::string> bridge_type_of(const std::string& type) {
  // The table serves both listing and reading, but some kinds use it for only one of them.
  // object_view() handles folders, hosts and controllers before it gets here, and object_list()
  // handles "monitor" itself.
  static const std::map<std::string, std::string, std::less<>> kBridgeType = {
      {"Disk", "disk"},           {"Storage", "virtualdisk"}, {"PresentedUnit", "presentedunit"},
      {"DiskGroup", "diskgroup"}, {"drmgroup", "drmgroup"},   {"container", "container"},
      {"snapshot", "snapshot"},   {"snapclone", "snapclone"}, {"monitor", "monitor"},
      {"Folder", "folder"},       {"StorageClient", "host"},  {"Power", "controller"}};
  auto found = kBridgeType.find(type);
  if (found == kBridgeType.end()) return std::nullopt;
  return found->second;
}

// A world wide name's id: its digits padded to the length of every other id.
std::string wwn_id(const std::string& wwn) {
  // A name of 16 digits gives 18 characters with the prefix, then 22 zeros to reach 40. A name
  // that cannot be read counts as "0". The same port gives the same id each time, which lets
  // object_view() find it again.
  std::string digits = hex_digits(wwn).value_or("0");
  std::string id = "57" + digits;
  id.resize(40, '0');
  return id;
}

}  // namespace

// ---------------------------------------------------------------- dispatch

// Every change leaves a management event in the system it changed, the oldest going first past a limit.
void ElementManager::record_event(const Request& request) {
  constexpr std::size_t kMaxEvents = 500;
  // The two dialects name the system under different properties. When the system itself is the
  // object of the request, its id is in "ID" instead, which the next line handles.
  std::string system_id = request.value(request.dialect == Dialect::kObject ? "ElementID" : "scellid");
  if (request.type == "Element") system_id = request.value("ID");
  System* s = m_.system(system_id);
  // Without a system to hold the event, nothing is recorded.
  if (!s) return;
  std::string what = request.operation + " " + request.type;
  // Whichever of the two names is present and not empty is appended. Creating a disk "db01"
  // through the object interface reads "Create Storage db01 completed".
  for (const char* name : {"Name", "objectname"}) {
    if (request.has(name) && !request.value(name).empty()) what += " " + request.value(name);
  }
  std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  std::tm local{};
  // If the local time cannot be worked out, the stamp stays an empty string.
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", &local);
  // Numbered by the manager's sequence: unique, and in order of the changes.
  char name[48];
  // The number is read before new_id() below draws the event's own id. It is padded to six digits,
  // so sequence 42 gives "\Events\Management\000042".
  std::snprintf(name, sizeof name, "\\Events\\Management\\%06llu",
                static_cast<unsigned long long>(m_.next_sequence));
  Record event{m_.new_id('R'), name, {{"Event_time", stamp}, {"Description", what + " completed"}}};
  s->management_events.push_back(std::move(event));
  // One event is added per call, so removing one is enough to hold the limit: the 501st pushes out
  // the first.
  if (s->management_events.size() > kMaxEvents) s->management_events.erase(s->management_events.begin());
}

// Where a bridge refusal arose, for the answer's "nsatrace".
std::string ElementManager::trace_of(const Request& request) {
  // For a disk change the text reads "in setproperties of disk". The type is left out when the
  // request has none.
  std::string trace = "in " + request.operation;
  if (!request.type.empty()) trace += " of " + request.type;
  return trace;
}

// A consistency check: it builds a second index from the whole model and compares it with the one
// kept up step by step. An index that has not been built yet counts as in step. The cost grows
// with the model, so it does not belong in the path of each request.
bool ElementManager::index_in_step() const {
  ModelIndex fresh;
  fresh.rebuild(m_);
  return !index_built_ || fresh == index_;
}

Answer ElementManager::answer(const Request& request) {
  // The index is built once, before any handler runs. From then on it is only updated id by id, so
  // each change to the model needs its matching sync call.
  if (!index_built_) {
    index_.rebuild(m_);
    index_built_ = true;
  }
  // A refused request leaves the model as it was, the next id included.
  const std::uint64_t sequence = m_.next_sequence;
  Reply reply;
  bool library = is_library_request(request);
  // This test has to come first, because library requests are also of the bridge dialect and would
  // otherwise go to bridge_request().
  if (library) {
    reply = library_request(request);
  } else if (request.dialect == Dialect::kObject) {
    reply = object_request(request);
  } else {
    reply = bridge_request(request);
  }
  // Only the sequence is put back, not the objects. Handlers must therefore finish all their
  // checks before they alter the model, though they may draw an id early.
  if (!reply.status.ok()) m_.next_sequence = sequence;
  // The event is recorded after the sequence has been settled, and only for a change that
  // succeeded. It takes the original request, so a bridge change is logged under its bridge
  // operation and type.
  if (reply.changed && reply.status.ok()) record_event(request);
  Answer out;
  out.status = reply.status.code;
  out.changed = reply.changed && reply.status.ok();
  if (library) {
    out.inner = library_answer(request.version, reply.status, reply.library_inner);
  } else if (request.dialect == Dialect::kObject) {
    // A refusal in the object dialect looks the same whatever was asked for, so the shape matters
    // only once the request has succeeded.
    if (!reply.status.ok()) {
      out.inner = object_failure_answer(m_.envelopes.object, reply.status);
    } else if (reply.shape == Reply::Shape::kList) {
      out.inner = object_list_answer(m_.envelopes.object, reply.objects);
    } else if (reply.shape == Reply::Shape::kProperties) {
      out.inner = object_properties_answer(m_.envelopes.object, reply.objects);
    } else {
      out.inner = object_success_answer(m_.envelopes.object, "");
    }
  } else if (request.version == "3.2") {
    // Version 3.2 takes a single flat list of fields. A list reply is folded into groups, while
    // for other shapes only the first object is used, and a change without objects leaves the list
    // empty.
    Fields fields;
    if (reply.shape == Reply::Shape::kList) {
      // A flat answer keeps each object of a list in an <object> group of its own.
      for (Fields& object : reply.objects)
        fields.push_back({"object", "", std::move(object)});
    } else if (!reply.objects.empty()) {
      fields = std::move(reply.objects.front());
    }
    out.inner =
        bridge32_answer(m_.envelopes.bridge, reply.status, fields, reply.shape == Reply::Shape::kChange);
  } else {
    // Every bridge version other than 3.00 and 3.2 gets this form, which takes the objects as they
    // are plus the trace text.
    out.inner = bridge40_answer(reply.status, reply.objects, trace_of(request));
  }
  return out;
}

// Builds a refusal for a request that was not run through a handler. It chooses the envelope by
// the same tests as answer() and leaves the model alone.
std::string ElementManager::failure_answer(const Request& request, const Status& failure) const {
  if (request.dialect == Dialect::kObject) return object_failure_answer(m_.envelopes.object, failure);
  if (is_library_request(request)) return library_answer(request.version, failure, "");
  if (request.version == "3.2") {
    // There is no Reply to tell the shape, so the operation's name decides between a read and a
    // change.
    bool change = request.operation != "getproperties" && request.operation != "getobjectlist";
    return bridge32_answer(m_.envelopes.bridge, failure, {}, change);
  }
  return bridge40_answer(failure, {}, trace_of(request));
}

Reply ElementManager::object_request(const Request& r) {
  // Reads leave here before the check for initialization, so an uninitialized system can still be
  // looked at.
  if (r.operation == "Get") return object_get(r);
  if (r.operation == "Set") {
    if (auto bad = change_rules::nothing_to_change(r)) return *bad;
  }
  // Storage systems are handled before the lookup below. Initializing one is itself a "Create",
  // which the check for an initialized system would refuse.
  if (r.type == "Element") {
    if (r.operation == "Create") return initialize_system(r);
    if (r.operation == "Set") return set_system(r);
    if (r.operation == "Delete") return delete_system(r);
    return failure(status::kUnsupported, r.operation + " is not supported for storage systems");
  }
  System* s = m_.system(r.value("ElementID"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("ElementID") + " not found");
  // All changes inside a system pass this point, so create(), copy(), set() and remove() can count
  // on an initialized system.
  if (!s->initialized) return failure(status::kNotInitialized, "The storage system is not initialized");
  if (r.operation == "Create") return create(r, *s);
  if (r.operation == "Copy") return copy(r, *s);
  if (r.operation == "Set") return set(r, *s);
  if (r.operation == "Delete") return remove(r, *s);
  return failure(status::kUnsupported, "Unknown operation " + r.operation);
}

Reply ElementManager::bridge_request(const Request& r) {
  const std::string& op = r.operation;
  if (op == "getobjectlist") return bridge_list(r);
  if (op == "getproperties") return bridge_properties(r);
  if (op == "findobject") return bridge_find(r);
  if (op == "discoverstoragecell") return discover(r);
  // A known operation with a type it does not handle falls through to the last line, whose message
  // names the type. An unknown operation is refused in the final branch.
  if (op == "createobject") {
    if (r.type == "drmgroup") return create_drgroup(r);
    if (r.type == "container") return create_container(r);
  } else if (op == "setproperties") {
    if (auto bad = change_rules::nothing_to_change(r)) return *bad;
    if (r.type == "drmgroup") return set_drgroup(r);
    if (r.type == "disk") return set_locate(r);
    if (is_vdisk_type(r.type)) return as_object_request(r, "Set");
  } else if (op == "deleteobject") {
    if (r.type == "drmgroup") return delete_drgroup(r);
    if (is_vdisk_type(r.type)) return as_object_request(r, "Delete");
  } else {
    return failure(status::kUnsupported, "Unknown operation " + op);
  }
  return failure(status::kUnsupported, op + " is not supported for object type " + r.type);
}

// A bridge change of a virtual disk follows the same rules as the object interface's.
Reply ElementManager::as_object_request(const Request& r, const std::string& operation) {
  // A new request is built with the bridge's names translated: "objectid" becomes "ID" and
  // "scellid" becomes "ElementID". Every kind of virtual disk becomes "Storage". The caller's
  // request is unchanged, so answer() still replies in the bridge's form.
  Request object;
  object.dialect = Dialect::kObject;
  object.operation = operation;
  object.type = "Storage";
  object.properties = {{"ID", r.value("objectid")}, {"ElementID", r.value("scellid")}, {"Type", "Storage"}};
  for (const Property& p : r.properties) {
    // These three are already present under their object names. All other properties pass through
    // with the names they came with.
    if (p.name != "objectid" && p.name != "scellid" && p.name != "objecttype") object.properties.push_back(p);
  }
  return object_request(object);
}

// ---------------------------------------------------------------- reads

Reply ElementManager::object_get(const Request& r) {
  const std::string id = r.value("ID");
  Reply reply;
  // An empty id asks for a list, any other for one object. The shape is set at once so that
  // refusals carry it too.
  reply.shape = id.empty() ? Reply::Shape::kList : Reply::Shape::kProperties;
  const System* s = nullptr;
  // `s` stays null only for "Element". object_list() and object_view() deal with that type before
  // they use the pointer, and that order must be kept.
  if (r.type != "Element") {
    s = m_.system(r.value("ElementID"));
    if (!s)
      return failure(status::kNotFound, "Storage system " + r.value("ElementID") + " not found", reply.shape);
  }
  if (id.empty()) {
    reply.objects = object_list(s, r.type, reply.status);
  } else if (!object_view(s, r.type, id, reply.objects)) {
    reply.status = {status::kNotFound, "Object " + id + " not found"};
  }
  return reply;
}

// Lists the objects of a type as name and id only. An unknown type is reported through `st` with
// an empty result, so the caller has to look at the status to tell it from a list with no entries.
std::vector<Fields> ElementManager::object_list(const System* s, const std::string& type, Status& st) {
  std::vector<Entry> entries;
  if (type == "Element") {
    std::vector<Fields> out;
    for (const System* sys : systems_in_order(m_))
      out.push_back(named(system_name(*sys), sys->id));
    return out;
  } else if (const std::vector<Record>* records = records_of(*s, type)) {
    collect_records(*records, entries);
  } else if (type == "WorldWideNames") {
    // Ports are not objects with ids of their own, so each gets one derived from its digits. A
    // host with two ports adds two entries.
    for (const auto& [id, h] : s->hosts) {
      for (const std::string& port : h.ports)
        entries.push_back({port, wwn_id(port)});
    }
  } else if (type == "monitor") {
    collect(s->controllers, entries);
    collect(s->shelves, entries);
    collect(s->cabinets, entries);
  } else if (type == "All") {
    // Each kind is listed by a recursive call, and the results are then sorted together by name.
    // named() puts the name first and the id second, which the indexing below relies on. Event
    // records and world wide names are not part of this list.
    for (const char* kind : {"Disk", "Folder", "StorageClient", "Storage", "PresentedUnit", "DiskGroup",
                             "monitor", "drmgroup"}) {
      for (Fields& f : object_list(s, kind, st))
        entries.push_back({f[0].value, f[1].value});
    }
  } else if (auto bridge_type = bridge_type_of(type)) {
    // Listed as the bridge lists them, in its order (controllers keep their A/B order, which the capture
    // relies on).
    std::vector<Fields> out;
    // The bridge puts the id first and the name second, so the two are swapped here.
    for (const Fields& f : bridge_objects(s, *bridge_type, st))
      out.push_back(named(f[1].value, f[0].value));
    return out;
  } else {
    st = {status::kUnsupported, "Unknown object type " + type};
    return {};
  }
  return sorted_objects(entries, named);
}

// The object interface reports the same properties as the bridge, under the names its own displays use.
bool ElementManager::object_view(const System* s, const std::string& type, const std::string& id,
                                 std::vector<Fields>& out) {
  // Adds one object's fields to `out`, or returns false when the id is unknown. The kinds with
  // displays of their own come first, and the rest are taken from the bridge's view.
  if (type == "Element") {
    auto found = m_.systems.find(id);
    if (found == m_.systems.end()) return false;
    const System& sys = found->second;
    Fields f = named(system_name(sys), sys.id);
    add(f, "Node_world_wide_name", sys.wwn);
    add(f, "Operational_state", sys.initialized ? "good" : "uninitialized");
    add(f, "Firmware_version", sys.firmware);
    add(f, "Console_LUN_ID", os_unit_text(sys.console_lun_id));
    add(f, "Comments", sys.comments);
    // Disk counts and space are given only for an initialized system. Before that the answer ends
    // with the comments.
    if (sys.initialized) {
      SystemSpace space = system_space(sys);
      add(f, "Total_disks", std::to_string(sys.disks.size()));
      add(f, "Total_disk_groups", std::to_string(sys.groups.size()));
      add(f, "Total_storage_space", std::to_string(space.total_gb) + " GB");
      add(f, "Available_storage_space", std::to_string(space.free_gb) + " GB");
    }
    out.push_back(std::move(f));
    return true;
  }
  if (type == "Folder") {
    auto found = s->folders.find(id);
    if (found == s->folders.end()) return false;
    Fields f = named(found->second.name, id);
    add(f, "Comments", found->second.comments);
    out.push_back(std::move(f));
    return true;
  }
  if (type == "StorageClient") {
    auto found = s->hosts.find(id);
    if (found == s->hosts.end()) return false;
    const Host& h = found->second;
    Fields f = named(h.name, id);
    // A host stored without an address is shown as using dynamic assignment.
    add(f, "IPAddress", h.ip.empty() ? "Dynamic IP Assignment" : h.ip);
    add(f, "Operating_system", h.os);
    // Each port becomes a field of its own under the same name, in the host's stored order.
    for (const std::string& port : h.ports)
      add(f, "Port", port);
    add(f, "Comments", h.comments);
    add(f, "Presented_LUNs", std::to_string(index_.luns_of_host(s->id, id).size()));
    out.push_back(std::move(f));
    return true;
  }
  if (type == "Power") {
    // One controller's answer carries both, A then B: the capture takes the n-th name for the n-th
    // controller.
    if (!s->controllers.count(id)) return false;
    for (const auto& [cid, c] : s->controllers) {
      Fields f = named(c.name, cid);
      add(f, "Operational_state", c.state);
      add(f, "Restarts", std::to_string(c.restarts));
      add(f, "Comments", c.comments);
      out.push_back(std::move(f));
    }
    return true;
  }
  if (const std::vector<Record>* records = records_of(*s, type)) {
    for (const Record& rec : *records) {
      if (rec.id != id) continue;
      Fields f = named(rec.name, rec.id);
      for (const auto& [name, value] : rec.properties)
        add(f, name, value);
      out.push_back(std::move(f));
      return true;
    }
    // The type was a record list but held no such id. Returning here keeps the search from going
    // on to the other kinds.
    return false;
  }
  if (type == "WorldWideNames") {
    for (const auto& [hid, h] : s->hosts) {
      for (const std::string& port : h.ports) {
        // The id cannot be turned back into a port, so it is computed again for each port until
        // one matches.
        if (wwn_id(port) != id) continue;
        Fields f = named(port, id);
        add(f, "Host", h.name);
        out.push_back(std::move(f));
        return true;
      }
    }
    return false;
  }
  // Every other kind: the bridge's properties, with the object interface's name and id.
  auto bridge_type = bridge_type_of(type);
  if (!bridge_type) return false;
  Fields bridge;
  if (!bridge_view(s, *bridge_type, id, bridge)) return false;
  // The bridge's first two fields are the id and the name. They are replaced by the object
  // interface's pair, and the remaining fields are appended from the third on.
  Fields f = named(bridge[1].value, bridge[0].value);
  f.insert(f.end(), bridge.begin() + 2, bridge.end());
  out.push_back(std::move(f));
  return true;
}

Reply ElementManager::bridge_list(const Request& r) {
  Reply reply;
  reply.shape = Reply::Shape::kList;
  const std::string scell = r.value("scellid");
  const System* s = nullptr;
  // Listing the systems needs no selected system, so the pointer stays null for that type.
  // bridge_objects() handles it before touching the pointer.
  if (r.type != "storagecell") {
    s = m_.system(scell);
    if (!s) return failure(status::kNotFound, "Storage system " + scell + " not found", reply.shape);
  }
  reply.objects = bridge_objects(s, r.type, reply.status);
  return reply;
}

std::vector<Fields> ElementManager::bridge_objects(const System* s, const std::string& type, Status& st) {
  std::vector<Entry> entries;
  if (type == "storagecell") {
    std::vector<Fields> out;
    for (const System* sys : systems_in_order(m_)) {
      Fields f = bridge_named(system_name(*sys), sys->id);
      add(f, "objectwwn", sys->wwn);
      out.push_back(std::move(f));
    }
    return out;
  }
  if (type == "disk") {
    // Disks have their names worked out from the system by disk_name() instead of being read from
    // a field, so collect() is not used. LUNs are treated the same way.
    for (const auto& [id, d] : s->disks)
      entries.push_back({disk_name(*s, d), id});
  } else if (type == "diskgroup") {
    collect(s->groups, entries);
  } else if (type == "folder") {
    collect(s->folders, entries);
  } else if (type == "host") {
    collect(s->hosts, entries);
  } else if (type == "presentedunit") {
    for (const auto& [id, l] : s->luns)
      entries.push_back({lun_name(*s, l), id});
  } else if (is_vdisk_type(type)) {
    // All kinds of virtual disk share one map, and the requested type filters them.
    for (const auto& [id, v] : s->vdisks) {
      if (vdisk_in_kind(v, type)) entries.push_back({v.name, id});
    }
  } else if (type == "controller") {
    // Controllers keep their A/B order.
    std::vector<Fields> out;
    // Returned directly, without the sort by name that the other kinds get. The order is that of
    // the map.
    for (const auto& [id, c] : s->controllers)
      out.push_back(bridge_named(c.name, id));
    return out;
  } else if (type == "diskshelf") {
    collect(s->shelves, entries);
  } else if (type == "cabinet") {
    collect(s->cabinets, entries);
  } else if (type == "drmgroup") {
    for (const DrGroup* g : drgroups_of(*s))
      entries.push_back({g->name, g->id});
  } else {
    st = {status::kUnsupported, "Unknown object type " + type};
    return {};
  }
  return sorted_objects(entries, bridge_named);
}

Reply ElementManager::bridge_properties(const Request& r) {
  Reply reply;
  reply.shape = Reply::Shape::kProperties;
  const std::string scell = r.value("scellid");
  const std::string id = r.value("objectid");
  // When a system is itself the object, its id arrives as "objectid". For everything else
  // "scellid" names the system.
  const System* s = m_.system(r.type == "storagecell" ? id : scell);
  if (!s) return failure(status::kNotFound, "Storage system " + scell + " not found", reply.shape);
  // An uninitialized system has its own status here, which lets the caller tell it from a system
  // that does not exist.
  if (r.type == "storagecell" && !s->initialized)
    return failure(status::kPropertiesUnavailable, "The storage system is not initialized", reply.shape);
  Fields fields;
  if (!bridge_view(s, r.type, id, fields)) {
    return failure(status::kNotFound, "Object " + id + " of type " + r.type + " not found", reply.shape);
  }
  reply.objects.push_back(std::move(fields));
  return reply;
}

bool ElementManager::bridge_view(const System* s, const std::string& type, const std::string& id,
                                 Fields& out) {
  if (type == "storagecell") {
    out = system_fields(*s);
    return true;
  }
  if (type == "disk") return view_one(s->disks, id, out, [&](const Disk& d) { return disk_fields(*s, d); });
  if (type == "diskgroup")
    return view_one(s->groups, id, out, [&](const DiskGroup& g) { return group_fields(*s, g); });
  if (type == "folder")
    return view_one(s->folders, id, out, [&](const Folder& f) { return folder_fields(*s, f); });
  if (type == "host") return view_one(s->hosts, id, out, [&](const Host& h) { return host_fields(*s, h); });
  if (type == "presentedunit")
    return view_one(s->luns, id, out, [&](const Lun& l) { return lun_fields(*s, l); });
  if (is_vdisk_type(type)) {
    // The id alone is not enough: the disk must also be of the requested kind, so a container
    // asked for under another kind is reported as not found.
    auto found = s->vdisks.find(id);
    if (found == s->vdisks.end() || !vdisk_in_kind(found->second, type)) return false;
    out = vdisk_fields(*s, found->second);
    return true;
  }
  // The three hardware maps are searched in turn. "monitor" accepts a match in any of them, while
  // the other types are tied to one map by comparing addresses.
  for (const auto* items : {&s->controllers, &s->shelves, &s->cabinets}) {
    bool wanted = type == "monitor" || (type == "controller" && items == &s->controllers) ||
                  (type == "diskshelf" && items == &s->shelves) ||
                  (type == "cabinet" && items == &s->cabinets);
    auto found = items->find(id);
    if (wanted && found != items->end()) {
      out = hardware_fields(found->second);
      return true;
    }
  }
  if (type == "drmgroup") {
    // DR groups are searched one by one through drgroups_of() and not looked up by id in the
    // system.
    for (const DrGroup* g : drgroups_of(*s)) {
      if (g->id != id) continue;
      out = drgroup_fields(*s, *g);
      return true;
    }
  }
  return false;
}

Reply ElementManager::bridge_find(const Request& r) {
  Reply reply;
  reply.shape = Reply::Shape::kList;
  // FIND needs no selected system: every system is searched.
  auto same_wwn = [](const std::string& a, const std::string& b) {
    // Names are compared by their hex digits and not as raw text. If either cannot be read, there
    // is no match, even when the two texts are equal.
    auto x = hex_digits(a);
    auto y = hex_digits(b);
    return x && y && *x == *y;
  };
  for (auto& [sid, s] : m_.systems) {
    if (r.type == "storagecell" && r.has("findnodewwname")) {
      if (same_wwn(s.wwn, r.value("findnodewwname"))) {
        // An uninitialized system can be found too, but its entry holds only the name, the id and
        // the world wide name.
        Fields f = s.initialized ? system_fields(s) : bridge_named(system_name(s), s.id);
        if (!s.initialized) add(f, "objectwwn", s.wwn);
        reply.objects.push_back(std::move(f));
      }
    } else if (r.type == "virtualdisk" && r.has("findlunwwid")) {
      for (const auto& [id, v] : s.vdisks) {
        if (same_wwn(v.wwlunid, r.value("findlunwwid"))) {
          Fields f = vdisk_fields(s, v);
          // The search spans all systems, so each hit says which system it came from.
          add(f, "scellname", s.name);
          reply.objects.push_back(std::move(f));
        }
      }
    } else if (r.type == "host" && r.has("findfcadapterportwwn")) {
      for (const auto& [id, h] : s.hosts) {
        for (const std::string& port : h.ports) {
          if (!same_wwn(port, r.value("findfcadapterportwwn"))) continue;
          Fields f = host_fields(s, h);
          add(f, "scellname", s.name);
          reply.objects.push_back(std::move(f));
          // One matching port is enough, so a host appears at most once in the result.
          break;
        }
      }
    } else {
      // The type and its search property must go together: a host search without
      // "findfcadapterportwwn" ends here at the first system.
      return failure(status::kInvalid, "Nothing to search for", reply.shape);
    }
  }
  // Finding nothing is not a failure: the reply is then an empty list.
  return reply;
}

}  // namespace sim
