/*
 * Runs typed command lines on a session whose management server is a table of canned answers, or a
 * sender the caller supplies, and reports a fault when a command leaves state behind. The
 * constructor sets up the session's streams, client and selected system; run() then treats a line
 * as the prompt would, executes it and hands over to check_after_command(). While the line
 * executes, answer() chooses the reply to a request. The line is also published in running_line,
 * so that an exit handler can name it if the program ends itself. The destructor closes a capture
 * still open.
 */
#include "support/fuzz_session.h"

#include <sanitizer/common_interface_defs.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "client/debug_log.h"
#include "shell/driver.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace fuzz {
namespace {

constexpr char kManager[] = "127.0.0.1:12301";
// The same name and identifier stand in the first and fifth canned answers, so the system selected
// at the start can also be found in a list the fake server returns.
constexpr char kSystemName[] = "Lisbon";
constexpr char kSystemId[] = "5000A1B2C3D4E5F600000000000000000000000A";
constexpr int kConnectError = 105;
constexpr int kReceiveError = 109;

/// One answer of the fake server: a payload, or the client library's code for a failed exchange.
struct FakeAnswer {
  int code;
  // Null for the failed exchanges, which carry a nonzero code; answer() then leaves the caller's
  // text as it was.
  const char* payload;
};

// Every list names at most two objects, each with a name: a third controller or a nameless object ends
// the program by design, and the targets look for faults, not for those ends.
constexpr std::array<FakeAnswer, 9> kAnswers = {{
    {0,
     "<SOAP:Envelope><SOAP:Body><m:getResponse xmlns:m=\"VEXA-URI\">"
     "<ArrayOfString xsd:type=\"u:string[2,2]\">"
     "<Name>Lisbon</Name><ID>5000A1B2C3D4E5F600000000000000000000000A</ID>"
     "<Name>\\Virtual Disks\\vd1</Name><ID>00010710B4080560D5AC0100009000000000D400</ID>"
     "</ArrayOfString></m:getResponse></SOAP:Body></SOAP:Envelope>"},
    {0, "<SOAP:Envelope><SOAP:Body><SuccessMsg>done</SuccessMsg></SOAP:Body></SOAP:Envelope>"},
    {0,
     "<SOAP:Envelope><SOAP:Body><NotSuccessMsg>Object does not exist</NotSuccessMsg>"
     "<MessageNum>600005</MessageNum></SOAP:Body></SOAP:Envelope>"},
    {0,
     "<SOAP:Envelope><SOAP:Body><m:getResponse xmlns:m=\"VEXA-URI\"><object>"
     "<Name>g1</Name><ID>00010710B4080560D5AC010000A000000000D500</ID><Comments>db disks</Comments>"
     "<LabelName xsd:type=\"u:string\">Disks  </LabelName><Category><TotalDisks>8</TotalDisks></Category>"
     "<ArrayOfString xsd:type=\"u:string[1,2]\"><Disk>d1</Disk><Disk>d2</Disk></ArrayOfString>"
     "<Capacity/></object></m:getResponse></SOAP:Body></SOAP:Envelope>"},
    {0,
     "<?xml version=\"1.0\"?><Envelope><Body><NsaServerOperationResponse>"
     "<object><objectid>5000A1B2C3D4E5F600000000000000000000000A</objectid><objectname>Lisbon</objectname>"
     "<objectwwn>5000-1FE1-5000-A9F0</objectwwn><state><operational>good</operational></state></object>"
     "<object><objectid>5000A1B2C3D4E5F600000000000000000000000B</objectid>"
     "<objectname>Uninitialized Storage System</objectname><objectwwn>5000-1FE1-5000-A9F8</objectwwn>"
     "</object><status><statuscode>0</statuscode></status>"
     "</NsaServerOperationResponse></Body></Envelope>"},
    {0,
     "<?xml version=\"1.0\"?><Envelope><Body><NsaServerOperationResponse><status>"
     "<statuscode>600054</statuscode><statusdescription>Invalid object</statusdescription>"
     "<nsatrace><entry><code>1</code><text>lookup</text></entry></nsatrace>"
     "</status></NsaServerOperationResponse></Body></Envelope>"},
    {0, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><html><body>Restarting</body></html>"},
    {kConnectError, nullptr},
    {kReceiveError, nullptr},
}};

/// Set while an input's line runs, for the report of a fatal end.
const std::string* running_line = nullptr;

// Silent when no line is running, as at the fuzzer's ordinary end. The pointer may be read here
// although it refers to a local of run(), because exit() does not unwind the stack.
void report_fatal_end() {
  if (running_line == nullptr) return;
  std::fprintf(stderr, "\n==fuzz== the program ended itself while running the line:\n%s\n",
               running_line->c_str());
  // Exit handlers run on top of the call to exit(), so the trace shows which code ended the
  // program.
  __sanitizer_print_stack_trace();
}

// Every session calls this, but the function's static registers the handler once per process.
void watch_fatal_ends() {
  // Registered after libFuzzer's own handler, so it runs first and the report comes before libFuzzer's.
  static const bool registered = std::atexit(report_fatal_end) == 0;
  (void)registered;
}

// A text that is present but empty still counts as left over.
bool text_absent(const OptionalText& text) {
  return !text.has_value();
}

/// Discarded, or standard error when TOLVIX_FUZZ_OUTPUT is set: to watch what an input does when run again.
std::FILE* session_output() {
  // Chosen on the first call and the same from then on; check_after_command() relies on that when
  // it compares the session's streams with this one.
  static std::FILE* const stream = std::getenv("TOLVIX_FUZZ_OUTPUT") ? stderr : discarding_stream();
  return stream;
}

}  // namespace

FuzzSession::FuzzSession() {
  watch_fatal_ends();
  RunSettings& program = state_.program;
  program.output_stream = session_output();
  program.standard_output = session_output();
  program.standard_input = empty_input_stream();
  program.sleep_milliseconds = [](uint32_t) {};
  program.client = &client_;
  program.input_mode = INPUT_INTERACTIVE;
  state_.vexa_flags = std::string();
  state_.manager_address = kManager;
  state_.user_name = "admin";
  state_.password = "s3cret";
  state_.system_name = kSystemName;
  state_.system_id = kSystemId;
  context_.session = &state_;
}

// The delegated constructor has already set up the whole session; from here on answer() passes
// each request to this sender instead of using the table.
FuzzSession::FuzzSession(CommandSender server) : FuzzSession() {
  server_ = std::move(server);
}

FuzzSession::~FuzzSession() {
  // A regression capture left open writes to a file of the scratch directory; it ends with the input.
  if (state_.flags & REGRESSION_CAPTURE)
    run_command(context_, "REGRESSION CAPTURE EXIT", CommandPause::kNone);
  if (state_.flags & REGRESSION_CAPTURE) report_fault("REGRESSION CAPTURE EXIT left the capture running");
  // The stream reads from the memory of standard_input_, so it is closed here, before the members
  // are destroyed.
  if (standard_input_stream_ != nullptr) std::fclose(standard_input_stream_);
}

// The old stream is closed before the text is replaced, since the assignment may move or free the
// buffer it reads from. The new stream reads the member in place, so the string must not change
// while the stream is open.
void FuzzSession::set_standard_input(const std::string& text) {
  if (standard_input_stream_ != nullptr) std::fclose(standard_input_stream_);
  standard_input_ = text;
  standard_input_stream_ = fmemopen(standard_input_.data(), standard_input_.size(), "r");
  if (standard_input_stream_ == nullptr) report_fault("cannot make standard input");
  state_.program.standard_input = standard_input_stream_;
}

// The table index is the sum of the request's bytes plus the number of requests the command has
// already made, modulo the table size. "Get" adds up to 288, which gives entry 0 of 9 as a
// command's first request and entry 1 as its second. The choice is repeatable, yet a command
// asking the same thing again meets another answer.
int FuzzSession::answer(const char* request, std::string& text) {
  if (server_) return server_(request, text);
  size_t choice = requests_of_command_++;
  for (const char* c = request; *c != '\0'; ++c)
    choice += static_cast<unsigned char>(*c);
  const FakeAnswer& chosen = kAnswers[choice % kAnswers.size()];
  if (chosen.payload != nullptr) text = chosen.payload;
  return chosen.code;
}

bool FuzzSession::loop_ended() const {
  return (state_.flags & (EXIT_REQUESTED | STOPPED_BY_ERROR)) != 0;
}

void FuzzSession::run(const std::string& typed) {
  // The prompt reads at most a full buffer; a line that fills it is refused and not run.
  if (typed.size() >= kMaxLineLength) return;
  // Trailing blanks and control characters go, and so do bytes from 0x80 up, which are negative as
  // signed char. A line trimmed to nothing is still run.
  std::string line = typed;
  while (!line.empty() && static_cast<signed char>(line.back()) <= ' ')
    line.pop_back();
  RunSettings& program = state_.program;
  // The streams differ while a capture is redirecting the output; the prompt and line are then
  // written to it, in the form shown_command_line() gives.
  if (program.output_stream != program.standard_output) {
    std::fprintf(program.output_stream, "\n%s%s\n", "> ", shown_command_line(state_, line).c_str());
  }
  // Starting from zero keeps a command's answers independent of how many requests earlier lines
  // made.
  requests_of_command_ = 0;
  running_line = &line;
  run_command(context_, line.c_str(), CommandPause::kNone);
  // Cleared before the checks, so that an exit from there is not reported as the program ending
  // itself.
  running_line = nullptr;
  check_after_command(line);
}

void FuzzSession::check_after_command(const std::string& line) {
  const CommandArea& area = state_.command_area;
  const std::array<const OptionalText*, 16> texts = {&area.list_label,
                                                     &area.object_name,
                                                     &area.new_name,
                                                     &area.host_name,
                                                     &area.vdisk_name,
                                                     &area.destination_disk_group,
                                                     &area.folder_path,
                                                     &area.destination_system,
                                                     &area.disk_name,
                                                     &area.source_vdisk,
                                                     &area.disk_group_name,
                                                     &area.capture_file_name,
                                                     &area.container_name,
                                                     &area.log_source_disk_group,
                                                     &area.log_destination_disk_group,
                                                     &area.request.operation_name};
  for (const OptionalText* text : texts) {
    if (!text_absent(*text)) report_fault("a command text outlived its command", line);
  }
  if (!area.request.pending_properties.empty())
    report_fault("pending properties outlived their command", line);
  if (!area.request.text.empty()) report_fault("the request text outlived its command", line);
  if (area.action != nullptr || area.command_flags != 0)
    report_fault("the command's action or flags stayed", line);
  // HALT_ON_ERROR may stand alone, but EXIT_ON_ERROR may be set only together with it.
  if ((state_.flags & EXIT_ON_ERROR) && !(state_.flags & HALT_ON_ERROR)) {
    report_fault("EXIT_ON_ERROR without HALT_ON_ERROR", line);
  }
  if (state_.program.input_mode != INPUT_INTERACTIVE) report_fault("the input mode was not restored", line);
  // An open capture legitimately keeps output_stream redirected from one command to the next, so
  // the stream is compared only when none is running. Standard output must stay the same in both
  // cases.
  const bool capturing = (state_.flags & REGRESSION_CAPTURE) != 0;
  if (!capturing && state_.program.output_stream != session_output()) {
    report_fault("the output stream stayed redirected", line);
  }
  if (state_.program.standard_output != session_output()) report_fault("standard output changed", line);
}

}  // namespace fuzz
