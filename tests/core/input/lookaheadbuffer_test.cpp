#include "core/input/lookaheadbuffer.h"
#include "tests/core/input/piecewisesource.h"
#include "tests/core/rooms.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace halvorix::test {
namespace {

// A byte source that delivers its text in small pieces, then fails.
testing::PiecewiseByteSource failingSource(std::string text, std::size_t piece) {
  return {std::move(text), piece, Error("read dump.sql: input/output error")};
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
      testing::PiecewiseByteSource src = failingSource(input, piece);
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
      ASSERT_TRUE(r.error());
      EXPECT_EQ(r.error()->message(), "read dump.sql: input/output error");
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

// A reader over lent blocks sees the same bytes as over its own buffer, also where blocks are
// shorter than a character or than how far the scanner looks ahead.
TEST(LookAheadBuffer, ReadsLentBlocks) {
  std::string input;
  for (int i = 0; i < 3000; ++i) input += "ab\xC3\xA9" + std::to_string(i) + "\xF0\x9F\x98\x80;";
  const std::vector<std::size_t> sizes[] = {{1}, {1, 2, 3}, {63, 1, 64, 65}, {5000}};
  for (const auto& blockSizes : sizes) {
    for (bool fails : {false, true}) {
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
      EXPECT_EQ(b.error().has_value(), fails);
    }
  }
  LendingSource empty(input, {0}, false);  // an empty block is the end
  LookAheadBuffer e(empty);
  EXPECT_TRUE(e.available().empty());
  EXPECT_FALSE(e.error());
}

// A long look-ahead shows the bytes after the read position however far it reaches, over the
// reader's own buffer (small and grown) and over lent blocks, and the bytes go on in order after
// it.
TEST(LookAheadBuffer, LooksFarAhead) {
  std::string input(3 * LookAheadBuffer::growAfter, ' ');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>((i * 131) >> 3);
  const auto readAll = [&](LookAheadBuffer& b, const std::string& what) {
    std::size_t pos = 0;
    for (std::size_t step = 0; pos < input.size(); ++step) {
      // Now and then a look far ahead: past a read, past the buffer, past the input's end.
      if (step % 3 == 0) {
        const std::size_t n = std::size_t{1} << (6 + step % 15);
        const std::string_view ahead = b.lookAhead(n);
        ASSERT_EQ(ahead.size() >= n || pos + ahead.size() == input.size(), true) << what << pos;
        ASSERT_TRUE(ahead == std::string_view(input).substr(pos, ahead.size())) << what << pos;
      }
      const std::string_view avail = b.available();
      ASSERT_TRUE(avail == std::string_view(input).substr(pos, avail.size())) << what << pos;
      const std::size_t take = std::min(avail.size(), 1 + (step * 7919) % 70000);
      b.consume(take);
      pos += take;
      const int want = pos + 5 < input.size() ? static_cast<unsigned char>(input[pos + 5]) : -1;
      ASSERT_EQ(b.peekByte(5), want) << what << pos;
    }
    EXPECT_TRUE(b.available().empty()) << what;
  };
  for (std::size_t piece : {std::size_t{1000}, std::size_t{1} << 30}) {
    testing::PiecewiseByteSource src(input, piece);
    LookAheadBuffer b(src);
    readAll(b, "pieces of " + std::to_string(piece) + " at ");
  }
  for (std::size_t block : {std::size_t{100}, LendingSource::maxBlock}) {
    LendingSource src(input, {block, 1, 63}, false);
    LookAheadBuffer b(src);
    readAll(b, "blocks of " + std::to_string(block) + " at ");
  }
}

TEST(LookAheadBuffer, FailureEndsTheInputAndIsKept) {
  testing::PiecewiseByteSource src = failingSource("ab", 1);
  LookAheadBuffer r(src);
  EXPECT_EQ(r.peekByte(1), 'b');
  EXPECT_EQ(r.peekByte(2), -1);
  ASSERT_TRUE(r.error());
  EXPECT_EQ(r.error()->message(), "read dump.sql: input/output error");
  EXPECT_EQ(r.available(), "ab");  // everything before the failure is delivered
  r.consume(2);
  EXPECT_TRUE(r.available().empty());
  EXPECT_TRUE(r.available().empty());
  EXPECT_TRUE(r.error());
}

}  // namespace
}  // namespace halvorix::test
