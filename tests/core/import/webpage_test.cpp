// What the import reads off a web tool's pages and what it accepts as an address: forms as a
// browser sends them, the limits the pages state, addresses resolved as a browser does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/import/htmlforms.h"
#include "core/import/httpsession.h"
#include "core/import/importstate.h"
#include "core/import/partset.h"
#include "core/import/webtool.h"
#include "core/output/partfilenames.h"

namespace halvorix::import {
namespace {

TEST(HtmlFormsTest, AFormIsSentAsABrowserSendsItUntouched) {
  // Two of the three form tags here must not count: one sits in a script's string, the other in a
  // comment. Only the middle one is a form, hence the size of 1 below.
  const char* page = R"(<html><script>var x = "<form id='fake'>";</script>
    <form id="import_file_form" action="index.php?route=/import&amp;x=1" method="post">
      <input type="hidden" name="token" value="a&quot;b&#x263A;">
      <input type=text name=plain value=unquoted>
      <input type="checkbox" name="fk_checks" value="1" checked>
      <input type="checkbox" name="allow_interrupt" value="yes">
      <input type="radio" name="format" value="csv"><input type="radio" name="format" value="sql" checked>
      <input type="submit" name="go" value="Go"><input type="text" name="off" value="x" disabled>
      <select name="charset"><option value="latin1">l</option><option value="utf-8" selected>u</option></select>
      <select name="first"><option value="a">a</option><option value="b">b</option></select>
      <textarea name="sql">SELECT &lt;1&gt;</textarea>
      <input type="file" name="import_file">
    </form><!-- <form id="commented"> -->)";
  const auto forms = formsOf(page);
  ASSERT_EQ(forms.size(), 1U);
  const HtmlForm& f = forms[0];
  // The entity is decoded in attribute values too: &amp; in the page comes out as a plain & in the
  // address.
  EXPECT_EQ(f.attributes.at("action"), "index.php?route=/import&x=1");
  // Fields come in page order. Left out are the unchecked box, the radio button that is not
  // chosen, the submit button and the disabled input. A select with no option marked gives its
  // first, so «first» is «a», and &#x263A; becomes the three UTF-8 bytes E2 98 BA.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"token", "a\"b\xE2\x98\xBA"}, {"plain", "unquoted"}, {"fk_checks", "1"},   {"format", "sql"},
      {"charset", "utf-8"},          {"first", "a"},        {"sql", "SELECT <1>"}};
  EXPECT_EQ(f.fields, expected);
  EXPECT_EQ(f.fileInputs, std::vector<std::string>{"import_file"});
  // An unchecked box is missing from the fields, but its name and value are still kept here, so
  // that a caller can tick it.
  EXPECT_EQ(f.checkBoxes.at("allow_interrupt"), "yes");
}

TEST(HtmlFormsTest, MessageBoxesAreReadAsTheirText) {
  // Tags vanish from the text, yet the <br> still parts the words: «Error<br><code>#1064» reads
  // «Error #1064». The space left by the image at the start is trimmed, and &nbsp; becomes an
  // ordinary space.
  const char* page =
      "<div class=\"alert alert-danger\" role=\"alert\"><img src=x> Error<br><code>#1064 - You "
      "have&nbsp;an error</code></div><p class='error'>Other</p>";
  EXPECT_EQ(elementTexts(page, "class=\"alert alert-danger\""),
            std::vector<std::string>{"Error #1064 - You have an error"});
  EXPECT_EQ(elementTexts(page, "class='error'"), std::vector<std::string>{"Other"});
}

TEST(WebToolTest, StatedLimitsAreRead) {
  // Units count in 1024s and a comma only groups digits: 2,048KiB is 2048 * 1024 = 2097152, the
  // same as 2M. Text without a number or with an unknown unit gives -1.
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"2097152", 2097152}, {"2M", 2097152}, {"2,048KiB", 2097152}, {" 64K", 65536},
      {"1 GB", 1073741824}, {"", -1},        {"many", -1},          {"2X", -1}};
  for (const auto& [text, bytes] : cases) EXPECT_EQ(parseStatedSize(text), bytes) << text;
}

TEST(HttpSessionTest, AddressesResolveAsInABrowser) {
  // Each row is base, reference, result. A bare name replaces what follows the base's last slash,
  // query included; «/x» keeps only scheme, host and port; «?import=» keeps the path and swaps the
  // query; a full address ignores the base.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"http://h/pma/index.php?route=/", "index.php?route=/import",
       "http://h/pma/index.php?route=/import"},
      {"http://h/pma/", "index.php", "http://h/pma/index.php"},
      {"http://h:8080/a/b.php", "/x", "http://h:8080/x"},
      {"http://h/adminer.php?server=s", "?import=", "http://h/adminer.php?import="},
      {"http://h", "index.php", "http://h/index.php"},
      {"http://h/a", "https://o/x", "https://o/x"}};
  for (const auto& [base, relative, expected] : cases)
    EXPECT_EQ(HttpSession::resolve(base, relative), expected) << base << " + " << relative;
  // Only the user and password before the host go. The @ in the query is not taken for the end of
  // credentials.
  EXPECT_EQ(HttpSession::withoutCredentials("https://u:secret@h/pma/?a=b@c"),
            "https://h/pma/?a=b@c");
  // A space becomes %20, not +, the slash is escaped as well, and é is escaped as its two UTF-8
  // bytes.
  EXPECT_EQ(HttpSession::escape("a b&c/é"), "a%20b%26c%2F%C3%A9");
}

TEST(HttpSessionTest, OnlySafeAddressesAndWellFormedPinsAreTaken) {
  struct Case {
    Connection connection;
    bool taken;
  };
  // A pin is 64 hexadecimal digits. Below, colons between digits and capitals are accepted («AA:»
  // and 62 more), while three digits or the letter g are refused.
  const std::string pin(64, 'a');
  // Plain http is taken for this machine's own names and addresses, and for another host only when
  // the third value is true. The host is compared whole, so localhost.example.com does not pass as
  // localhost.
  const std::vector<Case> cases = {
      {{"https://example.com/pma/", "", false, "", ""}, true},
      {{"http://localhost/pma/", "", false, "", ""}, true},
      {{"http://127.0.0.1:8080/adminer.php", "", false, "", ""}, true},
      {{"http://[::1]/pma/", "", false, "", ""}, true},
      {{"http://example.com/pma/", "", false, "", ""}, false},
      {{"http://example.com/pma/", "", true, "", ""}, true},
      {{"http://localhost.example.com/", "", false, "", ""}, false},
      {{"ftp://example.com/", "", false, "", ""}, false},
      {{"example.com/pma", "", false, "", ""}, false},
      {{"https://example.com/", pin, false, "", ""}, true},
      {{"https://example.com/", "AA:" + std::string(62, 'b'), false, "", ""}, true},
      {{"https://example.com/", "abc", false, "", ""}, false},
      {{"https://example.com/", std::string(64, 'g'), false, "", ""}, false}};
  for (const auto& c : cases) {
    const auto error = checkConnection(c.connection);
    EXPECT_EQ(!error, c.taken) << c.connection.url << " " << c.connection.pin
                               << (error ? ": " + error->message() : "");
  }
}

class ImportFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("halvorix-import-test-" + std::to_string(::getpid()));
    // A run that was killed may have left a folder under the same process id; its files would mix
    // with this test's.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void write(const std::string& name, const std::string& text) {
    // Binary mode keeps the byte counts equal to the text's length, which the sizes in a manifest
    // rely on. An existing file is replaced, and the temporary stream closes it before the next
    // statement reads it.
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::filesystem::path folder_;
};

TEST_F(ImportFolderTest, TheSetIsWhatTheManifestListsInTheOrderOfItsNumbers) {
  write("shop_0.sql", "aaa");
  write("shop_10.sql", "bb");
  write("shop_9.sql", "c");
  write("README.md", "readme");
  // The first number of a line is the file's size: 3 for «aaa», 2 for «bb», 1 for «c». README.md
  // is listed with its true size, 6, and still must not become a part.
  write(".halvorix-split-shop.parts",
        "halvorix-split parts 1\nfinished\n3 1 2 shop_0.sql\n2 1 2 shop_10.sql\n1 1 2 shop_9.sql\n"
        "6 1 2 README.md\n");
  auto set = readPartSet(folder_.string());
  ASSERT_TRUE(set) << set.error().message();
  ASSERT_EQ(set->parts.size(), 3U);
  EXPECT_EQ(set->parts[0].fileName, "shop_0.sql");
  // Part 9 comes before 10, though the manifest lists them the other way round and a sort by text
  // would too.
  EXPECT_EQ(set->parts[1].fileName, "shop_9.sql");
  EXPECT_EQ(set->parts[2].fileName, "shop_10.sql");
  EXPECT_EQ(set->totalBytes(), 6);

  // A part changed since, a set still being written, and no set at all are refused.
  write("shop_9.sql", "changed");
  // The file now has 7 bytes where the manifest records 1.
  EXPECT_FALSE(readPartSet(folder_.string()));
  write(".halvorix-split-shop.parts", "halvorix-split parts 1\nrunning\n");
  auto running = readPartSet(folder_.string());
  ASSERT_FALSE(running);
  EXPECT_NE(running.error().message().find("incomplete"), std::string::npos);
  // The .sql files are still in the folder, but without a manifest they make no set.
  std::filesystem::remove(folder_ / ".halvorix-split-shop.parts");
  EXPECT_FALSE(readPartSet(folder_.string()));
}

TEST_F(ImportFolderTest, TheSetIsWhatTheSplitsOwnManifestRecords) {
  // Twelve parts written as a run writes them: numbered with one digit, closed one by one, then
  // given two digits each at the run's end.
  output::PartFileNames names(folder_.string(), "shop");
  ASSERT_FALSE(names.openFolder());
  ASSERT_FALSE(names.recordRunBegins());
  for (int n = 0; n < 12; ++n) {
    const std::string path = names.fileName(n);
    // O_EXCL makes the open fail if a name is given out twice.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path;
    // Part n holds n + 1 bytes, so no two sizes are equal and a size recorded for the wrong part
    // shows up below.
    const std::string text(static_cast<std::size_t>(n + 1), 'x');
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // This comes before the close, while the descriptor still refers to the file.
    names.fileClosing(fd, path);
    ::close(fd);
  }
  // While the run writes, the set is not one to import: a run killed now leaves it so.
  auto writing = readPartSet(folder_.string());
  ASSERT_FALSE(writing);
  EXPECT_NE(writing.error().message().find("incomplete"), std::string::npos);

  // Numbers run from 0 to 11, so names get two digits. The renaming precedes the final record,
  // which has to list the names the files end up with.
  ASSERT_FALSE(names.equalizeDigits(12));
  ASSERT_FALSE(names.recordParts(12));
  auto set = readPartSet(folder_.string());
  ASSERT_TRUE(set) << set.error().message();
  ASSERT_EQ(set->parts.size(), 12U);
  for (std::size_t n = 0; n < 12; ++n) {
    EXPECT_EQ(set->parts[n].number, static_cast<std::int64_t>(n));
    EXPECT_EQ(set->parts[n].fileName, names.baseFileName(static_cast<std::int64_t>(n)));
    EXPECT_EQ(set->parts[n].size, static_cast<std::int64_t>(n + 1));
  }
  // A literal name, so that the check does not rest on baseFileName alone.
  EXPECT_EQ(set->parts[0].fileName, "shop_00.sql");
}

TEST_F(ImportFolderTest, TheStateKeepsEveryMarkAndNoSecret) {
  {
    // The block ends this object's life before the second one loads, so what is found below was
    // read back from the folder.
    ImportState state(folder_.string(), "shop");
    // Loading where no state has been saved yet is not an error.
    ASSERT_FALSE(state.load());
    ASSERT_FALSE(state.mark("shop_0.sql", ImportState::Mark::Imported, 3, "https://h/pma/ db"));
    ASSERT_FALSE(state.mark("shop_1.sql", ImportState::Mark::Refused, 4, "https://h/pma/ db"));
    ASSERT_FALSE(state.mark("shop_2.sql", ImportState::Mark::Sending, 5, "https://h/pma/ db"));
    ASSERT_FALSE(state.forget("shop_2.sql"));
  }
  ImportState again(folder_.string(), "shop");
  ASSERT_FALSE(again.load());
  ASSERT_NE(again.find("shop_0.sql"), nullptr);
  EXPECT_EQ(again.find("shop_0.sql")->mark, ImportState::Mark::Imported);
  // The target contains a space and must come back whole.
  EXPECT_EQ(again.find("shop_0.sql")->target, "https://h/pma/ db");
  ASSERT_NE(again.find("shop_1.sql"), nullptr);
  EXPECT_EQ(again.find("shop_1.sql")->mark, ImportState::Mark::Refused);
  EXPECT_EQ(again.find("shop_2.sql"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(again.path() + ".new"));
}

}  // namespace
}  // namespace halvorix::import
