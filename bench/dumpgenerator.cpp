/*
 * Writes a MySQL-style dump whose tables repeat three shapes and are filled with pseudo-random
 * rows until a requested size is reached. GenerateDump hands over to a DumpWriter: run() writes
 * the header, gives each table a share of the remaining bytes and ends with the trailer, while
 * writeTable fills a share with rows from makeRow, grouped into INSERT statements. The text goes
 * through one DumpOutput, whose written() count decides when tables and rows stop. The random
 * choices come from one generator, so adding, dropping or reordering a draw changes the bytes that
 * a seed gives.
 */
#include "bench/dumpgenerator.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/dumpoutput.h"
#include "bench/generatedtext.h"
#include "bench/xoshiro.h"

namespace halvorix::bench {

namespace {

// Words of the texts, as they stand inside a quoted text of the dump (escapes already written).
constexpr std::array<std::string_view, 48> asciiWords = {
    "order",    "customer", "shipping", "delivered", "warehouse", "invoice", "payment",  "returned",
    "the",      "a",        "of",       "and",       "to",        "in",      "is",       "with",
    "package",  "express",  "refund",   "pending",   "address",   "street",  "account",  "credit",
    "balance",  "discount", "product",  "quantity",  "delayed",   "storage", "supplier", "contract",
    "reminder", "meeting",  "tomorrow", "quickly",   "blue",      "large",   "small",    "new",
    "value",    "select",   "from",     "where",     "update",    "insert",  "values",   "on"};
// putWords measures words in UTF-8 bytes, not characters: «Łódź» counts as 7. It appends whole
// words, so a row's length limit cannot cut a character in two.
constexpr std::array<std::string_view, 20> accentedWords = {
    "café",    "naïve",    "Müller",   "São Paulo", "Zürich", "Ærøskøbing", "crème brûlée",
    "Łódź",    "Ελληνικά", "Привет",   "mañana",    "façade", "Kraków",     "déjà vu",
    "smörgås", "Dvořák",   "İstanbul", "Ñandú",     "größe",  "œuvre"};
constexpr std::array<std::string_view, 12> cjkWords = {"日本語", "東京", "中文",       "北京",
                                                       "한국어", "서울", "ありがとう", "注文",
                                                       "配送",   "顧客", "価格",       "ＡＢＣ"};
// Some entries are sequences of code points: the thumb with its skin tone and the flag have two
// each, 8 bytes in UTF-8.
constexpr std::array<std::string_view, 8> emojiWords = {"🎉",      "😀", "🚀",  "👍🏽",
                                                        "❤️", "📦", "🇯🇵", "🙂"};
// What mysqldump's escaping writes for quotes, backslashes and line breaks, and text that would
// end a statement or begin a comment if it stood outside the quotes.
constexpr std::array<std::string_view, 16> trickyWords = {
    "O\\'Brien",    "\\\"quoted\\\"", "C:\\\\temp\\\\new",
    "line\\nbreak", "crlf\\r\\n",     "it\\'s",
    "a;b",          "(x),(y)",        "-- not a comment",
    "#hashtag",     "/* no */",       "\\\\",
    "\\'",          "\\\"",           "50%",
    "`tick`"};
// makeRow copies names between single quotes as they stand, so an apostrophe must already carry
// its backslash here; a bare one would end the text early.
constexpr std::array<std::string_view, 12> firstNames = {"Zoë",   "José", "Jürgen", "François",
                                                         "Søren", "李",   "佐藤",   "Ólafur",
                                                         "Anna",  "John", "Mary",   "D\\'Arcy"};
constexpr std::array<std::string_view, 12> lastNames = {
    "O\\'Brien", "Müller",     "García",  "Nguyễn",   "王",    "山田",
    "Smith",     "D\\'Angelo", "Johnson", "Kowalski", "Brown", "Lefèvre"};
constexpr std::array<std::string_view, 10> cities = {"Berlin",    "München",   "Tōkyō",  "New York",
                                                     "Montréal",  "São Paulo", "Zürich", "上海",
                                                     "Reykjavík", "Köln"};
// The same values as the enum of orders.status in schemas; a status added here must be added there
// too.
constexpr std::array<std::string_view, 5> statuses = {"new", "paid", "shipped", "delivered",
                                                      "cancelled"};
constexpr std::array<std::string_view, 4> currencies = {"EUR", "USD", "JPY", "CHF"};
// At most 5 characters each, the width of messages.lang.
constexpr std::array<std::string_view, 6> languages = {"en", "de", "ja", "fr", "zh-CN", "pt-BR"};

// Filled by position: putWords ties its weights to these slots, so swapping two pools changes the
// mix of words. The separator lands inside a quoted text, where a comma does not split fields.
constexpr WordPools wordPools = {asciiWords, accentedWords, cjkWords,
                                 emojiWords, trickyWords,   ", "};

// One table shape. The INSERT statements name no columns, so the column order must match the order
// in which makeRow writes the fields.
struct TableSchema {
  std::string_view name;
  std::string_view columns;  // the body of CREATE TABLE, between the parentheses
};

// The position here is the number that makeRow switches on: 0 customers, 1 messages, anything else
// orders. A further entry needs a case of its own there, or its rows would get the fields of
// orders.
constexpr std::array<TableSchema, 3> schemas = {{
    {"customers",
     "  `id` int unsigned NOT NULL AUTO_INCREMENT,\n"
     "  `name` varchar(100) NOT NULL,\n"
     "  `email` varchar(255) DEFAULT NULL,\n"
     "  `city` varchar(100) DEFAULT NULL,\n"
     "  `note` text,\n"
     "  `balance` decimal(12,2) NOT NULL DEFAULT '0.00',\n"
     "  `created_at` datetime NOT NULL,\n"
     "  `active` tinyint(1) NOT NULL DEFAULT '1',\n"
     "  `referrer_id` int unsigned DEFAULT NULL,\n"
     "  PRIMARY KEY (`id`),\n"
     "  KEY `idx_email` (`email`)\n"},
    {"messages",
     "  `id` bigint unsigned NOT NULL AUTO_INCREMENT,\n"
     "  `sender_id` int unsigned NOT NULL,\n"
     "  `subject` varchar(200) NOT NULL,\n"
     "  `body` mediumtext NOT NULL,\n"
     "  `lang` varchar(5) NOT NULL DEFAULT 'en',\n"
     "  `score` double DEFAULT NULL,\n"
     "  `flags` int NOT NULL DEFAULT '0',\n"
     "  `sent_at` datetime DEFAULT NULL,\n"
     "  PRIMARY KEY (`id`),\n"
     "  KEY `idx_sender` (`sender_id`,`sent_at`)\n"},
    {"orders",
     "  `id` bigint unsigned NOT NULL AUTO_INCREMENT,\n"
     "  `customer_id` int unsigned NOT NULL,\n"
     "  `status` enum('new','paid','shipped','delivered','cancelled') NOT NULL,\n"
     "  `amount` decimal(12,2) NOT NULL,\n"
     "  `currency` char(3) NOT NULL,\n"
     "  `items` text NOT NULL,\n"
     "  `comment` varchar(500) DEFAULT NULL,\n"
     "  `ordered_at` datetime NOT NULL,\n"
     "  `shipped_at` datetime DEFAULT NULL,\n"
     "  PRIMARY KEY (`id`),\n"
     "  KEY `idx_customer` (`customer_id`)\n"},
}};

// Saves session settings in @OLD_ variables before changing them. The trailer restores from the
// same names, so a variable renamed in one must be renamed in the other.
constexpr std::string_view header =
    "-- MySQL dump 10.13  Distrib 8.0.36, for Linux (x86_64)\n"
    "--\n"
    "-- Host: localhost    Database: benchdb\n"
    "-- ------------------------------------------------------\n"
    "-- Server version\t8.0.36\n"
    "\n"
    "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
    "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;\n"
    "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;\n"
    "/*!50503 SET NAMES utf8mb4 */;\n"
    "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\n"
    "/*!40103 SET TIME_ZONE='+00:00' */;\n"
    "/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;\n"
    "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\n"
    "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
    "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;\n"
    "\n"
    "--\n"
    "-- Current Database: `benchdb`\n"
    "--\n"
    "\n"
    "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `benchdb` /*!40100 DEFAULT CHARACTER SET utf8mb4 "
    "COLLATE utf8mb4_0900_ai_ci */ /*!80016 DEFAULT ENCRYPTION='N' */;\n"
    "\n"
    "USE `benchdb`;\n";

// Its length enters the arithmetic of run() and writeTable() through size(), so the text can
// change without a number to adjust there.
constexpr std::string_view trailer =
    "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;\n"
    "\n"
    "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n"
    "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;\n"
    "/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;\n"
    "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\n"
    "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;\n"
    "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\n"
    "/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;\n"
    "\n"
    "-- Dump completed on 2026-01-15 10:20:30\n";

// mysqldump's default net_buffer_length: an INSERT statement grows until the next row would
// reach it.
constexpr std::size_t netBufferLength = 1024 * 1024 - 1025;

// One object writes one dump: after a complete run() the count already stands at size_ or beyond,
// and a second call would add only a header and a trailer.
class DumpWriter {
 public:
  // DumpOutput appends a piece before it checks its 1 MiB threshold, so its buffer needs room
  // beyond that; the second argument sets how much. The two row strings are reused for each row,
  // with capacity well above the longest target of 300.
  DumpWriter(int fd, std::uint64_t size, std::uint64_t seed)
      : size_(size), rnd_(seed), out_(fd, netBufferLength) {
    row_.reserve(1024);
    tail_.reserve(256);
  }

  MaybeError run() {
    out_.put(header);
    for (unsigned table = 0; out_.ok(); ++table) {
      // A header that already passes a small size_ must give 0 here, since the unsigned difference
      // would wrap to a huge rest.
      const std::uint64_t left = size_ > out_.written() ? size_ - out_.written() : 0;
      // The trailer alone now fills what is left. With a tiny size_ this holds before the first
      // table, and the dump is just header and trailer.
      if (left <= trailer.size()) break;
      // Tables of a tenth to a quarter of the dump; the last one takes the rest.
      std::uint64_t budget = size_ / 10 + rnd_.next() % (size_ * 15 / 100 + 1);
      // A rest of at most half a budget gets no table of its own. With a budget of 200000 and
      // 290000 left, 300000 >= 290000 and this table takes all 290000; with 310000 left it keeps
      // its 200000.
      if (budget + budget / 2 >= left) budget = left;
      writeTable(table, out_.written() + budget);
    }
    out_.put(trailer);
    // The last bytes, less than the 1 MiB threshold, leave the buffer only here, so the error must
    // be read after this call.
    out_.flush();
    return out_.error();
  }

 private:
  // `end` is an offset in the whole dump, not a length; it is compared with written(), which
  // counts buffered bytes as well. If `end` is too near, the table gets its definition but no
  // rows.
  void writeTable(unsigned index, std::uint64_t end) {
    const TableSchema& schema = schemas[index % schemas.size()];
    std::string name(schema.name);
    // Index 3 gives customers_2, 4 messages_2 and 6 customers_3. Without the number a later table
    // would repeat a name, and its DROP TABLE would remove the earlier one on loading.
    if (index >= schemas.size()) name += "_" + std::to_string(index / schemas.size() + 1);
    const std::string quoted = "`" + name + "`";

    out_.put("\n--\n-- Table structure for table " + quoted + "\n--\n\n");
    out_.put("DROP TABLE IF EXISTS " + quoted + ";\n");
    out_.put("/*!40101 SET @saved_cs_client     = @@character_set_client */;\n");
    out_.put("/*!50503 SET character_set_client = utf8mb4 */;\n");
    out_.put("CREATE TABLE " + quoted + " (\n");
    out_.put(schema.columns);
    out_.put(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_0900_ai_ci;\n");
    out_.put("/*!40101 SET character_set_client = @saved_cs_client */;\n");
    out_.put("\n--\n-- Dumping data for table " + quoted + "\n--\n\n");
    out_.put("LOCK TABLES " + quoted + " WRITE;\n");
    out_.put("/*!40000 ALTER TABLE " + quoted + " DISABLE KEYS */;\n");

    // Built before the rows because its length is part of `reserve`.
    const std::string closing =
        "/*!40000 ALTER TABLE " + quoted + " ENABLE KEYS */;\nUNLOCK TABLES;\n";
    const std::string insertHead = "INSERT INTO " + quoted + " VALUES ";
    // The rows go on until the table's closing text (and, for the last table, the trailer) would
    // reach `end`: the row that crosses it is the last.
    const std::uint64_t reserve = 2 + closing.size() + trailer.size();
    // Counts from 1 within each table, which keeps the primary key free of duplicates.
    std::uint64_t id = 0;
    std::size_t statement = 0;  // bytes of the INSERT statement being written; 0 outside one
    // The ok() test is needed for the loop to end: after a failed write, flush() empties the
    // buffer without counting it, so written() could stay below `end` for good.
    while (out_.written() + reserve < end && out_.ok()) {
      makeRow(index % schemas.size(), ++id);
      // The row is built before this test because its length decides. 1 is the comma and 2 the
      // closing «;» with its line feed: at 1047300 bytes a row of 250 gives 1047553, which is not
      // below 1047551, so that row opens a new statement.
      if (statement > 0 && statement + 1 + row_.size() + 2 >= netBufferLength) {
        out_.put(";\n");
        statement = 0;
      }
      if (statement == 0) {
        out_.put(insertHead);
        statement = insertHead.size();
      } else {
        out_.put(",");
        ++statement;
      }
      out_.put(row_);
      statement += row_.size();
    }
    // A table without rows has no open statement to end.
    if (statement > 0) out_.put(";\n");
    out_.put(closing);
  }

  // --- Rows. Each is built in row_: the fields before the long text, the text, then the fields
  // --- after it (built first in tail_, so that the text can fill the row to its length).

  void makeRow(std::size_t schema, std::uint64_t id) {
    // The length aimed at for the whole row, parentheses included.
    const std::size_t target = rnd_.between(112, 300);
    row_.assign("(");
    tail_.clear();
    // Each case ends row_ with the comma before the long text and begins tail_ with the comma
    // after it, so the shared code below adds only the quotes and the words.
    switch (schema) {
      case 0:  // customers
        putUint(row_, id);
        row_ += ",'";
        row_ += pick(rnd_, firstNames);
        row_ += ' ';
        row_ += pick(rnd_, lastNames);
        row_ += "',";
        if (rnd_.chance(10)) {
          row_ += "NULL";
        } else {
          row_ += "'user";
          putUint(row_, rnd_.next() % 1000000);
          row_ += "@example.com'";
        }
        row_ += ",'";
        row_ += pick(rnd_, cities);
        row_ += "',";
        tail_ += ',';
        // The cast comes before the subtraction so that the result can be negative: balances run
        // from -1000.00 to 18999.99.
        putDecimal(tail_, static_cast<std::int64_t>(rnd_.next() % 2000000) - 100000);
        tail_ += ',';
        putDate(tail_);
        tail_ += rnd_.chance(80) ? ",1," : ",0,";
        if (rnd_.chance(60)) {
          tail_ += "NULL";
        } else {
          // Gives 0 to id, so a row may refer to itself or to no row at all; the table declares no
          // foreign key that would forbid it.
          putUint(tail_, rnd_.next() % (id + 1));
        }
        break;
      case 1:  // messages
        putUint(row_, id);
        row_ += ',';
        putUint(row_, rnd_.next() % 100000);
        row_ += ",'";
        row_ += pick(rnd_, asciiWords);
        row_ += ' ';
        row_ += pick(rnd_, accentedWords);
        row_ += "',";
        tail_ += ",'";
        tail_ += pick(rnd_, languages);
        tail_ += "',";
        if (rnd_.chance(15)) {
          tail_ += "NULL";
        } else {
          tail_ += rnd_.chance(20) ? "-0." : "0.";
          // The digits are not padded: 42 becomes 0.42.
          putUint(tail_, rnd_.next() % 1000000000);
        }
        tail_ += ',';
        putUint(tail_, rnd_.below(256));
        tail_ += ',';
        if (rnd_.chance(5)) {
          tail_ += "NULL";
        } else {
          putDate(tail_);
        }
        break;
      default:  // orders
        putUint(row_, id);
        row_ += ',';
        putUint(row_, rnd_.next() % 100000);
        row_ += ",'";
        row_ += pick(rnd_, statuses);
        row_ += "',";
        putDecimal(row_, static_cast<std::int64_t>(rnd_.next() % 10000000));
        row_ += ",'";
        row_ += pick(rnd_, currencies);
        row_ += "',";
        tail_ += ',';
        if (rnd_.chance(70)) {
          tail_ += "NULL";
        } else {
          tail_ += '\'';
          // The pool's words carry their escapes already, so they can go between the quotes
          // unchanged.
          tail_ += pick(rnd_, trickyWords);
          tail_ += ' ';
          tail_ += pick(rnd_, cjkWords);
          tail_ += '\'';
        }
        tail_ += ',';
        putDate(tail_);
        tail_ += ',';
        if (rnd_.chance(30)) {
          tail_ += "NULL";
        } else {
          putDate(tail_);
        }
        break;
    }
    row_ += '\'';
    // The 2 bytes taken off are the closing quote and parenthesis: with a target of 200 and a tail
    // of 60, the limit for row_ is 138. If the fields leave no room, the limit is row_'s present
    // size, so no word fits and the text stays empty; this also keeps the unsigned subtraction
    // from wrapping. The last argument keeps a byte for the blank between words.
    putWords(row_, rnd_, wordPools,
             target > row_.size() + tail_.size() + 3 ? target - tail_.size() - 2 : row_.size(), 1);
    row_ += '\'';
    row_ += tail_;
    row_ += ')';
  }

  // Spends one draw on the whole date, as putDateTime cuts its parts from different bits: 66051
  // gives 2016-07-02 00:00:00. Days stop at 28, so the date exists in every month.
  void putDate(std::string& s) {
    s += '\'';
    putDateTime(s, rnd_.next());
    s += '\'';
  }

  std::uint64_t size_;
  // Shared by the table budgets and the row fields, so a changed draw in one shifts what follows
  // in the other.
  Xoshiro rnd_;
  DumpOutput out_;
  std::string row_;   // the row being built
  std::string tail_;  // the fields after the row's long text
};

}  // namespace

// Leaves `fd` open for the caller, whether or not the writing succeeded.
MaybeError GenerateDump(int fd, std::uint64_t size, std::uint64_t seed) {
  DumpWriter w(fd, size, seed);
  return w.run();
}

}  // namespace halvorix::bench
