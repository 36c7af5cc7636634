#pragma once
// The lists a capture reads to decide how the names of a storage system's objects are written: every kind
// whose names the server judges within a folder, read once per capture command for the captured system,
// and for each DR destination its Step2 names.

#include "capture/capture_source.h"
#include "capture/line_proof.h"
#include "capture/written_names.h"
#include "requests/reply.h"

namespace tolvix {

/// Lists the disk groups, folders, hosts, virtual disks, snapshots, containers and DR groups of `system`.
/// 0, or 1 after a list's message.
int list_name_census(CaptureSource& source, SystemId system, NameCensus& census);

/// Lists the census of `system` and decides its names, each proved where the command that creates its
/// object takes it. 0, or 1 after a list's message.
int decide_capture_names(CaptureSource& source, SystemId system, const LineProver& prover,
                         CaptureNames& names);

}  // namespace tolvix
