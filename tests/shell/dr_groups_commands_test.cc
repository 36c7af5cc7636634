// The DR group command lines through the command driver: each needs a selected system, and a refused value
// fails the line while it is matched, before anything is sent (a forbidden character with the caret under
// it). The actions on their values are tested with the commands (tests/commands/dr_groups_test.cc), the
// keywords in the grammar's tables.

#include <gtest/gtest.h>

#include <string>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

using DrGroupCommandTest = ScriptedCommandTest;

TEST_F(DrGroupCommandTest, EveryCommandNeedsASelectedSystem) {
  expect_each_needs_a_system({"ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto",
                              "SET DR_GROUP drg1 SUSPEND", "SET DR_GROUP drg1 ADD_VDISK=test01",
                              "SET DR_GROUP drg1 DELETE_VDISK=test01", "DELETE DR_GROUP drg1", "LS DR_GROUP",
                              "SHOW DR_GROUP"});
}

TEST_F(DrGroupCommandTest, RefusedValuesFailWhileMatching) {
  const std::string log_size_message =
      "\nError: Invalid Max Log Size value, possible values between 278528 (136MB) and 4294967296 (2TB)";
  struct Case {
    std::string line;
    std::string output;
  };
  const Case cases[] = {
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=278527", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=4294967297", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=1", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=278528.0", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=+278528", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=-0", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=99999999999999999999", log_size_message},
      {"ADD DR_GROUP drg2 MAX_LOG_SIZE=4294967297 VDISK=web01 DESTINATION_SYSTEM=Porto", log_size_message},
      {"SET DR_GROUP drg1 NAME=\"\\Data Replication\\drg9\"",
       "\nError: Cannot specify directory or \\ACTIVE on the new name"},
      {"SET DR_GROUP drg1 COMMENT=\"" + std::string(129, 'c') + "\"",
       "\nError: Comment too long, limit 128 characters"},
      {"ADD DR_GROUP drg2 COMMENT=\"" + std::string(129, 'c') + "\"",
       "\nError: Comment too long, limit 128 characters"},
      {"ADD DR_GROUP drg2 COMMENT=\"a%b\"",
       std::string(37, ' ') + "^\nError: Invalid character \"%\" in comments at or near here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(run(c.line));
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(c.output, fresh_output());
  }
}

}  // namespace

}  // namespace tolvix
