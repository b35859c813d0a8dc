#include "core/output/partfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/rooms.h"
#include "tests/core/tempfolder.h"

namespace halvorix::test {
namespace {

class PartFileTest : public testing::TempFolder {
 protected:
  std::string path(int n) const { return dir + "/part_" + std::to_string(n) + ".sql"; }
  static std::string read(const std::string& p) { return testing::readFile(p); }
};

// File descriptors the process has open.
std::size_t openFiles() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Text of `n` bytes that differs from file to file and from place to place.
std::string textOf(std::size_t n, int file) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + file) % 26);
  return s;
}

// Files closed in the background are whole by the time the next one goes to disk, and all of them
// once `close` or `waitForWrites` returns; each is created, also when nothing is written to it,
// and closed.
TEST_F(PartFileTest, FilesClosedInTheBackgroundAreWhole) {
  constexpr std::size_t block = PartFile::writeBufferSize;
  // Sizes around the block, written in pieces small and large (a piece of a block or more is
  // written directly, after what is queued).
  const struct {
    std::size_t size;
    std::size_t piece;
  } files[] = {
      {0, 1},
      {10, 3},
      {block - 1, 4096},
      {block, block},
      {block + 1, 1000},
      {3 * block, 7},
      {2 * block + 5, block + 1},
      {block / 2, 1000},
      {1, 1},
      {5 * block + 3, 3 * block},
      {0, 1},
      {block - 7, block / 3},
  };
  const std::size_t openBefore = openFiles();
  PartFile f;
  std::vector<std::string> texts;
  for (std::size_t k = 0; k < std::size(files); ++k) {
    texts.push_back(textOf(files[k].size, static_cast<int>(k)));
    ASSERT_FALSE(f.create(path(static_cast<int>(k))));
    for (std::size_t at = 0; at < files[k].size; at += files[k].piece) {
      ASSERT_FALSE(f.write(std::string_view(texts[k]).substr(at, files[k].piece))) << k;
    }
    EXPECT_EQ(f.bytesWritten(), files[k].size);
    // Every other file waits to be reopened by another PartFile, as a file that waits for the
    // finishing clause of its last statement.
    ASSERT_FALSE(f.closeInBackground()) << k;
    if (k % 2 == 1 && files[k].size > 0) {
      ASSERT_FALSE(f.waitForWrites());
      PartFile earlier;
      ASSERT_FALSE(earlier.reopenAtEnd(path(static_cast<int>(k)), 1));
      ASSERT_FALSE(earlier.write("<end>"));
      ASSERT_FALSE(earlier.close());
      texts[k] = texts[k].substr(0, texts[k].size() - 1) + "<end>";
    }
  }
  ASSERT_FALSE(f.close());
  EXPECT_EQ(openFiles(), openBefore);
  for (std::size_t k = 0; k < std::size(files); ++k) {
    ASSERT_TRUE(std::filesystem::exists(path(static_cast<int>(k)))) << k;
    EXPECT_TRUE(read(path(static_cast<int>(k))) == texts[k]) << "file " << k;
  }
}

// A file reopened to write over its end ends where the writing ended, also when what took the
// place of its last bytes is shorter than they were.
TEST_F(PartFileTest, AReopenedFileEndsWhereItsWritingEnds) {
  const struct {
    std::int64_t backBy;
    std::string text;
    std::string file;
  } cases[] = {
      {1, "<end>", "SELECT 1;<end>"},
      {5, "!", "SELEC!"},
      {0, "", "SELECT 1;\n"},
      {10, "S", "S"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(path(0));
    PartFile f;
    ASSERT_FALSE(f.create(path(0)));
    ASSERT_FALSE(f.write("SELECT 1;\n"));
    ASSERT_FALSE(f.close());
    ASSERT_FALSE(f.reopenAtEnd(path(0), c.backBy)) << c.backBy;
    ASSERT_FALSE(f.write(c.text));
    ASSERT_FALSE(f.close());
    EXPECT_EQ(read(path(0)), c.file) << c.backBy;
  }
  PartFile f;
  EXPECT_TRUE(f.reopenAtEnd(path(0), PartFile::maxBackBy + 1));
}

// A failure of a file closed in the background comes from the next file's first hand-over or
// close, or from `waitForWrites`, and no file is created after it.
TEST_F(PartFileTest, AFailedFileEndsTheFilesAfterIt) {
  const std::size_t block = PartFile::writeBufferSize;
  const std::string noSpace = "(no space left on device)";
  // What the file after the failed one does, and where the failure shows.
  enum class then { closeIt, closeItInTheBackground, fillABlock, waitForWrites };
  for (then next :
       {then::closeIt, then::closeItInTheBackground, then::fillABlock, then::waitForWrites}) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    PartFile::failWritesTo("part_1.sql");
    PartFile f;
    ASSERT_FALSE(f.create(path(0)));
    ASSERT_FALSE(f.write("SELECT 0;\n"));
    ASSERT_FALSE(f.closeInBackground());
    ASSERT_FALSE(f.create(path(1)));
    ASSERT_FALSE(f.write("SELECT 1;\n"));
    ASSERT_FALSE(f.closeInBackground());  // its bytes are not written yet
    ASSERT_FALSE(f.create(path(2)));
    ASSERT_FALSE(f.write("SELECT 2;\n"));
    MaybeError err;
    switch (next) {
      case then::closeIt:
        err = f.close();
        break;
      case then::closeItInTheBackground:
        err = f.closeInBackground();
        break;
      case then::fillABlock:
        err = f.write(std::string(block, 'x'));
        break;
      case then::waitForWrites:
        err = f.waitForWrites();
        break;
    }
    ASSERT_TRUE(err) << static_cast<int>(next);
    EXPECT_NE(err->message().find(noSpace), std::string::npos) << err->message();
    // The failure stays: nothing more is written to the file.
    EXPECT_TRUE(f.write("SELECT 3;\n"));
    (void)f.close();
    PartFile::failWritesTo({});
    EXPECT_EQ(read(path(0)), "SELECT 0;\n");
    if (next != then::waitForWrites) {
      EXPECT_FALSE(std::filesystem::exists(path(2))) << static_cast<int>(next);
    }
  }
}

// A file that cannot be created is reported when it would go to disk; nothing is written.
TEST_F(PartFileTest, AFileThatCannotBeCreatedIsAnError) {
  PartFile f;
  const std::string missing = dir + "/missing/part.sql";
  ASSERT_FALSE(f.create(missing));
  ASSERT_FALSE(f.write("SELECT 1;\n"));
  MaybeError err = f.close();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), "can't create " + missing +
                                " (no such file or directory): choose another target folder");

  ASSERT_FALSE(f.create(missing));
  err = f.closeInBackground();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), "can't create " + missing +
                                " (no such file or directory): choose another target folder");
  EXPECT_FALSE(f.close());
}

// A process that must end at once removes the files being written, also the readme, and only
// those: files closed stay whole, one reopened for its end is put back as it was before (it was
// whole then), and one that is closed after the removal is not removed again.
TEST_F(PartFileTest, RemovingUnfinishedFilesKeepsTheClosedOnes) {
  PartFile closed, reopened, current, readme;
  ASSERT_FALSE(closed.create(path(0)));
  ASSERT_FALSE(closed.write("SELECT 0;\n"));
  ASSERT_FALSE(closed.close());
  ASSERT_FALSE(reopened.create(path(1)));
  ASSERT_FALSE(reopened.write("SELECT 1;\n"));
  ASSERT_FALSE(reopened.closeInBackground());
  ASSERT_FALSE(reopened.waitForWrites());
  ASSERT_FALSE(reopened.reopenAtEnd(path(1), 2));
  ASSERT_FALSE(reopened.write(textOf(2 * PartFile::writeBufferSize, 1)));  // on disk
  ASSERT_FALSE(current.create(path(2)));
  ASSERT_FALSE(current.write(textOf(3 * PartFile::writeBufferSize, 2)));  // partly on disk
  ASSERT_FALSE(readme.create(dir + "/README.md", nullptr, false));
  ASSERT_FALSE(readme.write(textOf(2 * PartFile::writeBufferSize, 3)));
  const PartFile::Unfinished done = PartFile::removeUnfinished();
  EXPECT_EQ(done.parts, 1);
  EXPECT_EQ(done.others, 1);
  EXPECT_EQ(done.restored, 1);
  EXPECT_EQ(read(path(0)), "SELECT 0;\n");
  EXPECT_EQ(read(path(1)), "SELECT 1;\n");
  EXPECT_FALSE(std::filesystem::exists(path(2)));
  EXPECT_FALSE(std::filesystem::exists(dir + "/README.md"));
  ASSERT_FALSE(current.close());
  ASSERT_FALSE(reopened.close());
  ASSERT_FALSE(readme.close());

  ASSERT_FALSE(current.create(path(3)));  // the table's places are free again
  ASSERT_FALSE(current.close());
  PartFile::removeUnfinished();
  EXPECT_TRUE(std::filesystem::exists(path(3)));
  EXPECT_EQ(read(path(0)), "SELECT 0;\n");
}

// Files written side by side: one closed while a file created before it is still being written
// goes with that one, so that no file is left behind a removed one; a file closed before both
// stays, and the closed ones leave the table once the file before them is closed.
TEST_F(PartFileTest, RemovingAnUnfinishedFileRemovesTheFilesCreatedAfterIt) {
  PartFile before, unfinished, after;
  ASSERT_FALSE(before.create(path(0)));
  ASSERT_FALSE(before.write("SELECT 0;\n"));
  ASSERT_FALSE(before.close());
  ASSERT_FALSE(unfinished.create(path(1)));
  ASSERT_FALSE(unfinished.write(textOf(3 * PartFile::writeBufferSize, 1)));  // partly on disk
  ASSERT_FALSE(after.create(path(2)));
  ASSERT_FALSE(after.write("SELECT 2;\n"));
  ASSERT_FALSE(after.close());  // whole, after an unfinished one
  ASSERT_FALSE(after.create(path(3)));
  ASSERT_FALSE(after.write("SELECT 3;\n"));
  ASSERT_FALSE(after.closeInBackground());
  ASSERT_FALSE(after.waitForWrites());
  PartFile::removeUnfinished();
  EXPECT_EQ(read(path(0)), "SELECT 0;\n");
  for (int n : {1, 2, 3}) EXPECT_FALSE(std::filesystem::exists(path(n))) << n;
  ASSERT_FALSE(unfinished.close());

  // With the file before them closed, closed files are closed for good, and the table's places
  // are free again.
  for (int n = 4; n < 24; ++n) {
    ASSERT_FALSE(after.create(path(n)));
    ASSERT_FALSE(after.close());
  }
  ASSERT_FALSE(unfinished.create(path(24)));
  ASSERT_FALSE(unfinished.write(textOf(3 * PartFile::writeBufferSize, 24)));
  ASSERT_FALSE(after.create(path(25)));
  ASSERT_FALSE(after.close());
  PartFile::removeUnfinished();
  for (int n = 4; n < 24; ++n) EXPECT_TRUE(std::filesystem::exists(path(n))) << n;
  EXPECT_FALSE(std::filesystem::exists(path(24)));
  EXPECT_FALSE(std::filesystem::exists(path(25)));
  ASSERT_FALSE(unfinished.close());

  // An earlier file reopened for its end while a later one is being written (a finishing clause)
  // is older than that one: once closed, it stays.
  ASSERT_FALSE(unfinished.create(path(26)));
  ASSERT_FALSE(unfinished.write(textOf(3 * PartFile::writeBufferSize, 26)));
  PartFile reopened;
  ASSERT_FALSE(reopened.reopenAtEnd(path(4), 0));
  ASSERT_FALSE(reopened.write("SELECT 4;\n"));
  ASSERT_FALSE(reopened.close());
  PartFile::removeUnfinished();
  EXPECT_EQ(read(path(4)), "SELECT 4;\n");
  EXPECT_FALSE(std::filesystem::exists(path(26)));
  ASSERT_FALSE(unfinished.close());
}

}  // namespace
}  // namespace halvorix::test
