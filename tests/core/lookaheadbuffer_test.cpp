#include "core/input/lookaheadbuffer.h"
#include "tests/core/rooms.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace halvorix::test {
namespace {

// A byte source that delivers its text in small pieces, then fails.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}
  ReadResult readSome(char* buf, std::size_t len) override {
    if (pos_ == text_.size()) return {0, Error("read dump.sql: input/output error")};
    const std::size_t n = std::min({len, piece_, text_.size() - pos_});
    text_.copy(buf, n, pos_);
    pos_ += n;
    return {n, std::nullopt};
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

// Steps: 'r' Read, 'u' Unread, digit n: Peek(n). The log lists every rune returned.
std::string run(const std::string& input, const std::string& steps) {
  StringByteSource src(input);
  LookAheadBuffer r(src);
  std::string log;
  auto put = [&](rune c) {
    if (c == runeEOF) {
      log += "$";
    } else if (c < 0x80) {
      log += static_cast<char>(c);
    } else {
      log += "<" + std::to_string(c) + ">";
    }
  };
  for (char s : steps) {
    if (s == 'r') {
      put(r.Read());
    } else if (s == 'u') {
      r.Unread();
    } else {
      auto [runes, err] = r.Peek(static_cast<std::size_t>(s - '0'));
      EXPECT_FALSE(err);
      log += "[";
      for (rune c : runes) put(c);
      log += "]";
    }
  }
  return log;
}

TEST(LookAheadBuffer, ReadUnreadPeek) {
  struct Case {
    std::string input, steps, want;
  } cases[] = {
      {"", "rrur", "$$$"},
      {"abc", "rruurrr", "abbc$"},
      {"abc", "2rrrr", "[ab]abc$"},
      {"ab", "3rrrr", "[ab$]ab$$"},
      {"abcd", "r2urrrr", "a[bc]abcd"},
      {"abcd", "ru2r", "a[ab]a"},
      {"abcd", "2r2rrr", "[ab]a[bc]bcd"},
      {"abc", "0r", "[]a"},
      {"\xE9t\xE9", "rrrr", "<65533>t<65533>$"},
      {"caf\xC3\xA9", "rrrrr", "caf<233>$"},
      {"\xE2\x82", "rrr", "<65533><65533>$"},
      {"\xEF\xBF\xBD", "rr", "<65533>$"},
      {"\xC0\xAF", "rrr", "<65533><65533>$"},              // overlong «/»
      {"\xED\xA0\x80", "rrrr", "<65533><65533><65533>$"},  // a surrogate
      {"\xF0\x9F\x98\x80x", "rrr", "<128512>x$"},
      {"\xF4\x90\x80\x80", "r", "<65533>"},  // above U+10FFFF
      {"\xEF\xBB\xBF"
       "a",
       "rr", "<65279>a"},
      {std::string("a\0b", 3), "rrr", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.input, c.steps), c.want) << "input " << c.input << " steps " << c.steps;
  }
}

// Also past the reads that grow the buffer.
TEST(LookAheadBuffer, ReadAcrossBufferRefills) {
  constexpr int n = LookAheadBuffer::growAfter / 3 * 2;
  std::string input;
  for (int i = 0; i < n; ++i) input += "\xC3\xA9x";
  FailingSource src(input + "end", 4093);  // pieces that cut characters in two
  LookAheadBuffer r(src);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(r.Read(), 0xE9) << i;
    ASSERT_EQ(r.Read(), 'x') << i;
  }
  EXPECT_EQ(r.Read(), 'e');
  EXPECT_EQ(r.Read(), 'n');
  EXPECT_EQ(r.Read(), 'd');
  EXPECT_EQ(r.Read(), runeEOF);
  ASSERT_TRUE(r.error());
  EXPECT_EQ(r.error()->message(), "read dump.sql: input/output error");
}

// The byte interface gives every byte once and in order, before and after the buffer grows,
// whatever the pieces the source gives and however far the scanner looks ahead: in small steps, or
// each time up to a few bytes short of the buffer's end and then looking past it, so that every
// refill moves unread bytes to the front.
TEST(LookAheadBuffer, BytesAcrossBufferRefills) {
  std::string input(3 * LookAheadBuffer::growAfter + 12345, ' ');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>((i * 131) >> 3);
  for (bool toTheEnd : {false, true}) {
    for (std::size_t piece : {std::size_t{1000}, std::size_t{70001}, std::size_t{1} << 30}) {
      FailingSource src(input, piece);
      LookAheadBuffer r(src);
      std::size_t pos = 0;
      for (std::size_t step = 0; pos < input.size(); ++step) {
        const std::string_view avail = r.available();
        ASSERT_FALSE(avail.empty()) << pos;
        ASSERT_TRUE(avail == std::string_view(input).substr(pos, avail.size())) << pos;
        const std::size_t shortOfEnd = 1 + step % 40;
        const std::size_t take = toTheEnd ? avail.size() - std::min(avail.size() - 1, shortOfEnd)
                                          : std::min(avail.size(), 1 + (step * 7919) % 5000);
        r.consume(take);
        pos += take;
        const std::size_t k = toTheEnd ? shortOfEnd + step % 20 : (step * 7) % 64;
        const int want = pos + k < input.size() ? static_cast<unsigned char>(input[pos + k]) : -1;
        ASSERT_EQ(r.peekByte(k), want) << "piece " << piece << " at " << pos << " + " << k;
      }
      EXPECT_TRUE(r.available().empty());
      EXPECT_EQ(r.Read(), runeEOF);
    }
  }
}

// A source that lends blocks of the sizes given, in turn, then the end or a failure. A block given
// back (two blocks later) is overwritten, so that a read from it shows.
class LendingSource final : public ByteSource {
 public:
  LendingSource(std::string text, std::vector<std::size_t> sizes, bool fails)
      : text_(std::move(text)), sizes_(std::move(sizes)), fails_(fails) {}
  bool lends() const noexcept override { return true; }
  ReadResult readSome(char*, std::size_t) override { return {0, Error("not to be called")}; }
  LentBlock lendBlock() override {
    if (lent_.size() == 2) {
      std::fill_n(lent_.front().get(), lendGap + maxBlock, '\xAA');
      lent_.pop_front();
    }
    const std::size_t n = std::min(sizes_[count_++ % sizes_.size()], text_.size() - pos_);
    lent_.emplace_back(new char[lendGap + maxBlock]);
    char* data = lent_.back().get() + lendGap;
    text_.copy(data, n, pos_);
    pos_ += n;
    const bool failsNow = fails_ && pos_ == text_.size();
    return {data, n,
            failsNow ? MaybeError(Error("read dump.sql: input/output error")) : std::nullopt};
  }
  static constexpr std::size_t maxBlock = 5000;

 private:
  std::string text_;
  std::vector<std::size_t> sizes_;
  bool fails_;
  std::size_t pos_ = 0;
  std::size_t count_ = 0;
  std::deque<std::unique_ptr<char[]>> lent_;
};

// A reader over lent blocks sees the same bytes and runes as over its own buffer, also where
// blocks are shorter than a character or than how far the scanner looks ahead.
TEST(LookAheadBuffer, ReadsLentBlocks) {
  std::string input;
  for (int i = 0; i < 3000; ++i) input += "ab\xC3\xA9" + std::to_string(i) + "\xF0\x9F\x98\x80;";
  const std::vector<std::size_t> sizes[] = {{1}, {1, 2, 3}, {63, 1, 64, 65}, {5000}};
  for (const auto& blockSizes : sizes) {
    for (bool fails : {false, true}) {
      // Runes.
      LendingSource runes(input, blockSizes, fails);
      LookAheadBuffer r(runes);
      StringByteSource plainSource(input);
      LookAheadBuffer plain(plainSource);
      for (std::size_t i = 0;; ++i) {
        if (i % 7 == 0) {
          auto [ahead, err] = r.Peek(3);
          auto [plainAhead, plainErr] = plain.Peek(3);
          ASSERT_EQ(ahead, plainAhead) << i;
        }
        const rune want = plain.Read();
        ASSERT_EQ(r.Read(), want) << "rune " << i;
        if (want == runeEOF) break;
      }
      EXPECT_EQ(r.error().has_value(), fails);
      // Bytes, up to the end of each block and looking past it.
      LendingSource bytes(input, blockSizes, fails);
      LookAheadBuffer b(bytes);
      std::size_t pos = 0;
      for (std::size_t step = 0; pos < input.size(); ++step) {
        const std::size_t k = step % LookAheadBuffer::maxByteLookAhead;
        const int want = pos + k < input.size() ? static_cast<unsigned char>(input[pos + k]) : -1;
        ASSERT_EQ(b.peekByte(k), want) << pos << " + " << k;
        const std::string_view avail = b.available();
        ASSERT_FALSE(avail.empty()) << pos;
        ASSERT_TRUE(avail == std::string_view(input).substr(pos, avail.size())) << pos;
        const std::size_t take = step % 2 == 0 ? avail.size() : std::min(avail.size(), step % 5);
        b.consume(take);
        pos += take;
      }
      EXPECT_TRUE(b.available().empty());
    }
  }
  LendingSource empty(input, {0}, false);  // an empty block is the end
  LookAheadBuffer e(empty);
  EXPECT_EQ(e.Read(), runeEOF);
  EXPECT_FALSE(e.error());
}

TEST(LookAheadBuffer, FailureEndsTheInputAndIsKept) {
  FailingSource src("ab", 1);
  LookAheadBuffer r(src);
  auto [runes, err] = r.Peek(3);
  EXPECT_EQ(runes, (std::vector<rune>{'a', 'b'}));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), "read dump.sql: input/output error");
  EXPECT_EQ(r.Read(), 'a');
  EXPECT_EQ(r.Read(), 'b');
  EXPECT_EQ(r.Read(), runeEOF);
  EXPECT_EQ(r.Read(), runeEOF);
  EXPECT_TRUE(r.error());
}

}  // namespace
}  // namespace halvorix::test
