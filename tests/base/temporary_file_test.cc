// Temporary files: a fresh private file under the pattern's name, or nothing at all.

#include "base/temporary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace tolvix {
namespace {

TEST(TemporaryFileTest, MakesAPrivateFileUnderThePatternsName) {
  const std::string directory = std::filesystem::temp_directory_path().string();
  std::string name = directory + "/tolvix-temporary-test.XXXXXX";
  // The name is passed as a pattern and rewritten in place, so from here on it holds the real file
  // name that stat and unlink need.
  OwnedFile file = OpenTemporaryFile(name, "w+");
  ASSERT_TRUE(file);
  EXPECT_EQ(std::string::npos, name.find("XXXXXX"));
  struct stat status {};
  ASSERT_EQ(0, stat(name.c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 0777u);
  std::string other = directory + "/tolvix-temporary-test.XXXXXX";
  // The first file still exists, so the same pattern has to lead to a different name.
  OwnedFile second = OpenTemporaryFile(other, "w");
  ASSERT_TRUE(second);
  EXPECT_NE(name, other);
  unlink(name.c_str());
  unlink(other.c_str());
}

TEST(TemporaryFileTest, AFileThatCannotBeMadeGivesNullWithTheReason) {
  std::string name = "/nonexistent-tolvix-directory/file.XXXXXX";
  // Cleared first, so that the ENOENT checked below comes from this call and not from an earlier
  // failure.
  errno = 0;
  EXPECT_FALSE(OpenTemporaryFile(name, "w"));
  EXPECT_EQ(ENOENT, errno);
}

}  // namespace
}  // namespace tolvix
