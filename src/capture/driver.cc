#include "capture/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "capture/capture_source.h"
#include "capture/checksum.h"
#include "capture/emitters.h"
#include "capture/line_proof.h"
#include "capture/line_writer.h"
#include "capture/step_file.h"
#include "capture/steps.h"
#include "objects/lookup.h"
#include "session/command_values.h"
#include "session/confirmation.h"
#include "session/selection_checks.h"
#include "session/value_slots.h"
#include "session/version.h"

namespace tolvix {

namespace {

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

/// What a capture command's steps are given: the capture's settings, the selection it captures, and where
/// it prints.
struct CaptureSettings {
  /// The step files' name as typed; none: the steps go to the console.
  const std::optional<std::string>& file_name;
  CaptureWwnMode wwn_mode;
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
                                   static_cast<CaptureWwnMode>(area.capture_wwn_mode),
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

}  // namespace tolvix
