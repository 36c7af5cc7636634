#pragma once
// What a capture reads its objects through and where it says what fails: made once by the capture command
// from its session and handed to every step, list and emitter.

#include <cstdio>

#include "objects/lookup.h"
#include "requests/answer_reader.h"
#include "requests/reply.h"

namespace tolvix {

/// The capture command's lists and reads: the server access, the session's object cache and the display
/// options of a list's message; the output stream its messages go to; and the command's list label, which
/// every read takes and hands on.
struct CaptureSource {
  ListAccess lists;
  std::FILE* messages;
  ListLabel list_label;
};

/// list_into_cache (or, with `bridge`, list_into_cache_bridge) for the capture, its message printed and its
/// list label kept.
ListResult capture_list(CaptureSource& source, SystemId system, ObjectKind kind, bool bridge);
/// fetch_objects (or, with `bridge`, fetch_properties) of one object for the capture, its message printed
/// and its list label kept.
Reply capture_read(CaptureSource& source, SystemId system, ObjectKind kind, std::string_view id, bool bridge);

}  // namespace tolvix
