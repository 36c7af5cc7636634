#pragma once
// What the end-to-end capture tests read back: the lines of a step file, how often a text occurs in the
// program's output, and the note the demo's capture carries.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

/// The one note a capture of the demo's Lisbon carries: it presents the snapshot web01\snap01 as a LUN.
inline const std::string kDemoSnapshotLunNote =
    "LUN 2 of snapshot \"\\Virtual Disks\\web01\\snap01\" to host \"\\Hosts\\Web\\web01\" not captured: a "
    "replay "
    "does not recreate snapshots, which hold the data of a moment";

/// The lines of a file, without their line ends.
inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  return lines;
}

/// How often `part` occurs in `text`, occurrences not overlapping.
inline size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

}  // namespace e2e
