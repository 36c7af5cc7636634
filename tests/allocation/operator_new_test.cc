// The program's operator new when the system has no memory left, each case in a child process of its own
// under an address-space limit: the fatal path outside the client library, a std::bad_alloc that the
// library's boundary turns into 302 inside it, and null from the nothrow forms.

#include "allocation/operator_new.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "client/allocation_boundary.h"
#include "client/debug_log.h"
#include "session/fatal_exit.h"
#include "test_support/memory_limit.h"

namespace tolvix {

namespace {

using memory_limit::kBeyondTheLimit;
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

const std::string kFailureMessage = "\nError: Could not allocate " + std::to_string(kBeyondTheLimit) +
                                    " bytes for Drovex use in module operator new, line 0";

/// Asks for more than the limit leaves, as the program's own code would.
void allocate_beyond_the_limit() {
  const std::unique_ptr<char[]> block(new char[kBeyondTheLimit]);
  std::fprintf(stderr, "allocated %p", static_cast<void*>(block.get()));
}

class MemoryExhaustionDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (memory_limit::kSanitized)
      GTEST_SKIP() << "the sanitizer build cannot run under an address-space limit";
  }
  /// Run in the child first.
  static void limit() {
    if (!memory_limit::limit_address_space(memory_limit::kAddressSpace)) std::_Exit(3);
  }
  /// Standard output into standard error, which the death test reads, and nothing to read on standard input.
  static void standard_streams_to_the_test() {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(3);
  }
};

TEST_F(MemoryExhaustionDeathTest, OutsideTheClientLibraryTheRunEndsOnTheSessionsFatalPath) {
  EXPECT_EXIT(
      {
        limit();
        SessionState session;
        session.program.output_stream = stderr;
        File nothing_typed(std::fopen("/dev/null", "r"), std::fclose);
        session.program.standard_input = nothing_typed.get();
        session.command_area.fatal_stop_note =
            "\nError: Step files of an earlier capture remain: cap_Step2.txt";
        const FatalExit fatal = session_fatal_exit(session);
        const MemoryExhaustionWatch watch(fatal);
        allocate_beyond_the_limit();
      },
      ::testing::ExitedWithCode(1),
      "^" + kFailureMessage +
          "\nError: Step files of an earlier capture remain: cap_Step2.txt\n\nPress return to exit$");
}

TEST_F(MemoryExhaustionDeathTest, WithoutAWatchTheFatalPathUsesStandardOutputAndInput) {
  EXPECT_EXIT(
      {
        limit();
        standard_streams_to_the_test();
        allocate_beyond_the_limit();
      },
      ::testing::ExitedWithCode(1), "^" + kFailureMessage + "\n\nPress return to exit$");
}

TEST_F(MemoryExhaustionDeathTest, InsideTheClientLibraryTheFailureComesBackAs302AndTheRunGoesOn) {
  EXPECT_EXIT(
      {
        limit();
        DebugLog log;
        const EMClientAPIError code = GuardAllocations(log, [] {
          allocate_beyond_the_limit();
          return EMClientAPIError::EMCLIENTAPI_SUCCESS;
        });
        std::fprintf(stderr, "%d %d", static_cast<int>(CodeNumber(code)), InsideClientLibrary() ? 1 : 0);
        // Outside the library again, the same request ends the run.
        standard_streams_to_the_test();
        allocate_beyond_the_limit();
      },
      ::testing::ExitedWithCode(1), "^302 0" + kFailureMessage + "\n\nPress return to exit$");
}

TEST_F(MemoryExhaustionDeathTest, NothrowFormsReturnNullInsideAndOutsideTheClientLibrary) {
  EXPECT_EXIT(
      {
        limit();
        const std::unique_ptr<char[]> outside(new (std::nothrow) char[kBeyondTheLimit]);
        const ClientLibraryScope scope;
        const std::unique_ptr<char[]> inside(new (std::nothrow) char[kBeyondTheLimit]);
        std::exit(outside == nullptr && inside == nullptr ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace tolvix
