#include "session/command_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "session/session.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

// The request layer is tested with the settings themselves; what the session contributes to them is read
// here: its options, its flags and its streams.
TEST(ExchangeSettingsOfASession, CarryTheOptionsFlagsStreamsAndClient) {
  struct Case {
    const char* title;
    uint32_t flags;
    bool dump_traffic;
    bool retry_info;
  };
  const Case cases[] = {
      {"no flags", 0, false, false},
      {"dump", DUMP_TRAFFIC, true, false},
      {"retry info", RETRY_INFO, false, true},
      {"both, among others", DUMP_TRAFFIC | RETRY_INFO | HALT_ON_ERROR, true, true},
  };
  std::FILE* const output = stderr;
  std::FILE* const standard_output = stdout;
  test_support::ScriptedClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SessionState session;
    session.flags = c.flags;
    session.program.retries_minutes = 3;
    session.program.output_stream = output;
    session.program.standard_output = standard_output;
    session.program.client = &client.link;
    session.vexa_flags = "111";

    const ExchangeSettings settings = exchange_settings(session);
    EXPECT_EQ(3u, settings.retries_minutes);
    EXPECT_EQ(c.dump_traffic, settings.dump_traffic);
    EXPECT_EQ(c.retry_info, settings.retry_info);
    EXPECT_EQ("111", settings.client_trace_flags);
    // The dump goes with the messages, the retry progress to standard output, whatever the capture.
    EXPECT_EQ(output, settings.dump);
    EXPECT_EQ(standard_output, settings.progress);
    EXPECT_EQ(&session.program.sleep_milliseconds, settings.sleep);
    EXPECT_EQ(&client.link, settings.client);
  }
}

}  // namespace

}  // namespace tolvix
