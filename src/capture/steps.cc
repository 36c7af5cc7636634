#include "capture/steps.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "capture/name_census.h"
#include "capture/step_file.h"
#include "objects/lookup.h"

namespace tolvix {

namespace {

/// Every sixtieth dot of the progress starts a new console line.
constexpr size_t kDotsPerLine = 60;

// ---- object iteration -----------------------------------------------------------------------------------

/// How the objects of a kind are listed and read.
enum class Reader { Object, Bridge };

/// Called with an object's properties and the number of objects of its kind visited before it.
using ObjectVisit = std::function<int(const AnswerToken& object, size_t visited_before)>;

void show_progress(CaptureRun& run) {
  if (!run.to_file) return;
  std::FILE* console = run.console;
  if (run.visited % kDotsPerLine == 0) std::fputc('\n', console);
  std::fputc('.', console);
  std::fflush(console);
  ++run.visited;
}

/// Lists the kind into the object cache and copies its entries, in the order of the server's answer.
int list_kind(CaptureRun& run, ObjectKind kind, Reader reader, std::vector<CacheEntry>& entries) {
  const ListResult listed = capture_list(run.source, run.system, kind, reader == Reader::Bridge);
  if (!listed.ok()) return 1;
  for (const CacheEntry* entry : listed.entries)
    entries.push_back(*entry);
  return 0;
}

/// Reads one object's properties and hands them to `visit`; they are released afterwards.
int visit_object(CaptureRun& run, ObjectKind kind, Reader reader, const CacheEntry& entry,
                 size_t visited_before, const ObjectVisit& visit) {
  show_progress(run);
  const Reply read = capture_read(run.source, run.system, kind, entry.id, reader == Reader::Bridge);
  if (!read.ok()) return 1;
  return visit(*read.tokens, visited_before);
}

/// Visits every object of the kind for which `wanted` holds (every object without it).
int visit_objects(CaptureRun& run, ObjectKind kind, Reader reader, const ObjectVisit& visit,
                  const std::function<bool(const CacheEntry&)>& wanted = {}) {
  std::vector<CacheEntry> entries;
  if (list_kind(run, kind, reader, entries) != 0) return 1;
  size_t visited = 0;
  for (const CacheEntry& entry : entries) {
    if (wanted && !wanted(entry)) continue;
    if (visit_object(run, kind, reader, entry, visited, visit) != 0) return 1;
    ++visited;
  }
  return 0;
}

/// Folders are visited by depth, so that every folder is created after the folder that holds it: the root
/// folders (two backslashes; only a comment of theirs can be lost), then the folders below them (three),
/// then those below them, while a pass finds any.
int visit_folders_by_depth(CaptureRun& run, const ObjectVisit& visit) {
  constexpr long kRootDepth = 2;
  std::vector<CacheEntry> entries;
  if (list_kind(run, ObjectKind::Folders, Reader::Object, entries) != 0) return 1;
  size_t visited = 0;
  for (long depth = kRootDepth;; ++depth) {
    bool found = false;
    for (const CacheEntry& entry : entries) {
      if (std::count(entry.name.begin(), entry.name.end(), '\\') != depth) continue;
      found = true;
      if (visit_object(run, ObjectKind::Folders, Reader::Object, entry, visited, visit) != 0) return 1;
      ++visited;
    }
    if (!found && depth > kRootDepth) return 0;
  }
}

// ---- step bodies ----------------------------------------------------------------------------------------

/// The DR role of a virtual disk or DR group; empty for a disk outside replication.
std::string dr_role(const AnswerToken& object) {
  const std::string* role = find_token_nth(&object, "drmmode", 1);
  return role == nullptr ? std::string() : *role;
}

/// Writes the lines the step held back so far (CaptureLineWriter::write_held). 0, or 1 after the message.
int write_held_lines(CaptureRun& run) {
  return run.emitters.writer.write_held() ? 0 : 1;
}

/// Step1A: the system, its disk groups, folders, hosts and their further adapters, virtual disks outside
/// replication and containers, then the disks' settings and LUNs, and the note on renamed controllers.
int capture_step_1a(CaptureRun& run) {
  EmitterState& state = run.emitters;
  const std::string_view system_name = run.system_name;
  const auto object_emitter = [&](int (*emit)(EmitterState&, const AnswerToken&)) {
    return [&state, emit](const AnswerToken& object, size_t) { return emit(state, object); };
  };
  if (visit_objects(run, ObjectKind::DiskGroups, Reader::Bridge, object_emitter(emit_disk_group)) != 0 ||
      visit_objects(run, ObjectKind::Systems, Reader::Object, object_emitter(emit_system),
                    [&](const CacheEntry& entry) { return entry.name == system_name; }) != 0 ||
      emit_default_group_lines(state) != 0 || visit_folders_by_depth(run, object_emitter(emit_folder)) != 0 ||
      visit_objects(run, ObjectKind::Hosts, Reader::Object, object_emitter(emit_host)) != 0 ||
      write_held_lines(run) != 0) {
    return 1;
  }
  const auto vdisk_and_luns = [&](const AnswerToken& object, size_t) {
    if (!dr_role(object).empty()) return 0;
    if (emit_vdisk(state, object) != 0) return 1;
    return emit_luns(state, object, LunNameSource::CurrentObject);
  };
  const auto controller = [&](const AnswerToken& object, size_t position) {
    return emit_controller(state, object, position);
  };
  const auto hardware = [&](Hardware kind) {
    return [&state, kind](const AnswerToken& object, size_t) { return emit_hardware(state, object, kind); };
  };
  return visit_objects(run, ObjectKind::Vdisks, Reader::Bridge, vdisk_and_luns) != 0 ||
                 visit_objects(run, ObjectKind::Container, Reader::Bridge, object_emitter(emit_container)) !=
                     0 ||
                 write_held_lines(run) != 0 ||
                 visit_objects(run, ObjectKind::Power, Reader::Object, controller) != 0 ||
                 visit_objects(run, ObjectKind::DiskShelf, Reader::Bridge, hardware(Hardware::DiskShelf)) !=
                     0 ||
                 visit_objects(run, ObjectKind::Cabinet, Reader::Bridge, hardware(Hardware::Cabinet)) != 0 ||
                 visit_objects(run, ObjectKind::Disks, Reader::Bridge, hardware(Hardware::Disk)) != 0
             ? 1
             : 0;
}

/// Step1B and Step1C: the virtual disks that are sources of replication, and their LUNs.
int capture_replication_sources(CaptureRun& run, bool luns) {
  EmitterState& state = run.emitters;
  return visit_objects(run, ObjectKind::Vdisks, Reader::Bridge, [&](const AnswerToken& object, size_t) {
    if (dr_role(object) != "source") return 0;
    return luns ? emit_luns(state, object, LunNameSource::OwnName) : emit_vdisk(state, object);
  });
}

/// Step2: the DR groups this system is the source of.
int capture_dr_groups(CaptureRun& run) {
  EmitterState& state = run.emitters;
  return visit_objects(run, ObjectKind::DrGroups, Reader::Bridge, [&](const AnswerToken& object, size_t) {
    const std::string* role = required_token(state.messages, object, "drmmode");
    if (role == nullptr) return 1;
    return *role == "source" ? emit_dr_group(state, run.system, object) : 0;
  });
}

/// Step3: the LUNs of the replicated copies this system holds.
int capture_replication_copies(CaptureRun& run) {
  EmitterState& state = run.emitters;
  return visit_objects(run, ObjectKind::Vdisks, Reader::Bridge, [&](const AnswerToken& object, size_t) {
    const std::string role = dr_role(object);
    if (role != "slave" && role != "destination") return 0;
    return emit_luns(state, object, LunNameSource::CopyName);
  });
}

}  // namespace

int capture_step_body(CaptureRun& run, uint32_t step) {
  if (emit_options_line(run.emitters) != 0) return 1;
  // The names of every kind are decided together, before the first line names any of them: the server
  // judges a name against everything in its folder.
  CaptureNames& names = run.emitters.names;
  if (!names.decided && decide_capture_names(run.source, run.system, run.emitters.prover, names) != 0)
    return 1;
  const auto body = [&run, step]() {
    switch (step) {
      case STEP_1A:
        return capture_step_1a(run);
      case STEP_1B:
        return capture_replication_sources(run, false);
      case STEP_1C:
        return capture_replication_sources(run, true);
      case STEP_2:
        return capture_dr_groups(run);
      default:
        return capture_replication_copies(run);
    }
  };
  // Each kind's creations come first, the lines that name them after (StepPart).
  return body() != 0 ? 1 : write_held_lines(run);
}

}  // namespace tolvix
