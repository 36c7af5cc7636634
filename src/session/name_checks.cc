#include "session/name_checks.h"

#include <cstdio>
#include <string>

namespace tolvix {

namespace {

// The caret under the character at `index` of a checked text that ends at the cursor, in the echoed command
// line behind the prompt.
void print_caret_at(CommandContext& ctx, size_t index, size_t length) {
  const long long scanned = (ctx.cursor && ctx.line_start) ? ctx.cursor - ctx.line_start : 0;
  print_caret_under(ctx, scanned + static_cast<long long>(index) - static_cast<long long>(length));
}

}  // namespace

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

int check_comment_value(CommandContext& ctx, std::string_view property, PropertyAdder add, const char* word) {
  if (ctx.value_length > kMaxCommentLength) {
    std::fprintf(ctx.out(), "\nError: Comment too long, limit %u characters",
                 static_cast<unsigned>(kMaxCommentLength));
    return 1;
  }
  add(ctx.pending(), property, ctx.value());
  return check_characters(ctx, ctx.value_text, ctx.value_length, word);
}

int check_comment(CommandContext& ctx) {
  return check_comment_value(ctx, "comments", put_property, "comment");
}

int check_new_name(CommandContext& ctx, std::string_view property, PropertyAdder add) {
  if (ctx.value().find('\\') != std::string_view::npos) {
    std::fputs("\nError: Cannot specify directory or \\ACTIVE on the new name", ctx.out());
    return 1;
  }
  add(ctx.pending(), property, ctx.value());
  OptionalText& new_name = ctx.area().new_name;
  copy_value_to_field(ctx, new_name);
  return check_name(ctx, new_name->data(), new_name->size());
}

int check_os_unit_id(CommandContext& ctx) {
  if (ctx.number > kMaxOsUnitId) {
    std::fprintf(ctx.out(), "\nError: Maximum OS ID is %d", static_cast<int>(kMaxOsUnitId));
    return 1;
  }
  put_property(ctx.pending(), "MirID", std::to_string(ctx.number));
  return 0;
}

int check_element_value(CommandContext& ctx) {
  const std::string_view value = ctx.value();
  const size_t bad = value.find_first_of(kMarkupCharacters);
  if (bad == std::string_view::npos) return 0;
  print_caret_at(ctx, bad, value.size());
  std::fprintf(ctx.out(), "\nError: Invalid character \"%c\" in value at or near here", value[bad]);
  return 1;
}

}  // namespace tolvix
