#pragma once
// The checks of names, comments and request values that the server would refuse or that would change a
// request's markup, with their caret messages: one home for the characters and limits, which the capture
// reads too so that what it writes passes them on replay.

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "session/session.h"
#include "session/value_slots.h"

namespace tolvix {

constexpr size_t kMaxNameLength = 32;
constexpr size_t kMaxCommentLength = 128;
constexpr uint32_t kMaxOsUnitId = 32767;

/// Characters the server's names and comments never hold: they are path separators, markup or list syntax.
inline constexpr std::string_view kForbiddenNameCharacters = "?\"/\\<>|:&+,%";
/// Characters that would add or change elements when written, unescaped, into a request.
inline constexpr std::string_view kMarkupCharacters = "<>&";

/// The control characters and DEL, which no name or comment holds.
inline bool is_non_printable(char c) {
  return static_cast<signed char>(c) < 32 || c == 127;
}

/// At most 32 characters, then check_characters with "name". 0 or 1.
int check_name(CommandContext& ctx, const char* text, size_t length);
/// No non-printable character and none of ?"/\<>|:&+,% ; prints the caret line and the message. 0 or 1.
int check_characters(CommandContext& ctx, const char* text, size_t length, const char* word);
/// A comment value: at most 128 characters, adds `property` through `add`, then check_characters with
/// `word`. 0 or 1.
int check_comment_value(CommandContext& ctx, std::string_view property, PropertyAdder add, const char* word);
/// The COMMENT callback: check_comment_value into "comments", as a "comment". 0 or 1.
int check_comment(CommandContext& ctx);
/// NAME callbacks: no backslash, adds `property` through `add`, stores new_name, check_name. 0 or 1.
int check_new_name(CommandContext& ctx, std::string_view property, PropertyAdder add);
/// OS_UNIT_ID and CONSOLE_LUN_ID: at most 32767, adds "MirID". 0 or 1.
int check_os_unit_id(CommandContext& ctx);
/// Values written into a request element that no name or comment check covers: no '<', '>' or '&'. 0 or 1.
int check_element_value(CommandContext& ctx);

}  // namespace tolvix
