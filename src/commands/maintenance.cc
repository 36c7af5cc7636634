#include "commands/maintenance.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "client/api_operations.h"
#include "client/library.h"
#include "commands/object_commands.h"
#include "requests/client_link.h"
#include "requests/composer.h"
#include "requests/reply.h"
#include "session/command_values.h"
#include "session/confirmation.h"
#include "session/selection_checks.h"
#include "session/version.h"

namespace tolvix {

namespace {

/// What the library's ready-made operations are given: the manager's host without its port (they always
/// use port 12301), the credentials and the selected system, as terminated texts.
class ManagerLogin {
 public:
  // Unset session values become empty strings, so the accessors never return null. The pointers
  // belong to this object, which must outlive the library call that uses them; callers therefore
  // keep it as a named local.
  explicit ManagerLogin(const SessionState& session)
      : host_(host_of(session.manager_address)),
        user_(session.user_name.value_or("")),
        password_(session.password.value_or("")),
        system_id_(session.system_id.value_or("")) {}

  const char* host() const { return host_.c_str(); }
  const char* user() const { return user_.c_str(); }
  const char* password() const { return password_.c_str(); }
  const char* system_id() const { return system_id_.c_str(); }

 private:
  static std::string host_of(const OptionalText& address) {
    if (!address) return {};
    return address->substr(0, address->find(':'));
  }

  std::string host_;
  std::string user_;
  std::string password_;
  std::string system_id_;
};

/// The run's client library, which the maintenance commands' ready-made operations go through.
ClientLink& client(CommandContext& ctx) {
  return *ctx.state().program.client;
}

/// What the library says of the failed call; the command fails.
int report_library_error(CommandContext& ctx, EMClientAPIError code) {
  std::fputs(client(ctx).failure_message(CodeNumber(code)).c_str(), ctx.out());
  return 1;
}

/// The server's words when it refused a disk exercise change; the exchange itself went through.
void print_server_refusal(CommandContext& ctx, const std::unique_ptr<char[]>& description) {
  if (description) std::fprintf(ctx.out(), "\nError: %s", description.get());
}

/// EXERCISE_DISK START: every disk for an empty list, else the comma-separated disks named.
int start_disk_exercise(CommandContext& ctx, std::string_view disk_list) {
  if (require_system(ctx) != 0) return 1;
  const ManagerLogin login(ctx.state());
  const std::string disks(disk_list);
  std::unique_ptr<char[]> description;
  const EMClientAPIError code =
      StartDiskExercise(client(ctx).library(), login.host(), login.user(), login.password(), disks.c_str(),
                        login.system_id(), description);
  print_server_refusal(ctx, description);
  if (code == EMClientAPIError::EMCLIENTAPI_SUCCESS) return 0;
  if (code == EMClientAPIError::EMCLIENTAPI_OBJECTNOTFOUND_ERROR && !disk_list.empty()) {
    std::fprintf(ctx.out(),
                 "\nError: One or more disks cannot be found. Disk names need to be fully qualified for "
                 "this command.");
    return 1;
  }
  return report_library_error(ctx, code);
}

/// REDISCOVER and REFRESH: the manager looks for the storage system `system_id` again (all of them for
/// forty zeros) and reports the outcome as a version 4.00 status.
int discover_storage_systems(CommandContext& ctx, std::string_view system_id) {
  const ServerAccess server = server_access(ctx.state());
  RequestArea& request = ctx.area().request;
  begin_bridge_operation(request, server.target, "discoverstoragecell", BridgeVersion::V4_00);
  put_property(ctx.pending(), "scellid", system_id);
  write_plain_properties(request);
  end_bridge_operation(request);
  return send_command_request(ctx, server, AnswerForm::Bridge, Verdict::FailureReport).status;
}

}  // namespace

int show_em_version(CommandContext& ctx) {
  if (require_manager(ctx) != 0) return 1;
  const ManagerLogin login(ctx.state());
  char version[kEMVersionBufferSize] = {};
  char build[kEMVersionBufferSize] = {};
  const EMClientAPIError code =
      GetEMVersion(client(ctx).library(), login.host(), login.user(), login.password(), version, build);
  if (code != EMClientAPIError::EMCLIENTAPI_SUCCESS) return report_library_error(ctx, code);
  if (ResultValue* result = json_result(ctx.state())) {
    ResultValue& shown = result->add("version", ResultValue::members());
    shown.add("address", ResultValue::of_text(*ctx.state().manager_address));
    shown.add("version", ResultValue::of_text(version));
    shown.add("build", ResultValue::of_text(build));
  }
  if (!shows_text(ctx.state())) return 0;
  std::fprintf(ctx.out(), "\nElement manager information (at %s)\n  Version: %s\n  Build: %s",
               ctx.state().manager_address->c_str(), version, build);
  return 0;
}

int start_disk_exercise_all(CommandContext& ctx) {
  return start_disk_exercise(ctx, "");
}

// Passes the keyword's value on unsplit; start_disk_exercise hands the comma-separated list to the
// library as one text.
int start_disk_exercise_listed(CommandContext& ctx) {
  return start_disk_exercise(ctx, ctx.value());
}

int stop_disk_exercise(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  const ManagerLogin login(ctx.state());
  std::unique_ptr<char[]> description;
  const EMClientAPIError code = StopDiskExercise(client(ctx).library(), login.host(), login.user(),
                                                 login.password(), login.system_id(), description);
  print_server_refusal(ctx, description);
  if (code != EMClientAPIError::EMCLIENTAPI_SUCCESS) return report_library_error(ctx, code);
  return 0;
}

int disk_exercise_summary(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  const ManagerLogin login(ctx.state());
  std::unique_ptr<char[]> summary;
  const EMClientAPIError code = DiskExerciseSummary(client(ctx).library(), login.host(), login.user(),
                                                    login.password(), login.system_id(), summary);
  if (summary) std::fprintf(ctx.out(), "\n%s", summary.get());
  if (code != EMClientAPIError::EMCLIENTAPI_SUCCESS) return report_library_error(ctx, code);
  return 0;
}

// Needs only a manager, because the search covers all systems and so none has to be selected.
int rediscover_systems(CommandContext& ctx) {
  if (require_manager(ctx) != 0) return 1;
  return discover_storage_systems(ctx, kAllSystemsId);
}

int refresh_system(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  return discover_storage_systems(ctx, *selected_system(ctx.state()));
}

}  // namespace tolvix
