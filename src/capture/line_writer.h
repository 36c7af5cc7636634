#pragma once
// The line writer of CAPTURE CONFIGURATION: the command line under construction with its length limit
// and letter case, and the command and comment lines it writes to the step's output.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tolvix {

/// The line buffer holds a command line and its terminator: at most 2047 characters.
constexpr size_t kCaptureLineCapacity = 2048;
/// The longest comment text on one line: "! " and the text must fit the 2047 characters the script reader
/// takes for one line, or the replay of the step file stops at that line.
constexpr size_t kCommentLineTextLimit = kCaptureLineCapacity - 1 - 2;

/// Whether a line can go without a piece: a property the line sets besides what it is for.
enum class Need { Required, Optional };

/// The parts of a step file, in the order they are written. Each kind's objects are created before the lines
/// that name them, so that a replay reads each kind's list about once: every creation changes its kind's
/// names, and a lookup after it reads the kind's list again.
enum class StepPart : uint8_t {
  /// Written at once, in the order the objects are visited: the system, disk groups, folders, hosts, virtual
  /// disks, containers and DR groups, and the notes that speak of them.
  Creations,
  /// SET HOST ... ADD_WORLD_WIDE_NAME: the hosts' further adapters, after all the hosts.
  Adapters,
  /// SET VDISK and SET DR_GROUP lines, after the virtual disks, containers and DR groups they name.
  Settings,
  /// ADD LUN, after the hosts and virtual disks they name.
  Presentations,
};

/// One piece of the line under construction, where it stands and what form it has, so that the line can
/// be proved piece by piece and a piece the command language cannot carry can be taken out again.
struct LinePiece {
  enum class Form {
    Word,           // a keyword or a plain value: ADD, READ_CACHE, the LUN number
    Quoted,         // "name"
    Setting,        // KEYWORD=value
    QuotedSetting,  // KEYWORD="value"
  };
  Form form = Form::Word;
  /// The piece's first character (after the blank before it) and the end of the piece.
  size_t begin = 0;
  size_t end = 0;
  /// Settings: where the value begins, after the '='; its opening quote for a quoted setting.
  size_t value_begin = 0;
  Need need = Need::Required;
  /// The value as the capture was given it, before the line's letter case: what a note names.
  std::string given;
};

/// Writes the command and comment lines of one step. Every operation returns false after it has printed
/// its message; the emitter then fails its step.
class CaptureLineWriter {
 public:
  /// Lines go to `output`, messages to `messages`.
  CaptureLineWriter(std::FILE* output, std::FILE* messages) : output_(output), messages_(messages) {}

  /// Empties the line, then appends `word`.
  bool begin_line(std::string_view word);
  /// Appends a blank and the text.
  bool append_keyword(std::string_view text, Need need = Need::Required);
  /// Appends a blank and the text in double quotes.
  bool append_quoted(std::string_view text);
  /// Appends a blank and keyword=value.
  bool append_setting(std::string_view keyword, std::string_view value, Need need = Need::Required);
  /// Appends a blank and keyword="value".
  bool append_quoted_setting(std::string_view keyword, std::string_view value, Need need = Need::Required);

  /// The pieces of the line under construction, in line order.
  const std::vector<LinePiece>& pieces() const { return pieces_; }
  /// The text of a piece as the line holds it.
  std::string_view piece_text(size_t index) const;
  /// A setting's keyword, or a word piece's text.
  std::string_view piece_keyword(size_t index) const;
  /// Takes a piece out of the line under construction.
  void drop_piece(size_t index);
  /// Writes the line under construction and a newline.
  bool write_line();
  /// Writes a finished line, composed earlier, and a newline.
  bool write_line(std::string_view line);
  /// Writes "! " and the text as comment lines, broken at blanks where the text is too long for one.
  bool write_comment(std::string_view text);
  /// Writes the text as a comment, which the console hears too (notes()).
  bool write_note(std::string_view text);
  /// The console hears the text among the notes, with no comment line of its own.
  void hear(std::string_view text);

  /// Lines, comments and notes from now on belong to `part`; all but the creations are held back until
  /// write_held. Returns the part they belonged to before.
  StepPart begin_part(StepPart part);
  /// Writes the lines held back, part after part, each in the order it was given; the console hears their
  /// notes in the same order.
  bool write_held();
  /// The notes written so far, in the order the step file holds them.
  const std::vector<std::string>& notes() const { return notes_; }

  /// The line under construction.
  const std::string& line() const { return line_; }
  std::FILE* output() const { return output_; }

 private:
  bool append(std::string_view piece, LinePiece::Form form, Need need, std::string_view given);
  bool write_text(std::string_view text);

  std::FILE* output_;
  std::FILE* messages_;
  std::string line_;
  std::vector<LinePiece> pieces_;

  /// The text and notes of a part held back.
  struct HeldPart {
    std::string text;
    std::vector<std::string> notes;
  };
  static constexpr size_t kHeldParts = 3;
  HeldPart* held_part();

  StepPart part_ = StepPart::Creations;
  std::array<HeldPart, kHeldParts> held_;
  std::vector<std::string> notes_;
};

/// Lines written while it lives belong to one part of the step.
class StepPartScope {
 public:
  StepPartScope(CaptureLineWriter& writer, StepPart part)
      : writer_(writer), before_(writer.begin_part(part)) {}
  ~StepPartScope() { writer_.begin_part(before_); }
  StepPartScope(const StepPartScope&) = delete;
  StepPartScope& operator=(const StepPartScope&) = delete;

 private:
  CaptureLineWriter& writer_;
  StepPart before_;
};

/// A comment value as the capture writes it: every non-printable character and every character of
/// ?"/\<>|:&+,% removed, so that the COMMENT replays through the comment check. May come out empty.
std::string clean_comment(std::string_view text);

}  // namespace tolvix
