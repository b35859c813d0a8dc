// What the dump's input tells of a dump that is not what it claims: a damaged or cut compressed
// stream, binary data after a text start, an archive, a dump in an 8-bit character set.

#include "core/input/dumpinput.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/input/dumptextcheck.h"
#include "errors/commonerrors.h"
#include "tests/core/tempfolder.h"

namespace halvorix::test {
namespace {

using input::DumpInput;
using testing::readFile;
using testing::writeFile;

// Everything a dump's input delivers, in reads of `chunk` bytes, and the error it ended with.
struct Delivered {
  std::string text;
  MaybeError err;
};

Delivered readAll(const std::string& path, std::size_t chunk = 100000) {
  Delivered d;
  auto in = DumpInput::open(path);
  if (!in) {
    d.err = in.error();
    return d;
  }
  std::string buf(chunk, '\0');
  for (;;) {
    auto r = (*in)->readSome(buf.data(), buf.size());
    d.text.append(buf.data(), r.n);
    if (r.err) {
      d.err = r.err;
      break;
    }
    if (r.n == 0) break;
  }
  return d;
}

// Text that compresses to several blocks of the input's reads, each line told from the others.
std::string sqlText(int lines) {
  std::string text = "-- dump\n";
  for (std::int64_t i = 0; i < lines; ++i) {
    text += "INSERT INTO t VALUES (" + std::to_string(i * 7919 % 100003) + ",'" +
            std::to_string(i * 104729 % 1000003) + "');\n";
  }
  return text;
}

std::string gzipMember(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string flipped(std::string s, std::size_t at) {
  s[at] = static_cast<char>(s[at] ^ 0x10);
  return s;
}

class DumpInputTest : public testing::TempFolder {};

// Every gzip member's CRC-32 and length are checked: damage anywhere is Errc::Damaged, a stream
// cut short Errc::Truncated, and sound streams (several members, zeros after the last) give their
// text exactly.
TEST_F(DumpInputTest, GzipMembersAreChecked) {
  const std::string text = sqlText(40000);  // about 1.4 MB: many blocks of compressed input
  const std::string gz = gzipMember(text);
  const std::size_t n = gz.size();
  // Many members of a few hundred bytes each: their ends fall anywhere in the reads.
  std::string members;
  for (std::size_t at = 0; at < text.size(); at += 333) members += gzipMember(text.substr(at, 333));
  const struct {
    const char* what;
    std::string gz;
    std::optional<Errc> code;  // none: the text, whole
  } cases[] = {
      {"whole", gz, std::nullopt},
      {"members", members, std::nullopt},
      {"zeros after the end", gz + std::string(1000, '\0'), std::nullopt},
      {"a bit of the data", flipped(gz, n / 3), Errc::Damaged},
      {"a bit late in the data", flipped(gz, n * 9 / 10), Errc::Damaged},
      {"the CRC-32", flipped(gz, n - 6), Errc::Damaged},
      {"the length", flipped(gz, n - 2), Errc::Damaged},
      {"a member's CRC-32", flipped(members, members.size() / 2 + 0), Errc::Damaged},
      {"bytes after the end", gz + "garbage", Errc::Damaged},
      {"bytes after zeros", gz + std::string(10, '\0') + "x", Errc::Damaged},
      {"cut in the data", gz.substr(0, n / 2), Errc::Truncated},
      {"cut in the trailer", gz.substr(0, n - 3), Errc::Truncated},
      {"cut between members' bytes", members.substr(0, members.size() / 2), Errc::Truncated},
  };
  for (const auto& c : cases) {
    writeFile(dir + "/dump.sql", c.gz);
    for (const std::size_t chunk : {std::size_t{100000}, std::size_t{7}}) {
      const Delivered d = readAll(dir + "/dump.sql", chunk);
      if (!c.code) {
        EXPECT_FALSE(d.err) << c.what << ": " << d.err->message();
        EXPECT_EQ(d.text, text) << c.what;
        continue;
      }
      ASSERT_TRUE(d.err) << c.what;
      EXPECT_EQ(d.err->code(), *c.code) << c.what << ": " << d.err->message();
      EXPECT_NE(d.err->message().find("the gzip stream of " + dir + "/dump.sql is damaged"),
                std::string::npos)
          << d.err->message();
      if (c.code == Errc::Damaged) {
        EXPECT_NE(d.err->message().find("«gzip -t " + dir + "/dump.sql»"), std::string::npos)
            << d.err->message();
      }
    }
  }
}

// The other compressions, read through libarchive: damage and a cut are told apart. A damaged
// bzip2 block may come out as binary bytes before its check fails: the input then ends as binary,
// with the same advice.
TEST_F(DumpInputTest, DamageAndCutsOfOtherCompressions) {
  writeFile(dir + "/plain", sqlText(40000));
  for (const std::string tool : {"bzip2", "xz", "zstd -q"}) {
    ASSERT_EQ(std::system((tool + " -c " + dir + "/plain > " + dir + "/packed").c_str()), 0);
    const std::string packed = readFile(dir + "/packed");
    const std::string name = tool.substr(0, tool.find(' '));
    writeFile(dir + "/dump.sql", flipped(packed, packed.size() / 3));
    const Delivered damaged = readAll(dir + "/dump.sql");
    ASSERT_TRUE(damaged.err) << tool;
    EXPECT_TRUE(damaged.err->code() == Errc::Damaged || damaged.err->code() == Errc::BinaryInput)
        << damaged.err->message();
    EXPECT_NE(damaged.err->message().find("«" + name + " -t " + dir + "/dump.sql»"),
              std::string::npos)
        << damaged.err->message();
    writeFile(dir + "/dump.sql", packed.substr(0, packed.size() / 2));
    const Delivered cut = readAll(dir + "/dump.sql");
    ASSERT_TRUE(cut.err) << tool;
    EXPECT_EQ(cut.err->code(), Errc::Truncated) << cut.err->message();
  }
}

// libarchive is loaded only for a dump that needs it: a plain or gzip dump is read without it, an
// xz dump loads it. In a child process that runs this test alone (the thread-safe style starts
// the program anew), whose libraries no other test has loaded.
bool archiveLibraryLoaded() {
  return readFile("/proc/self/maps").find("libarchive") != std::string::npos;
}

TEST_F(DumpInputTest, LibarchiveIsLoadedOnlyForTheCompressionsItReads) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build links libarchive statically";
#endif
  const std::string text = sqlText(2000);
  writeFile(dir + "/plain.sql", text);
  writeFile(dir + "/dump.sql.gz", gzipMember(text));
  ASSERT_EQ(std::system(("xz -c " + dir + "/plain.sql > " + dir + "/dump.sql.xz").c_str()), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool before = archiveLibraryLoaded();
        const bool plainAndGzip =
            readAll(dir + "/plain.sql").text == text && readAll(dir + "/dump.sql.gz").text == text;
        const bool afterThem = archiveLibraryLoaded();
        const bool xz = readAll(dir + "/dump.sql.xz").text == text;
        const bool afterXz = archiveLibraryLoaded();
        std::fprintf(stderr, "loaded at the start %d, after plain and gzip %d, after xz %d\n",
                     before, afterThem, afterXz);
        std::exit(!before && plainAndGzip && !afterThem && xz && afterXz ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "loaded at the start 0, after plain and gzip 0, after xz 1");
}

// A NUL byte after the first block ends the input as binary, at the block that holds it, plain or
// compressed; the text before it is delivered. In the first block, the text check refuses it.
TEST_F(DumpInputTest, ANulByteEndsTheInput) {
  const std::string text = sqlText(10000);  // over the first block
  const std::size_t at = text.size() - 100;
  const std::string binary = text.substr(0, at) + std::string(1, '\0') + text.substr(at);
  for (const bool gzip : {false, true}) {
    writeFile(dir + "/dump.sql", gzip ? gzipMember(binary) : binary);
    const Delivered d = readAll(dir + "/dump.sql");
    ASSERT_TRUE(d.err) << gzip;
    EXPECT_EQ(d.err->code(), Errc::BinaryInput);
    EXPECT_EQ(d.err->message(),
              gzip ? dir + "/dump.sql is not a text file: byte " + std::to_string(at) +
                         " of its text, as gzip unpacks it, is a NUL byte, which no SQL dump "
                         "holds; the gzip stream is damaged or holds no dump: check it with «gzip "
                         "-t " +
                         dir + "/dump.sql», and choose a sound dump"
                   : dir + "/dump.sql is not a text file: byte " + std::to_string(at) +
                         " of its text is a NUL byte, which no SQL dump holds; choose the dump "
                         "itself, or make it again if this is the dump");
    EXPECT_EQ(d.text, text.substr(0, at));
  }
  const std::string start = "SELECT 1;\n" + std::string(3, '\0');
  const MaybeError err = input::checkDumpText(start, true, "x.sql");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->code(), Errc::BinaryInput);
  EXPECT_NE(err->message().find("byte 10 of its text is a NUL byte"), std::string::npos);
}

// Archives are told by their first bytes, each with the way to its SQL.
TEST(DumpTextCheck, RefusesArchivesWithTheirFix) {
  auto tarOf = [](const std::string& name) {
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    header.replace(257, 6, std::string("ustar\0", 6));
    return header;
  };
  const struct {
    std::string start;
    std::string path;
    std::string message;
  } cases[] = {
      {std::string("PGDMP\x01\x0e\0", 8), "/b/shop.dump",
       "/b/shop.dump is a pg_dump archive, not SQL: make a plain dump of it with «pg_restore -f "
       "shop.sql /b/shop.dump» and split that"},
      // Never the archive's own name for the plain dump.
      {std::string("PGDMP\x01\x0e\0", 8), "shop.sql",
       "shop.sql is a pg_dump archive, not SQL: make a plain dump of it with «pg_restore -f "
       "shop-plain.sql shop.sql» and split that"},
      {tarOf("toc.dat"), "shop.tar",
       "shop.tar is a pg_dump archive, not SQL: make a plain dump of it with «pg_restore -f "
       "shop.sql shop.tar» and split that"},
      {tarOf("shop.sql"), "shop.sql",
       "shop.sql is a tar archive, not SQL: unpack it («tar -xf shop.sql») and choose the .sql "
       "file inside"},
      {std::string("PK\x03\x04\x14\0", 6), "-",
       "the dump on standard input is a ZIP archive, not SQL: unpack it («unzip DUMP») and choose "
       "the .sql file inside"},
      {std::string("7z\xbc\xaf\x27\x1c\0\x04", 8), "a.sql",
       "a.sql is a 7z archive, not SQL: unpack it («7z x a.sql») and choose the .sql file inside"},
      {std::string("Rar!\x1a\x07\x01\0", 8), "a.sql",
       "a.sql is a RAR archive, not SQL: unpack it («unrar x a.sql») and choose the .sql file "
       "inside"},
  };
  for (const auto& c : cases) {
    const MaybeError err = input::checkDumpText(c.start, true, c.path);
    ASSERT_TRUE(err) << c.message;
    EXPECT_EQ(*err, Error(Errc::BinaryInput, c.message));
  }
}

TEST_F(DumpInputTest, APgDumpFolderIsToldAsSuch) {
  std::filesystem::create_directories(dir + "/shop_dir");
  writeFile(dir + "/shop_dir/toc.dat", "PGDMP");
  const auto in = DumpInput::open(dir + "/shop_dir");
  ASSERT_FALSE(in);
  EXPECT_EQ(in.error().message(), dir +
                                      "/shop_dir is a pg_dump archive of the directory format, not "
                                      "SQL: make a plain dump of it with «pg_restore -f "
                                      "shop_dir.sql " +
                                      dir + "/shop_dir» and split that");
}

// A dump that declares its client's encoding is split as its bytes; one that does not gets the
// iconv hint, which also says to change a declaration further on.
TEST(DumpTextCheck, ADeclaredEncodingIsSplitAsItsBytes) {
  const std::string latin1 =
      "-- Gr\xf6\xdf"
      "e\n";
  const struct {
    std::string start;
    bool accepted;
  } cases[] = {
      {latin1 + "SET client_encoding = 'LATIN1';\n", true},
      {latin1 + "set Client_Encoding TO 'WIN1252';\n", true},
      {latin1 + "\\encoding LATIN1\n", true},
      {latin1 + "/*!40101 SET NAMES latin1 */;\n", true},
      {latin1 + "SET\n  CHARACTER SET latin1;\n", true},
      {latin1 + "SET character_set_client = latin1;\n", true},
      {latin1 + "SELECT 'names';\n", false},
      {latin1 + "SET charset = 1;\n", false},
  };
  for (const auto& c : cases) {
    const MaybeError err = input::checkDumpText(c.start, true, "/d/x.sql");
    if (c.accepted) {
      EXPECT_FALSE(err) << c.start << ": " << err->message();
      continue;
    }
    ASSERT_TRUE(err) << c.start;
    EXPECT_EQ(err->message(),
              "the dump's first line is text in a character set of one byte per character, such "
              "as Latin-1 or Windows-1252, not UTF-8: convert it first, for example with «iconv "
              "-f WINDOWS-1252 -t UTF-8 /d/x.sql > dump-utf8.sql», and make any declaration of "
              "its encoding further on (SET NAMES, SET client_encoding) say UTF-8 too");
  }
  // Binary bytes are no character set, declared or not.
  EXPECT_EQ(input::checkDumpText("\x89PNG\x1a\nSET NAMES latin1;\n", true, "x.sql"),
            binaryInputError);
}

}  // namespace
}  // namespace halvorix::test
