#include "core/input/readahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/input/dumpinput.h"
#include "core/input/lookaheadbuffer.h"
#include "errors/commonerrors.h"
#include "tests/core/input/stallingproducer.h"
#include "tests/core/rooms.h"

namespace halvorix::test {
namespace {

// Gives its text in pieces of at most `piece` bytes, then the end or a failure. Counts what it
// gave, as the dump's file does.
class PieceSource final : public input::ByteSource {
 public:
  PieceSource(std::string text, std::size_t piece, bool fails)
      : text_(std::move(text)), piece_(piece), fails_(fails) {}
  input::ReadResult readSome(char* buf, std::size_t len) override {
    if (pos_ == text_.size()) {
      if (fails_) return {0, Error("read dump.sql: input/output error")};
      return {};
    }
    const std::size_t n = std::min({len, piece_, text_.size() - pos_});
    text_.copy(buf, n, pos_);
    pos_ += n;
    given.store(pos_);
    return {n, std::nullopt};
  }
  std::atomic<std::size_t> given{0};

 private:
  std::string text_;
  std::size_t piece_;
  bool fails_;
  std::size_t pos_ = 0;
};

std::string textOf(std::size_t n) {
  std::string s(n, ' ');
  // Not periodic: every block differs.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 4093) >> 3);
  return s;
}

// Through the blocks read ahead, a reader gets every byte of the source in order, then its end or
// its failure; the same when the blocks are copied out instead of lent.
TEST(ReadAhead, GivesTheSourceWholeAndInOrder) {
  constexpr std::size_t block = ReadAhead::blockSize;
  for (std::size_t size : {std::size_t{0}, std::size_t{10}, block - 1, block, block + 1,
                           3 * block + 4321, 7 * block}) {
    for (std::size_t piece : {std::size_t{70001}, block}) {
      for (bool fails : {false, true}) {
        const std::string text = textOf(size);
        const std::string what = "size " + std::to_string(size) + " piece " +
                                 std::to_string(piece) + (fails ? " failing" : "");
        {
          PieceSource source(text, piece, fails);
          auto ahead = ReadAhead::start(source);
          ASSERT_TRUE(ahead);
          input::LookAheadBuffer r(*ahead);
          std::string got;
          for (;;) {
            const std::string_view avail = r.available();
            if (avail.empty()) break;
            // Up to a few bytes short of the block's end, then a look past it.
            const std::size_t take = avail.size() > 10 ? avail.size() - 10 : avail.size();
            got.append(avail.substr(0, take));
            r.consume(take);
            (void)r.peekByte(20);
          }
          EXPECT_TRUE(got == text) << what;
          EXPECT_EQ(r.error().has_value(), fails) << what;
        }
        {
          PieceSource source(text, piece, fails);
          auto ahead = ReadAhead::start(source);
          std::string got;
          MaybeError err;
          char buf[40000];
          for (;;) {
            input::ReadResult res = ahead->readSome(buf, sizeof buf);
            got.append(buf, res.n);
            if (res.err) err = res.err;
            if (res.err || res.n == 0) break;
          }
          EXPECT_TRUE(got == text) << what << " (copied)";
          EXPECT_EQ(err.has_value(), fails) << what << " (copied)";
        }
      }
    }
  }
}

// The source is read at most a few blocks ahead of the reader, a cancel ends the input at the next
// block, and a reader that stops early can let the thread go.
TEST(ReadAhead, StaysAFewBlocksAheadAndStops) {
  constexpr std::size_t block = ReadAhead::blockSize;
  const std::string text = textOf(20 * block);
  PieceSource source(text, block, false);
  CancelFlag canceled;
  auto ahead = ReadAhead::start(source, &canceled);
  input::LentBlock first = ahead->lendBlock();
  ASSERT_EQ(first.n, block);
  EXPECT_TRUE(std::string_view(first.data, first.n) == std::string_view(text).substr(0, block));
  // Wait until the thread has read all it may, then give it time to read more if it would.
  for (int i = 0; i < 1000 && source.given.load() < ReadAhead::blockCount * block; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(source.given.load(), ReadAhead::blockCount * block);
  // The block lent before the last one stays as it was while the thread reads on.
  input::LentBlock second = ahead->lendBlock();
  ASSERT_EQ(second.n, block);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::string_view(first.data, first.n) == std::string_view(text).substr(0, block));
  EXPECT_TRUE(std::string_view(second.data, block) == std::string_view(text).substr(block, block));

  canceled.request();
  input::LentBlock next = ahead->lendBlock();
  EXPECT_EQ(next.n, 0u);
  ASSERT_TRUE(next.err);
  EXPECT_EQ(*next.err, canceledError);
  ahead.reset();  // returns: the thread is not left waiting for a free block
  EXPECT_LT(source.given.load(), text.size());
}

// The thread reading ahead a stalled pipe is woken by a cancel: the reader waiting for the block
// gets the cancel at once, and the read-ahead can be let go.
TEST(ReadAhead, ACancelWakesTheThreadBehindAStalledPipe) {
  // More than the first block that opening reads, less than a block of the read-ahead.
  std::string start;
  while (start.size() < DumpInput::firstBlockSize + 1000) start += "SELECT 1;\n";
  testing::StallingProducer producer(start);
  CancelFlag canceled;
  auto in = DumpInput::open(producer.path(), &canceled);
  ASSERT_TRUE(in) << in.error().message();
  auto ahead = ReadAhead::start(**in, &canceled);
  std::chrono::steady_clock::time_point canceledAt;
  std::thread canceler([&] {
    producer.waitUntilWritten();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the thread now waits
    canceledAt = std::chrono::steady_clock::now();
    canceled.request();
  });
  input::LentBlock block = ahead->lendBlock();  // waits for a full block or the end
  canceler.join();
  EXPECT_LT(std::chrono::steady_clock::now() - canceledAt, std::chrono::seconds(1));
  EXPECT_TRUE(std::string_view(block.data, block.n) == start);
  ASSERT_TRUE(block.err);
  EXPECT_EQ(*block.err, canceledError);
  ahead.reset();  // returns: the thread is not left in a read
}

}  // namespace
}  // namespace halvorix::test
