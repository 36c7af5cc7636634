#pragma once
// A small grammar in the shape of the command language, and a harness that runs one line through the matcher
// with the output captured, for the matcher, help and completion tests.

#include <string>
#include <vector>

#include "language/grammar_node.h"
#include "session/session.h"
#include "test_support/captured_stream.h"

namespace tolvix {

namespace matcher_fixture {

/// What the fixture's callbacks saw, in order: "ADD", "name=db01", "SIZE=10", "LIST=1,2,3".
extern std::vector<std::string> events;

/// The root table (the disk group slot names existing disk groups, the name to show existing virtual disks):
///   ADD VDISK <name> [COMMENT="..." DISK_GROUP=<group> GROUP=<group>(hidden) MIRRORED_WRITEBACK(hidden)
///                     READ_CACHE NOREAD_CACHE REDUNDANCY=VRAID0|VRAID1|VRAID5 SIZE=<decimal> WRITECACHE
///                     WRITE_PROTECT]...
///   DEBUG (hidden, typed in full only)   DELETE <name>   EXIT   FILE <script>   LOCATE   LS
///   DISK|DISK_GROUP|VDISK [FULL|NOFULL|<name>]   NUMBERS [HEX= OCTAL= DECIMAL= LIST= HEXLIST= OCTLIST= PLAIN
///   <decimal> COUNT <decimal> REJECT= STOP=]...   OLD (listed, never matched)   RETIRED (disabled)   SHOW
///   (hidden) [FULL|NOFULL|<name>]
extern const GrammarNode root[];
/// A table of one node: the FILE script name slot.
extern const GrammarNode file_slot[];
/// The NUMBERS options, one of each number kind.
extern const GrammarNode number_options[];

/// One line run through the matcher, with everything it left behind.
struct MatchResult {
  int status = -1;
  /// Where the cursor stood afterwards, from the start of the line.
  long cursor = -1;
  /// Whether `remaining` still counted the characters from the cursor to the end of the line.
  bool remaining_agrees = false;
  /// What the match wrote to the output stream.
  std::string output;
  /// What the callbacks saw.
  std::vector<std::string> events;
};

/// Owns a session whose output stream is captured in memory.
class Harness {
 public:
  Harness();

  /// Runs `line` from `table` as the driver does: cursor at the start, remaining its length.
  MatchResult match(const std::string& line, const GrammarNode* table = root);
  /// What was written to the output stream since the last call.
  std::string take_output();

  test_support::CapturedStream output;
  SessionState session;
  CommandContext ctx;
};

}  // namespace matcher_fixture

}  // namespace tolvix
