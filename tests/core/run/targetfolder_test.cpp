// What a run does in its target folder to what is not its own: links, FIFOs and files put under
// the names of its parts, its manifest's new file, its lock and its readme, and a folder swapped
// for a link while it writes. None of them is followed, written over or removed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/output/partfilenames.h"
#include "core/output/targetlock.h"
#include "errors/commonerrors.h"
#include "tests/core/rooms.h"
#include "tests/core/run/splitfixture.h"

namespace halvorix::test {
namespace {

using testing::readFile;
using testing::writeFile;

// What lstat(2) tells of every entry of a folder: its kind, size and modification time, and a
// link's target.
std::map<std::string, std::string> listing(const std::string& folder) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string kind = S_ISLNK(st.st_mode) ? "link to " + std::filesystem::read_symlink(e).string()
                       : S_ISFIFO(st.st_mode) ? "fifo"
                       : S_ISDIR(st.st_mode)  ? "folder"
                                              : "file";
    entries[e.path().filename().string()] = kind + " " + std::to_string(st.st_size) + " " +
                                            std::to_string(st.st_mtim.tv_sec) + "." +
                                            std::to_string(st.st_mtim.tv_nsec);
  }
  return entries;
}

class TargetFolderTest : public testing::SplitFixture {
 protected:
  void SetUp() override {
    testing::SplitFixture::SetUp();
    out = dir + "/out";
    elsewhere = dir + "/elsewhere";
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(elsewhere);
    writeFile(elsewhere + "/precious.txt", "the user's\n");
  }

  // 40 statements of 100 bytes: split at 2,000 bytes (1,000 kept for a finishing clause),
  // dump_0.sql to dump_3.sql.
  static std::string fourParts() {
    std::string dump;
    for (int i = 0; i < 40; ++i)
      dump += "SELECT '" + std::string(88, static_cast<char>('a' + i % 26)) + "';\n";
    return dump;
  }

  std::string out, elsewhere;
};

// Names that cannot name part files are refused as such, before anything is made; a dump's own
// name with a control character in it gives its parts a name without one.
TEST_F(TargetFolderTest, PartNamesAreFileNames) {
  const struct {
    std::string name;
    std::string message;  // empty: taken
  } cases[] = {
      {"shop", ""},
      {"..", ""},
      {"шоп 2024", ""},
      {"sub/x",
       "the part name \"sub/x\" holds a \"/\": it names the part files in the target "
       "folder, and cannot lead to another folder; give a name without \"/\""},
      {"../evil", "the part name \"../evil\" holds a \"/\""},
      {"/abs", "the part name \"/abs\" holds a \"/\""},
      {"new\nline",
       "the part name \"new\\x0Aline\" holds a line feed: give a name without "
       "control characters"},
      {"a\tb", "the part name \"a\\x09b\" holds a tab"},
      {std::string("a\x1b[2Jb"), "the part name \"a\\x1B[2Jb\" holds a control character"},
      {std::string(201, 'n'), "the part name is 201 bytes long: give a name of at most 200 bytes"},
  };
  writeFile(dir + "/dump.sql", "SELECT 1;\n");
  for (const auto& c : cases) {
    const MaybeError check = output::checkPartName(c.name);
    EXPECT_EQ(check ? check->message().substr(0, c.message.size()) : "", c.message) << c.name;
    if (check) {
      EXPECT_EQ(check->code(), Errc::Usage) << c.name;
    }
    testing::RecordingReports reports;
    SplitRun run({.dump = dir + "/dump.sql",
                  .targetDir = dir + "/new",
                  .maxPartSize = 2 << 20,
                  .partName = c.name},
                 reports);
    const MaybeError err = run.start();
    EXPECT_EQ(err ? err->message() : "", check ? check->message() : "") << c.name;
    run.wait();
    if (check) {
      EXPECT_FALSE(std::filesystem::exists(dir + "/new")) << c.name;
    }
    std::filesystem::remove_all(dir + "/new");
  }
  EXPECT_EQ(partNameOf("/data/shop\nold.sql"), "shop_old");
  EXPECT_EQ(partNameOf("/data/\x1b]0;x\x07.sql.gz"), "_]0;x_");
}

// A link, a FIFO or a file put under the name of a part that the run has not reached yet ends the
// run when it comes to that part, with an error that names it; what was put there, and what a
// link points to, stay as they were, and the parts before it are whole and listed.
TEST_F(TargetFolderTest, ANameTakenDuringTheRunEndsItAndStays) {
  const std::string taken = out + "/dump_2.sql";
  const std::map<std::string, std::function<void()>> cases = {
      {"link", [&] { std::filesystem::create_symlink(elsewhere + "/precious.txt", taken); }},
      {"dangling link", [&] { std::filesystem::create_symlink(elsewhere + "/new.txt", taken); }},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(taken.c_str(), 0600), 0); }},
      {"file", [&] { writeFile(taken, "-- mine\n"); }},
  };
  for (const auto& [kind, make] : cases) {
    std::map<std::string, std::string> put;
    auto o = split(fourParts(), 2000, "dump.sql", [&](testing::RecordingReports& port, SplitRun&) {
      port.onProgress = [&, made = false]() mutable {
        if (made) return;
        make();
        put = listing(out);
        made = true;
      };
    });
    ASSERT_TRUE(o.doneErr) << kind;
    EXPECT_EQ(o.doneErr->message(),
              "can't create " + taken +
                  ": a file or link of that name appeared in the folder during the split: move it "
                  "away, and split again")
        << kind;
    EXPECT_EQ(listing(out).at("dump_2.sql"), put.at("dump_2.sql")) << kind;
    EXPECT_EQ(readFile(elsewhere + "/precious.txt"), "the user's\n") << kind;
    EXPECT_EQ(listing(elsewhere).size(), 1u) << kind;
    EXPECT_FALSE(std::filesystem::exists(out + "/dump_3.sql")) << kind;
    const std::string manifest = readFile(out + "/.halvorix-split-dump.parts");
    for (const char* part : {" dump_0.sql\n", " dump_1.sql\n"}) {
      EXPECT_NE(manifest.find(part), std::string::npos) << kind << manifest;
    }
    EXPECT_EQ(manifest.find("dump_2"), std::string::npos) << kind << manifest;
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
  }
}

// The run's own hidden files under names a link or FIFO may hold: the manifest's new file (of a
// name of its own each time) and the lock. The file a link points to is neither made nor written.
TEST_F(TargetFolderTest, TheRunsHiddenFilesFollowNoLink) {
  const std::string target = elsewhere + "/precious.txt";
  // The name an earlier version gave the manifest's new file.
  std::filesystem::create_symlink(target, out + "/.halvorix-split-dump.parts.new");
  const auto before = listing(out);
  auto o = split(fourParts(), 2000);
  ASSERT_FALSE(o.doneErr) << o.doneErr->message();
  EXPECT_EQ(o.files.size(), 4u);
  EXPECT_EQ(readFile(target), "the user's\n");
  EXPECT_EQ(listing(out).at(".halvorix-split-dump.parts.new"),
            before.at(".halvorix-split-dump.parts.new"));
  std::filesystem::remove_all(out);

  const std::string lock = std::string("/") + TargetLock::fileName;
  for (const bool fifo : {false, true}) {
    std::filesystem::create_directories(out);
    if (fifo) {
      ASSERT_EQ(::mkfifo((out + lock).c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(elsewhere + "/made.lock", out + lock);
    }
    const auto listed = listing(out);
    o = split("SELECT 1;\n", 2 << 20);
    ASSERT_TRUE(o.splitErr) << fifo;
    EXPECT_EQ(o.splitErr->message(), out + lock +
                                         " is not a plain file, and no split made it: move it "
                                         "away, or choose another target folder");
    EXPECT_EQ(listing(out), listed) << fifo;
    EXPECT_EQ(listing(elsewhere).size(), 1u) << fifo;
    std::filesystem::remove_all(out);
  }
}

// A part that waits for the finishing clause of its INSERT, changed or replaced while it waits, is
// not written to when the clause comes: the run ends with an error that names it.
TEST_F(TargetFolderTest, APartChangedBeforeItsFinishingClauseIsNotWritten) {
  std::string dump = "INSERT INTO t VALUES ";
  for (int i = 0; i < 60; ++i)
    dump += "(" + std::to_string(i) + ",'" + std::string(80, 'r') + "'),";
  dump.back() = ' ';
  dump += "ON DUPLICATE KEY UPDATE a=a;\n";
  const std::string waiting = out + "/dump_0.sql";
  const std::map<std::string, std::function<void()>> cases = {
      {"changed", [&] { std::ofstream(waiting, std::ios::app) << "-- mine\n"; }},
      {"replaced",
       [&] {
         std::filesystem::remove(waiting);
         writeFile(waiting, "-- mine\n");
       }},
      {"a link",
       [&] {
         std::filesystem::remove(waiting);
         std::filesystem::create_symlink(elsewhere + "/precious.txt", waiting);
       }},
  };
  for (const auto& [how, change] : cases) {
    std::map<std::string, std::string> changed;
    auto o = split(dump, 2000, "dump.sql", [&](testing::RecordingReports& port, SplitRun&) {
      port.onProgress = [&, done = false]() mutable {
        if (done || !std::filesystem::exists(out + "/dump_2.sql")) return;
        change();
        changed = listing(out);
        done = true;
      };
    });
    ASSERT_TRUE(o.doneErr) << how;
    EXPECT_EQ(o.doneErr->message(), "can't write " + waiting +
                                        ": it was changed or replaced during the split, and is not "
                                        "the split's to write: move it away, and split again")
        << how;
    ASSERT_FALSE(changed.empty()) << how;
    EXPECT_EQ(listing(out).at("dump_0.sql"), changed.at("dump_0.sql")) << how;
    EXPECT_EQ(readFile(elsewhere + "/precious.txt"), "the user's\n") << how;
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
  }
}

// A target folder moved away and replaced by a link while the run writes: the run goes on in the
// folder it opened, and nothing is made where the link points.
TEST_F(TargetFolderTest, AFolderSwappedForALinkIsNotFollowed) {
  auto o = split(fourParts(), 2000, "dump.sql", [&](testing::RecordingReports& port, SplitRun&) {
    port.onProgress = [&, swapped = false]() mutable {
      if (swapped) return;
      std::filesystem::rename(out, dir + "/moved");
      std::filesystem::create_symlink(elsewhere, out);
      swapped = true;
    };
  });
  ASSERT_FALSE(o.doneErr) << o.doneErr->message();
  EXPECT_EQ(listing(elsewhere).size(), 1u);
  for (const char* part :
       {"dump_0.sql", "dump_1.sql", "dump_2.sql", "dump_3.sql", ".halvorix-split-dump.parts"}) {
    EXPECT_TRUE(std::filesystem::exists(dir + "/moved/" + part)) << part;
  }
  auto readme = o.run->writeReadme("2000 bytes", "1.1.0");
  ASSERT_TRUE(readme) << readme.error().message();
  EXPECT_TRUE(std::filesystem::exists(dir + "/moved/README.md"));
  EXPECT_EQ(listing(elsewhere).size(), 1u);
}

// The readme beside a README.md of the user's, «dump_README.md», follows the same rule as
// README.md: a split's readme there is replaced; anything else (a file, a link, a FIFO) stays as
// it was, and the readme is not written, in words that say so.
TEST_F(TargetFolderTest, TheFallbackReadmeIsNeverTheUsers) {
  const std::string fallback = out + "/dump_README.md";
  const std::string refused =
      out + "/README.md and " + fallback +
      " were not written by a split and are kept, so the parts got no readme (they are whole): "
      "move one of the two away and split again to have one";
  const struct {
    std::string kind;
    std::function<void()> make;
    bool replaced;
  } cases[] = {
      {"a split's", [&] { writeFile(fallback, "Split Dump Readme\n=================\nold\n"); },
       true},
      {"the user's", [&] { writeFile(fallback, "# my notes\n"); }, false},
      {"a link", [&] { std::filesystem::create_symlink(elsewhere + "/precious.txt", fallback); },
       false},
      {"a link to a split's readme",
       [&] {
         writeFile(elsewhere + "/README.md", "Split Dump Readme\n");
         std::filesystem::create_symlink(elsewhere + "/README.md", fallback);
       },
       false},
      {"a fifo", [&] { ASSERT_EQ(::mkfifo(fallback.c_str(), 0600), 0); }, false},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(out);
    writeFile(out + "/README.md", "# my project\n");
    c.make();
    auto o = split("SELECT 1;\n", 2 << 20);
    ASSERT_FALSE(o.doneErr) << c.kind;
    const auto before = listing(out);
    const auto beforeElsewhere = listing(elsewhere);
    auto readme = o.run->writeReadme("2 MB", "1.1.0");
    EXPECT_EQ(readFile(out + "/README.md"), "# my project\n") << c.kind;
    if (c.replaced) {
      ASSERT_TRUE(readme) << c.kind << ": " << readme.error().message();
      EXPECT_EQ(*readme, fallback);
      EXPECT_TRUE(readFile(fallback).starts_with("Split Dump Readme\n")) << c.kind;
      EXPECT_NE(readFile(fallback).find("dump_0.sql"), std::string::npos) << c.kind;
    } else {
      ASSERT_FALSE(readme) << c.kind;
      EXPECT_EQ(readme.error().code(), Errc::NotWrittenBySplit) << c.kind;
      EXPECT_EQ(readme.error().message(), refused) << c.kind;
      EXPECT_EQ(listing(out), before) << c.kind;
    }
    EXPECT_EQ(listing(elsewhere), beforeElsewhere) << c.kind;
    std::filesystem::remove_all(out);
    std::filesystem::remove_all(elsewhere);
    std::filesystem::create_directories(elsewhere);
  }
}

}  // namespace
}  // namespace halvorix::test
