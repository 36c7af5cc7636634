// The history file read back: what the editing library writes comes back line for line, and a file someone
// else wrote gives only the lines whose escapes the library's own reader could take.

#include "shell/history_file.h"

#include <gtest/gtest.h>
#include <histedit.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tolvix {
namespace {

// A std::unique_ptr calls its deleter only for a pointer that isn't null, so fclose never gets a
// null stream here.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes the text through c_str(), so a case's text must hold no NUL byte. The rewind lets the
// reader start at the first byte instead of at the end of what was written.
File file_holding(const std::string& text) {
  File file(std::tmpfile());
  std::fputs(text.c_str(), file.get());
  std::rewind(file.get());
  return file;
}

TEST(HistoryFile, WhatTheLibraryWritesComesBackLineForLine) {
  const std::vector<std::string> lines = {
      "LS VDISK",
      "SHOW VDISK \"\\Virtual Disks\\db01\\ACTIVE\"",
      "ADD HOST h1 COMMENT=\"two  blanks\"\ttab",
      std::string("controls \x01\x1b[A and delete \x7f"),
      std::string("high bytes \xe9\x80\xff\x9b"),
      "SELECT MANAGER 10.0.0.1 USERNAME=admin PASSWORD=********",
  };
  History* kept = history_init();
  ASSERT_NE(nullptr, kept);
  HistEvent event;
  // A new libedit history has room for no entries, so without a size the lines entered below would
  // be dropped.
  history(kept, &event, H_SETSIZE, 100);
  for (const std::string& line : lines)
    history(kept, &event, H_ENTER, line.c_str());
  File saved(std::tmpfile());
  ASSERT_GE(history(kept, &event, H_SAVE_FP, saved.get()), 0);
  history_end(kept);
  std::rewind(saved.get());
  EXPECT_EQ(lines, read_history_lines(saved.get()));
}

TEST(HistoryFile, LinesTheLibraryCouldNotTakeAreLeftOut) {
  struct Case {
    const char* title;
    std::string text;
    std::vector<std::string> lines;
  };
  // Three octal digits make one byte: \0401 is \040, a blank, and then a plain 1, so LS\0401 gives
  // "LS 1", while LS\04 has too few digits and is left out. \M- sets the high bit of the character
  // after it: a is 0x61 and becomes 0xe1.
  const Case cases[] = {
      {"no cookie", "LS\\040VDISK\n", {}},
      {"another cookie", "_HiStOrY_V1_\nLS\\040VDISK\n", {}},
      {"empty file", "", {}},
      {"a blank after a backslash", "_HiStOrY_V2_\nLS\\ headerS DISK\nLS\\040HOST\n", {"LS HOST"}},
      {"a backslash at the end", "_HiStOrY_V2_\nLS\\\nEXIT\n", {"EXIT"}},
      {"octal cut short", "_HiStOrY_V2_\nLS\\04\nLS\\0401\n", {"LS 1"}},
      {"no line end at the end", "_HiStOrY_V2_\nLS\\040VDISK\nLS\\040HOST", {"LS VDISK"}},
      {"a meta escape cut short", "_HiStOrY_V2_\nA\\M-\nB\\M^\nC\\M-a\n", {"C\xe1"}},
      {"plain text and an empty line", "_HiStOrY_V2_\nEXIT\n\nHELP\n", {"EXIT", "", "HELP"}},
  };
  for (const Case& c : cases) {
    const File file = file_holding(c.text);
    EXPECT_EQ(c.lines, read_history_lines(file.get())) << c.title;
  }
}

}  // namespace
}  // namespace tolvix
