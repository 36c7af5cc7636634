/*
 * Turns names and comments from the server into text a step file can hold, and words the notes
 * about each change or omission. A path is cleaned component by component and judged by its last
 * one. NameBook then compares the results across a whole kind to settle clashes, so decide must
 * run before find can report Taken. CaptureNames puts the folders above an object ahead of the
 * object's own verdict. The note functions turn the resulting WrittenName into sentences.
 */
#include "capture/capture_names.h"

#include <cstdio>
#include <set>

#include "capture/line_writer.h"

namespace tolvix {
namespace {

bool is_utf8_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// The component of the path that names the object: before the final backslash of a folder's name.
std::string_view last_component(std::string_view path) {
  // Without this, "\Hosts\" would give an empty component instead of "Hosts".
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  const size_t backslash = path.rfind('\\');
  return backslash == std::string_view::npos ? path : path.substr(backslash + 1);
}

}  // namespace

std::string clean_name_component(std::string_view component) {
  // The name check refuses the characters the comment check refuses; a path's backslashes stay between
  // the components.
  return clean_comment(component);
}

WrittenName written_path(std::string_view server_name) {
  WrittenName written;
  for (size_t start = 0;;) {
    const size_t backslash = server_name.find('\\', start);
    // At the last component backslash is npos, and the huge length is clamped by substr to the
    // rest of the name. The leading backslash of "\Hosts\db01" yields an empty first component, so
    // the separators come out unchanged.
    written.text += clean_name_component(server_name.substr(start, backslash - start));
    if (backslash == std::string_view::npos) break;
    written.text += '\\';
    start = backslash + 1;
  }
  const std::string_view own = last_component(server_name);
  const std::string own_written = clean_name_component(own);
  // Only a component that cleaning emptied is a problem; one already empty on the server passes.
  // The limit applies after cleaning: 32 bytes pass, 33 do not.
  if (own_written.empty() && !own.empty()) {
    written.problem = NameProblem::Empty;
  } else if (own_written.size() > kCaptureNameLimit) {
    written.problem = NameProblem::TooLong;
  }
  return written;
}

std::string shown_value(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    // Unsigned, so that %02X gives at most two digits and the escape fits the five bytes with its
    // terminator.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 126 || c == '"') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      shown += escaped;
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

std::string cut_comment(std::string_view cleaned) {
  size_t end = 0;
  // Each pass takes one character: its first byte, then its continuation bytes. With 127 ASCII
  // letters followed by a two-byte character, the cut falls at byte 129, not inside the character.
  for (size_t characters = 0; end < cleaned.size(); ++characters) {
    if (characters == kCaptureCommentLimit) break;
    ++end;
    while (end < cleaned.size() && is_utf8_continuation(cleaned[end]))
      ++end;
  }
  return std::string(cleaned.substr(0, end));
}

size_t character_count(std::string_view text) {
  size_t count = 0;
  for (const char c : text) {
    if (!is_utf8_continuation(c)) ++count;
  }
  return count;
}

void NameBook::decide(const std::vector<std::string>& server_names) {
  names_.clear();
  decided_ = true;
  // Names kept as they are hold their own: only a renamed one can meet another name.
  std::set<std::string, std::less<>> taken;
  for (const std::string& name : server_names) {
    WrittenName written = written_path(name);
    // Unchanged names are reserved in a pass of their own, so a renamed one listed earlier cannot
    // claim the name of a later one. This test must precede the move below, which empties written.
    if (written.problem == NameProblem::None && written.text == name) taken.insert(name);
    names_.emplace(name, std::move(written));
  }
  for (const std::string& name : server_names) {
    WrittenName& written = names_.find(name)->second;
    // A name that already has a problem reserves nothing, so it cannot block another object's
    // name.
    if (written.problem != NameProblem::None || written.text == name) continue;
    if (!taken.insert(written.text).second) written.problem = NameProblem::Taken;
  }
}

WrittenName NameBook::find(std::string_view server_name) const {
  const auto found = names_.find(server_name);
  return found == names_.end() ? written_path(server_name) : found->second;
}

WrittenName CaptureNames::object_name(const NameBook& book, std::string_view server_name) const {
  // The folders above the object, from the outermost; the root folder ("\Hosts\") is never left out.
  std::string_view path = server_name;
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  const size_t own = path.rfind('\\');
  // Starting at 1 skips the leading backslash. For "\Hosts\a\b" the lookups are "\Hosts\" and
  // "\Hosts\a\"; for the folder "\Hosts\a\" only "\Hosts\", since a folder is not its own
  // container.
  for (size_t end = path.find('\\', 1); end != std::string_view::npos && end <= own;
       end = path.find('\\', end + 1)) {
    const std::string_view folder = server_name.substr(0, end + 1);
    if (folders.find(folder).problem != NameProblem::None) {
      // A copy, so the book keeps the object's own verdict while the caller sees InFolder in its
      // place.
      WrittenName written = book.find(server_name);
      written.problem = NameProblem::InFolder;
      written.folder = std::string(folder);
      return written;
    }
  }
  return book.find(server_name);
}

std::string note_subject(std::string_view kind, std::string_view server_name) {
  return std::string(kind) + " \"" + shown_value(server_name) + "\"";
}

std::string renamed_note(std::string_view subject, const WrittenName& written) {
  return std::string(subject) + " written as \"" + shown_value(written.text) +
         "\": the command language cannot type its name";
}

std::string name_problem_text(std::string_view kind, const WrittenName& written) {
  switch (written.problem) {
    case NameProblem::Empty:
      return "its name is empty without the characters the command language cannot type";
    case NameProblem::TooLong:
      return "its name is longer than " + std::to_string(kCaptureNameLimit) + " characters";
    case NameProblem::Taken:
      return "it would be written as \"" + shown_value(written.text) + "\", the name of another " +
             std::string(kind);
    case NameProblem::InFolder:
      return "its folder \"" + shown_value(written.folder) + "\" is left out";
    case NameProblem::None:
      break;
  }
  return {};
}

std::string left_out_note(std::string_view subject, std::string_view kind, const WrittenName& written) {
  if (written.problem == NameProblem::InFolder) {
    return left_out_with_note(subject, "folder \"" + shown_value(written.folder) + "\"");
  }
  // Needs a problem other than None, which would leave nothing after the colon.
  return std::string(subject) + " left out: " + name_problem_text(kind, written);
}

std::string left_out_with_note(std::string_view subject, std::string_view what) {
  return std::string(subject) + " left out with its " + std::string(what);
}

std::string cut_comment_note(std::string_view subject, size_t server_characters) {
  return "COMMENT of " + std::string(subject) + " cut to " + std::to_string(kCaptureCommentLimit) +
         " characters (the server holds " + std::to_string(server_characters) + ")";
}

}  // namespace tolvix
