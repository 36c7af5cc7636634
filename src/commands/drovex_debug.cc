/*
 * Serves the shell's diagnostic commands: the client library's trace level, the version banner, a
 * trial of the confirmation prompt and two fixed-result debug commands. A VEXA_FLAGS value is
 * stored in the session state, mapped to a level and passed to the library. The controller, disk
 * exercise and discovery actions return whatever not_yet_available gives for their command words.
 */
#include "commands/drovex_debug.h"

#include <cstdio>
#include <cstring>

#include "client/api_operations.h"
#include "client/debug_log.h"
#include "shell/drovex_support.h"
#include "shell/drovex_unavailable.h"

namespace {

// The banner's bracketed tag spells 4.1 in its format string and takes only the build from here,
// giving [v4.1.12]; a new kVersion needs that literal changed as well.
constexpr const char* kVersion = "4.1";
constexpr const char* kBuild = "12";
constexpr const char* kBuildDate = "Aug  9 2005";
constexpr const char* kBuildTime = "11:31:16";

/// The VEXA_FLAGS value that asks for the library's full trace.
constexpr std::string_view kFullTraceFlags = "111";

}  // namespace

// Only an exact match gives the full trace: "111" yields 2, while "11" or "1111" yields 1 like
// other non-empty text.
int trace_level_for_vexa_flags(std::string_view vexa_flags) {
  if (vexa_flags == kFullTraceFlags) return 2;
  return vexa_flags.empty() ? 0 : 1;
}

void set_client_trace_level(int level) {
  EMClientAPITNGSetDebug(level, nullptr);
}

std::optional<ClientLibraryVersion> client_library_version() {
  char buffer[kVersionBufferSize] = {};
  if (EMClientAPITNGGetVersion(buffer) != EMClientAPIError::EMCLIENTAPI_SUCCESS) return std::nullopt;
  // The version text stands at the start of the buffer, the build date at its own offset.
  const char* build_date = buffer + kVersionBuildDateOffset;
  // Each strnlen stops at the end of its own region, so a text that fills its region without a
  // terminator is still read within the buffer.
  return ClientLibraryVersion{
      std::string(buffer, strnlen(buffer, kVersionBuildDateOffset)),
      std::string(build_date, strnlen(build_date, kVersionBufferSize - kVersionBuildDateOffset))};
}

// Returns 0 for either answer, because the command reports the outcome in words and a declined
// prompt is not a failure of the test.
int test_confirmation(CommandContext& ctx) {
  const bool confirmed =
      confirm_command(ctx, "\nThis is a test of the \"Are you sure\" capability of Tolvix") == 0;
  std::fprintf(ctx.out(), confirmed ? "\nA SUCCESS was returned" : "\nA FAILURE was returned");
  return 0;
}

int record_vexa_flags(CommandContext& ctx) {
  ctx.state().vexa_flags.assign(ctx.value());
  // Level 0 skips the call, so an empty value leaves a trace level set earlier in force.
  if (int level = trace_level_for_vexa_flags(ctx.state().vexa_flags)) set_client_trace_level(level);
  return 0;
}

int print_version_information(CommandContext& ctx) {
  std::FILE* out = ctx.out();
  std::fprintf(out, "\n\nTolvix for Morvane Vantrel Helmgate Quenda %s on %s at %s [v4.1.%s]\n", kVersion,
               kBuildDate, kBuildTime, kBuild);
  std::fprintf(out, "DR support enabled\n");
  // A failed version query changes only this last line; the command still succeeds.
  if (std::optional<ClientLibraryVersion> library = client_library_version()) {
    std::fprintf(out, "%s, Build date: %s\n", library->version.c_str(), library->build_date.c_str());
  } else {
    std::fprintf(out, "EMClientAPI version unknown\n");
  }
  return 0;
}

int debug_command(CommandContext& /*ctx*/) {
  return 0;
}

int debug_check(CommandContext& ctx) {
  std::fprintf(ctx.out(), "\nDEBUG: DEBUG DEBUG always successful");
  return 0;
}

int restart_controller(CommandContext& ctx) {
  return not_yet_available(ctx, "RESTART");
}
int shutdown_controller(CommandContext& ctx) {
  return not_yet_available(ctx, "SHUTDOWN");
}
int show_em_version(CommandContext& ctx) {
  return not_yet_available(ctx, "EMVERSION");
}
int start_disk_exercise_all(CommandContext& ctx) {
  return not_yet_available(ctx, "EXERCISE_DISK START ALL");
}
int start_disk_exercise_listed(CommandContext& ctx) {
  return not_yet_available(ctx, "EXERCISE_DISK START");
}
int stop_disk_exercise(CommandContext& ctx) {
  return not_yet_available(ctx, "EXERCISE_DISK STOP");
}
int disk_exercise_summary(CommandContext& ctx) {
  return not_yet_available(ctx, "EXERCISE_DISK SUMMARY");
}
int rediscover_systems(CommandContext& ctx) {
  return not_yet_available(ctx, "REDISCOVER");
}
int refresh_system(CommandContext& ctx) {
  return not_yet_available(ctx, "REFRESH");
}
