/*
 * Turns host and LUN keywords into pending properties. The default, named and custom operating
 * system forms all write the same property, StorageClientMode, so they are alternatives for one
 * setting. The HOST, LUN and WORLD_WIDE_NAME actions return the result of not_yet_available.
 */
#include "commands/drovex_host.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "requests/drovex_soap.h"
#include "shell/drovex_support.h"
#include "shell/drovex_unavailable.h"

namespace {

// The switch has no default label, which lets a compiler warn when a new HostMode lacks a case;
// the final return covers values outside the enumeration.
const char* host_mode_text(HostMode mode) {
  switch (mode) {
    case HostMode::VELTOS:
      return "VELTOS";
    case HostMode::IBMAIX:
      return "IBMAIX";
    case HostMode::LINUX:
      return "LINUX";
    case HostMode::MIRADOR:
      return "MIRADOR";
    case HostMode::SOLARIS:
      return "SOLARIS";
    case HostMode::KASTRA:
      return "KASTRA";
    case HostMode::UNKNOWN:
      return "UNKNOWN";
    case HostMode::VMWARE:
      return "VMWARE";
    case HostMode::WINDOWS:
      return "WINDOWS";
  }
  return "UNKNOWN";
}

}  // namespace

int record_default_host_mode(CommandContext& ctx) {
  put_property(ctx.pending(), "StorageClientMode", "0");
  return 0;
}

int put_host_mode(CommandContext& ctx, HostMode mode) {
  put_property(ctx.pending(), "StorageClientMode", host_mode_text(mode));
  return 0;
}

int record_custom_host_mode(CommandContext& ctx) {
  // The copy supplies the terminated text that parse_hex_words takes, which a view does not
  // promise.
  const std::string mask(ctx.value());
  uint32_t words[kCustomMaskWords] = {};
  // The parsed words serve only as a check and are then dropped. The property carries the mask as
  // typed, so an input of 1F is recorded as CUSTOM=1F.
  if (parse_hex_words(mask.c_str(), words, kCustomMaskWords) != 0) {
    std::fprintf(ctx.out(), "\nError: Custom OS mask illegal");
    return 1;
  }
  put_property(ctx.pending(), "StorageClientMode", "CUSTOM=" + mask);
  return 0;
}

int record_lun_number(CommandContext& ctx) {
  // The number is handled as text and gets no range check here; object_name receives it along with
  // the property.
  copy_value_and_put_property(ctx, "LUN", ctx.area().object_name);
  return 0;
}

int add_host(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD HOST");
}
int set_host(CommandContext& ctx) {
  return not_yet_available(ctx, "SET HOST");
}
int delete_host(CommandContext& ctx) {
  return not_yet_available(ctx, "DELETE HOST");
}
int list_hosts(CommandContext& ctx) {
  return not_yet_available(ctx, "LS HOST");
}
int show_hosts(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW HOST");
}
int find_host(CommandContext& ctx) {
  return not_yet_available(ctx, "FIND HOST");
}
int show_world_wide_names(CommandContext& ctx) {
  return not_yet_available(ctx, "LS WORLD_WIDE_NAME");
}
int add_lun(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD LUN");
}
int delete_lun(CommandContext& ctx) {
  return not_yet_available(ctx, "DELETE LUN");
}
int list_luns(CommandContext& ctx) {
  return not_yet_available(ctx, "LS LUN");
}
int show_luns(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW LUN");
}
