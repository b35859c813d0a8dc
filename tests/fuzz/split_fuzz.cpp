// A whole split run on any input: the dump is written to a temporary directory and split at a
// small maximum drawn from the input, and the part files are checked against the dump
// (testing::splitFilesProblem; a PostgreSQL dump's by testing::psqlFilesProblem). A run that ends
// with an error is allowed; the checks then apply to the files it wrote. The dump is split a second
// time into gzip-compressed parts: each must be one gzip member within the maximum (unless the run
// names it), and their texts pass the same check. Then the dump is read gzip-compressed with one
// bit flipped where the input's hash says: a run that succeeds must write the plain run's files,
// and one that finds the stream damaged, or binary data in the dump, must leave no part.

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../core/output/gunzip.h"
#include "../core/run/splitfixture.h"
#include "../core/split/recordingsink.h"
#include "fuzzcheck.h"
#include "tests/core/split/splitcheck.h"
#include "tests/core/sql/partreaders.h"
#include "tests/core/sql/referencerules.h"

namespace {

// The directory of the runs, made once and removed at exit.
const std::string& workDirectory() {
  static const struct directory {
    std::string path;
    directory() {
      const char* tmp = std::getenv("TMPDIR");
      std::string tmpl =
          std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/halvorix-fuzz-XXXXXX";
      path = ::mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
    }
    ~directory() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } dir;
  if (dir.path.empty()) std::abort();
  return dir.path;
}

// Splits the dump written in the work directory again into gzip-compressed parts in `out`.
void checkCompressedRun(const std::string& dump, const std::string& out, std::uint64_t maxSize) {
  using namespace halvorix;
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  auto run = test::testing::makeRun(workDirectory() + "/dump.sql", out, maxSize, true,
                                    static_cast<int>(1 + dump.size() % 9));
  auto* port = run.reports.get();
  if (run->start()) return;
  run->wait();
  const auto& oversized = run->summary().oversized;
  std::vector<std::string> texts;
  for (std::int64_t i = 0;; ++i) {
    const std::string f = run->partPath(i);
    if (!std::filesystem::is_regular_file(f)) break;
    const std::string bytes = test::testing::readFile(f);
    std::string why;
    const auto text = test::testing::gunzipOneMember(bytes, &why);
    if (!text) fuzz::fail("compressed file " + std::to_string(i) + ": " + why, dump);
    const std::string name = std::filesystem::path(f).filename().string();
    const bool named =
        std::any_of(oversized.begin(), oversized.end(),
                    [&](const output::OversizedPart& o) { return o.fileName == name; });
    if (bytes.size() > maxSize && !named) {
      fuzz::fail("compressed file " + std::to_string(i) + " holds " + std::to_string(bytes.size()) +
                     " bytes, over the maximum of " + std::to_string(maxSize),
                 dump);
    }
    texts.push_back(*text);
  }
  const bool complete = !port->doneErr;
  // The size limit is the compressed one, checked above.
  const std::string problem =
      sql::dialectOf(dump) == sql::Dialect::PostgreSQL
          ? test::testing::psqlFilesProblem(dump, texts, complete)
          : test::testing::splitFilesProblem(dump, texts, UINT64_MAX, complete);
  if (!problem.empty()) {
    fuzz::fail(problem + "(the compressed run " +
                   (complete ? std::string("succeeded") : "failed: " + port->doneErr->message()) +
                   ", " + std::to_string(texts.size()) + " files)",
               dump);
  }
}

// The dump as one gzip member.
std::string gzipped(const std::string& dump) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out(deflateBound(&z, dump.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dump.data()));
  z.avail_in = static_cast<uInt>(dump.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The files of part 0 on that `run` left.
std::vector<std::string> partFilesOf(const halvorix::run::SplitRun& run) {
  std::vector<std::string> files;
  for (std::int64_t i = 0;; ++i) {
    const std::string f = run.partPath(i);
    if (!std::filesystem::is_regular_file(f)) break;
    files.push_back(halvorix::test::testing::readFile(f));
  }
  return files;
}

bool untrusted(const halvorix::MaybeError& err) {
  return err &&
         (err->code() == halvorix::Errc::Damaged || err->code() == halvorix::Errc::BinaryInput);
}

// Splits the dump gzip-compressed with bit `bit` of the compressed bytes flipped, when the plain
// run wrote a few parts.
void checkDamagedStream(const std::string& dump, std::uint64_t bit, std::uint64_t maxSize,
                        const halvorix::MaybeError& plainErr,
                        const std::vector<std::string>& plainFiles) {
  using namespace halvorix;
  // What is checked needs a few parts, not thousands: a dump whose every part repeats a long
  // preamble would make this third run the slowest of all.
  if (plainFiles.size() > 64) return;
  std::string gz = gzipped(dump);
  const std::size_t at = static_cast<std::size_t>(bit / 8 % gz.size());
  gz[at] = static_cast<char>(gz[at] ^ (1 << (bit % 8)));
  const std::string out = workDirectory() + "/damaged";
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  test::testing::writeFile(workDirectory() + "/damaged.sql.gz", gz);
  auto run = test::testing::makeRun(workDirectory() + "/damaged.sql.gz", out, maxSize);
  auto* port = run.reports.get();
  if (run->start()) return;  // refused before anything was written
  run->wait();
  const std::vector<std::string> files = partFilesOf(*run.run);
  if (!port->doneErr && (plainErr || files != plainFiles)) {
    fuzz::fail("with byte " + std::to_string(at) +
                   " of its gzip stream damaged, the run succeeded with other files than the "
                   "plain run's",
               dump);
  }
  if (untrusted(port->doneErr) && !files.empty()) {
    fuzz::fail("with byte " + std::to_string(at) + " of its gzip stream damaged, the run left " +
                   std::to_string(files.size()) + " files: " + port->doneErr->message(),
               dump);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halvorix;
  const std::string dump(reinterpret_cast<const char*>(data), size);
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const unsigned char c : dump) hash = (hash ^ c) * 0x100000001B3ull;  // FNV-1a
  const std::uint64_t maxSize = split::minimumPartSize + hash % 3096;       // 1001 to 4096

  const std::string dir = workDirectory();
  const std::string out = dir + "/out";
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  test::testing::writeFile(dir + "/dump.sql", dump);

  auto splitter = test::testing::makeRun(dir + "/dump.sql", out, maxSize);
  auto* port = splitter.reports.get();
  if (splitter->start()) return 0;  // refused before it began: a binary file
  splitter->wait();
  const std::vector<std::string> files = partFilesOf(*splitter.run);
  const bool complete = !port->doneErr;
  // Binary data found after the start leaves nothing behind.
  if (untrusted(port->doneErr) && !files.empty()) {
    fuzz::fail("the run found the dump binary and left " + std::to_string(files.size()) +
                   " files: " + port->doneErr->message(),
               dump);
  }
  const bool psql = sql::dialectOf(dump) == sql::Dialect::PostgreSQL;
  std::string problem = psql ? test::testing::psqlFilesProblem(dump, files, complete)
                             : test::testing::splitFilesProblem(dump, files, maxSize, complete);
  if (psql && problem.empty()) {
    // Only the parts the run names may be over the maximum.
    const auto& oversized = splitter->summary().oversized;
    for (std::size_t i = 0; i < files.size() && problem.empty(); ++i) {
      const std::string name =
          std::filesystem::path(splitter->partPath(static_cast<std::int64_t>(i)))
              .filename()
              .string();
      const bool named =
          std::any_of(oversized.begin(), oversized.end(),
                      [&](const output::OversizedPart& o) { return o.fileName == name; });
      if (files[i].size() > maxSize && !named)
        problem = "file " + std::to_string(i) + " is over the maximum, unnamed\n";
    }
  }
  if (!problem.empty()) {
    fuzz::fail(problem + "(the run " +
                   (complete ? std::string("succeeded") : "failed: " + port->doneErr->message()) +
                   ", " + std::to_string(files.size()) + " files)",
               dump);
  }
  // Every file of a MySQL or MariaDB dump reads to its end outside a quoted text by the
  // reference's own rules, the quote rules of the sql_mode it sets included: a split that read a
  // backslash by the wrong rules cuts inside a text.
  if (complete && sql::dialectOf(dump) == sql::Dialect::MySQL) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (sql::dialectOf(files[i]) != sql::Dialect::MySQL) continue;
      const auto lines = test::testing::commandLinesOf(test::testing::partsOf(files[i]));
      if (!test::testing::lessLineCommentsBetweenStatements(files[i], lines)) {
        fuzz::fail(
            "file " + std::to_string(i) + " ends inside a quoted text, read by the rules alone",
            dump);
      }
    }
  }
  // Every file of a SQLite dump ends a statement as sqlite3_complete reads it: none ends inside a
  // trigger's body (the last one only when the dump itself ends a statement).
  if (complete && sql::dialectOf(dump) == sql::Dialect::SQLite) {
    const bool dumpComplete = test::testing::sqliteComplete(dump);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if ((i + 1 < files.size() || dumpComplete) && !test::testing::sqliteComplete(files[i])) {
        fuzz::fail("file " + std::to_string(i) +
                       " does not end a statement as sqlite3_complete "
                       "reads it",
                   dump);
      }
    }
  }
  checkCompressedRun(dump, dir + "/gz", maxSize);
  checkDamagedStream(dump, hash >> 16, maxSize, port->doneErr, files);
  // The run reads a one-row statement after the same head as one part where it can; fed its
  // head and row apart, the same placement must write the same files.
  if (complete) {
    test::testing::RecordingSink apart;
    if (!test::testing::placeInto(dump, maxSize, apart) && apart.files != files) {
      fuzz::fail("the files differ from those of the parts read apart (" +
                     std::to_string(files.size()) + " and " + std::to_string(apart.files.size()) +
                     " files)",
                 dump);
    }
  }
  return 0;
}
