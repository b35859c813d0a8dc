// Runs the halvorix-split program as a user would.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../core/splitfixture.h"
#include "configproduction.h"

namespace {

using halvorix::core::testing::readFile;
using halvorix::core::testing::writeFile;

struct Exit {
  int status;
  std::string out;
};

// Runs the program with `args` (shell words), stdout and stderr together.
Exit run(const std::string& args) {
  const std::string cmd = std::string(HALVORIX_SPLIT) + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), out};
}

class HalvorixSplit : public halvorix::core::testing::SplitFixture {};

TEST_F(HalvorixSplit, SplitsWritesTheReadmeAndSaysWhere) {
  writeFile(dir + "/shop.sql",
            "SET NAMES utf8;\nUSE shop;\nINSERT INTO t (a) VALUES (1),(2),(3),(4),(5),(6),(7),(8),"
            "(9) ON DUPLICATE KEY UPDATE a=a;\nSELECT 1;\n");
  const Exit r = run("-s 1085 " + dir + "/shop.sql");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "3 part files written to " + dir + "/shop_split\n");  // no bar off a terminal
  EXPECT_EQ(readFile(dir + "/shop_split/shop_2.sql"), "SET NAMES utf8;\nUSE shop;\nSELECT 1;\n");
  EXPECT_NE(readFile(dir + "/shop_split/README.md").find("maximum file size of 0 MB."),
            std::string::npos);

  const Exit r2 = run("-q -o " + dir + "/elsewhere -s 2M " + dir + "/shop.sql");
  EXPECT_EQ(r2.status, 0) << r2.out;
  EXPECT_EQ(readFile(dir + "/elsewhere/shop_0.sql"), readFile(dir + "/shop.sql"));
  EXPECT_NE(readFile(dir + "/elsewhere/README.md").find("maximum file size of 2 MB."),
            std::string::npos);
}

TEST_F(HalvorixSplit, OversizedPartsAreAWarning) {
  writeFile(dir + "/big.sql", "SELECT '" + std::string(3000, 'x') + "';\nSELECT 1;\n");
  const Exit r = run("-s 1500 " + dir + "/big.sql");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("warning: " + dir +
                       "/big_split/big_0.sql holds 3011 bytes, more than the maximum of 1500: a "
                       "single statement or row"),
            std::string::npos)
      << r.out;

  // A finishing clause longer than the room kept for it is named for what it is.
  std::string rows;
  for (int i = 0; i < 400; ++i) rows += (i ? ",(" : "(") + std::to_string(i) + ")";
  writeFile(dir + "/wide.sql", "INSERT INTO t VALUES " + rows + " ON DUPLICATE KEY UPDATE " +
                                   std::string(1500, 'c') + ";\n");
  const Exit w = run("-s 2000 " + dir + "/wide.sql");
  EXPECT_EQ(w.status, 0) << w.out;
  EXPECT_NE(w.out.find("wide_0.sql holds"), std::string::npos) << w.out;
  EXPECT_NE(w.out.find("the ON DUPLICATE KEY UPDATE clause appended to it is longer"),
            std::string::npos)
      << w.out;
}

TEST_F(HalvorixSplit, Failures) {
  writeFile(dir + "/d.sql", "SELECT 1;\n");
  writeFile(dir + "/bin.sql", "\x1f\x8b\x08\x00\n");
  const struct {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"-s 1000 " + dir + "/d.sql", 2, "the maximum part size must be at least 1001 bytes"},
      {"-s 12XB " + dir + "/d.sql", 2, "invalid size \"12XB\""},
      {dir + "/missing.sql", 1, "stat " + dir + "/missing.sql: No such file or directory"},
      {dir + "/bin.sql", 1, "the file to split is binary but must be a text file"},
      // Command-line errors name the program too.
      {"", 2, "halvorix-split: DUMP is required\nRun with --help for more information."},
      {"--frobnicate " + dir + "/d.sql", 2, "halvorix-split: The following argument"},
  };
  for (const auto& c : cases) {
    const Exit r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST_F(HalvorixSplit, VersionAndHelp) {
  for (const char* flag : {"--version", "-V"}) {
    const Exit r = run(flag);
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_EQ(r.out, std::string("halvorix-split ") + halvorix::config::version + "\n") << flag;
  }
  const Exit help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("-s,--max-size"), std::string::npos) << help.out;
}

TEST_F(HalvorixSplit, InterruptCancelsTheRun) {
  // A dump large enough to be still running when the signal arrives.
  std::string dump;
  for (int i = 0; i < 200000; ++i) dump += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
  for (int i = 0; i < 5; ++i) dump += dump;
  writeFile(dir + "/big.sql", dump);
  const std::string cmd = "exec " + std::string(HALVORIX_SPLIT) + " -q -s 64KB " + dir + "/big.sql";
  FILE* p = ::popen(
      ("sh -c '" + cmd + " & pid=$!; sleep 0.3; kill -INT $pid; wait $pid; echo rc=$?' 2>&1")
          .c_str(),
      "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  EXPECT_NE(out.find("halvorix-split: canceled"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=130"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir + "/big_split/README.md"));
}

}  // namespace
