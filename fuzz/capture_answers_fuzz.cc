// CAPTURE CONFIGURATION from a server whose objects carry the input's names, comments and settings: the
// demo state of helmgate-sim, changed by the input, answers every request of the capture in process. The
// capture's emitters and name cleaning turn those texts into command lines; every step file it leaves must
// then be whole (its checksum validates) and pass the script check line by line, as a replay reads it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "capture/checksum.h"
#include "capture/step_file.h"
#include "session/session.h"
#include "shell/script_check.h"
#include "support/fuzz_session.h"
#include "support/fuzz_support.h"
#include "support/sim_peer.h"

using namespace tolvix;

namespace {

constexpr char kSystemId[] = "4508100000000000000000000000000000000001";
constexpr char kCaptureFile[] = "cap.txt";
constexpr size_t kMostChanges = 24;

/// The object of a map the byte chooses.
template <typename Map>
typename Map::mapped_type* chosen(Map& map, uint8_t which) {
  if (map.empty()) return nullptr;
  return &std::next(map.begin(), which % map.size())->second;
}

/// A name's last component replaced: "\Hosts\db01" with "x" gives "\Hosts\x".
void rename(std::string& name, std::string_view text) {
  const size_t slash = name.rfind('\\');
  name = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + std::string(text);
}

int number_of(std::string_view text) {
  int number = 0;
  for (char c : text.substr(0, 6)) {
    if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
  }
  return number;
}

/// One change: the first byte chooses what, the second which object, the rest is the text.
void change(sim::System& s, std::string_view line) {
  if (line.size() < 2) return;
  const uint8_t which = static_cast<uint8_t>(line[1]);
  const std::string_view text = line.substr(2);
  const uint8_t what = static_cast<uint8_t>(line[0]) % 20;
  // A nameless object ends the program by design: the last component of a name's text always shows a
  // character.
  const bool names = what == 0 || what == 2 || what == 4 || what == 6 || what == 11 || what == 14;
  const std::string_view shown = text.substr(text.rfind('\\') == text.npos ? 0 : text.rfind('\\') + 1);
  const bool shows = std::any_of(shown.begin(), shown.end(), [](char c) { return c > ' ' && c < 0x7f; });
  if (names && !shows) return;
  // A server writes names into its answers as they stand, so none holds markup (the sim's state loader
  // refuses such a name): one that did would break the answer and leave a nameless object.
  if (names && text.find_first_of("<>&") != text.npos) return;
  // A disk's label is one component of its name.
  if (what == 14 && text.find('\\') != text.npos) return;
  switch (what) {
    case 0:
      s.name = text;
      break;
    case 1:
      s.comments = text;
      break;
    case 2:
      if (auto* g = chosen(s.groups, which)) rename(g->name, text);
      break;
    case 3:
      if (auto* g = chosen(s.groups, which)) g->comments = text;
      break;
    case 4:
      if (auto* f = chosen(s.folders, which)) rename(f->name, text);
      break;
    case 5:
      if (auto* f = chosen(s.folders, which)) f->comments = text;
      break;
    case 6:
      if (auto* h = chosen(s.hosts, which)) rename(h->name, text);
      break;
    case 7:
      if (auto* h = chosen(s.hosts, which)) h->comments = text;
      break;
    case 8:
      if (auto* h = chosen(s.hosts, which)) h->ip = text;
      break;
    case 9:
      if (auto* h = chosen(s.hosts, which)) h->os = text;
      break;
    case 10:
      if (auto* h = chosen(s.hosts, which); h && !h->ports.empty()) h->ports[0] = text;
      break;
    case 11:
      // The disk's own name component, before "\ACTIVE" or a snapshot's name.
      if (auto* v = chosen(s.vdisks, which)) {
        const size_t last = v->name.rfind('\\');
        const size_t before = last == std::string::npos ? std::string::npos : v->name.rfind('\\', last - 1);
        if (before != std::string::npos) v->name.replace(before + 1, last - before - 1, text);
      }
      break;
    case 12:
      if (auto* v = chosen(s.vdisks, which)) v->comments = text;
      break;
    case 13:
      if (auto* v = chosen(s.vdisks, which)) v->os_unit_id = number_of(text);
      break;
    case 14:
      if (auto* d = chosen(s.disks, which)) d->label = text;
      break;
    case 15:
      if (auto* d = chosen(s.disks, which)) d->comments = text;
      break;
    case 16:
      if (auto* c = chosen(s.controllers, which)) c->comments = text;
      break;
    case 17:
      if (auto* l = chosen(s.luns, which)) l->number = std::max(1, number_of(text));
      break;
    case 18:
      s.console_lun_id = number_of(text);
      break;
    default:
      if (auto* g = chosen(s.groups, which)) g->occupancy_alarm = number_of(text);
      break;
  }
}

/// A session that only checks, as `tolvix --check` runs one.
int check_step_files(const std::vector<std::string>& files) {
  SessionState state;
  state.program.output_stream = fuzz::discarding_stream();
  state.program.standard_output = fuzz::discarding_stream();
  state.program.standard_input = fuzz::empty_input_stream();
  state.program.checking_only = true;
  state.program.input_mode = INPUT_SCRIPT;
  state.vexa_flags = std::string();
  CommandContext ctx;
  ctx.session = &state;
  return check_scripts(ctx, files);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = fuzz::split_lines(bytes, kMostChanges + 1);
  fuzz::ScratchDirectory scratch;
  fuzz::SimPeer server(fuzz::demo_manager());
  sim::System* lisbon = server.manager().system(kSystemId);
  if (lisbon == nullptr) fuzz::report_fault("the demo state has no Lisbon");
  for (size_t i = 1; i < lines.size(); ++i)
    change(*lisbon, lines[i]);

  fuzz::FuzzSession session(
      [&server](const char* request, std::string& answer) { return server.answer(request, answer); });
  session.state().system_id = kSystemId;
  session.state().system_name = lisbon->name;
  // The first line holds the capture's options.
  session.run("CAPTURE CONFIGURATION " + std::string(kCaptureFile) + " " + fuzz::confined(lines[0]));

  std::vector<std::string> written;
  for (uint32_t step = 0; step < kCaptureStepCount; ++step) {
    const std::string name = step_file_name(kCaptureFile, step);
    if (!std::filesystem::exists(name)) continue;
    if (validate_capture_script(name, fuzz::discarding_stream()) != 0)
      fuzz::report_fault("a step file the capture wrote does not validate", name);
    written.push_back(name);
  }
  if (!written.empty() && check_step_files(written) != 0)
    fuzz::report_fault("a step file the capture wrote fails the script check", written.front());
  return 0;
}
