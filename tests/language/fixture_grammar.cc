/*
 * Builds a small grammar out of linked GrammarNode tables and runs single lines through
 * match_command against it. A node points to the table tried next, or to null where the command
 * ends; options lead back to their own table, so they can repeat in any order. No table length is
 * passed on, so NODE_LAST on the final node is what ends a table. Callbacks append what they were
 * given to the shared events list, or return non-zero to stop the match. Harness::match clears
 * that list and the captured output before each run, then copies both into its result.
 */
#include "fixture_grammar.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "language/matcher.h"

namespace tolvix {

namespace matcher_fixture {

std::vector<std::string> events;

namespace {

/// A keyword or slot name as a template argument, so that each node gets a callback that says who it is.
template <size_t N>
struct Tag {
  // N counts the terminating null, which is copied too, so T.text can be used as a C string. The
  // member has to be public for Tag to be allowed as a template argument.
  char text[N];
  constexpr Tag(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <Tag T>
int saw(CommandContext&) {
  events.emplace_back(T.text);
  return 0;
}

template <Tag T>
int saw_value(CommandContext& ctx) {
  events.push_back(std::string(T.text) + "=" + std::string(ctx.value()));
  return 0;
}

template <Tag T>
int saw_number(CommandContext& ctx) {
  // Records the parsed number and not the typed text, so HEX=a appears as HEX=10 and DECIMAL=00012
  // as DECIMAL=12.
  events.push_back(std::string(T.text) + "=" + std::to_string(ctx.number));
  return 0;
}

template <Tag T>
int saw_list(CommandContext& ctx) {
  std::string seen = std::string(T.text) + "=";
  for (uint32_t i = 0; i < ctx.list_count; ++i)
    seen += (i ? "," : "") + std::to_string(ctx.list_values[i]);
  events.push_back(seen);
  return 0;
}

// Adds no event, so a test recognises this callback by its message and by the failed status.
int reject(CommandContext& ctx) {
  std::fputs("\nError: Value rejected", ctx.out());
  return 1;
}

int stop_with_nine(CommandContext&) {
  return 9;
}

}  // namespace

// Tables not named in the header keep internal linkage: they are const.
extern const GrammarNode vdisk_options[];

// Shared by DISK_GROUP and the hidden GROUP, so G=g1 is recorded as DISK_GROUP=g1.
const GrammarNode group_slot[] = {
    {NODE_VALUE | NODE_LAST, saw_value<"DISK_GROUP">, vdisk_options, "Name of disk group",
     ObjectKind::DiskGroups},
};

// REDUNDANCY itself has no callback, so REDUNDANCY=vraid5 leaves the single event VRAID5.
const GrammarNode redundancy_choices[] = {
    {0, saw<"VRAID0">, vdisk_options, "VRAID0"},
    {0, saw<"VRAID1">, vdisk_options, "VRAID1"},
    {NODE_LAST, saw<"VRAID5">, vdisk_options, "VRAID5"},
};

const GrammarNode vdisk_options[] = {
    {NODE_EQUALS | NODE_QUOTED, saw_value<"COMMENT">, vdisk_options, "COMMENT"},
    {NODE_EQUALS, nullptr, group_slot, "DISK_GROUP"},
    {NODE_EQUALS | NODE_HIDDEN, nullptr, group_slot, "GROUP"},
    {NODE_HIDDEN, saw<"MIRRORED_WRITEBACK">, vdisk_options, "MIRRORED_WRITEBACK"},
    {0, saw<"READ_CACHE">, vdisk_options, "READ_CACHE"},
    {0, saw<"NOREAD_CACHE">, vdisk_options, "NOREAD_CACHE"},
    {NODE_EQUALS, nullptr, redundancy_choices, "REDUNDANCY"},
    {NODE_EQUALS | NODE_DECIMAL, saw_number<"SIZE">, vdisk_options, "SIZE"},
    {0, saw<"WRITECACHE">, vdisk_options, "WRITECACHE"},
    {NODE_LAST, saw<"WRITE_PROTECT">, vdisk_options, "WRITE_PROTECT"},
};

const GrammarNode vdisk_name[] = {
    {NODE_VALUE | NODE_LAST, saw_value<"name">, vdisk_options, "Name of virtual disk"},
};

const GrammarNode add_table[] = {
    {NODE_LAST, saw<"VDISK">, vdisk_name, "VDISK"},
};

// The value slot comes after the keywords because it accepts any token they do not claim: F is
// FULL, Fred is a name.
const GrammarNode show_selector[] = {
    {0, saw<"FULL">, nullptr, "FULL"},
    {0, saw<"NOFULL">, nullptr, "NOFULL"},
    {NODE_VALUE | NODE_LAST, saw_value<"name">, nullptr, "Name of object to show", ObjectKind::Vdisks},
};

// DISK is also the beginning of DISK_GROUP, which lets tests set a keyword typed in full against
// an abbreviation.
const GrammarNode ls_table[] = {
    {0, saw<"DISK">, show_selector, "DISK"},
    {0, saw<"DISK_GROUP">, show_selector, "DISK_GROUP"},
    {NODE_LAST, saw<"VDISK">, show_selector, "VDISK"},
};

const GrammarNode delete_slot[] = {
    {NODE_VALUE | NODE_LAST, saw_value<"name">, nullptr, "Name of object to delete"},
};

const GrammarNode count_slot[] = {
    {NODE_VALUE | NODE_DECIMAL | NODE_LAST, saw_number<"COUNT">, number_options, "Number of copies"},
};

const GrammarNode counts_slot[] = {
    {NODE_VALUE | NODE_DECIMAL | NODE_LIST | NODE_LAST, saw_list<"COUNTS">, number_options,
     "Numbers of copies"},
};

const GrammarNode number_options[] = {
    {NODE_EQUALS | NODE_HEX, saw_number<"HEX">, number_options, "HEX"},
    {NODE_EQUALS | NODE_OCTAL, saw_number<"OCTAL">, number_options, "OCTAL"},
    {NODE_EQUALS | NODE_DECIMAL, saw_number<"DECIMAL">, number_options, "DECIMAL"},
    {NODE_EQUALS | NODE_HEX | NODE_DECIMAL, saw_number<"MIXED">, number_options, "MIXED"},
    {NODE_EQUALS | NODE_DECIMAL | NODE_LIST, saw_list<"LIST">, number_options, "LIST"},
    {NODE_EQUALS | NODE_HEX | NODE_LIST, saw_list<"HEXLIST">, number_options, "HEXLIST"},
    {NODE_EQUALS | NODE_OCTAL | NODE_LIST, saw_list<"OCTLIST">, number_options, "OCTLIST"},
    {NODE_DECIMAL, saw_number<"PLAIN">, number_options, "PLAIN"},
    {0, nullptr, count_slot, "COUNT"},
    {0, nullptr, counts_slot, "COUNTS"},
    {NODE_EQUALS | NODE_DECIMAL, reject, number_options, "REJECT"},
    {NODE_LAST, stop_with_nine, number_options, "STOP"},
};

const GrammarNode file_slot[] = {
    {NODE_VALUE | NODE_FILE_NAME | NODE_LAST, saw_value<"file">, nullptr,
     "Script filename containing Tolvix commands"},
};

const GrammarNode root[] = {
    {0, saw<"ADD">, add_table, "ADD"},
    {NODE_HIDDEN | NODE_EXACT, saw<"DEBUG">, nullptr, "DEBUG"},
    {0, saw<"DELETE">, delete_slot, "DELETE"},
    {0, saw<"EXIT">, nullptr, "EXIT"},
    {0, nullptr, file_slot, "FILE"},
    {0, saw<"LOCATE">, nullptr, "LOCATE"},
    {0, saw<"LS">, ls_table, "LS"},
    {0, nullptr, number_options, "NUMBERS"},
    {NODE_NO_MATCH, saw<"OLD">, nullptr, "OLD"},
    {NODE_DISABLED, saw<"RETIRED">, nullptr, "RETIRED"},
    {NODE_HIDDEN, saw<"SHOW">, show_selector, "SHOW"},
    {NODE_LAST, saw<"SHUTDOWN">, nullptr, "SHUTDOWN"},
};

Harness::Harness() {
  session.program.output_stream = output.get();
  // Points ctx at this object's own session member, so a Harness has to stay where it was built.
  ctx.session = &session;
}

std::string Harness::take_output() {
  return output.take();
}

MatchResult Harness::match(const std::string& line, const GrammarNode* table) {
  events.clear();
  take_output();
  ctx.cursor = line.data();
  // Must be set together with the cursor, since the matcher is given no other end of the line.
  ctx.remaining = static_cast<uint32_t>(line.size());
  MatchResult result;
  result.status = match_command(table, ctx);
  // The offset is only meaningful while the caller's line is alive; ctx keeps pointing into that
  // string after the return.
  result.cursor = ctx.cursor - line.data();
  result.remaining_agrees = ctx.cursor + ctx.remaining == line.data() + line.size();
  result.output = take_output();
  result.events = events;
  return result;
}

}  // namespace matcher_fixture

}  // namespace tolvix
