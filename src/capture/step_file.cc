#include "capture/step_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/temporary_file.h"
#include "session/session.h"

namespace tolvix {

namespace {

constexpr const char* kStepNames[kCaptureStepCount] = {"Step1A", "Step1B", "Step1C", "Step2", "Step3"};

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

bool file_exists(const std::string& name) {
  return static_cast<bool>(OwnedFile(std::fopen(name.c_str(), "r")));
}

StepFile::~StepFile() {
  stream_.reset();
  forget_temporary();
}

bool StepFile::create() {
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

bool StepFile::close_stream() {
  errno = 0;
  if (std::fclose(stream_.release()) == 0) return true;
  if (errno == 0) errno = EIO;
  return false;
}

bool StepFile::commit() {
  if (std::rename(temporary_.c_str(), name_.c_str()) != 0) return false;
  temporary_.clear();
  UnfinishedStepFile::forget();
  return true;
}

void StepFile::discard() {
  forget_temporary();
  std::remove(name_.c_str());
}

void StepFile::forget_temporary() {
  if (temporary_.empty()) return;
  std::remove(temporary_.c_str());
  temporary_.clear();
  UnfinishedStepFile::forget();
}

}  // namespace tolvix
