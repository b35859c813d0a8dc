// Runs the halvorix-split program as a user would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../core/run/splitfixture.h"
#include "configproduction.h"

namespace {

using halvorix::test::testing::readFile;
using halvorix::test::testing::writeFile;

struct Exit {
  int status;
  std::string out;
};

// Runs the shell command `cmd`; what it writes to stdout.
Exit runShell(const std::string& cmd) {
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), out};
}

// Runs the program with `args` (shell words), stdout and stderr together; `environment` goes
// before the command («COLUMNS=60 »).
Exit run(const std::string& args, const std::string& environment = "") {
  return runShell(environment + HALVORIX_SPLIT + " " + args + " 2>&1");
}

class HalvorixSplit : public halvorix::test::testing::SplitFixture {};

TEST_F(HalvorixSplit, SplitsWritesTheReadmeAndSaysWhere) {
  writeFile(dir + "/shop.sql",
            "SET NAMES utf8;\nUSE shop;\nINSERT INTO t (a) VALUES (1),(2),(3),(4),(5),(6),(7),(8),"
            "(9) ON DUPLICATE KEY UPDATE a=a;\nSELECT 1;\n");
  const Exit r = run("-s 1085 " + dir + "/shop.sql");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "3 part files written to " + dir +
                       "/shop_split\nthe dump was read as MySQL/MariaDB, as its beginning "
                       "shows\n");  // no bar off a terminal
  EXPECT_EQ(readFile(dir + "/shop_split/shop_2.sql"), "SET NAMES utf8;\nUSE shop;\nSELECT 1;\n");
  EXPECT_NE(readFile(dir + "/shop_split/README.md").find("a maximum size of 1085 bytes."),
            std::string::npos);

  const Exit r2 = run("-q -o " + dir + "/elsewhere -s 2M " + dir + "/shop.sql");
  EXPECT_EQ(r2.status, 0) << r2.out;
  EXPECT_EQ(r2.out, "");  // quiet: nothing on success
  EXPECT_EQ(readFile(dir + "/elsewhere/shop_0.sql"), readFile(dir + "/shop.sql"));
  EXPECT_NE(readFile(dir + "/elsewhere/README.md").find("a maximum size of 2 MB (2097152 bytes)."),
            std::string::npos);

  // A piped dump's readme says where the parts came from in words.
  ASSERT_EQ(run("-q --name shop -o " + dir + "/piped - < " + dir + "/shop.sql").status, 0);
  EXPECT_NE(readFile(dir + "/piped/README.md")
                .find("These part files were split from standard input by Halvorix"),
            std::string::npos)
      << readFile(dir + "/piped/README.md");
}

TEST_F(HalvorixSplit, GzipPartsReplaceAnEarlierRunsPlainParts) {
  const std::string dump = "USE shop;\nINSERT INTO t VALUES (1,'a'),(2,'b');\nSELECT 1;\n";
  writeFile(dir + "/shop.sql", dump);
  const std::string out = dir + "/shop_split";
  ASSERT_EQ(run("-q " + dir + "/shop.sql").status, 0);
  const Exit r = run("--gzip " + dir + "/shop.sql");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "removed 1 part file of an earlier run from " + out +
                       "\n1 part file written to " + out +
                       "\ngzip-compressed: shop_0.sql.gz to shop_0.sql.gz\nthe dump was read as "
                       "MySQL/MariaDB, as its beginning shows\n");
  EXPECT_FALSE(std::filesystem::exists(out + "/shop_0.sql"));
  EXPECT_EQ(runShell("gzip -dc " + out + "/shop_0.sql.gz").out, dump);
  EXPECT_NE(readFile(out + "/README.md").find("gzip -dc"), std::string::npos);
}

// --dialect reads a dump by the rules named, whatever its beginning shows, and the closing lines
// and the readme say so; a name that is no dialect is refused before anything is written.
TEST_F(HalvorixSplit, TheDialectIsToldOrChosen) {
  // MySQL's grave accents: read as MySQL's, the backslash escapes the quote.
  writeFile(dir + "/paths.sql", "INSERT INTO `p` VALUES (1, 'x\\'), (2, 'it''s');\n");
  const Exit asked = run("--dialect postgresql -s 2M " + dir + "/paths.sql");
  EXPECT_EQ(asked.status, 0) << asked.out;
  EXPECT_NE(asked.out.find("\nthe dump was read as PostgreSQL, as asked\n"), std::string::npos)
      << asked.out;
  const std::string readme = readFile(dir + "/paths_split/README.md");
  EXPECT_NE(readme.find("The dump was read as PostgreSQL, as asked."), std::string::npos) << readme;
  EXPECT_NE(readme.find("psql -X"), std::string::npos) << readme;

  const Exit told = run("-s 2M " + dir + "/paths.sql");
  EXPECT_EQ(told.status, 1) << told.out;  // a quoted text is never closed
  EXPECT_EQ(run("-q --dialect sqlite -s 2M " + dir + "/paths.sql").status, 0);

  const Exit wrong = run("--dialect oracle -o " + dir + "/none " + dir + "/paths.sql");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out,
            "halvorix-split: --dialect: oracle is no dialect: give mysql, postgresql or sqlite\n"
            "Run with --help for more information.\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/none"));
}

// --dry-run says what a split would write and writes nothing: no target folder, no part; a dump
// it cannot estimate (standard input, a missing file) is refused with the reason.
TEST_F(HalvorixSplit, DryRunEstimatesAndWritesNothing) {
  std::string dump = "USE shop;\n";
  for (int i = 0; i < 3000; ++i)
    dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'row');\n";
  writeFile(dir + "/shop.sql", dump);
  const Exit r = run("-n -s 16K " + dir + "/shop.sql");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, dir +
                       "/shop.sql: 101.5 KB of MySQL/MariaDB: about 7 parts of 16 KB, about 1 part "
                       "compressed\nThe parts import with the mariadb or mysql client, phpMyAdmin "
                       "or Adminer.\nwould write about 7 part files to " +
                       dir +
                       "/shop_split: shop_0.sql, ..., and a README.md; nothing was written (an "
                       "estimate from the dump's size and its first megabyte)\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/shop_split"));
  EXPECT_EQ(run("-q -s 16K " + dir + "/shop.sql").status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/shop_split/shop_6.sql"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/shop_split/shop_7.sql"));

  const Exit piped = run("--dry-run -o " + dir + "/p - < " + dir + "/shop.sql");
  EXPECT_EQ(piped.status, 2) << piped.out;
  EXPECT_NE(piped.out.find("standard input is read once"), std::string::npos) << piped.out;
  const Exit missing = run("--dry-run " + dir + "/none.sql");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find(dir + "/none.sql"), std::string::npos) << missing.out;
  EXPECT_FALSE(std::filesystem::exists(dir + "/p"));
}

// The level changes the compressed bytes, never the text; the readme names it; a level outside
// 1 to 9 is refused before anything is written.
TEST_F(HalvorixSplit, TheGzipLevelIsOneToNine) {
  std::string dump = "USE shop;\n";
  for (int i = 0; i < 3000; ++i) {
    dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'order " +
            std::to_string(i * 7919 % 1000) + " paid by card, sent " + std::to_string(i % 28 + 1) +
            " May');\n";
  }
  dump += "SELECT 1;\n";
  writeFile(dir + "/shop.sql", dump);
  std::uintmax_t sizes[2] = {};
  for (const int level : {1, 9}) {
    const std::string out = dir + "/l" + std::to_string(level);
    const Exit r =
        run("-q -z --gzip-level " + std::to_string(level) + " -o " + out + " " + dir + "/shop.sql");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(runShell("gzip -dc " + out + "/shop_0.sql.gz").out, dump);
    EXPECT_NE(readFile(out + "/README.md")
                  .find("gzip-compressed at level " + std::to_string(level) + " of 9"),
              std::string::npos)
        << readFile(out + "/README.md");
    sizes[level == 9] = std::filesystem::file_size(out + "/shop_0.sql.gz");
  }
  EXPECT_LT(sizes[1], sizes[0]);
  for (const char* level : {"0", "10", "six"}) {
    const Exit r =
        run(std::string("-z --gzip-level ") + level + " -o " + dir + "/bad " + dir + "/shop.sql");
    EXPECT_EQ(r.status, 2) << level << ": " << r.out;
    EXPECT_NE(r.out.find("--gzip-level"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad"));
  }
}

// --max-sql-size bounds a gzip part's SQL, and the closing lines say so; a size it cannot take is
// refused before anything is written.
TEST_F(HalvorixSplit, TheSqlBoundCutsGzipPartsAndIsSaid) {
  std::string dump = "CREATE TABLE t (id INT, body TEXT);\nINSERT INTO t VALUES ";
  for (int i = 0; i < 4000; ++i) dump += (i ? ",(" : "(") + std::to_string(i) + ",'same text')";
  dump += ";\n";
  writeFile(dir + "/shop.sql", dump);
  const Exit r = run("-z --max-sql-size 8K -o " + dir + "/out " + dir + "/shop.sql");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("each part also holds at most 8.0 KB of SQL (8192 bytes)"),
            std::string::npos)
      << r.out;
  const int sql = std::stoi(runShell("gzip -dc " + dir + "/out/shop_00.sql.gz | wc -c").out);
  EXPECT_GT(sql, 7000);
  EXPECT_LE(sql, 8192);
  for (const char* size : {"2", "1000", "big"}) {
    const Exit bad =
        run(std::string("-z --max-sql-size ") + size + " -o " + dir + "/bad " + dir + "/shop.sql");
    EXPECT_EQ(bad.status, 2) << size << ": " << bad.out;
    EXPECT_NE(bad.out.find("--max-sql-size"), std::string::npos) << bad.out;
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad"));
  }
}

// Files named like parts that no split wrote are the user's: the run is refused and says which,
// and nothing in the folder is touched or added.
TEST_F(HalvorixSplit, TheUsersOwnFilesAreKeptAndTheRunRefused) {
  writeFile(dir + "/shop.sql", "SELECT 1;\n");
  const std::string out = dir + "/out";
  std::filesystem::create_directories(out);
  writeFile(out + "/shop_0.sql", "-- my backup\n");
  writeFile(out + "/shop_99.sql", "-- cut by hand\n");
  const Exit r = run("-o " + out + " " + dir + "/shop.sql");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "halvorix-split: " + out +
                       "/shop_0.sql and 1 more file named like parts were not written by a split: "
                       "choose another folder, or move them away\n");
  EXPECT_EQ(readFile(out + "/shop_0.sql"), "-- my backup\n");
  EXPECT_EQ(readFile(out + "/shop_99.sql"), "-- cut by hand\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 2);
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
  // The part would be within the maximum compressed, and the warning says so.
  EXPECT_NE(r.out.find("is larger than that; use --gzip: this part compresses to "),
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

// What later parts cannot run as the dump's session did is named, with the parts; --strict makes
// it an exit status of 3.
TEST_F(HalvorixSplit, SessionStateThatLaterPartsCannotHaveIsAWarning) {
  std::string rows;
  for (int i = 0; i < 60; ++i)
    rows += (i ? ",(" : "(") + std::to_string(i) + ",'" + std::string(40, 'r') + "')";
  const std::string insert = "INSERT INTO t VALUES " + rows + ";\n";
  writeFile(dir + "/s.sql",
            "SET @base := (SELECT COUNT(*) FROM t);\nSELECT 'x' INTO @label;\n"
            "CREATE TEMPORARY TABLE tmp (a INT);\nPREPARE st FROM 'SELECT 1';\n" +
                insert + insert + "INSERT INTO `tmp` VALUES (1);\nEXECUTE st;\n" + insert +
                "SELECT COUNT(*) FROM tmp;\nDROP TEMPORARY TABLE tmp;\n" + insert +
                "SELECT 1 FROM tmp2;\n");
  const std::string out = dir + "/s_split";
  const Exit r = run("-q -s 3KB " + dir + "/s.sql");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(
      r.out.find("halvorix-split: warning: s_0.sql sets @base from a query; s_1.sql to s_5.sql "
                 "run it again against the data as it stands then\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("halvorix-split: warning: s_0.sql creates the temporary table tmp; s_2.sql "
                       "to s_4.sql use it, but a new session does not have it\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("halvorix-split: warning: s_0.sql prepares the statement st; s_2.sql "
                       "executes it, but a new session does not have it\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("@label"), std::string::npos) << r.out;  // set from no table
  // The variables go on in every later part, the one set by SELECT included; dropping the table
  // in a later part is a use too.
  EXPECT_EQ(readFile(out + "/s_4.sql")
                .rfind("SET @base := (SELECT COUNT(*) FROM t);\nSELECT 'x' INTO "
                       "@label;\n",
                       0),
            0u);

  const Exit strict = run("-q --strict -s 3KB " + dir + "/s.sql");
  EXPECT_EQ(strict.status, 3) << strict.out;
  EXPECT_NE(strict.out.find("(--strict)"), std::string::npos) << strict.out;
  // At a size that keeps it all in one part there is nothing to say.
  const Exit whole = run("-q --strict -s 1MB " + dir + "/s.sql");
  EXPECT_EQ(whole.status, 0) << whole.out;
  EXPECT_EQ(whole.out.find("warning"), std::string::npos) << whole.out;
}

// A name from the dump is printed with its control bytes escaped: a temporary table named to set
// the terminal's title and clear the screen cannot do either.
TEST_F(HalvorixSplit, NamesFromTheDumpReachTheTerminalEscaped) {
  const std::string name = "`t\x1B]0;owned\x07\x1B[2J`";
  std::string dump = "CREATE TEMPORARY TABLE " + name + " (a INT);\n";
  for (int i = 0; i < 3; ++i) dump += "SELECT '" + std::string(1400, 'x') + "';\n";
  dump += "INSERT INTO " + name + " VALUES (1);\n";
  writeFile(dir + "/e.sql", dump);
  const Exit r = run("-q -s 1572 " + dir + "/e.sql");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("the temporary table t\\x1B]0;owned\\x07\\x1B[2J; e_4.sql uses it"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
}

TEST_F(HalvorixSplit, Failures) {
  writeFile(dir + "/d.sql", "SELECT 1;\n");
  writeFile(dir + "/bin.sql", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  std::filesystem::create_directories(dir + "/folder");
  const struct {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"-s 1000 " + dir + "/d.sql", 2, "the maximum part size must be at least 1001 bytes"},
      {"-s 12XB " + dir + "/d.sql", 2, "invalid size \"12XB\""},
      // A bare number is bytes; one that was meant as megabytes gets a hint.
      {"-s 2 " + dir + "/d.sql", 2,
       "halvorix-split: the maximum part size must be at least 1001 bytes: did you mean 2M?\n"},
      {"-s 1.5 " + dir + "/d.sql", 2,
       "halvorix-split: invalid size \"1.5\": a number of bytes is whole; did you mean 1.5M?\n"},
      {dir + "/missing.sql", 1,
       "can't open " + dir +
           "/missing.sql (no such file or directory): check the path, or choose the dump again"},
      {dir + "/bin.sql", 1, "the file to split is binary but must be a text file"},
      {dir + "/folder", 1, dir + "/folder is a folder, not a file: choose the dump inside it"},
      {"- < " + dir + "/d.sql", 2, "a dump read from standard input needs a target directory"},
      // Command-line errors name the program too.
      {"", 2, "halvorix-split: DUMP is required\nRun with --help for more information."},
      {"--frobnicate " + dir + "/d.sql", 2, "halvorix-split: The following argument"},
      // A part name is a file name: refused as such before a folder is made.
      {"--name sub/x -o " + dir + "/new " + dir + "/d.sql", 2,
       "halvorix-split: --name: the part name \"sub/x\" holds a \"/\": it names the part "
       "files in the target folder, and cannot lead to another folder; give a name without "
       "\"/\"\n"},
      {"--name /abs -o " + dir + "/new " + dir + "/d.sql", 2, "\"/abs\" holds a \"/\""},
      {"--name \"$(printf 'new\\nline')\" -o " + dir + "/new " + dir + "/d.sql", 2,
       "halvorix-split: --name: the part name \"new\\x0Aline\" holds a line feed: give a name "
       "without control characters\n"},
  };
  for (const auto& c : cases) {
    const Exit r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/new"));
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

  // The help wraps to the terminal's width (COLUMNS when it is not a terminal), its descriptions
  // lined up; a wide terminal gets each on one line.
  for (const int columns : {40, 60, 160}) {
    const Exit wrapped = run("--help", "COLUMNS=" + std::to_string(columns) + " ");
    EXPECT_EQ(wrapped.status, 0);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < wrapped.out.size(); ++lines) {
      const std::size_t end = wrapped.out.find('\n', at);
      EXPECT_LT(end - at, static_cast<std::size_t>(columns))
          << columns << " columns: " << wrapped.out.substr(at, end - at);
      at = end + 1;
    }
    if (columns == 160) {
      // Each description on its option's line: no line continues one.
      EXPECT_EQ(wrapped.out.find("\n" + std::string(30, ' ')), std::string::npos) << wrapped.out;
      EXPECT_LT(lines, 22u) << wrapped.out;  // the options, one line each, and the headers
    }
  }
}

TEST_F(HalvorixSplit, InterruptCancelsTheRun) {
  // A dump large enough to be still running when the signal arrives.
  std::string dump;
  for (int i = 0; i < 200000; ++i) dump += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
  for (int i = 0; i < 5; ++i) dump += dump;
  writeFile(dir + "/big.sql", dump);
  const std::string cmd = "exec " + std::string(HALVORIX_SPLIT) + " -q -s 64KB " + dir + "/big.sql";
  // The signal comes while the run is under way, however fast the machine: once its first part is
  // on disk, the run is stopped, given the signal, and let go on.
  const std::string underWay =
      "until set -- " + dir + "/big_split/big_*.sql; [ -e \"$1\" ] || ! kill -0 $pid; do :; done";
  FILE* p =
      ::popen(("sh -c '" + cmd + " & pid=$!; " + underWay +
               "; kill -STOP $pid; kill -INT $pid; kill -CONT $pid; wait $pid; echo rc=$?' 2>&1")
                  .c_str(),
              "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  EXPECT_NE(out.find("halvorix-split: canceled\nhalvorix-split: stopped after "), std::string::npos)
      << out;
  EXPECT_NE(out.find(" parts: the set is incomplete\n"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=130"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir + "/big_split/README.md"));
  // Every part on disk ends its last statement, the one the cancel cut included.
  int parts = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/big_split")) {
    if (e.path().extension() != ".sql") continue;  // the manifest of the parts
    const std::string part = readFile(e.path());
    ASSERT_FALSE(part.empty()) << e.path();
    EXPECT_EQ(part[part.find_last_not_of('\n')], ';') << e.path();
    ++parts;
  }
  EXPECT_GT(parts, 0);
}

// Starts `argv` in process group `group` (0: a group of its own, led by it), with `in` and `out`
// as its standard input and output (-1: as the test's), stderr with stdout.
pid_t spawn(const std::vector<std::string>& args, pid_t group, int in, int out) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, group);
    if (in >= 0) ::dup2(in, STDIN_FILENO);
    if (out >= 0) ::dup2(out, STDOUT_FILENO);
    ::dup2(STDOUT_FILENO, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(pid, group);  // also here, so that it holds before either goes on
  return pid;
}

// A signal stops a run whose input stalls, at once: sent to the process alone, or to its whole
// process group as a terminal's Ctrl-C is, when the producer in front of the pipe dies too and
// leaves a statement cut short, which is then no sign of a truncated dump. SIGTERM and SIGHUP do
// as SIGINT. The parts on disk hold whole statements.
TEST_F(HalvorixSplit, ASignalStopsAStalledPipeAtOnce) {
  std::string statements;
  for (int i = 0; statements.size() < (300 << 10); ++i) {
    statements += "INSERT INTO t VALUES (" + std::to_string(i) + ",'row');\n";
  }
  writeFile(dir + "/start.sql", statements + "INSERT INTO t VALUES (1,'a string cut short");
  const struct {
    int signal;
    bool group;
  } cases[] = {{SIGINT, false}, {SIGINT, true}, {SIGTERM, false}, {SIGHUP, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.group ? " to the group" : ""));
    const std::string out = dir + "/out";
    std::filesystem::remove_all(out);
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const int log = ::open((dir + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The producer writes the start of the dump, then stalls with the pipe open.
    const pid_t producer =
        spawn({"sh", "-c", "cat " + dir + "/start.sql; exec sleep 10"}, 0, -1, pipeFds[1]);
    const pid_t split =
        spawn({HALVORIX_SPLIT, "-q", "-s", "64KB", "-o", out, "-"}, producer, pipeFds[0], log);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::close(log);
    // Four parts are written once the fifth begins: the run has read what there is, and waits.
    for (int i = 0; i < 200 && !std::filesystem::exists(out + "/dump_3.sql"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto sentAt = std::chrono::steady_clock::now();
    ::kill(c.group ? -producer : split, c.signal);
    int status = 0;
    ::waitpid(split, &status, 0);
    const auto took = std::chrono::steady_clock::now() - sentAt;
    ::kill(-producer, SIGKILL);
    ::waitpid(producer, nullptr, 0);

    EXPECT_LT(took, std::chrono::seconds(1));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string said = readFile(dir + "/log");
    EXPECT_TRUE(said.starts_with("halvorix-split: canceled\nhalvorix-split: stopped after "))
        << said;
    EXPECT_FALSE(std::filesystem::exists(out + "/README.md"));
    std::string parts;
    for (int i = 0; std::filesystem::exists(out + "/dump_" + std::to_string(i) + ".sql"); ++i) {
      const std::string part = readFile(out + "/dump_" + std::to_string(i) + ".sql");
      EXPECT_EQ(part[part.find_last_not_of('\n')], ';') << i;
      parts += part;
    }
    EXPECT_GT(parts.size(), 200u << 10);
    EXPECT_TRUE(statements.starts_with(parts));
  }
}

// A second signal ends a stop that hangs at once, and removes the part file being written: the
// part files left are whole. Here writing hangs on a part file whose writes never return, as on a
// server that stopped answering (a file put in the target under a part's name, a FIFO, is no
// longer written to: the run ends with an error).
TEST_F(HalvorixSplit, ASecondSignalEndsAHangingStopAtOnce) {
  std::string dump;
  for (int i = 0; dump.size() < (3 << 20); ++i) {
    dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'" + std::string(100, 'x') + "');\n";
    if (i == 5000) writeFile(dir + "/first.sql", dump);  // 3 parts of 256 KB are under way
  }
  writeFile(dir + "/rest.sql", dump.substr(readFile(dir + "/first.sql").size()));
  const std::string out = dir + "/out";
  const int log = ::open((dir + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t producer = spawn(
      {"sh", "-c",
       "cat " + dir + "/first.sql; for i in $(seq 100); do [ -e " + out +
           "/dump_1.sql ] && break; sleep 0.05; done; cat " + dir + "/rest.sql; exec sleep 10"},
      0, -1, pipeFds[1]);
  const pid_t split =
      spawn({"env", std::string("LD_PRELOAD=") + STALLING_WRITE, "HALVORIX_STALL_WRITE=dump_3.sql",
             "ASAN_OPTIONS=verify_asan_link_order=0", HALVORIX_SPLIT, "-q", "-s", "256KB", "-o",
             out, "-"},
            0, pipeFds[0], log);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ::close(log);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(split, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(::waitpid(split, &status, WNOHANG), 0) << "the stop does not hang";
  const auto sentAt = std::chrono::steady_clock::now();
  ::kill(split, SIGINT);
  ::waitpid(split, &status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - sentAt, std::chrono::seconds(1));
  ::kill(-producer, SIGKILL);
  ::waitpid(producer, nullptr, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_NE(readFile(dir + "/log").find("halvorix-split: interrupted again: stopped at once"),
            std::string::npos)
      << readFile(dir + "/log");
  EXPECT_FALSE(std::filesystem::exists(out + "/dump_3.sql"));
  std::string parts;
  for (int i = 0; i < 3; ++i) {
    const std::string part = readFile(out + "/dump_" + std::to_string(i) + ".sql");
    ASSERT_FALSE(part.empty()) << i;
    EXPECT_EQ(part[part.find_last_not_of('\n')], ';') << i;
    parts += part;
  }
  EXPECT_TRUE(dump.starts_with(parts));
  EXPECT_FALSE(std::filesystem::exists(out + "/dump_4.sql"));
}

// On a full disk (a small tmpfs, in a mount namespace of the test's own) the part that could not
// be written whole is removed, also a long statement's whose temporary room ran out, and gzip
// parts stay whole gzip members; the manifest lists the parts left, and the run says what is
// there.
TEST_F(HalvorixSplit, AFullDiskLeavesWholePartsAndSaysWhatIsThere) {
  if (runShell("unshare -rm true 2>/dev/null").status != 0) {
    GTEST_SKIP() << "this system lets no test mount a small filesystem";
  }
  std::string rows;
  for (int i = 0; rows.size() < (5 << 20); ++i) {
    rows += "INSERT INTO t VALUES (" + std::to_string(i) + ",'" + std::string(80, 'r') + "');\n";
  }
  // Hexadecimal noise, which gzip makes only about half as long.
  std::string noise;
  std::uint64_t x = 88172645463325252u;
  for (int i = 0; noise.size() < (10 << 20); ++i) {
    noise += "INSERT INTO t VALUES (" + std::to_string(i) + ",'";
    for (int k = 0; k < 4; ++k) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(x));
      noise += hex;
    }
    noise += "');\n";
  }
  const std::string longRow =
      "INSERT INTO t VALUES (1,'" + std::string(6 << 20, 'x') + "'),(2,'y');\n";
  const struct {
    const char* what;
    const std::string& dump;
    std::string options;
    // Warned before it begins: the dump plainly cannot fit (gzip parts of it might, at a good
    // ratio).
    bool warned;
  } cases[] = {
      {"plain parts", rows, "-s 64KB", true},
      {"gzip parts", noise, "-z -s 64KB", false},
      {"a row too long to hold in memory", longRow, "-s 64KB", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir + "/mnt");
    std::filesystem::remove_all(dir + "/left");
    std::filesystem::create_directories(dir + "/mnt");
    writeFile(dir + "/d.sql", c.dump);
    const Exit r =
        runShell("unshare -rm sh -c 'mount -t tmpfs -o size=3m none " + dir + "/mnt && " +
                 HALVORIX_SPLIT + " " + c.options + " -o " + dir + "/mnt/out " + dir +
                 "/d.sql 2>&1; echo rc=$?; cp -a " + dir + "/mnt/out " + dir + "/left'");
    ASSERT_NE(r.out.find("rc=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(no space left on device)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" removed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.starts_with("halvorix-split: warning: the parts need about "), c.warned)
        << r.out;
    if (c.warned) {
      EXPECT_NE(r.out.find("/mnt/out has 3.0 MB free: the split will likely stop on a full disk; "
                           "free some room or choose another target folder\n"),
                std::string::npos)
          << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/left/README.md"));

    // Every part left is whole, and the manifest lists them all. A run that kept none leaves no
    // folder it made.
    int parts = 0;
    std::filesystem::create_directories(dir + "/left");
    for (const auto& e : std::filesystem::directory_iterator(dir + "/left")) {
      const std::string name = e.path().filename();
      if (name.starts_with(".")) continue;
      std::string text = readFile(e.path());
      if (name == "d_INCOMPLETE.txt") {  // the mark of the incomplete set, beside its parts
        EXPECT_TRUE(text.starts_with("Incomplete Split\n")) << text;
        continue;
      }
      if (name.ends_with(".gz")) {
        const Exit gunzip = runShell("gzip -dc " + e.path().string() + " 2>&1");
        EXPECT_EQ(gunzip.status, 0) << name << ": " << gunzip.out;
        text = gunzip.out;
      }
      ASSERT_FALSE(text.empty()) << name;
      EXPECT_EQ(text[text.find_last_not_of('\n')], ';') << name;
      ++parts;
    }
    const std::string manifest = readFile(dir + "/left/.halvorix-split-d.parts");
    if (parts > 0) {
      EXPECT_TRUE(manifest.starts_with("halvorix-split parts 1\nfinished\n")) << manifest;
      EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), parts + 2) << manifest;
      const std::string stopped = "halvorix-split: stopped after " + std::to_string(parts) +
                                  (parts == 1 ? " part" : " parts") + ": the set is incomplete\n";
      EXPECT_TRUE(r.out.ends_with(stopped + "rc=1\n")) << r.out;
    } else {
      EXPECT_EQ(manifest, "");
      EXPECT_TRUE(
          r.out.ends_with("halvorix-split: no part file was kept: the set is incomplete\nrc=1\n"))
          << r.out;
    }
  }
}

// No Ctrl-C removes a part that is whole, and the second one says what it did: one while an
// earlier part is being given its ON DUPLICATE KEY UPDATE clause (the write stalls half done)
// puts that part back as it was, plain or a gzip member; one while the readme is written (under
// the run's lock, which keeps a second run out) removes the readme, and the set is complete.
TEST_F(HalvorixSplit, ASecondSignalSaysWhatItRemovedAndRemovesNoWholePart) {
  const std::string first = "INSERT INTO t VALUES (1,'" + std::string(1500, 'a') + "')";
  const std::string dump =
      first + ",(2,'" + std::string(1500, 'b') + "') ON DUPLICATE KEY UPDATE a=VALUES(a);\n";
  // Rows that gzip shrinks little, so that the second one begins a part of its own.
  std::string noise[2];
  std::uint64_t x = 88172645463325252u;
  for (std::string& n : noise) {
    while (n.size() < 1500) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      const char c = static_cast<char>('0' + x % 64);
      n += c == '\\' ? '/' : c;  // no escape before the closing quote
    }
  }
  const std::string noisyFirst = "INSERT INTO t VALUES (1,'" + noise[0] + "')";
  const std::string noisy =
      noisyFirst + ",(2,'" + noise[1] + "') ON DUPLICATE KEY UPDATE a=VALUES(a);\n";
  const std::string putBack =
      "the earlier part being given its ON DUPLICATE KEY UPDATE clause was put back as it was, "
      "every part file left is whole: the set is incomplete\n";
  const std::string out = dir + "/out";
  const struct {
    const std::string& dump;
    std::vector<std::string> options;
    const char* stalled;
    const char* from;         // bytes into the file
    std::string halfWritten;  // empty: not told
    std::string said;
    std::string firstPart;  // after the second signal, uncompressed
  } cases[] = {
      {dump, {"-s", "2KB"}, "/out/d_0.sql", "1", first + "\n", putBack, first + ";"},
      {dump,
       {"-s", "2KB"},
       "/out/README.md",
       "0",
       "S",
       "the readme being written was removed, the part files are whole: the set is complete\n",
       first + "\nON DUPLICATE KEY UPDATE a=VALUES(a);\n"},
      {noisy, {"-z", "-s", "2KB"}, "/out/d_0.sql.gz", "1", "", putBack, noisyFirst + ";"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stalled);
    std::filesystem::remove_all(out);
    std::filesystem::remove(dir + "/stalled");
    writeFile(dir + "/d.sql", c.dump);
    const int log = ::open((dir + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::setenv("LD_PRELOAD", STALLING_WRITE, 1);
    ::setenv("HALVORIX_STALL_WRITE", c.stalled, 1);
    ::setenv("HALVORIX_STALL_FROM", c.from, 1);
    ::setenv("HALVORIX_STALLED", (dir + "/stalled").c_str(), 1);
    std::vector<std::string> args{HALVORIX_SPLIT, "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-o", out, dir + "/d.sql"});
    const pid_t split = spawn(args, 0, -1, log);
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("HALVORIX_STALL_WRITE");
    ::unsetenv("HALVORIX_STALL_FROM");
    ::unsetenv("HALVORIX_STALLED");
    ::close(log);
    const std::string stalled = dir + c.stalled;
    for (int i = 0; i < 200 && !std::filesystem::exists(dir + "/stalled"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(std::filesystem::exists(dir + "/stalled"));
    if (!c.halfWritten.empty()) {
      EXPECT_EQ(readFile(stalled), c.halfWritten);
    }
    if (std::string(c.stalled).ends_with("README.md")) {
      EXPECT_NE(run("-s 2KB -o " + out + " " + dir + "/d.sql").out.find("another split is writing"),
                std::string::npos);
    }
    ::kill(split, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(split, SIGINT);
    int status = 0;
    ::waitpid(split, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const bool gzip = std::string(c.stalled).ends_with(".gz");
    const std::string firstPart = out + (gzip ? "/d_0.sql.gz" : "/d_0.sql");
    if (gzip) {
      const Exit gunzip = runShell("gzip -dc " + firstPart + " 2>&1");
      EXPECT_EQ(gunzip.status, 0) << gunzip.out;
      EXPECT_EQ(gunzip.out, c.firstPart);
    } else {
      EXPECT_EQ(readFile(firstPart), c.firstPart);
    }
    EXPECT_FALSE(std::filesystem::exists(out + "/README.md"));
    EXPECT_EQ(readFile(dir + "/log"),
              "\nhalvorix-split: interrupted again: stopped at once; " + c.said);
    // The parts left are the run's own as it listed them: the next run replaces them.
    std::string again = "-q";
    for (const std::string& option : c.options) again += " " + option;
    const Exit next = run(again + " -o " + out + " " + dir + "/d.sql");
    EXPECT_EQ(next.status, 0) << next.out;
  }
}

// Parts of a run, by name, from `directory`.
std::map<std::string, std::string> partsIn(const std::string& directory) {
  std::map<std::string, std::string> parts;
  for (const auto& e : std::filesystem::directory_iterator(directory)) {
    if (e.path().extension() == ".sql") parts[e.path().filename()] = readFile(e.path());
  }
  return parts;
}

// The same dump from a file, a pipe, a FIFO, standard input, and compressed four ways gives the
// same part files.
TEST_F(HalvorixSplit, InputFromAnywhere) {
  std::string dump = "SET NAMES utf8mb4;\nCREATE TABLE t (a INT, b TEXT);\n";
  for (int i = 0; i < 3000; ++i) {
    dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'row " + std::to_string(i) +
            "; (x), \\'y\\''),(" + std::to_string(-i) + ",'ü');\n";
  }
  writeFile(dir + "/shop.sql", dump);
  for (const auto& [tool, extension] :
       {std::pair{"gzip", "gz"}, {"bzip2", "bz2"}, {"xz", "xz"}, {"zstd -q", "zst"}}) {
    const std::string command =
        std::string(tool) + " -c " + dir + "/shop.sql > " + dir + "/shop.sql." + extension;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const Exit file = run("-s 8KB -o " + dir + "/file " + dir + "/shop.sql");
  ASSERT_EQ(file.status, 0) << file.out;
  const auto want = partsIn(dir + "/file");
  ASSERT_GT(want.size(), 10u);
  EXPECT_EQ(want.begin()->first, "shop_00.sql");

  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  const std::string out = " -s 8KB --name shop -o " + dir + "/out ";
  const struct {
    std::string name;
    std::string command;  // a shell command line; HS is the program
  } cases[] = {
      {"pipe", "cat " + dir + "/shop.sql | HS" + out + "/dev/stdin"},
      {"fifo", "cat " + dir + "/shop.sql > " + dir + "/fifo & HS" + out + dir + "/fifo"},
      {"standard input", "HS" + out + "- < " + dir + "/shop.sql"},
      {"standard input from a pipe", "cat " + dir + "/shop.sql | HS" + out + "-"},
      {"gzip", "HS" + out + dir + "/shop.sql.gz"},
      {"bzip2", "HS" + out + dir + "/shop.sql.bz2"},
      {"xz", "HS" + out + dir + "/shop.sql.xz"},
      {"zstd", "HS" + out + dir + "/shop.sql.zst"},
      {"gzip through a pipe", "cat " + dir + "/shop.sql.gz | HS" + out + "-"},
  };
  for (const auto& c : cases) {
    std::string command = c.command;
    for (std::size_t at; (at = command.find("HS")) != std::string::npos;) {
      command.replace(at, 2, HALVORIX_SPLIT);
    }
    const int status = std::system((command + " > " + dir + "/log 2>&1").c_str());
    EXPECT_EQ(status, 0) << c.name << "\n" << readFile(dir + "/log");
    EXPECT_EQ(partsIn(dir + "/out"), want) << c.name << "\n" << readFile(dir + "/log");
    std::filesystem::remove_all(dir + "/out");
  }
}

// Every entry of `folder`: its size and modification time.
std::map<std::string, std::string> listing(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    entries[e.path().filename()] = std::to_string(st.st_size) + " " +
                                   std::to_string(st.st_mtim.tv_sec) + "." +
                                   std::to_string(st.st_mtim.tv_nsec);
  }
  return entries;
}

// A run killed while it writes leaves a manifest that lists the parts it had closed, as they were:
// the next run removes exactly those. A file named like a part that it does not list (one the
// user made after the kill, or the part the run was still writing), or a listed one changed since,
// is the user's, and the next run is refused, changing nothing.
TEST_F(HalvorixSplit, AfterAKillOnlyTheListedPartsUnchangedAreTheRuns) {
  std::string dump;
  for (int i = 0; dump.size() < (1 << 20); ++i) {
    dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'" + std::string(100, 'x') + "');\n";
  }
  writeFile(dir + "/d.sql", dump);
  const std::string out = dir + "/out";
  // Writing d_03.sql hangs: d_00.sql to d_02.sql are closed, and the run is killed.
  const Exit killed = runShell(
      "LD_PRELOAD=" + std::string(STALLING_WRITE) +
      " HALVORIX_STALL_WRITE=d_03.sql ASAN_OPTIONS=verify_asan_link_order=0 " + HALVORIX_SPLIT +
      " -q -s 64KB -o " + out + " " + dir + "/d.sql & pid=$!; for i in $(seq 200); do [ -e " + out +
      "/d_03.sql ] && break; sleep 0.05; done; sleep 0.5; kill -KILL $pid; wait $pid");
  ASSERT_NE(killed.status, 0);
  const std::string manifest = readFile(out + "/.halvorix-split-d.parts");
  ASSERT_TRUE(manifest.starts_with("halvorix-split parts 1\nwriting\n")) << manifest;
  for (const char* part : {" d_00.sql\n", " d_01.sql\n", " d_02.sql\n"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << manifest;
  }
  EXPECT_EQ(manifest.find(" d_03.sql\n"), std::string::npos) << manifest;
  ASSERT_EQ(std::system(("cp -a " + out + " " + dir + "/killed").c_str()), 0);

  const struct {
    std::string what;
    std::string shell;    // done in the target after the kill
    std::string refusal;  // empty: the run goes on, removing the listed parts
  } cases[] = {
      {"the part being written", "true",
       out + "/d_03.sql was not written by a split: choose another folder, or move it away"},
      {"a file made after the kill", "rm d_03.sql; echo '-- mine' > d_999.sql",
       out + "/d_999.sql was not written by a split: choose another folder, or move it away"},
      {"a part fixed by hand", "rm d_03.sql; echo '-- fixed' >> d_00.sql",
       out + "/d_00.sql was changed after a split wrote it: choose another folder, or move it "
             "away"},
      {"nothing else", "rm d_03.sql", ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(out);
    ASSERT_EQ(std::system(("cp -a " + dir + "/killed " + out).c_str()), 0);
    ASSERT_EQ(std::system(("cd " + out + " && " + c.shell).c_str()), 0) << c.what;
    auto before = listing(out);
    // The killed run's lock file goes with the next run's lock, as a lock file does.
    before.erase(".halvorix-split.lock");
    const std::size_t listed =
        before.size() - 1 - (before.count("d_999.sql") + before.count("d_03.sql"));
    const Exit next = run("-s 64KB -o " + out + " " + dir + "/d.sql");
    if (c.refusal.empty()) {
      EXPECT_EQ(next.status, 0) << c.what << "\n" << next.out;
      EXPECT_NE(
          next.out.find("removed " + std::to_string(listed) + " part files of an earlier run"),
          std::string::npos)
          << c.what << "\n"
          << next.out;
    } else {
      EXPECT_EQ(next.status, 1) << c.what;
      EXPECT_EQ(next.out, "halvorix-split: " + c.refusal + "\n") << c.what;
      EXPECT_EQ(listing(out), before) << c.what;
    }
  }
}

// A second run into the same folder leaves only its own parts, says how many of the earlier run it
// removed, and keeps a README.md that is the user's.
TEST_F(HalvorixSplit, ResplitLeavesOnlyTheNewRun) {
  std::string dump;
  for (int i = 0; i < 2000; ++i)
    dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'abc');\n";
  writeFile(dir + "/d.sql", dump);
  std::filesystem::create_directories(dir + "/out");
  writeFile(dir + "/out/README.md", "# My folder\n");
  const Exit small = run("-s 2KB -o " + dir + "/out " + dir + "/d.sql");
  ASSERT_EQ(small.status, 0) << small.out;
  const std::size_t smallParts = partsIn(dir + "/out").size();
  ASSERT_GT(smallParts, 10u);
  EXPECT_NE(
      small.out.find("the readme is " + dir +
                     "/out/d_README.md: the README.md there is not from a split and was kept"),
      std::string::npos)
      << small.out;

  const Exit big = run("-s 16KB -o " + dir + "/out " + dir + "/d.sql");
  ASSERT_EQ(big.status, 0) << big.out;
  EXPECT_NE(big.out.find("removed " + std::to_string(smallParts) + " part files of an earlier run"),
            std::string::npos)
      << big.out;
  const auto parts = partsIn(dir + "/out");
  std::string joined;
  for (const auto& [name, text] : parts) joined += text;
  // One run's parts, in name order, with no preamble to take out.
  EXPECT_TRUE(joined == dump) << parts.size() << " parts, " << joined.size() << " bytes";
  EXPECT_EQ(readFile(dir + "/out/README.md"), "# My folder\n");
  EXPECT_NE(readFile(dir + "/out/d_README.md").find(std::to_string(parts.size()) + " part files"),
            std::string::npos);
}

TEST_F(HalvorixSplit, StrictEmptyAndDamagedDumps) {
  writeFile(dir + "/big.sql", "SELECT '" + std::string(3000, 'x') + "';\nSELECT 1;\n");
  const Exit strict = run("--strict -s 1500 " + dir + "/big.sql");
  EXPECT_EQ(strict.status, 3) << strict.out;
  EXPECT_NE(strict.out.find("big_0.sql holds 3011 bytes"), std::string::npos) << strict.out;
  EXPECT_NE(strict.out.find("halvorix-split: 1 part file over the maximum (--strict)"),
            std::string::npos)
      << strict.out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/big_split/README.md"));

  writeFile(dir + "/empty.sql", "-- nothing here\n");
  const Exit empty = run(dir + "/empty.sql");
  EXPECT_EQ(empty.status, 0) << empty.out;
  EXPECT_EQ(empty.out, "the dump holds no statements: no part files written\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/empty_split/README.md"));

  // A .gz cut short: the error names the file, the parts before it stay, and the set is incomplete.
  std::string dump;
  for (int i = 0; i < 20000; ++i) {
    dump += "INSERT INTO t VALUES (" + std::to_string(i * 7919 % 100003) + ",'" +
            std::to_string(i * 104729 % 1000003) + "');\n";
  }
  writeFile(dir + "/cut.sql", dump);
  ASSERT_EQ(std::system(("gzip -c " + dir + "/cut.sql > " + dir + "/whole.gz").c_str()), 0);
  const std::string gz = readFile(dir + "/whole.gz");
  writeFile(dir + "/cut.sql.gz", gz.substr(0, gz.size() / 2));
  const Exit cut = run("-s 8KB " + dir + "/cut.sql.gz");
  EXPECT_EQ(cut.status, 1) << cut.out;
  EXPECT_NE(cut.out.find("halvorix-split: the gzip stream of " + dir +
                         "/cut.sql.gz is damaged or cut short"),
            std::string::npos)
      << cut.out;
  EXPECT_NE(cut.out.find(" parts: the set is incomplete"), std::string::npos) << cut.out;
}

// A dump that turns out damaged leaves no parts, and the run says why and what to do; an archive
// named like a dump is refused with the command that gets its SQL out.
TEST_F(HalvorixSplit, DamagedAndForeignDumps) {
  std::string dump;
  for (int i = 0; i < 20000; ++i) dump += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
  writeFile(dir + "/plain", dump);
  ASSERT_EQ(std::system(("gzip -c " + dir + "/plain > " + dir + "/shop.sql.gz").c_str()), 0);
  std::string gz = readFile(dir + "/shop.sql.gz");
  gz[gz.size() - 5] = static_cast<char>(gz[gz.size() - 5] ^ 1);  // the CRC-32
  writeFile(dir + "/shop.sql.gz", gz);
  const Exit damaged = run("-s 8KB -o " + dir + "/out " + dir + "/shop.sql.gz");
  EXPECT_EQ(damaged.status, 1) << damaged.out;
  const std::string path = dir + "/shop.sql.gz";
  EXPECT_EQ(damaged.out, "halvorix-split: the gzip stream of " + path +
                             " is damaged (incorrect data check): fetch or make "
                             "the dump again, and check the copy with «gzip -t " +
                             path +
                             "» before splitting it\nhalvorix-split: the 83 part files written "
                             "before that were removed from " +
                             dir + "/out: none of them can be trusted\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/out"));

  writeFile(dir + "/shop.sql", std::string("PGDMP\x01\x0e\0", 8));
  const Exit archive = run(dir + "/shop.sql");
  EXPECT_EQ(archive.status, 1) << archive.out;
  EXPECT_EQ(archive.out, "halvorix-split: " + dir +
                             "/shop.sql is a pg_dump archive, not SQL: make a plain dump of it "
                             "with «pg_restore -f shop-plain.sql " +
                             dir + "/shop.sql» and split that\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/shop_split"));
}

}  // namespace
