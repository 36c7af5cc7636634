// The files the program writes, as a cron job or another user on the machine meets them: the debug log and a
// regression reference are never written through a symbolic link planted in their place, the files the
// program creates are its owner's alone, and a file that cannot be opened fails its command.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace {

using e2e::echo;

const std::string kPrompt = "NoSystemSelected";
const std::string kExitOnError = "SET OPTIONS NOCOMMAND_DELAY ON_ERROR=EXIT_ON_ERROR";
const std::string kPrecious = "precious\n";

unsigned mode_of(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

bool is_link(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

/// An environment variable of the test process, and so of the program it starts, for as long as it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (before_) {
      setenv(name_, before_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

class PlantedFiles : public ::testing::Test {
 protected:
  /// A file of someone else's, and a link to it planted under `name` in the program's folder.
  std::string plant_link(const std::string& name) {
    const std::string target = folder_.write("target-of-" + name, kPrecious);
    EXPECT_EQ(0, symlink(target.c_str(), folder_.file(name).c_str()));
    return target;
  }
  /// Runs the commands against the server on Lisbon with the full client trace on, in the scratch folder.
  TolvixRun traced_run(const e2e::SimServer& server) {
    return run_tolvix(e2e::on_system(server, "Lisbon", {"DEBUG VEXA_FLAGS=111", "LS HOST"}), {},
                      folder_.path());
  }

  ScratchFolder folder_{"tolvix-planted"};
};

TEST_F(PlantedFiles, DebugLogIsPrivateAndNeverWrittenThroughALink) {
  e2e::SimServer server;
  ASSERT_TRUE(server.ready()) << server.ready_line();

  // Without a link the trace goes to a new log only its owner may read, the password masked.
  ASSERT_EQ(0, traced_run(server).exit_code);
  const std::string log = folder_.file("EMClientAPIDebug.txt");
  EXPECT_EQ(0600u, mode_of(log));
  EXPECT_NE(std::string::npos, file_text(log).find(" ** Request sent to server ->"));
  EXPECT_EQ(std::string::npos, file_text(log).find("helmgate-demo"));
  ASSERT_EQ(0, unlink(log.c_str()));

  // A link in the log's place, or in place of the log FILE_NAME names, is not written through; the commands
  // run all the same.
  const std::string target = plant_link("EMClientAPIDebug.txt");
  TolvixRun run = traced_run(server);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_NE(std::string::npos, run.output.find("\\Hosts\\db01")) << run.output;
  EXPECT_EQ(kPrecious, file_text(target));
  EXPECT_TRUE(is_link(log));

  const std::string named_target = plant_link("named.log");
  const ScopedVariable name("FILE_NAME", "named.log");
  run = traced_run(server);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(kPrecious, file_text(named_target));
}

TEST_F(PlantedFiles, RegressionCaptureThroughALinkFailsAndTouchesNothing) {
  const std::string target = plant_link("ref.txt");
  const TolvixRun run =
      run_tolvix({}, kExitOnError + "\nREGRESSION CAPTURE ref.txt\nLS OPTIONS\n", folder_.path());
  EXPECT_EQ(std::string(kBanner) + "\n" + kPrompt + "> \n" + kPrompt +
                "> \nError: Open of ref.txt failed, Too many levels of symbolic links",
            run.output);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ(kPrecious, file_text(target));

  // A reference the capture makes is its owner's alone.
  ASSERT_EQ(
      0, run_tolvix({}, "REGRESSION CAPTURE own.txt\nLS OPTIONS\nREGRESSION CAPTURE EXIT\n", folder_.path())
             .exit_code);
  EXPECT_EQ(0600u, mode_of(folder_.file("own.txt")));
}

// A cron job that names a script or a reference wrongly must not report success.
TEST_F(PlantedFiles, FilesThatCannotBeOpenedFailTheirCommand) {
  struct Case {
    std::string command;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"FILE missing.tlx", "\nError: Open of missing.tlx failed, No such file or directory"},
      {"REGRESSION TEST missing.ref", "\nError: Open of missing.ref failed, No such file or directory"},
      {"REGRESSION CAPTURE nowhere/ref.txt",
       "\nError: Open of nowhere/ref.txt failed, No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const TolvixRun run = run_tolvix({kExitOnError, c.command, "LS OPTIONS"}, {}, folder_.path());
    EXPECT_EQ(std::string(kBanner) + echo(kPrompt, kExitOnError) + echo(kPrompt, c.command) + c.message,
              run.output);
    EXPECT_EQ(1, run.exit_code);
  }
}

}  // namespace
