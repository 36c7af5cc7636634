#include "shell/line_editor.h"

#include <histedit.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/owned_file.h"
#include "base/temporary_file.h"
#include "language/completion.h"
#include "language/matcher.h"
#include "shell/history_file.h"

namespace tolvix {

namespace {

constexpr int kHistoryLines = 1000;
constexpr int kDefaultColumns = 80;
constexpr char kLineEnd = '\n';
/// The name the editing prompt goes by for its terminal settings.
constexpr const char* kProgramName = "tolvix";
constexpr const char* kCompleteFunction = "tolvix-complete";
constexpr const wchar_t* kCompleteFunctionWide = L"tolvix-complete";
constexpr const wchar_t* kCompleteFunctionHelp = L"Complete the word from the command grammar";

void print_prompt(std::FILE* out, const std::string& prompt_name) {
  std::fprintf(out, "\n%s%c ", prompt_name.c_str(), '>');
  std::fflush(out);
}

/// Standard input read line by line without editing: what scripts, pipes and tests feed the prompt.
class PlainLineReader : public LineReader {
 public:
  explicit PlainLineReader(const RunSettings& program)
      : in_(program.standard_input), out_(program.standard_output) {}

  bool read_line(const std::string& prompt_name, char* line, size_t size) override {
    print_prompt(out_, prompt_name);
    errno = 0;
    if (std::fgets(line, static_cast<int>(size), in_) == nullptr) {
      // A read broken off by a signal is no end of the input.
      if (errno == EINTR) std::clearerr(in_);
      return false;
    }
    const size_t length = std::strlen(line);
    if (length + 1 == size && line[length - 1] != kLineEnd) drop_rest_of_line(in_);
    return true;
  }

 private:
  std::FILE* in_;
  std::FILE* out_;
};

struct HistoryCloser {
  void operator()(History* history) const { history_end(history); }
};

struct EditorCloser {
  void operator()(EditLine* editor) const { el_end(editor); }
};

/// The path of the history file, or empty when there is no home folder to keep it in.
std::string history_path() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  return std::string(home) + "/" + kHistoryFileName;
}

/// The file `path` leads to through every symbolic link, which need not exist yet; `path` itself when it is
/// no link, empty when it is empty or the links go round in a circle.
std::string link_target(std::string path) {
  constexpr int kMostLinks = 40;
  for (int followed = 0; !path.empty() && followed < kMostLinks; ++followed) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return path;
    target.resize(static_cast<size_t>(length));
    if (!target.starts_with('/')) {
      // A relative link leads from the folder that holds it.
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return {};
}

/// The line as the prompt loop runs it: without its trailing blanks, line end and control characters.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && static_cast<signed char>(line.back()) <= ' ')
    line.remove_suffix(1);
  return line;
}

/// The editing prompt: libedit's line editing, a history within the run and across runs with every
/// password masked, and TAB completion from the grammar.
class EditingLineReader : public LineReader {
 public:
  EditingLineReader(const RunSettings& program, const GrammarNode* root, NameSource* names)
      : root_(root), names_(names), out_(program.standard_output), history_path_(history_path()) {
    history_.reset(history_init());
    if (!history_) return;
    HistEvent event;
    history(history_.get(), &event, H_SETSIZE, kHistoryLines);
    history(history_.get(), &event, H_SETUNIQUE, 1);
    if (!history_path_.empty()) load_history();

    editor_.reset(el_init(kProgramName, program.standard_input, program.standard_output, stderr));
    if (!editor_) return;
    EditLine* editor = editor_.get();
    el_set(editor, EL_CLIENTDATA, this);
    el_set(editor, EL_EDITOR, "emacs");
    // A signal at the prompt gives the terminal back as it was before it ends the program.
    el_set(editor, EL_SIGNAL, 1);
    el_set(editor, EL_PROMPT, prompt_text);
    el_set(editor, EL_HIST, history, history_.get());
    // The wide form keeps the constant names as they are; the narrow form copies them and never frees them.
    el_wset(editor, EL_ADDFN, kCompleteFunctionWide, kCompleteFunctionHelp, complete);
    el_set(editor, EL_BIND, "^I", kCompleteFunction, nullptr);
  }

  bool ready() const { return history_ && editor_; }

  bool read_line(const std::string& prompt_name, char* line, size_t size) override {
    std::fputc(kLineEnd, out_);
    std::fflush(out_);
    prompt_ = prompt_name + "> ";
    // The terminal is set for editing before the prompt shows, so that keys typed at the prompt are never
    // echoed twice.
    el_set(editor_.get(), EL_PREP_TERM, 1);
    errno = 0;
    int count = 0;
    const char* text = el_gets(editor_.get(), &count);
    if (text == nullptr || count <= 0) {
      // The end of input is no error.
      if (count == 0) errno = 0;
      return false;
    }
    const std::string_view typed(text, static_cast<size_t>(count));
    // A line too long to run is not kept either; only as much of it is handed on as shows that it is.
    const size_t length = typed.ends_with(kLineEnd) ? typed.size() - 1 : typed.size();
    if (length < size - 1) remember(typed);
    const size_t taken = std::min(typed.size(), size - 1);
    std::memcpy(line, typed.data(), taken);
    line[taken] = '\0';
    return true;
  }

 private:
  static EditingLineReader& of(EditLine* editor) {
    void* reader = nullptr;
    el_get(editor, EL_CLIENTDATA, &reader);
    return *static_cast<EditingLineReader*>(reader);
  }

  static char* prompt_text(EditLine* editor) { return of(editor).prompt_.data(); }

  /// TAB: writes the unique candidate or the start the candidates share, and lists them when that does not
  /// settle the word.
  static unsigned char complete(EditLine* editor, int) {
    EditingLineReader& reader = of(editor);
    const LineInfo* info = el_line(editor);
    const std::string_view before(info->buffer, static_cast<size_t>(info->cursor - info->buffer));
    const Completion completion = complete_command(reader.root_, before, reader.names_);
    if (completion.replacement) {
      el_deletestr(editor, static_cast<int>(before.size() - completion.word_start));
      el_insertstr(editor, completion.replacement->c_str());
    }
    const bool settled = completion.replacement && completion.candidates.size() == 1;
    const std::string list = settled ? std::string() : format_completion_list(completion, reader.columns());
    if (list.empty()) return completion.replacement ? CC_REFRESH : CC_ERROR;
    std::fprintf(reader.out_, "%s%c", list.c_str(), kLineEnd);
    return CC_REDISPLAY;
  }

  size_t columns() {
    int columns = 0;
    if (el_get(editor_.get(), EL_GETTC, "co", &columns, nullptr) != 0 || columns <= 0)
      columns = kDefaultColumns;
    return static_cast<size_t>(columns);
  }

  /// Keeps the line in the history, every password masked, and writes the history file at once, so that a
  /// run that ends abruptly loses none of it.
  void remember(std::string_view line) {
    line = trimmed(line);
    if (line.empty()) return;
    const std::string masked = mask_passwords(root_, line);
    HistEvent event;
    history(history_.get(), &event, H_ENTER, masked.c_str());
    save_history();
  }

  /// The lines of the history file, oldest first, as the library would have loaded them.
  void load_history() {
    const OwnedFile file(std::fopen(history_path_.c_str(), "r"));
    if (!file) return;
    HistEvent event;
    for (const std::string& line : read_history_lines(file.get()))
      history(history_.get(), &event, H_ENTER, line.c_str());
  }

  /// The history goes to a new file of mode 0600 that then takes the old one's place: a reader of the file
  /// never sees it half written, and no other user may read it. Where the history file is a symbolic link
  /// the user made, the new file is made beside the file it leads to and takes that one's place, so the
  /// link stays. A history that cannot be written is left as it was; the prompt works on without it.
  void save_history() {
    const std::string target = link_target(history_path_);
    if (target.empty()) return;
    std::string temporary = target + ".XXXXXX";
    OwnedFile file = OpenTemporaryFile(temporary, "w");
    if (!file) return;
    HistEvent event;
    const bool written = history(history_.get(), &event, H_SAVE_FP, file.get()) >= 0;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
      unlink(temporary.c_str());
    }
  }

  const GrammarNode* root_;
  NameSource* names_;
  std::FILE* out_;
  std::string history_path_;
  std::string prompt_;
  // The editor goes before the history it uses.
  std::unique_ptr<History, HistoryCloser> history_;
  std::unique_ptr<EditLine, EditorCloser> editor_;
};

bool is_terminal(std::FILE* stream) {
  const int descriptor = fileno(stream);
  return descriptor >= 0 && isatty(descriptor) == 1;
}

}  // namespace

void drop_rest_of_line(std::FILE* in) {
  for (int c = std::fgetc(in); c != EOF && c != kLineEnd; c = std::fgetc(in)) {
  }
}

bool typed_at_terminal(const RunSettings& program) {
  return is_terminal(program.standard_input);
}

bool reads_from_terminal(const RunSettings& program) {
  return is_terminal(program.standard_input) && is_terminal(program.standard_output);
}

std::unique_ptr<LineReader> make_line_reader(const RunSettings& program, const GrammarNode* root,
                                             NameSource* names) {
  if (reads_from_terminal(program)) {
    auto editing = std::make_unique<EditingLineReader>(program, root, names);
    if (editing->ready()) return editing;
  }
  return std::make_unique<PlainLineReader>(program);
}

}  // namespace tolvix
