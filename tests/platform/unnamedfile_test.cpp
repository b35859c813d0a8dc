/*
 * Checks UnnamedFile on a real disk: bytes come back from the offsets they were written at, a
 * closed file leaves its folder empty, and a missing folder makes create return false. Where a
 * Folder is used it is declared before the UnnamedFile, so the file is closed before its folder is
 * removed.
 */
#include "platform/unnamedfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace halvorix::platform {
namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path = fs::temp_directory_path() / ("unnamedfile-test-" + std::to_string(::rand()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
  bool empty() const { return fs::is_empty(path); }
};

TEST(UnnamedFileTest, WritesAndReadsAtOffsetsAndLeavesNoNameInItsFolder) {
  Folder folder;
  std::string where = folder.path.string();
  UnnamedFile file;
  ASSERT_TRUE(file.create(where));
  EXPECT_EQ(where, folder.path.string());
#ifndef _WIN32
  // Windows removes it when it is closed; elsewhere it has no name from the start.
  EXPECT_TRUE(folder.empty());
#endif
  const std::string text(3 << 20, 'x');
  ASSERT_EQ(file.writeAt(text.data(), text.size(), 0), 0);
  ASSERT_EQ(file.writeAt("HEAD", 4, 0), 0);
  ASSERT_EQ(file.writeAt("tail", 4, static_cast<std::int64_t>(text.size())), 0);
  char buf[8] = {};
  ASSERT_EQ(file.readAt(buf, 4, 0), 0);
  EXPECT_EQ(std::string(buf, 4), "HEAD");
  // Starts 4 bytes before the old end, at 3145724, so the 8 bytes span the last x's and the
  // appended word.
  ASSERT_EQ(file.readAt(buf, 8, static_cast<std::int64_t>(text.size()) - 4), 0);
  EXPECT_EQ(std::string(buf, 8), "xxxxtail");
  // Nothing is there past the end.
  EXPECT_EQ(file.readAt(buf, 8, static_cast<std::int64_t>(text.size())), EIO);
}

TEST(UnnamedFileTest, AFileClosedIsGoneAndAFolderMissingIsTold) {
  Folder folder;
  {
    // The inner scope destroys the file, and so closes it, before the folder is looked at.
    std::string where = folder.path.string();
    UnnamedFile file;
    ASSERT_TRUE(file.create(where));
  }
  EXPECT_TRUE(folder.empty());
  std::string missing = (folder.path / "not-there").string();
  UnnamedFile file;
  EXPECT_FALSE(file.create(missing));
  EXPECT_FALSE(file.isOpen());
}

TEST(UnnamedFileTest, NoFolderGivenMeansTheSystemsTemporaryFolder) {
  // Left empty, so that create has to fill in the folder it chose.
  std::string where;
  UnnamedFile file;
  ASSERT_TRUE(file.create(where));
  EXPECT_FALSE(where.empty());
  EXPECT_TRUE(fs::is_directory(where));
}

}  // namespace
}  // namespace halvorix::platform
