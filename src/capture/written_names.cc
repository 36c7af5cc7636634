#include "capture/written_names.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "capture/line_writer.h"
#include "session/name_checks.h"
#include "session/object_path.h"

namespace tolvix {
namespace {

bool is_utf8_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string clean_name_component(std::string_view component) {
  // The name check refuses the characters the comment check refuses; a path's backslashes stay between
  // the components.
  std::string cleaned = clean_comment(component);
  // A quoted name is read with its parentheses counted: a ')' that closes nothing opened in the name ends
  // it, and a '(' that nothing closes makes it run on past its closing quote. Each component is paired on
  // its own, so that a folder and what it holds are cleaned alike.
  std::vector<bool> keep(cleaned.size(), true);
  std::vector<size_t> open;
  for (size_t i = 0; i < cleaned.size(); ++i) {
    if (cleaned[i] == '(') {
      open.push_back(i);
    } else if (cleaned[i] == ')') {
      if (open.empty()) {
        keep[i] = false;
      } else {
        open.pop_back();
      }
    }
  }
  for (const size_t unpaired : open)
    keep[unpaired] = false;
  std::string paired;
  for (size_t i = 0; i < cleaned.size(); ++i) {
    if (keep[i]) paired.push_back(cleaned[i]);
  }
  return paired;
}

WrittenName written_path(std::string_view server_name) {
  WrittenName written;
  for (size_t start = 0;;) {
    const size_t backslash = server_name.find('\\', start);
    written.text += clean_name_component(server_name.substr(start, backslash - start));
    if (backslash == std::string_view::npos) break;
    written.text += '\\';
    start = backslash + 1;
  }
  // The matcher skips the blanks after a name's opening quote: a path begins with its backslash, a name
  // without a folder path would lose them.
  const size_t first_kept = written.text.find_first_not_of(' ');
  written.text.erase(0, first_kept == std::string::npos ? written.text.size() : first_kept);
  const std::string_view own = last_component(server_name);
  std::string own_written = clean_name_component(own);
  if (server_name.find('\\') == std::string_view::npos) own_written = written.text;
  if (own_written.empty() && !own.empty()) {
    written.problem = NameProblem::Empty;
  } else if (own_written.size() > kMaxNameLength) {
    written.problem = NameProblem::TooLong;
  }
  return written;
}

std::string shown_value(std::string_view text) {
  std::string shown;
  for (const char c : text) {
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
  for (size_t characters = 0; end < cleaned.size(); ++characters) {
    if (characters == kMaxCommentLength) break;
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

WrittenName NameBook::find(std::string_view server_name) const {
  const auto found = names_.find(server_name);
  return found == names_.end() ? written_path(server_name) : found->second;
}

void NameBook::record(std::string server_name, WrittenName written) {
  names_.insert_or_assign(std::move(server_name), std::move(written));
}

void NameBook::leave_out(std::string_view server_name) {
  WrittenName written = find(server_name);
  if (written.problem == NameProblem::None) written.problem = NameProblem::NotCarried;
  record(std::string(server_name), std::move(written));
}

namespace {

/// The root folders under which disk groups and DR groups live: a folder below them cannot be created, so
/// their objects are written at the root.
constexpr std::string_view kRootsWithoutSubfolders[] = {"\\Disk Groups\\", "\\Data Replication\\"};

/// Where a name stands among the names of its folder: its path without a folder's final backslash.
std::string_view folder_key(std::string_view written) {
  if (!written.empty() && written.back() == '\\') written.remove_suffix(1);
  return written;
}

size_t depth_of(std::string_view name) {
  return static_cast<size_t>(std::count(name.begin(), name.end(), '\\'));
}

/// One object of the census, judged with all the others.
struct Judged {
  NameBook* book = nullptr;
  std::string_view kind;
  std::string_view keyword;
  std::string server;
  WrittenName written;
};

/// A disk group or DR group in a folder below its root, written at the root.
void move_to_root(std::string_view server, WrittenName& written) {
  for (const std::string_view root : kRootsWithoutSubfolders) {
    if (!server.starts_with(root) || depth_of(server) <= depth_of(root)) continue;
    written.moved_from = std::string(server.substr(0, server.rfind('\\') + 1));
    written.text = std::string(root) + std::string(last_component(written.text));
  }
}

}  // namespace

bool folder_is_created(std::string_view server_name) {
  constexpr size_t kRootDepth = 2;
  return (server_name.starts_with("\\Virtual Disks\\") || server_name.starts_with("\\Hosts\\")) &&
         depth_of(server_name) > kRootDepth;
}

void CaptureNames::decide(const NameCensus& census, const NameCheck& carried) {
  *this = CaptureNames();
  decided = true;
  std::vector<Judged> judged;
  const auto add = [&](NameBook& book, std::string_view kind, std::string_view keyword,
                       const std::vector<std::string>& names) {
    for (const std::string& name : names)
      judged.push_back({&book, kind, keyword, name, written_path(name)});
  };
  // Folders first, each after the folders above it: a renamed folder takes its name before what it holds.
  std::vector<std::string> folders_by_depth = census.folders;
  std::stable_sort(folders_by_depth.begin(), folders_by_depth.end(),
                   [](const std::string& a, const std::string& b) { return depth_of(a) < depth_of(b); });
  add(folders, "folder", "FOLDER", folders_by_depth);
  add(disk_groups, "disk group", "DISK_GROUP", census.disk_groups);
  add(hosts, "host", "HOST", census.hosts);
  add(vdisks, "virtual disk", "VDISK", census.vdisks);
  add(containers, "container", "CONTAINER", census.containers);
  add(dr_groups, "DR group", "DR_GROUP", census.dr_groups);
  // Snapshots are not written, but their names are the server's all the same.
  std::map<std::string, std::string_view, std::less<>> holders;
  for (const std::string& snapshot : census.snapshots) {
    holders.emplace(snapshot, "snapshot");
    snapshots.insert(snapshot);
  }

  for (Judged& object : judged) {
    if (object.keyword == "DISK_GROUP" || object.keyword == "DR_GROUP")
      move_to_root(object.server, object.written);
    // The folders a replay never creates (the root folders, those below the roots of disk groups and DR
    // groups) are kept as they are: they are only names that others may meet.
    const bool created = object.keyword != "FOLDER" || folder_is_created(object.server);
    if (!created) {
      object.written = WrittenName();
      object.written.text = object.server;
    }
    if (object.written.problem == NameProblem::None && carried && created &&
        !carried(object.keyword, folder_key(object.written.text))) {
      object.written.problem = NameProblem::NotCarried;
    }
  }
  // Names kept as they are hold their own: only a renamed one can meet another name of its folder.
  for (const Judged& object : judged) {
    const WrittenName& written = object.written;
    if (written.problem == NameProblem::None && written.text == object.server && written.moved_from.empty()) {
      holders.emplace(std::string(folder_key(written.text)), object.kind);
    }
  }
  for (Judged& object : judged) {
    WrittenName& written = object.written;
    const bool renamed = written.text != object.server || !written.moved_from.empty();
    if (written.problem == NameProblem::None && renamed) {
      const auto [holder, fresh] = holders.emplace(std::string(folder_key(written.text)), object.kind);
      if (!fresh) {
        written.problem = NameProblem::Taken;
        written.holder_kind = std::string(holder->second);
      }
    }
    object.book->record(object.server, std::move(written));
  }
}

WrittenName CaptureNames::object_name(const NameBook& book, std::string_view server_name) const {
  // The folders above the object, from the outermost; the root folder ("\\Hosts\\") is never left out.
  std::string_view path = server_name;
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  const size_t own = path.rfind('\\');
  for (size_t end = path.find('\\', 1); end != std::string_view::npos && end <= own;
       end = path.find('\\', end + 1)) {
    const std::string_view folder = server_name.substr(0, end + 1);
    if (folders.find(folder).problem != NameProblem::None) {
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
  const std::string reason =
      written.moved_from.empty()
          ? std::string("the command language cannot type its name")
          : "the command language cannot create its folder \"" + shown_value(written.moved_from) + "\"";
  return std::string(subject) + " written as \"" + shown_value(written.text) + "\": " + reason;
}

namespace {

/// "a folder", "an object": the kind with its article.
std::string with_article(std::string_view kind) {
  const bool vowel =
      !kind.empty() && std::string_view("aeiouAEIOU").find(kind.front()) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(kind);
}

}  // namespace

std::string name_problem_text(std::string_view kind, const WrittenName& written) {
  switch (written.problem) {
    case NameProblem::Empty:
      return "its name is empty without the characters the command language cannot type";
    case NameProblem::TooLong:
      return "its name is longer than " + std::to_string(kMaxNameLength) + " characters";
    case NameProblem::Taken: {
      const std::string holder = written.holder_kind.empty() || written.holder_kind == kind
                                     ? "another " + std::string(kind)
                                     : with_article(written.holder_kind);
      return "it would be written as \"" + shown_value(written.text) + "\", the name of " + holder;
    }
    case NameProblem::InFolder:
      return "its folder \"" + shown_value(written.folder) + "\" is left out";
    case NameProblem::NotCarried:
      return "the command language cannot carry its name \"" + shown_value(written.text) + "\"";
    case NameProblem::None:
      break;
  }
  return {};
}

std::string left_out_note(std::string_view subject, std::string_view kind, const WrittenName& written) {
  if (written.problem == NameProblem::InFolder) {
    return left_out_with_note(subject, "folder \"" + shown_value(written.folder) + "\"");
  }
  return std::string(subject) + " left out: " + name_problem_text(kind, written);
}

std::string left_out_with_note(std::string_view subject, std::string_view what) {
  return std::string(subject) + " left out with its " + std::string(what);
}

std::string cut_comment_note(std::string_view subject, size_t server_characters) {
  return "COMMENT of " + std::string(subject) + " cut to " + std::to_string(kMaxCommentLength) +
         " characters (the server holds " + std::to_string(server_characters) + ")";
}

}  // namespace tolvix
