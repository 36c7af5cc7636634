#include "commands/debug_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "client/api_operations.h"
#include "client/library.h"
#include "session/confirmation.h"
#include "session/version.h"

namespace tolvix {

namespace {

constexpr const char* kBuildDate = "Aug  9 2005";
constexpr const char* kBuildTime = "11:31:16";

/// The run's client library, whose trace and version the DEBUG commands reach.
ClientLink& ctx_client(CommandContext& ctx) {
  return *ctx.state().program.client;
}

}  // namespace

std::optional<ClientLibraryVersion> client_library_version(ClientLink& client) {
  char buffer[kVersionBufferSize] = {};
  if (GetLibraryVersion(client.library().Log(), buffer) != EMClientAPIError::EMCLIENTAPI_SUCCESS)
    return std::nullopt;
  // The version text stands at the start of the buffer, the build date at its own offset.
  const char* build_date = buffer + kVersionBuildDateOffset;
  return ClientLibraryVersion{
      std::string(buffer, strnlen(buffer, kVersionBuildDateOffset)),
      std::string(build_date, strnlen(build_date, kVersionBufferSize - kVersionBuildDateOffset))};
}

int ask_are_you_sure(CommandContext& ctx) {
  const bool confirmed =
      confirm_command(ctx, "\nThis is a test of the \"Are you sure\" capability of Tolvix") == 0;
  std::fprintf(ctx.out(), confirmed ? "\nA SUCCESS was returned" : "\nA FAILURE was returned");
  return 0;
}

int record_vexa_flags(CommandContext& ctx) {
  ctx.state().vexa_flags.assign(ctx.value());
  return 0;
}

int apply_vexa_flags(CommandContext& ctx) {
  ctx_client(ctx).set_trace_for_flags(ctx.state().vexa_flags);
  return 0;
}

int print_version_information(CommandContext& ctx) {
  std::FILE* out = ctx.out();
  std::fprintf(out, "\n\n%s %s on %s at %s [v4.1.%s]\n", kProductName, kTolvixVersion, kBuildDate, kBuildTime,
               kTolvixBuild);
  std::fprintf(out, "DR support enabled\n");
  if (std::optional<ClientLibraryVersion> library = client_library_version(ctx_client(ctx))) {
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

}  // namespace tolvix
