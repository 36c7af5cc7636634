#include "capture/configuration.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "base/temporary_file.h"
#include "capture/capture_source.h"
#include "capture/checksum.h"
#include "capture/emitters.h"
#include "capture/line_proof.h"
#include "capture/line_writer.h"
#include "capture/name_census.h"
#include "objects/lookup.h"
#include "session/command_values.h"
#include "session/confirmation.h"
#include "session/selection_checks.h"
#include "session/value_slots.h"
#include "session/version.h"

namespace tolvix {

namespace {

constexpr const char* kStepNames[kCaptureStepCount] = {"Step1A", "Step1B", "Step1C", "Step2", "Step3"};
/// Every sixtieth dot of the progress starts a new console line.
constexpr size_t kDotsPerLine = 60;

// ---- step files -----------------------------------------------------------------------------------------

/// The temporary file of the step being written, removed should the run end before the step does: at exit
/// (a fatal condition ends the run through exit, past every destructor) and on the signals that end a run:
/// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT. The path is kept in a fixed buffer, so that the
/// signal handler only has to unlink it.
class UnfinishedStepFile {
 public:
  /// Watches `path` (the file must exist already, and signals stay blocked until the path is watched).
  static void watch(const std::string& path) {
    watched_ = 0;
    if (path.size() >= sizeof path_) return;
    std::memcpy(path_, path.c_str(), path.size() + 1);
    watched_ = 1;
    static const bool registered = std::atexit(remove_watched) == 0;
    static_cast<void>(registered);
    for (Caught& caught : caught_)
      catch_signal(caught);
  }

  /// The step's file is complete, or already gone: nothing to remove any more.
  static void forget() {
    watched_ = 0;
    for (Caught& caught : caught_)
      release_signal(caught);
  }

  /// Blocks the signals that end a run while it lives: the temporary file is created and watched before any
  /// of them can end it.
  class SignalsHeld {
   public:
    SignalsHeld() {
      sigset_t held;
      sigemptyset(&held);
      for (const Caught& caught : caught_)
        sigaddset(&held, caught.signal);
      sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

   private:
    sigset_t before_;
  };

 private:
  /// A signal that ends a run, and what it did before the step caught it.
  struct Caught {
    int signal;
    struct sigaction previous;
    bool caught;
  };

  static void remove_watched() {
    if (watched_) unlink(path_);
  }

  /// Removes the file, then lets the signal end the run as it would have without the capture.
  static void on_signal(int signal) {
    remove_watched();
    for (const Caught& caught : caught_) {
      if (caught.signal == signal) sigaction(signal, &caught.previous, nullptr);
    }
    raise(signal);
  }

  /// Only a signal that would end the run is caught: one the run ignores (started in the background) stays
  /// ignored, and one the run handles itself (Ctrl-C at the prompt, which gives the command up) ends the step
  /// as a failed step ends, the file removed with it.
  static void catch_signal(Caught& caught) {
    if (caught.caught || sigaction(caught.signal, nullptr, &caught.previous) != 0 ||
        caught.previous.sa_handler != SIG_DFL) {
      return;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    caught.caught = sigaction(caught.signal, &action, nullptr) == 0;
  }

  static void release_signal(Caught& caught) {
    if (caught.caught) sigaction(caught.signal, &caught.previous, nullptr);
    caught.caught = false;
  }

  // A step file name is at most a command line long; the temporary name adds seven characters.
  static inline char path_[2 * kMaxLineLength] = {};
  static inline volatile std::sig_atomic_t watched_ = 0;
  static inline Caught caught_[] = {
      {SIGINT, {}, false}, {SIGTERM, {}, false}, {SIGHUP, {}, false}, {SIGQUIT, {}, false}};
};

/// A step file under construction. It is written to a temporary file beside its final name and takes
/// that name only when the step is complete, so an interrupted or failed step never leaves a partial
/// step file behind; the temporary file goes on every other way out.
class StepFile {
 public:
  explicit StepFile(std::string name) : name_(std::move(name)) {}
  ~StepFile() {
    stream_.reset();
    forget_temporary();
  }
  StepFile(const StepFile&) = delete;
  StepFile& operator=(const StepFile&) = delete;

  /// Removes a step file of the name from an earlier capture, so that a step that does not complete leaves
  /// none, then creates the temporary file for reading and writing. False with errno set.
  bool create() {
    std::remove(name_.c_str());
    std::string pattern = name_ + ".XXXXXX";
    UnfinishedStepFile::SignalsHeld held;
    stream_ = OpenTemporaryFile(pattern, "w+");
    if (!stream_) return false;
    temporary_ = pattern;
    UnfinishedStepFile::watch(temporary_);
    // A step file is as readable as any file the user creates; a temporary file alone would stay private.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fileno(stream_.get()), 0666 & ~mask);
    return true;
  }

  std::FILE* stream() const { return stream_.get(); }

  /// Closes the temporary file, flushing what is buffered. False with errno set.
  bool close_stream() {
    errno = 0;
    if (std::fclose(stream_.release()) == 0) return true;
    if (errno == 0) errno = EIO;
    return false;
  }

  /// The finished step file takes its name. False with errno set.
  bool commit() {
    if (std::rename(temporary_.c_str(), name_.c_str()) != 0) return false;
    temporary_.clear();
    UnfinishedStepFile::forget();
    return true;
  }

  /// The step leaves no file: neither the temporary one nor one of its name from an earlier capture.
  void discard() {
    forget_temporary();
    std::remove(name_.c_str());
  }

 private:
  void forget_temporary() {
    if (temporary_.empty()) return;
    std::remove(temporary_.c_str());
    temporary_.clear();
    UnfinishedStepFile::forget();
  }

  std::string name_;
  std::string temporary_;
  OwnedFile stream_;
};

/// The overwrite check's test: the file can be opened for reading.
bool file_exists(const std::string& name) {
  return static_cast<bool>(OwnedFile(std::fopen(name.c_str(), "r")));
}

/// The line that names the step files of an earlier capture left should the capture end in `step`: those of
/// the steps after it, which then do not run. Empty when there are none.
std::string earlier_capture_note(const std::string& file_name, uint32_t step) {
  std::string names;
  for (uint32_t later = step + 1; later < kCaptureStepCount; ++later) {
    const std::string name = step_file_name(file_name, later);
    if (!file_exists(name)) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names.empty() ? std::string() : "\n    Step files of an earlier capture remain: " + names;
}

// ---- object iteration -----------------------------------------------------------------------------------

/// The step under way: what it reads through, where its lines go, what its emitters share, and its progress.
struct CaptureRun {
  CaptureSource& source;
  /// The storage system captured, and its name.
  SystemId system;
  std::string_view system_name;
  EmitterState& emitters;
  /// Standard output, where the progress dots go.
  std::FILE* console;
  /// Dots show the progress only while a step file is written; on the console they would mix with the
  /// script.
  bool to_file = false;
  size_t visited = 0;
};

/// How the objects of a kind are listed and read.
enum class Reader { Object, Bridge };

/// Called with an object's properties and the number of objects of its kind visited before it.
using ObjectVisit = std::function<int(const AnswerToken& object, size_t visited_before)>;

void show_progress(CaptureRun& run) {
  if (!run.to_file) return;
  std::FILE* console = run.console;
  if (run.visited % kDotsPerLine == 0) std::fputc('\n', console);
  std::fputc('.', console);
  std::fflush(console);
  ++run.visited;
}

/// Lists the kind into the object cache and copies its entries, in the order of the server's answer.
int list_kind(CaptureRun& run, ObjectKind kind, Reader reader, std::vector<CacheEntry>& entries) {
  const ListResult listed = capture_list(run.source, run.system, kind, reader == Reader::Bridge);
  if (!listed.ok()) return 1;
  for (const CacheEntry* entry : listed.entries)
    entries.push_back(*entry);
  return 0;
}

/// Reads one object's properties and hands them to `visit`; they are released afterwards.
int visit_object(CaptureRun& run, ObjectKind kind, Reader reader, const CacheEntry& entry,
                 size_t visited_before, const ObjectVisit& visit) {
  show_progress(run);
  const Reply read = capture_read(run.source, run.system, kind, entry.id, reader == Reader::Bridge);
  if (!read.ok()) return 1;
  return visit(*read.tokens, visited_before);
}

/// Visits every object of the kind for which `wanted` holds (every object without it).
int visit_objects(CaptureRun& run, ObjectKind kind, Reader reader, const ObjectVisit& visit,
                  const std::function<bool(const CacheEntry&)>& wanted = {}) {
  std::vector<CacheEntry> entries;
  if (list_kind(run, kind, reader, entries) != 0) return 1;
  size_t visited = 0;
  for (const CacheEntry& entry : entries) {
    if (wanted && !wanted(entry)) continue;
    if (visit_object(run, kind, reader, entry, visited, visit) != 0) return 1;
    ++visited;
  }
  return 0;
}

/// Folders are visited by depth, so that every folder is created after the folder that holds it: the root
/// folders (two backslashes; only a comment of theirs can be lost), then the folders below them (three),
/// then those below them, while a pass finds any.
int visit_folders_by_depth(CaptureRun& run, const ObjectVisit& visit) {
  constexpr long kRootDepth = 2;
  std::vector<CacheEntry> entries;
  if (list_kind(run, ObjectKind::Folders, Reader::Object, entries) != 0) return 1;
  size_t visited = 0;
  for (long depth = kRootDepth;; ++depth) {
    bool found = false;
    for (const CacheEntry& entry : entries) {
      if (std::count(entry.name.begin(), entry.name.end(), '\\') != depth) continue;
      found = true;
      if (visit_object(run, ObjectKind::Folders, Reader::Object, entry, visited, visit) != 0) return 1;
      ++visited;
    }
    if (!found && depth > kRootDepth) return 0;
  }
}

// ---- step bodies ----------------------------------------------------------------------------------------

/// The DR role of a virtual disk or DR group; empty for a disk outside replication.
std::string dr_role(const AnswerToken& object) {
  const std::string* role = find_token_nth(&object, "drmmode", 1);
  return role == nullptr ? std::string() : *role;
}

/// Writes the lines the step held back so far (CaptureLineWriter::write_held). 0, or 1 after the message.
int write_held_lines(CaptureRun& run) {
  return run.emitters.writer.write_held() ? 0 : 1;
}

/// Step1A: the system, its disk groups, folders, hosts and their further adapters, virtual disks outside
/// replication and containers, then the disks' settings and LUNs, and the note on renamed controllers.
int capture_step_1a(CaptureRun& run) {
  EmitterState& state = run.emitters;
  const std::string_view system_name = run.system_name;
  const auto object_emitter = [&](int (*emit)(EmitterState&, const AnswerToken&)) {
    return [&state, emit](const AnswerToken& object, size_t) { return emit(state, object); };
  };
  if (visit_objects(run, ObjectKind::DiskGroups, Reader::Bridge, object_emitter(emit_disk_group)) != 0 ||
      visit_objects(run, ObjectKind::Systems, Reader::Object, object_emitter(emit_system),
                    [&](const CacheEntry& entry) { return entry.name == system_name; }) != 0 ||
      emit_default_group_lines(state) != 0 || visit_folders_by_depth(run, object_emitter(emit_folder)) != 0 ||
      visit_objects(run, ObjectKind::Hosts, Reader::Object, object_emitter(emit_host)) != 0 ||
      write_held_lines(run) != 0) {
    return 1;
  }
  const auto vdisk_and_luns = [&](const AnswerToken& object, size_t) {
    if (!dr_role(object).empty()) return 0;
    if (emit_vdisk(state, object) != 0) return 1;
    return emit_luns(state, object, LunNameSource::CurrentObject);
  };
  const auto controller = [&](const AnswerToken& object, size_t position) {
    return emit_controller(state, object, position);
  };
  const auto hardware = [&](Hardware kind) {
    return [&state, kind](const AnswerToken& object, size_t) { return emit_hardware(state, object, kind); };
  };
  return visit_objects(run, ObjectKind::Vdisks, Reader::Bridge, vdisk_and_luns) != 0 ||
                 visit_objects(run, ObjectKind::Container, Reader::Bridge, object_emitter(emit_container)) !=
                     0 ||
                 write_held_lines(run) != 0 ||
                 visit_objects(run, ObjectKind::Power, Reader::Object, controller) != 0 ||
                 visit_objects(run, ObjectKind::DiskShelf, Reader::Bridge, hardware(Hardware::DiskShelf)) !=
                     0 ||
                 visit_objects(run, ObjectKind::Cabinet, Reader::Bridge, hardware(Hardware::Cabinet)) != 0 ||
                 visit_objects(run, ObjectKind::Disks, Reader::Bridge, hardware(Hardware::Disk)) != 0
             ? 1
             : 0;
}

/// Step1B and Step1C: the virtual disks that are sources of replication, and their LUNs.
int capture_replication_sources(CaptureRun& run, bool luns) {
  EmitterState& state = run.emitters;
  return visit_objects(run, ObjectKind::Vdisks, Reader::Bridge, [&](const AnswerToken& object, size_t) {
    if (dr_role(object) != "source") return 0;
    return luns ? emit_luns(state, object, LunNameSource::OwnName) : emit_vdisk(state, object);
  });
}

/// Step2: the DR groups this system is the source of.
int capture_dr_groups(CaptureRun& run) {
  EmitterState& state = run.emitters;
  return visit_objects(run, ObjectKind::DrGroups, Reader::Bridge, [&](const AnswerToken& object, size_t) {
    const std::string* role = required_token(state.messages, object, "drmmode");
    if (role == nullptr) return 1;
    return *role == "source" ? emit_dr_group(state, run.system, object) : 0;
  });
}

/// Step3: the LUNs of the replicated copies this system holds.
int capture_replication_copies(CaptureRun& run) {
  EmitterState& state = run.emitters;
  return visit_objects(run, ObjectKind::Vdisks, Reader::Bridge, [&](const AnswerToken& object, size_t) {
    const std::string role = dr_role(object);
    if (role != "slave" && role != "destination") return 0;
    return emit_luns(state, object, LunNameSource::CopyName);
  });
}

int capture_step_body(CaptureRun& run, uint32_t step) {
  if (emit_options_line(run.emitters) != 0) return 1;
  // The names of every kind are decided together, before the first line names any of them: the server
  // judges a name against everything in its folder.
  CaptureNames& names = run.emitters.names;
  if (!names.decided && decide_capture_names(run.source, run.system, run.emitters.prover, names) != 0)
    return 1;
  const auto body = [&run, step]() {
    switch (step) {
      case STEP_1A:
        return capture_step_1a(run);
      case STEP_1B:
        return capture_replication_sources(run, false);
      case STEP_1C:
        return capture_replication_sources(run, true);
      case STEP_2:
        return capture_dr_groups(run);
      default:
        return capture_replication_copies(run);
    }
  };
  // Each kind's creations come first, the lines that name them after (StepPart).
  return body() != 0 ? 1 : write_held_lines(run);
}

// ---- the driver -----------------------------------------------------------------------------------------

/// What a capture command's steps are given: the capture's settings, the selection it captures, and where
/// it prints.
struct CaptureSettings {
  /// The step files' name as typed; none: the steps go to the console.
  const std::optional<std::string>& file_name;
  uint32_t wwn_mode;
  std::string_view capture_date;
  std::string manager_address;
  std::string system_name;
  /// The selected system.
  SystemId system;
  /// The command's output stream, and standard output.
  std::FILE* out;
  std::FILE* console;
  /// What a fatal stop during the step prints before "Press return to exit": the command's own.
  std::string& fatal_stop_note;
  /// The command's result, where each step file joins the "files"; none in text mode.
  ResultValue* result = nullptr;
};

/// Header lines 3 to 10: what was captured, when, from where, and by which release.
bool write_header(CaptureLineWriter& writer, const CaptureSettings& settings, uint32_t step) {
  const std::string step_line = "CAPTURE CONFIGURATION " + std::string(capture_step_name(step)) + " on " +
                                std::string(settings.capture_date);
  return writer.write_comment("") && writer.write_comment(step_line) && writer.write_comment("") &&
         writer.write_comment("Manager: " + settings.manager_address) &&
         writer.write_comment("System: " + settings.system_name) && writer.write_comment("") &&
         writer.write_comment(std::string("Tolvix Build ") + kTolvixBuild + " for Quenda Version " +
                              kTolvixVersion) &&
         writer.write_comment("");
}

void print_outcome(std::FILE* out, uint32_t step, bool failed, bool unnecessary) {
  const std::string name(capture_step_name(step));
  if (failed) {
    std::fprintf(out, "\n    CAPTURE CONFIGURATION %s failed", name.c_str());
  } else if (unnecessary) {
    std::fprintf(
        out,
        "\n    CAPTURE CONFIGURATION %s complete and successful, but it was\n    determined that it was "
        "unnecessary.  File not generated.",
        name.c_str());
  } else {
    std::fprintf(out, "\n    CAPTURE CONFIGURATION %s complete and successful", name.c_str());
  }
}

void print_close_error(std::FILE* out, int error) {
  std::fprintf(out, "\nError: Cannot close ouput file.  Error detected:\n       %s", std::strerror(error));
}

/// What a capture command decides once for all its steps: how names are written, and the command
/// language every line is proved against.
struct CaptureDecisions {
  explicit CaptureDecisions(const GrammarNode* language) : prover(language) {}
  LineProver prover;
  CaptureNames names;
  DestinationNames destinations;
};

/// Runs one step into its file, or onto the console without a file name. 0, or 1 after the messages.
int capture_step(CaptureSource& source, const CaptureSettings& settings, uint32_t step,
                 CaptureDecisions& decided) {
  std::FILE* out = settings.out;
  const std::optional<std::string>& file_name = settings.file_name;
  std::unique_ptr<StepFile> file;
  std::FILE* output = settings.console;
  // Composed now: a fatal stop during the step prints it with no memory to be had.
  std::string& earlier_files = settings.fatal_stop_note;
  earlier_files = file_name ? earlier_capture_note(*file_name, step) : std::string();
  const auto ended_early = [&]() {
    std::fputs(earlier_files.c_str(), out);
    return 1;
  };
  if (file_name) {
    const std::string name = step_file_name(*file_name, step);
    std::fprintf(out, "\nGenerating file %s", name.c_str());
    file = std::make_unique<StepFile>(name);
    if (!file->create()) {
      std::fprintf(out, "\nError: Open of %s failed, %s", name.c_str(), std::strerror(errno));
      return ended_early();
    }
    output = file->stream();
  } else {
    std::fputs("\n\n\n", output);
  }
  CaptureLineWriter writer(output, out);
  EmitterState emitters(source, writer, decided.prover, settings.wwn_mode, &decided.names,
                        &decided.destinations);
  // A header that cannot be written ends the capture; the step file goes with it.
  if (file && (!writer.write_comment("") || !writer.write_comment(kChecksumStartMarker)))
    return ended_early();
  if (!write_header(writer, settings, step)) return ended_early();

  CaptureRun run{source,   settings.system,  settings.system_name,
                 emitters, settings.console, static_cast<bool>(file)};
  bool failed = capture_step_body(run, step) != 0;
  bool written = false;
  // The step file says every cut, rename and omission before the line it concerns; the console hears
  // them after the progress dots. Without a file the console has read them in the script already.
  if (file) {
    for (const std::string& note : writer.notes())
      std::fprintf(out, "\nWarning: %s", note.c_str());
  }
  // Step1A always has something to replay: it initializes the system.
  if (step == STEP_1A) emitters.written = true;

  if (file) {
    if (!write_checksum_trailer(file->stream(), out)) failed = true;
    if (!file->close_stream()) {
      print_close_error(out, errno);
      failed = true;
      file->discard();
    } else if (failed || !emitters.written) {
      file->discard();
    } else if (!file->commit()) {
      print_close_error(out, errno);
      failed = true;
      file->discard();
    } else {
      written = true;
    }
    if (settings.result) {
      ResultValue& entry =
          settings.result->member("files", ResultValue::list()).append(ResultValue::members());
      entry.add("step", ResultValue::of_text(capture_step_name(step)));
      entry.add("file", ResultValue::of_text(step_file_name(*file_name, step)));
      entry.add("written", ResultValue::of_truth(written));
    }
  } else {
    std::fflush(output);
  }
  print_outcome(out, step, failed, file && !emitters.written);
  return failed ? ended_early() : 0;
}

/// The name the server gives every storage system not yet initialized.
constexpr std::string_view kUninitializedSystemName = "Uninitialized Storage System";

/// A system not yet initialized has no configuration: its Step1A would hold the options line alone and
/// replay as a success that rebuilds nothing. 0 when the selected system can be captured (or when none is
/// selected, which each step reports), 1 after the message.
int refuse_uninitialized_system(CaptureSource& source) {
  const ServerAccess& server = source.lists.server;
  if (!server.manager_selected || !server.selected_system) return 0;
  const SystemId system = server.selected_system;
  const Reply read = capture_read(source, system, ObjectKind::Systems, *system, false);
  if (!read.ok()) return 1;
  const std::string* name = find_token_nth(read.tokens.get(), "Name", 1);
  if (name == nullptr || *name != kUninitializedSystemName) return 0;
  std::fputs("\nError: Cannot capture an uninitialized storage system", source.messages);
  return 1;
}

/// Lists the step files that exist already on `out` and asks through `confirm` before they are
/// overwritten. 0 to go on, 1 aborted.
int confirm_overwrite(std::FILE* out, const std::function<bool(std::string_view warning)>& confirm,
                      const std::string& file_name, uint32_t first_step) {
  std::vector<std::string> existing;
  for (uint32_t step = first_step; step < kCaptureStepCount; ++step) {
    std::string name = step_file_name(file_name, step);
    if (file_exists(name)) existing.push_back(std::move(name));
  }
  if (existing.empty()) return 0;
  std::fputs("\nThe following file(s) already exist:", out);
  for (const std::string& name : existing)
    std::fprintf(out, "\n   %s", name.c_str());
  // Asked whatever the input mode: a script must not overwrite a capture unseen.
  return confirm("\n\nThe above file(s) will be overwritten if you continue") ? 0 : 1;
}

}  // namespace

std::string_view capture_step_name(uint32_t step) {
  return step < kCaptureStepCount ? kStepNames[step] : "";
}

std::string step_file_name(std::string_view file_name, uint32_t step) {
  // The folders before the file's own name stay whole: only its first "." begins the extension.
  const size_t slash = file_name.rfind('/');
  const size_t own_name = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t extension = std::min(file_name.find('.', own_name), file_name.size());
  return std::string(file_name.substr(0, extension)) + "_" + std::string(capture_step_name(step)) +
         std::string(file_name.substr(extension));
}

std::string capture_date_text(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64] = {};
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

int record_capture_file_name(CommandContext& ctx) {
  copy_value_to_field(ctx, ctx.area().capture_file_name);
  return 0;
}

int capture_configuration(CommandContext& ctx, const GrammarNode* language) {
  return capture_configuration_dated(ctx, language, capture_date_text(std::time(nullptr)));
}

int capture_configuration_dated(CommandContext& ctx, const GrammarNode* language,
                                std::string_view capture_date) {
  CommandArea& area = ctx.area();
  SessionState& session = ctx.state();
  const uint32_t first_step = std::min<uint32_t>(area.capture_start_step, STEP_3);
  CaptureSource source{ListAccess{server_access(session), session.object_cache, display_options(session)},
                       ctx.out(), area.list_label};
  if (refuse_uninitialized_system(source) != 0) return 1;
  if (area.capture_file_name) {
    const auto confirm = [&ctx](std::string_view warning) { return confirm_command(ctx, warning) == 0; };
    if (confirm_overwrite(ctx.out(), confirm, *area.capture_file_name, first_step) != 0) return 1;
  }
  std::fputs(
      "\n    CAPTURE CONFIGURATION may take awhile.  Do not modify configuration\n    until command is "
      "complete.\n\n",
      ctx.out());
  // Steps without a file are the command's result: under --output json they join its text.
  std::FILE* console =
      session.program.writes_json() && !area.capture_file_name ? ctx.out() : session.program.standard_output;
  // Names are decided once per capture, from the lists of their kinds, so that all steps agree.
  CaptureDecisions decided(language);
  for (uint32_t step = first_step; step < kCaptureStepCount; ++step) {
    if (require_system(ctx) != 0) return 1;
    const CaptureSettings settings{area.capture_file_name,
                                   area.capture_wwn_mode,
                                   capture_date,
                                   session.manager_address.value_or(std::string()),
                                   session.system_name.value_or(std::string()),
                                   source.lists.server.selected_system,
                                   ctx.out(),
                                   console,
                                   area.fatal_stop_note,
                                   json_result(session)};
    if (capture_step(source, settings, step, decided) != 0) return 1;
  }
  return 0;
}

int validate_capture(CommandContext& ctx) {
  // Validation reads the file only: it needs no manager and changes nothing.
  return validate_capture_script(ctx.area().capture_file_name.value_or(std::string()), ctx.out());
}

}  // namespace tolvix
