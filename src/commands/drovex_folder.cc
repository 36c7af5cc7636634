/*
 * Creates folders with a request composed here and passes the other folder commands to the generic
 * object operations with the kind Folders. add_folder checks the command, resolves the parent path
 * to an id and leaves that id in the pending list, from which create_in_system builds, sends and
 * judges the request.
 */
#include "commands/drovex_folder.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "requests/drovex_answer.h"
#include "requests/drovex_exchange.h"
#include "requests/drovex_soap.h"
#include "shell/drovex_cache.h"
#include "shell/drovex_display.h"
#include "shell/drovex_objects.h"
#include "shell/drovex_support.h"

namespace {

/// Sends the object request "Create" of the type with the pending properties into the selected system
/// and judges the answer.
int create_in_system(CommandContext& ctx, std::string_view type) {
  CommandArea& area = ctx.area();
  begin_object_request(area.request, ctx.state().request_target(), "Create", type);
  // Has to be pending before the properties are written. system_id is dereferenced untested, so
  // callers must pass require_system first, as add_folder does.
  put_property(ctx.pending(), "ElementID", *ctx.state().system_id);
  write_typed_properties(area.request);
  end_object_request(area.request);
  if (send_request(ctx) != 0) return 1;
  // The previous answer's tokens are given up before a fresh root is allocated for the parser to
  // fill.
  release_tokens(std::move(area.answer_tokens));
  area.answer_tokens = std::make_unique<AnswerToken>();
  if (parse_soap_answer(ctx, *area.answer_text, *area.answer_tokens) != 0) return 1;
  return evaluate_success(ctx);
}

}  // namespace

int add_folder(CommandContext& ctx) {
  const CommandArea& area = ctx.area();
  if (!area.object_name) {
    std::fprintf(ctx.out(), "\nError: Incomplete command");
    return 1;
  }
  // The root folders belong to the system; a new folder always goes below one of them.
  if (!area.folder_path) {
    std::fprintf(ctx.out(), "\nError: Root folders cannot be created");
    return 1;
  }
  // Both checks above need only the typed command, so an incomplete one is refused before a system
  // is required or a parent looked up.
  if (require_system(ctx) != 0) return 1;
  const CacheEntry* parent = lookup_object(ctx, ObjectKind::Folders, *area.folder_path);
  if (parent == nullptr) return 1;
  put_property(ctx.pending(), "ID", parent->id);
  return create_in_system(ctx, kind_object_type(ObjectKind::Folders));
}

int set_folder(CommandContext& ctx) {
  return set_object(ctx, ObjectKind::Folders);
}
int delete_folder(CommandContext& ctx) {
  return delete_object(ctx, ObjectKind::Folders);
}
int list_folders(CommandContext& ctx) {
  return list_objects_display(ctx, ObjectKind::Folders);
}
int show_folders(CommandContext& ctx) {
  return show_objects(ctx, ObjectKind::Folders);
}
