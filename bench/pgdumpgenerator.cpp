/*
 * Writes a PostgreSQL-style dump of three repeating table shapes, with the rows in COPY blocks,
 * until a requested size is reached. GeneratePgDump runs a PgDumpWriter: run() writes the
 * settings, hands each table a share of the bytes and ends with the primary keys, and writeTable
 * fills a share with rows from makeRow. The closing text grows with each table, so run() works out
 * its length anew before it sets a share. The random choices, the key of the restrict lines
 * included, come from one seeded generator, so the order of draws is part of the output.
 */
#include "bench/pgdumpgenerator.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/dumpoutput.h"
#include "bench/generatedtext.h"
#include "bench/xoshiro.h"

namespace halvorix::bench {

namespace {

// Words of the texts, as COPY writes them (escapes already written).
constexpr std::array<std::string_view, 40> asciiWords = {
    "order",   "customer", "shipping", "delivered", "warehouse", "invoice", "payment", "returned",
    "the",     "a",        "of",       "and",       "to",        "in",      "is",      "with",
    "package", "express",  "refund",   "pending",   "address",   "street",  "account", "credit",
    "balance", "discount", "product",  "quantity",  "delayed",   "storage", "select",  "from",
    "where",   "update",   "insert",   "values",    "copy",      "begin",   "end",     "on"};
constexpr std::array<std::string_view, 16> accentedWords = {
    "café",   "naïve",  "Müller", "São Paulo", "Zürich",  "Ærøskøbing", "crème brûlée", "Łódź",
    "Привет", "mañana", "façade", "Kraków",    "smörgås", "Dvořák",     "Ñandú",        "größe"};
constexpr std::array<std::string_view, 8> cjkWords = {"日本語", "東京", "中文", "北京",
                                                      "한국어", "注文", "配送", "価格"};
// These stand raw in the COPY data as UTF-8, the encoding that the settings announce.
constexpr std::array<std::string_view, 6> emojiWords = {"🎉", "😀", "🚀", "👍🏽", "📦", "🙂"};
// COPY's escapes for tab, line feed, CR and backslash, and text that would mean something outside
// a COPY block: quotes, «;», comments, dollar quotes, a backslash command.
constexpr std::array<std::string_view, 16> trickyWords = {"O'Brien",
                                                          "\"quoted\"",
                                                          "C:\\\\temp\\\\new",
                                                          "line\\nbreak",
                                                          "crlf\\r\\n",
                                                          "tab\\there",
                                                          "it's",
                                                          "a;b",
                                                          "(x),(y)",
                                                          "-- not a comment",
                                                          "/* no */",
                                                          "\\\\",
                                                          "$$ not a quote $$",
                                                          "$tag$",
                                                          "\\\\. alone",
                                                          "\\\\connect db"};
// COPY text has no quotes around fields, so the apostrophe in a name stands bare. A tab, line feed
// or backslash would need its escape here, since makeRow copies names unchanged.
constexpr std::array<std::string_view, 10> firstNames = {
    "Zoë", "José", "Jürgen", "François", "李", "佐藤", "Ólafur", "Anna", "John", "D'Arcy"};
constexpr std::array<std::string_view, 10> lastNames = {
    "O'Brien", "Müller", "García", "Nguyễn", "王", "山田", "Smith", "Kowalski", "Brown", "Lefèvre"};
constexpr std::array<std::string_view, 8> cities = {"Berlin",   "München", "Tōkyō", "New York",
                                                    "Montréal", "Zürich",  "上海",  "Köln"};
// The same labels as the enum order_status created in the settings; PostgreSQL rejects a row with
// any other.
constexpr std::array<std::string_view, 5> statuses = {"new", "paid", "shipped", "delivered",
                                                      "cancelled"};
// Three letters each, to fill the character(3) column exactly.
constexpr std::array<std::string_view, 4> currencies = {"EUR", "USD", "JPY", "CHF"};
constexpr std::array<std::string_view, 6> languages = {"en", "de", "ja", "fr", "zh-CN", "pt-BR"};

// Filled by position, which ties each pool to its weight in putWords. The separator is a backslash
// and a «t», not a tab character: a real tab would end the field and give the row one field too
// many.
constexpr WordPools wordPools = {asciiWords, accentedWords, cjkWords,
                                 emojiWords, trickyWords,   "\\t"};

// One table shape. Both column texts must keep the same columns, in the order in which makeRow
// writes the fields.
struct TableSchema {
  std::string_view name;
  std::string_view columns;      // the body of CREATE TABLE, between the parentheses
  std::string_view columnNames;  // COPY's column list
};

// The position here is the number that makeRow switches on, with orders as the default case, so a
// further shape needs its own case. Each shape needs an `id` column, because closing() makes it
// the primary key.
constexpr std::array<TableSchema, 3> schemas = {{
    {"customers",
     "    id integer NOT NULL,\n"
     "    name character varying(100) NOT NULL,\n"
     "    email character varying(255),\n"
     "    city character varying(100),\n"
     "    note text,\n"
     "    balance numeric(12,2) DEFAULT 0.00 NOT NULL,\n"
     "    created_at timestamp without time zone NOT NULL,\n"
     "    active boolean DEFAULT true NOT NULL,\n"
     "    referrer_id integer\n",
     "id, name, email, city, note, balance, created_at, active, referrer_id"},
    {"messages",
     "    id bigint NOT NULL,\n"
     "    sender_id integer NOT NULL,\n"
     "    subject character varying(200) NOT NULL,\n"
     "    body text NOT NULL,\n"
     "    lang character varying(5) DEFAULT 'en'::character varying NOT NULL,\n"
     "    score double precision,\n"
     "    flags integer DEFAULT 0 NOT NULL,\n"
     "    sent_at timestamp without time zone\n",
     "id, sender_id, subject, body, lang, score, flags, sent_at"},
    {"orders",
     "    id bigint NOT NULL,\n"
     "    customer_id integer NOT NULL,\n"
     "    status public.order_status NOT NULL,\n"
     "    amount numeric(12,2) NOT NULL,\n"
     "    currency character(3) NOT NULL,\n"
     "    items text NOT NULL,\n"
     "    comment character varying(500),\n"
     "    ordered_at timestamp without time zone NOT NULL,\n"
     "    shipped_at timestamp without time zone\n",
     "id, customer_id, status, amount, currency, items, comment, ordered_at, shipped_at"},
}};

// Creates the enum type ahead of all tables, as each orders table has a column of that type.
constexpr std::string_view settings =
    "SET statement_timeout = 0;\n"
    "SET lock_timeout = 0;\n"
    "SET idle_in_transaction_session_timeout = 0;\n"
    "SET client_encoding = 'UTF8';\n"
    "SET standard_conforming_strings = on;\n"
    "SELECT pg_catalog.set_config('search_path', '', false);\n"
    "SET check_function_bodies = false;\n"
    "SET xmloption = content;\n"
    "SET client_min_messages = warning;\n"
    "SET row_security = off;\n"
    "\n"
    "--\n"
    "-- Name: order_status; Type: TYPE; Schema: public; Owner: postgres\n"
    "--\n"
    "\n"
    "CREATE TYPE public.order_status AS ENUM (\n"
    "    'new',\n"
    "    'paid',\n"
    "    'shipped',\n"
    "    'delivered',\n"
    "    'cancelled'\n"
    ");\n"
    "\n"
    "\n"
    "ALTER TYPE public.order_status OWNER TO postgres;\n"
    "\n"
    "SET default_tablespace = '';\n"
    "\n"
    "SET default_table_access_method = heap;\n";

// Serves for one dump: out_ counts bytes from its start, and key_ must be the same in its first
// and last lines.
class PgDumpWriter {
 public:
  // Rows go to out_ one by one, so 4096 bytes beyond its 1 MiB threshold hold the row that crosses
  // it.
  PgDumpWriter(int fd, std::uint64_t size, std::uint64_t seed)
      : size_(size), rnd_(seed), out_(fd, 4096) {
    row_.reserve(1024);
    tail_.reserve(256);
    constexpr std::string_view alnum =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Takes 63 draws from rnd_ before the first table, so another key length would also change
    // every table that follows.
    for (int i = 0; i < 63; ++i) key_ += alnum[rnd_.below(alnum.size())];
  }

  // Writes at least one table, even for a tiny size_: the share is then 0, and the table has a
  // definition and an empty COPY block.
  MaybeError run() {
    out_.put("--\n-- PostgreSQL database dump\n--\n\n\\restrict " + key_ + "\n\n");
    out_.put("-- Dumped from database version 15.18 (Debian 15.18-0+deb12u1)\n");
    out_.put("-- Dumped by pg_dump version 15.18 (Debian 15.18-0+deb12u1)\n\n");
    out_.put(settings);
    std::vector<std::string> tables;
    while (out_.ok()) {
      // The name goes in before closing() is measured, so that the primary key text of this table
      // is counted too.
      tables.push_back(tableName(static_cast<unsigned>(tables.size())));
      const std::uint64_t closingSize = closing(tables).size() + copyEnd.size();
      const std::uint64_t left =
          size_ > out_.written() + closingSize ? size_ - out_.written() - closingSize : 0;
      // Tables of a tenth to a quarter of the dump; the last one takes the rest.
      std::uint64_t budget = size_ / 10 + rnd_.next() % (size_ * 15 / 100 + 1);
      // True when the rest is at most one and a half budgets. With size_ at 5000, a budget of 800
      // and 1200 left, 800 + 400 >= 1200, so this table takes all 1200 instead of leaving 400 for
      // a small one.
      const bool last = budget + budget / 2 >= left;
      if (last) budget = left;
      // The share becomes an offset in the dump. For the last table that is size_ less the end
      // marker and the closing text, so rows up to there bring the whole to at least size_.
      writeTable(static_cast<unsigned>(tables.size() - 1), out_.written() + budget);
      if (last) break;
    }
    // The same list as in the last round of the loop, so the text has just the length that was set
    // aside for it.
    out_.put(closing(tables));
    out_.flush();
    return out_.error();
  }

 private:
  // A backslash and a dot alone on a line end the COPY data. The marker starts on a new line
  // because each row, like the COPY line itself, ends with a line feed.
  static constexpr std::string_view copyEnd = "\\.\n\n\n";

  // Shared by run() and writeTable(), so the primary keys name the tables that were created. Index
  // 0 gives customers, 3 customers_2 and 7 messages_3.
  static std::string tableName(unsigned index) {
    std::string name(schemas[index % schemas.size()].name);
    if (index >= schemas.size()) name += "_" + std::to_string(index / schemas.size() + 1);
    return name;
  }

  // The primary keys of the tables and the dump's last lines.
  std::string closing(const std::vector<std::string>& tables) const {
    // The CREATE TABLE texts have no primary key; it is added here, after all rows. This is also
    // called just to measure its length, so it writes nothing to out_.
    std::string text;
    for (const std::string& name : tables) {
      text += "\n--\n-- Name: " + name + " " + name + "_pkey; Type: CONSTRAINT; Schema: public; ";
      text += "Owner: postgres\n--\n\nALTER TABLE ONLY public." + name + "\n    ADD CONSTRAINT ";
      text += name + "_pkey PRIMARY KEY (id);\n\n";
    }
    return text + "\n--\n-- PostgreSQL database dump complete\n--\n\n\\unrestrict " + key_ + "\n\n";
  }

  // Writes the table's definition and its COPY block, whose rows go on until `end`.
  void writeTable(unsigned index, std::uint64_t end) {
    // The index picks the shape and, through tableName, the number in the name; the two must come
    // from the same index.
    const TableSchema& schema = schemas[index % schemas.size()];
    const std::string name = tableName(index);
    out_.put("\n--\n-- Name: " + name + "; Type: TABLE; Schema: public; Owner: postgres\n--\n\n");
    out_.put("CREATE TABLE public." + name + " (\n");
    out_.put(schema.columns);
    out_.put(");\n\n\nALTER TABLE public." + name + " OWNER TO postgres;\n\n");
    out_.put("--\n-- Data for Name: " + name +
             "; Type: TABLE DATA; Schema: public; Owner: postgres\n");
    out_.put("--\n\nCOPY public." + name + " (");
    // Tells COPY which column each field belongs to, so it has to follow the field order of
    // makeRow.
    out_.put(schema.columnNames);
    out_.put(") FROM stdin;\n");
    std::uint64_t id = 0;
    // Nothing is held back for the end marker, as run() has already taken it off. The ok() test
    // ends the loop after a failed write, when the buffer is dropped uncounted and written() might
    // not reach `end`.
    while (out_.written() < end && out_.ok()) {
      // Ids count from 1 in each table, so the primary key added at the end finds no duplicates.
      makeRow(index % schemas.size(), ++id);
      out_.put(row_);
    }
    out_.put(copyEnd);
  }

  // --- Rows. Each is built in row_: the fields before the long text, the text, then the fields
  // --- after it (built first in tail_, so that the text can fill the row to its length).

  void makeRow(std::size_t schema, std::uint64_t id) {
    // The length aimed at for the whole row, its line feed included.
    const std::size_t target = rnd_.between(100, 300);
    row_.clear();
    tail_.clear();
    // Each case ends row_ with the tab before the long text and begins tail_ with the tab after
    // it, so the words can go straight in between.
    switch (schema) {
      case 0:  // customers
        putUint(row_, id);
        row_ += '\t';
        row_ += pick(rnd_, firstNames);
        row_ += ' ';
        row_ += pick(rnd_, lastNames);
        row_ += '\t';
        if (rnd_.chance(10)) {
          // COPY's mark for NULL. Leaving the field empty would store an empty string instead.
          row_ += "\\N";
        } else {
          row_ += "user";
          putUint(row_, rnd_.next() % 1000000);
          row_ += "@example.com";
        }
        row_ += '\t';
        row_ += pick(rnd_, cities);
        row_ += '\t';
        tail_ += '\t';
        // Signed before the subtraction, since up to 100000 hundredths go below zero: the range is
        // -1000.00 to 18999.99.
        putDecimal(tail_, static_cast<std::int64_t>(rnd_.next() % 2000000) - 100000);
        tail_ += '\t';
        putDate(tail_);
        // Holds the tabs on both sides of the boolean, so the referrer that follows adds none.
        tail_ += rnd_.chance(80) ? "\tt\t" : "\tf\t";
        if (rnd_.chance(60)) {
          tail_ += "\\N";
        } else {
          // Ranges from 0 to id and need not name an existing row; the dump declares no foreign
          // key.
          putUint(tail_, rnd_.next() % (id + 1));
        }
        break;
      case 1:  // messages
        putUint(row_, id);
        row_ += '\t';
        putUint(row_, rnd_.next() % 100000);
        row_ += '\t';
        row_ += pick(rnd_, asciiWords);
        row_ += ' ';
        row_ += pick(rnd_, accentedWords);
        row_ += '\t';
        tail_ += '\t';
        tail_ += pick(rnd_, languages);
        tail_ += '\t';
        if (rnd_.chance(15)) {
          tail_ += "\\N";
        } else {
          tail_ += rnd_.chance(20) ? "-0." : "0.";
          // Digits without padding: 5 after «0.» reads as 0.5.
          putUint(tail_, rnd_.next() % 1000000000);
        }
        tail_ += '\t';
        putUint(tail_, rnd_.below(256));
        tail_ += '\t';
        if (rnd_.chance(5)) {
          tail_ += "\\N";
        } else {
          putDate(tail_);
        }
        break;
      default:  // orders
        putUint(row_, id);
        row_ += '\t';
        putUint(row_, rnd_.next() % 100000);
        row_ += '\t';
        row_ += pick(rnd_, statuses);
        row_ += '\t';
        // Amounts are never negative here: 0.00 to 99999.99.
        putDecimal(row_, static_cast<std::int64_t>(rnd_.next() % 10000000));
        row_ += '\t';
        row_ += pick(rnd_, currencies);
        row_ += '\t';
        tail_ += '\t';
        if (rnd_.chance(70)) {
          tail_ += "\\N";
        } else {
          // The pool already holds COPY's escapes; escaping again would double the backslashes and
          // change the loaded text.
          tail_ += pick(rnd_, trickyWords);
          tail_ += ' ';
          tail_ += pick(rnd_, cjkWords);
        }
        tail_ += '\t';
        putDate(tail_);
        tail_ += '\t';
        if (rnd_.chance(30)) {
          tail_ += "\\N";
        } else {
          putDate(tail_);
        }
        break;
    }
    // The 1 byte taken off is the line feed: with a target of 180 and a tail of 50, the limit for
    // row_ is 129. When the fields leave no room, the limit is row_'s present size, so the text
    // stays empty, which COPY loads as an empty string and a NOT NULL column accepts. The last
    // argument keeps 2 bytes free, enough for a blank or an escaped tab.
    putWords(row_, rnd_, wordPools,
             target > row_.size() + tail_.size() + 2 ? target - tail_.size() - 1 : row_.size(), 2);
    row_ += tail_;
    // Ends the record; without it the next row, or the end marker, would run on in the last field.
    row_ += '\n';
  }

  // Adds no quotes, as COPY would take them for part of the value.
  void putDate(std::string& s) { putDateTime(s, rnd_.next()); }

  std::uint64_t size_;
  // Declared before out_ and seeded once; key, budgets and rows all draw from it in turn.
  Xoshiro rnd_;
  std::string key_;  // the \restrict key
  DumpOutput out_;
  std::string row_;   // the row being built
  std::string tail_;  // the fields after the row's long text
};

}  // namespace

// Blocks until the whole dump is written or a write fails, and leaves `fd` open.
MaybeError GeneratePgDump(int fd, std::uint64_t size, std::uint64_t seed) {
  PgDumpWriter w(fd, size, seed);
  return w.run();
}

}  // namespace halvorix::bench
