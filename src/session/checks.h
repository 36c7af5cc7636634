#pragma once
// Support services every command handler uses: value copying, object paths, the name, comment and
// value checks with their caret messages, number conversion, confirmation and the selection checks.

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "session/session.h"

namespace tolvix {

constexpr size_t kMaxNameLength = 32;
constexpr size_t kMaxCommentLength = 128;
constexpr uint32_t kMaxOsUnitId = 32767;

/// An adding operation of the pending property list (put_property or append_property).
using PropertyAdder = void (*)(PendingPropertyList&, std::string_view name, std::string_view value);

/// Ends the run after a fatal condition: prints `message`, `note` and "\n\nPress return to exit" on `out`,
/// flushes every stream, reads one character from `in` and exits with 1. Allocates nothing.
[[noreturn]] void fatal_stop(std::FILE* out, std::FILE* in, std::string_view message, std::string_view note);
/// fatal_stop on the session's output stream and standard input, with the command's fatal stop note.
[[noreturn]] void fatal_exit(SessionState& session, std::string_view message);
/// fatal_exit on the session as a handler: the one the driver makes for the run and hands down, to the
/// request areas and the watch over memory exhaustion. Calling it allocates nothing.
FatalExit session_fatal_exit(SessionState& session);

/// Replaces `field` with a copy of the last value token.
void copy_value_to_field(CommandContext& ctx, Text& field);
/// copy_value_to_field, then put_property(name, the copy).
void copy_value_and_put_property(CommandContext& ctx, std::string_view name, Text& field);

/// Object-path value slots: folder_path up to the last backslash, object_name after it, the property
/// `property` = object_name through `add`, then check_name on object_name. 0 or 1.
int split_object_path(CommandContext& ctx, std::string_view property, PropertyAdder add);

/// At most 32 characters, then check_characters with "name". 0 or 1.
int check_name(CommandContext& ctx, const char* text, size_t length);
/// No non-printable character and none of ?"/\<>|:&+,% ; prints the caret line and the message. 0 or 1.
int check_characters(CommandContext& ctx, const char* text, size_t length, const char* word);
/// The COMMENT callback: at most 128 characters, adds "comments", then check_characters. 0 or 1.
int check_comment(CommandContext& ctx);
/// NAME callbacks: no backslash, adds `property` through `add`, stores new_name, check_name. 0 or 1.
int check_new_name(CommandContext& ctx, std::string_view property, PropertyAdder add);
/// OS_UNIT_ID and CONSOLE_LUN_ID: at most 32767, adds "MirID". 0 or 1.
int check_os_unit_id(CommandContext& ctx);
/// Values written into a request element that no name or comment check covers: no '<', '>' or '&'. 0 or 1.
int check_element_value(CommandContext& ctx);

/// Unsigned conversion in `base`; prints "\nError: Cannot convert %s to a number" on `messages` when nothing
/// converts.
int convert_number(std::FILE* messages, uint32_t& out, const char* text, int base);
/// A hexadecimal number of up to 32 * count bits, least significant word first. 0 or 1, no message.
int parse_hex_words(const char* text, uint32_t* words, size_t count);

/// Prints the warning and asks for "Yes" on standard input: 0 when confirmed, 1 (after "Command aborted").
int confirm_command(CommandContext& ctx, std::string_view warning);
/// 0 when a manager is selected, else the message and 1.
int require_manager(CommandContext& ctx);
/// 0 when a manager and a system are selected, else the message and 1.
int require_system(CommandContext& ctx);

}  // namespace tolvix
