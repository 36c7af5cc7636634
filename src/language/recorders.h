#pragma once
// Generic match-time recorders for the grammar tables. Each one is a callback named for what it records
// (a property, a session text, a flag, the command's action), parameterised by literals so that the
// tables stay data: put<"RedundType", "MIRROR">, store<&CommandArea::disk_group_name>, choose<add_vdisk>.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "requests/composer.h"
#include "session/name_checks.h"
#include "session/session.h"
#include "session/value_slots.h"

namespace tolvix::recorders {

/// A string literal usable as a template argument.
template <size_t N>
struct Literal {
  char chars[N]{};
  constexpr Literal(const char (&text)[N]) {
    for (size_t i = 0; i < N; ++i)
      chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

/// The property `name` = the last scanned number in decimal, through `add`.
int record_number(CommandContext& ctx, std::string_view name, PropertyAdder add);
/// The property `name` = the last value token, then the name rules on that value.
int record_checked_name(CommandContext& ctx, std::string_view name);

/// Runs each recorder in turn; the first failure stops the rest and is returned.
template <CommandOperation... Steps>
int then(CommandContext& ctx) {
  int status = 0;
  (void)((status = Steps(ctx)) || ...);
  return status;
}

/// Chooses the command's action.
template <CommandOperation Action>
int choose(CommandContext& ctx) {
  ctx.area().action = Action;
  return 0;
}

/// The property Name = Value, at the front (replacing one of the same name).
template <Literal Name, Literal Value>
int put(CommandContext& ctx) {
  put_property(ctx.pending(), Name.view(), Value.view());
  return 0;
}

/// The property Name = Value, at the back (replacing one of the same name where it stands).
template <Literal Name, Literal Value>
int append(CommandContext& ctx) {
  append_property(ctx.pending(), Name.view(), Value.view());
  return 0;
}

/// The property Name = the value token, at the front (replacing).
template <Literal Name>
int put_value(CommandContext& ctx) {
  put_property_n(ctx.pending(), Name.view(), ctx.value_text, ctx.value_length);
  return 0;
}

/// The property Name = the value token, at the front, always a new entry (a property that may repeat).
template <Literal Name>
int push_value(CommandContext& ctx) {
  push_property_n(ctx.pending(), Name.view(), ctx.value_text, ctx.value_length);
  return 0;
}

/// The property Name = the value token, at the back (replacing where it stands).
template <Literal Name>
int append_value(CommandContext& ctx) {
  append_property_n(ctx.pending(), Name.view(), ctx.value_text, ctx.value_length);
  return 0;
}

/// The property Name = the scanned number in decimal, at the front (replacing).
template <Literal Name>
int put_number(CommandContext& ctx) {
  return record_number(ctx, Name.view(), put_property);
}

/// The property Name = the value token, then the name rules (at most 32 characters, no forbidden character).
template <Literal Name>
int put_name(CommandContext& ctx) {
  return record_checked_name(ctx, Name.view());
}

/// Object-path value slots: folder_path and object_name, the property Name = object_name, the name rules.
template <Literal Name, PropertyAdder Add = put_property>
int object_path(CommandContext& ctx) {
  return split_object_path(ctx, Name.view(), Add);
}

/// NAME values: no backslash, the property Name = the new name, new_name, the name rules.
template <Literal Name, PropertyAdder Add = put_property>
int new_name(CommandContext& ctx) {
  return check_new_name(ctx, Name.view(), Add);
}

/// Values that go into a request element unchecked otherwise: refused when they hold '<', '>' or '&'
/// (they would change the request's structure), else recorded by Record.
template <CommandOperation Record>
int checked(CommandContext& ctx) {
  if (int status = check_element_value(ctx)) return status;
  return Record(ctx);
}

/// Copies the value token into a text of the command area.
template <OptionalText CommandArea::*Field>
int store(CommandContext& ctx) {
  copy_value_to_field(ctx, ctx.area().*Field);
  return 0;
}

/// The command may change the names or ids of objects of these kinds: the driver drops their lists
/// before and after the action runs, whatever comes of it.
template <ObjectKind... Kinds>
int changes(CommandContext& ctx) {
  (ctx.area().changed_kinds.add(Kinds), ...);
  return 0;
}

/// The command may change the names or ids of objects of these kinds on systems other than the selected one:
/// the driver drops those systems' lists of them before and after the action runs, and keeps the selected
/// system's.
template <ObjectKind... Kinds>
int changes_elsewhere(CommandContext& ctx) {
  (ctx.area().changed_elsewhere.add(Kinds), ...);
  return 0;
}

/// Sets one of the CommandFlags.
template <uint32_t Flag>
int set_flag(CommandContext& ctx) {
  ctx.area().command_flags |= Flag;
  return 0;
}

/// Clears one of the CommandFlags.
template <uint32_t Flag>
int clear_flag(CommandContext& ctx) {
  ctx.area().command_flags &= ~Flag;
  return 0;
}

/// Sets one of the SessionFlags; it outlives the command.
template <uint32_t Flag>
int set_session_flag(CommandContext& ctx) {
  ctx.state().flags |= Flag;
  return 0;
}

/// Clears one of the SessionFlags.
template <uint32_t Flag>
int clear_session_flag(CommandContext& ctx) {
  ctx.state().flags &= ~Flag;
  return 0;
}

}  // namespace tolvix::recorders
