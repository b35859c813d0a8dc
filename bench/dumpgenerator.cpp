#include "bench/dumpgenerator.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace halvorix::bench {

namespace {

// xoshiro256**, seeded through splitmix64: fast, and the same sequence on every platform.
class Xoshiro {
 public:
  explicit Xoshiro(std::uint64_t seed) {
    for (auto& s : s_) {
      seed += 0x9E3779B97F4A7C15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      s = z ^ (z >> 31);
    }
  }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // A number in [0, n); the slight bias of the multiply-shift does not matter here.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
  }
  // A number in [lo, hi].
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }
  // True with probability percent/100.
  bool chance(std::uint32_t percent) { return below(100) < percent; }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> s_{};
};

template <std::size_t N>
std::string_view pick(Xoshiro& rnd, const std::array<std::string_view, N>& pool) {
  return pool[rnd.below(static_cast<std::uint32_t>(N))];
}

// Words of the texts, as they stand inside a quoted text of the dump (escapes already written).
constexpr std::array<std::string_view, 48> asciiWords = {
    "order",    "customer", "shipping", "delivered", "warehouse", "invoice", "payment",  "returned",
    "the",      "a",        "of",       "and",       "to",        "in",      "is",       "with",
    "package",  "express",  "refund",   "pending",   "address",   "street",  "account",  "credit",
    "balance",  "discount", "product",  "quantity",  "delayed",   "storage", "supplier", "contract",
    "reminder", "meeting",  "tomorrow", "quickly",   "blue",      "large",   "small",    "new",
    "value",    "select",   "from",     "where",     "update",    "insert",  "values",   "on"};
constexpr std::array<std::string_view, 20> accentedWords = {
    "café",    "naïve",    "Müller",   "São Paulo", "Zürich", "Ærøskøbing", "crème brûlée",
    "Łódź",    "Ελληνικά", "Привет",   "mañana",    "façade", "Kraków",     "déjà vu",
    "smörgås", "Dvořák",   "İstanbul", "Ñandú",     "größe",  "œuvre"};
constexpr std::array<std::string_view, 12> cjkWords = {"日本語", "東京", "中文",       "北京",
                                                       "한국어", "서울", "ありがとう", "注文",
                                                       "配送",   "顧客", "価格",       "ＡＢＣ"};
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
constexpr std::array<std::string_view, 12> firstNames = {"Zoë",   "José", "Jürgen", "François",
                                                         "Søren", "李",   "佐藤",   "Ólafur",
                                                         "Anna",  "John", "Mary",   "D\\'Arcy"};
constexpr std::array<std::string_view, 12> lastNames = {
    "O\\'Brien", "Müller",     "García",  "Nguyễn",   "王",    "山田",
    "Smith",     "D\\'Angelo", "Johnson", "Kowalski", "Brown", "Lefèvre"};
constexpr std::array<std::string_view, 10> cities = {"Berlin",    "München",   "Tōkyō",  "New York",
                                                     "Montréal",  "São Paulo", "Zürich", "上海",
                                                     "Reykjavík", "Köln"};
constexpr std::array<std::string_view, 5> statuses = {"new", "paid", "shipped", "delivered",
                                                      "cancelled"};
constexpr std::array<std::string_view, 4> currencies = {"EUR", "USD", "JPY", "CHF"};
constexpr std::array<std::string_view, 6> languages = {"en", "de", "ja", "fr", "zh-CN", "pt-BR"};

struct TableSchema {
  std::string_view name;
  std::string_view columns;  // the body of CREATE TABLE, between the parentheses
};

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

class DumpWriter {
 public:
  DumpWriter(int fd, std::uint64_t size, std::uint64_t seed) : fd_(fd), size_(size), rnd_(seed) {
    out_.reserve(flushThreshold + netBufferLength);
    row_.reserve(1024);
    tail_.reserve(256);
  }

  MaybeError run() {
    put(header);
    for (unsigned table = 0; err_ == std::nullopt; ++table) {
      const std::uint64_t left = size_ > written() ? size_ - written() : 0;
      if (left <= trailer.size()) break;
      // Tables of a tenth to a quarter of the dump; the last one takes the rest.
      std::uint64_t budget = size_ / 10 + rnd_.next() % (size_ * 15 / 100 + 1);
      if (budget + budget / 2 >= left) budget = left;
      writeTable(table, written() + budget);
    }
    put(trailer);
    flush();
    return err_;
  }

 private:
  static constexpr std::size_t flushThreshold = 1024 * 1024;

  std::uint64_t written() const { return flushed_ + out_.size(); }

  void put(std::string_view s) {
    out_.append(s);
    if (out_.size() >= flushThreshold) flush();
  }

  void flush() {
    std::size_t done = 0;
    while (done < out_.size() && err_ == std::nullopt) {
      const ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        err_ = Error(std::string("write: ") + std::strerror(errno));
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    flushed_ += done;
    out_.clear();
  }

  void writeTable(unsigned index, std::uint64_t end) {
    const TableSchema& schema = schemas[index % schemas.size()];
    std::string name(schema.name);
    if (index >= schemas.size()) name += "_" + std::to_string(index / schemas.size() + 1);
    const std::string quoted = "`" + name + "`";

    put("\n--\n-- Table structure for table " + quoted + "\n--\n\n");
    put("DROP TABLE IF EXISTS " + quoted + ";\n");
    put("/*!40101 SET @saved_cs_client     = @@character_set_client */;\n");
    put("/*!50503 SET character_set_client = utf8mb4 */;\n");
    put("CREATE TABLE " + quoted + " (\n");
    put(schema.columns);
    put(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_0900_ai_ci;\n");
    put("/*!40101 SET character_set_client = @saved_cs_client */;\n");
    put("\n--\n-- Dumping data for table " + quoted + "\n--\n\n");
    put("LOCK TABLES " + quoted + " WRITE;\n");
    put("/*!40000 ALTER TABLE " + quoted + " DISABLE KEYS */;\n");

    const std::string closing =
        "/*!40000 ALTER TABLE " + quoted + " ENABLE KEYS */;\nUNLOCK TABLES;\n";
    const std::string insertHead = "INSERT INTO " + quoted + " VALUES ";
    // The rows go on until the table's closing text (and, for the last table, the trailer) would
    // reach `end`: the row that crosses it is the last.
    const std::uint64_t reserve = 2 + closing.size() + trailer.size();
    std::uint64_t id = 0;
    std::size_t statement = 0;  // bytes of the INSERT statement being written; 0 outside one
    while (written() + reserve < end && err_ == std::nullopt) {
      makeRow(index % schemas.size(), ++id);
      if (statement > 0 && statement + 1 + row_.size() + 2 >= netBufferLength) {
        put(";\n");
        statement = 0;
      }
      if (statement == 0) {
        put(insertHead);
        statement = insertHead.size();
      } else {
        put(",");
        ++statement;
      }
      put(row_);
      statement += row_.size();
    }
    if (statement > 0) put(";\n");
    put(closing);
  }

  // --- Rows. Each is built in row_: the fields before the long text, the text, then the fields
  // --- after it (built first in tail_, so that the text can fill the row to its length).

  void makeRow(std::size_t schema, std::uint64_t id) {
    const std::size_t target = rnd_.between(112, 300);
    row_.assign("(");
    tail_.clear();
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
        putDecimal(tail_, static_cast<std::int64_t>(rnd_.next() % 2000000) - 100000);
        tail_ += ',';
        putDate(tail_);
        tail_ += rnd_.chance(80) ? ",1," : ",0,";
        if (rnd_.chance(60)) {
          tail_ += "NULL";
        } else {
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
    putText(target > row_.size() + tail_.size() + 3 ? target - tail_.size() - 2 : row_.size());
    row_ += '\'';
    row_ += tail_;
    row_ += ')';
  }

  // Appends words to row_ until the next one would make it longer than `limit`.
  void putText(std::size_t limit) {
    bool first = true;
    for (;;) {
      std::string_view word;
      const std::uint32_t kind = rnd_.below(100);
      if (kind < 70) {
        word = pick(rnd_, asciiWords);
      } else if (kind < 82) {
        word = pick(rnd_, accentedWords);
      } else if (kind < 88) {
        word = pick(rnd_, cjkWords);
      } else if (kind < 91) {
        word = pick(rnd_, emojiWords);
      } else {
        word = pick(rnd_, trickyWords);
      }
      if (row_.size() + word.size() + 1 > limit) return;
      if (!first) row_ += rnd_.chance(10) ? (rnd_.chance(50) ? ", " : ".\\n") : " ";
      row_ += word;
      first = false;
    }
  }

  static void putUint(std::string& s, std::uint64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
  }

  // A decimal(12,2) value given in hundredths.
  static void putDecimal(std::string& s, std::int64_t cents) {
    if (cents < 0) {
      s += '-';
      cents = -cents;
    }
    const auto c = static_cast<std::uint64_t>(cents);
    putUint(s, c / 100);
    s += '.';
    s += static_cast<char>('0' + c / 10 % 10);
    s += static_cast<char>('0' + c % 10);
  }

  void putDate(std::string& s) {
    const std::uint64_t r = rnd_.next();
    auto two = [&s](std::uint64_t v) {
      s += static_cast<char>('0' + v / 10);
      s += static_cast<char>('0' + v % 10);
    };
    s += "'20";
    two(10 + r % 17);
    s += '-';
    two(1 + (r >> 8) % 12);
    s += '-';
    two(1 + (r >> 16) % 28);
    s += ' ';
    two((r >> 24) % 24);
    s += ':';
    two((r >> 32) % 60);
    s += ':';
    two((r >> 40) % 60);
    s += '\'';
  }

  int fd_;
  std::uint64_t size_;
  Xoshiro rnd_;
  std::string out_;  // unwritten output; flushed once it holds flushThreshold bytes
  std::uint64_t flushed_ = 0;
  std::string row_;   // the row being built
  std::string tail_;  // the fields after the row's long text
  MaybeError err_;
};

}  // namespace

MaybeError GenerateDump(int fd, std::uint64_t size, std::uint64_t seed) {
  DumpWriter w(fd, size, seed);
  return w.run();
}

}  // namespace halvorix::bench
