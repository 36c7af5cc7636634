#include "capture/capture_source.h"

#include <utility>

#include "requests/fetch.h"
#include "session/session.h"

namespace tolvix {

ListResult capture_list(CaptureSource& source, SystemId system, ObjectKind kind, bool bridge) {
  ListResult listed = bridge
                          ? list_into_cache_bridge(source.lists, system, kind, std::move(source.list_label))
                          : list_into_cache(source.lists, system, kind, std::move(source.list_label));
  print_text(source.messages, listed.message);
  source.list_label = listed.list_label;
  return listed;
}

Reply capture_read(CaptureSource& source, SystemId system, ObjectKind kind, std::string_view id,
                   bool bridge) {
  Reply read = bridge ? fetch_properties(source.lists.server, system, kind, id)
                      : fetch_objects(source.lists.server, system, kind, id, source.list_label);
  print_text(source.messages, read.message);
  // The bridge reader reads no labels: the command's label passes on as it was.
  if (!bridge) source.list_label = read.list_label;
  return read;
}

}  // namespace tolvix
