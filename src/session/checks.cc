#include "session/checks.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "client/interruption.h"

namespace tolvix {

namespace {

// Characters the server's names and comments never hold: they are path separators, markup or list syntax.
constexpr std::string_view kForbiddenNameCharacters = "?\"/\\<>|:&+,%";
// Characters that would add or change elements when written, unescaped, into a request.
constexpr std::string_view kMarkupCharacters = "<>&";

// The cast makes bytes from 0x80 up negative whatever the platform's plain char is, so they count
// as non-printable too: 0xE4 becomes -28, which is below 32.
bool is_non_printable(char c) {
  return static_cast<signed char>(c) < 32 || c == 127;
}

// The caret under the character at `index` of a checked text that ends at the cursor, in the echoed command
// line behind the prompt.
void print_caret_at(CommandContext& ctx, size_t index, size_t length) {
  // The text's last character sits just before the cursor, so its start is the scanned count minus
  // its length. With 20 characters scanned, length 5 and index 2, the caret goes to 20 + 2 - 5 =
  // 17.
  const long long scanned = (ctx.cursor && ctx.line_start) ? ctx.cursor - ctx.line_start : 0;
  print_caret_under(ctx, scanned + static_cast<long long>(index) - static_cast<long long>(length));
}

}  // namespace

void fatal_stop(std::FILE* out, std::FILE* in, std::string_view message, std::string_view note) {
  // Written by length, because a string_view need not end in a null character.
  std::fwrite(message.data(), 1, message.size(), out);
  std::fwrite(note.data(), 1, note.size(), out);
  std::fputs("\n\nPress return to exit", out);
  // Everything printed so far is seen before the wait, whichever stream it went to.
  std::fflush(nullptr);
  std::fgetc(in);
  std::exit(1);
}

void fatal_exit(SessionState& session, std::string_view message) {
  fatal_stop(session.program.output_stream, session.program.standard_input, message,
             session.command_area.fatal_stop_note);
}

void copy_value_to_field(CommandContext& ctx, Text& field) {
  field = std::string(ctx.value());
}

void copy_value_and_put_property(CommandContext& ctx, std::string_view name, Text& field) {
  copy_value_to_field(ctx, field);
  put_property(ctx.pending(), name, *field);
}

int split_object_path(CommandContext& ctx, std::string_view property, PropertyAdder add) {
  const std::string_view value = ctx.value();
  const size_t last_backslash = value.rfind('\\');
  CommandArea& area = ctx.area();
  // A leading backslash alone names no folder: "\host1" is the object host1.
  if (last_backslash != std::string_view::npos && last_backslash > 0) {
    // The folder keeps its closing backslash: "\hosts\web1" gives folder "\hosts\" and object
    // "web1". A value without a folder leaves folder_path as it was.
    area.folder_path = std::string(value.substr(0, last_backslash + 1));
  }
  area.object_name =
      std::string(last_backslash == std::string_view::npos ? value : value.substr(last_backslash + 1));
  add(ctx.pending(), property, *area.object_name);
  // The object name is the tail of the value and so still ends at the cursor, which the caret
  // position relies on.
  return check_name(ctx, area.object_name->data(), area.object_name->size());
}

int check_name(CommandContext& ctx, const char* text, size_t length) {
  if (length > kMaxNameLength) {
    std::fprintf(ctx.out(), "\nError: Name too long, limit %u characters",
                 static_cast<unsigned>(kMaxNameLength));
    return 1;
  }
  return check_characters(ctx, text, length, "name");
}

int check_characters(CommandContext& ctx, const char* text, size_t length, const char* word) {
  for (size_t i = 0; i < length; ++i) {
    // Tested before the forbidden set because this message leaves the character out, while the
    // other one echoes it.
    if (is_non_printable(text[i])) {
      print_caret_at(ctx, i, length);
      std::fprintf(ctx.out(), "\nError: Invalid non-printable character in %s at or near here", word);
      return 1;
    }
    if (kForbiddenNameCharacters.find(text[i]) != std::string_view::npos) {
      print_caret_at(ctx, i, length);
      std::fprintf(ctx.out(), "\nError: Invalid character \"%c\" in %s at or near here", text[i], word);
      return 1;
    }
  }
  return 0;
}

int check_comment(CommandContext& ctx) {
  if (ctx.value_length > kMaxCommentLength) {
    std::fprintf(ctx.out(), "\nError: Comment too long, limit %u characters",
                 static_cast<unsigned>(kMaxCommentLength));
    return 1;
  }
  // Added by explicit length and ahead of the character check, so a comment refused below is
  // already pending.
  put_property_n(ctx.pending(), "comments", ctx.value_text, ctx.value_length);
  return check_characters(ctx, ctx.value_text, ctx.value_length, "comment");
}

int check_new_name(CommandContext& ctx, std::string_view property, PropertyAdder add) {
  // check_characters would refuse a backslash as well; testing here first gives the more telling
  // message and leaves both the pending list and new_name untouched.
  if (ctx.value().find('\\') != std::string_view::npos) {
    std::fputs("\nError: Cannot specify directory or \\ACTIVE on the new name", ctx.out());
    return 1;
  }
  add(ctx.pending(), property, ctx.value());
  Text& new_name = ctx.area().new_name;
  copy_value_to_field(ctx, new_name);
  return check_name(ctx, new_name->data(), new_name->size());
}

int check_os_unit_id(CommandContext& ctx) {
  // The limit itself is allowed: 32767 passes and 32768 is refused.
  if (ctx.number > kMaxOsUnitId) {
    std::fprintf(ctx.out(), "\nError: Maximum OS ID is %d", static_cast<int>(kMaxOsUnitId));
    return 1;
  }
  put_property(ctx.pending(), "MirID", std::to_string(ctx.number));
  return 0;
}

int check_element_value(CommandContext& ctx) {
  const std::string_view value = ctx.value();
  // Quotes, commas and backslashes pass here, unlike in names; nothing is added to the pending
  // list.
  const size_t bad = value.find_first_of(kMarkupCharacters);
  if (bad == std::string_view::npos) return 0;
  print_caret_at(ctx, bad, value.size());
  std::fprintf(ctx.out(), "\nError: Invalid character \"%c\" in value at or near here", value[bad]);
  return 1;
}

int convert_number(CommandContext& ctx, uint32_t& out, const char* text, int base) {
  const char* start = text;
  // strtoull skips the same leading white space by itself; this scan only finds the sign, which
  // the conversion's result no longer shows.
  while (*start == ' ' || (*start >= '\t' && *start <= '\r'))
    ++start;
  const bool negative = *start == '-';
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, base);
  // No digits were consumed; `out` keeps its earlier value.
  if (end == text) {
    std::fprintf(ctx.out(), "\nError: Cannot convert %s to a number", text);
    return 1;
  }
  // A 32-bit unsigned conversion: too large a number gives the largest value instead of wrapping round to a
  // small one that a later range check would pass; a negative number is negated in 32 bits.
  constexpr unsigned long long kMax = std::numeric_limits<uint32_t>::max();
  // strtoull negates in 64 bits, so "-5" arrives as 2^64 - 5 and this turns it back into 5. The
  // 32-bit negation below then gives 4294967291, while "4294967296" is over the limit and gives
  // 4294967295.
  const unsigned long long magnitude = negative ? 0ULL - value : value;
  if (errno == ERANGE || magnitude > kMax) {
    out = std::numeric_limits<uint32_t>::max();
  } else {
    out = negative ? 0U - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
  }
  return 0;
}

int parse_hex_words(const char* text, uint32_t* words, size_t count) {
  if (count == 0) return 1;
  // A blank text fails before the words are cleared, so they keep their old contents; a failure
  // further down leaves them partly filled.
  while (*text == ' ')
    ++text;
  if (*text == '\0') return 1;
  for (size_t i = 0; i < count; ++i)
    words[i] = 0;
  for (; *text != '\0' && *text != ' '; ++text) {
    // Dashes may stand anywhere between the digits and count for nothing.
    if (*text == '-') continue;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return 1;
    }
    // The top word's highest four bits must be free before another shift, or a digit would be
    // lost. With one word, "123456789" fails at the 9 because 0x12345678 is already too large, yet
    // leading zeros do no harm.
    if (words[count - 1] > 0x0FFFFFFF) return 1;
    // Runs from the top word down so that each word takes the upper four bits of its lower
    // neighbour before that one is shifted. With two words, "123456789" ends as words[0] =
    // 0x23456789 and words[1] = 1.
    for (size_t i = count - 1; i > 0; --i)
      words[i] = (words[i] << 4) | (words[i - 1] >> 28);
    words[0] = (words[0] << 4) | digit;
  }
  // Only spaces may follow the number; a second group of digits makes it invalid.
  while (*text == ' ')
    ++text;
  return *text == '\0' ? 0 : 1;
}

int confirm_command(CommandContext& ctx, std::string_view warning) {
  std::FILE* out = ctx.out();
  print_text(out, warning);
  std::fputs(
      "\n\nAre you sure you wish to execute this command?\nIf so, type \"Yes\" (Note: case sensitive) ", out);
  flush_output(ctx.state().program);
  char line[kMaxLineLength + 1];
  std::string answer;
  std::FILE* in = ctx.state().program.standard_input;
  if (std::fgets(line, sizeof line, in) != nullptr) {
    for (const char* c = line; *c != '\0'; ++c) {
      if (static_cast<signed char>(*c) > 32) answer.push_back(*c);
    }
  }
  if (InterruptionRaised()) {
    // Ctrl-C at the question answers No, and only that: the command goes on as after a No.
    answer.clear();
    std::clearerr(in);
    ClearInterruption();
  }
  if (answer == "Yes") return 0;
  std::fputs("\nCommand aborted\n", out);
  return 1;
}

int require_manager(CommandContext& ctx) {
  if (ctx.state().manager_address) return 0;
  std::fputs("\nError: Command not valid until a manager is selected (SELECT MANAGER)", ctx.out());
  return 1;
}

int require_system(CommandContext& ctx) {
  // The manager is checked first, so with neither selected the user is told the step that has to
  // come first.
  if (require_manager(ctx) != 0) return 1;
  if (ctx.state().system_id) return 0;
  std::fputs("\nError: Command not valid until a system is selected (SELECT SYSTEM)", ctx.out());
  return 1;
}

}  // namespace tolvix
