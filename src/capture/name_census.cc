#include "capture/name_census.h"

#include <string>
#include <string_view>
#include <vector>

#include "objects/lookup.h"

namespace tolvix {

namespace {

/// One list of the census: the kind, whether the bridge lists it, and where its names go.
struct CensusList {
  ObjectKind kind;
  bool bridge;
  std::vector<std::string>* names;
};

}  // namespace

int list_name_census(CaptureSource& source, SystemId system, NameCensus& census) {
  const CensusList lists[] = {
      {ObjectKind::DiskGroups, true, &census.disk_groups}, {ObjectKind::Folders, false, &census.folders},
      {ObjectKind::Hosts, false, &census.hosts},           {ObjectKind::Vdisks, true, &census.vdisks},
      {ObjectKind::Snapshot, true, &census.snapshots},     {ObjectKind::Container, true, &census.containers},
      {ObjectKind::DrGroups, true, &census.dr_groups},
  };
  for (const CensusList& list : lists) {
    const ListResult listed = capture_list(source, system, list.kind, list.bridge);
    if (!listed.ok()) return 1;
    for (const CacheEntry* entry : listed.entries) {
      if (list.kind != ObjectKind::Vdisks) {
        list.names->push_back(entry->name);
      } else if (entry->name.size() > kActiveSuffix.size() && entry->name.ends_with(kActiveSuffix)) {
        // A virtual disk is named by its family; the other members of the family are its snapshots.
        list.names->push_back(entry->name.substr(0, entry->name.size() - kActiveSuffix.size()));
      }
    }
  }
  return 0;
}

int decide_capture_names(CaptureSource& source, SystemId system, const LineProver& prover,
                         CaptureNames& names) {
  NameCensus census;
  if (list_name_census(source, system, census) != 0) return 1;
  names.decide(census, [&prover](std::string_view kind, std::string_view name) {
    return prover.carries_name("ADD", kind, name);
  });
  return 0;
}

}  // namespace tolvix
