/*
 * Checks by table that last_component gives the text after the final backslash once one trailing
 * backslash is dropped, so a folder is named like any object and a lone backslash gives an empty
 * name.
 */
#include "session/object_path.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tolvix {

namespace {

TEST(LastComponentTest, NamesTheObjectAFolderIncluded) {
  struct Case {
    std::string_view path;
    std::string_view own_name;
  };
  const Case cases[] = {
      {"\\Virtual Disks\\db\\ACTIVE", "ACTIVE"},
      {"\\Hosts\\lab\\", "lab"},
      {"\\Hosts\\", "Hosts"},
      {"Disk Group 1", "Disk Group 1"},
      {"\\", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.own_name, last_component(c.path)) << c.path;
}

}  // namespace

}  // namespace tolvix
