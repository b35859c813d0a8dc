// The pieces of one deflate stream, each deflated on its own: by zlib with the text before it as
// its dictionary, or by libdeflate with its final block reopened. In any mix and at any level they
// join into one stream that inflates to the whole text and ends where the last piece ends.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/output/deflatepool.h"
#include "core/output/deflater.h"
#include "core/output/fastdeflater.h"
#include "tests/core/output/gunzip.h"
#include "tests/core/rooms.h"

namespace halvorix::test {
namespace {

// The text of a raw deflate stream that ends exactly at its last byte, or a note of what is wrong.
std::string inflateRaw(const std::string& stream) {
  std::string why;
  return testing::inflateOneStream(stream, -MAX_WBITS, &why).value_or("<" + why + ">");
}

// Rows of a dump, compressible, with stretches of random bytes that deflate stores as they are.
std::string mixedText(std::size_t size, std::mt19937& random) {
  std::string text;
  while (text.size() < size) {
    if (random() % 8 == 0) {
      for (int i = 0; i < 3000; ++i) text += static_cast<char>(random());
    } else {
      text += "(" + std::to_string(random() % 100000) + ",'name " + std::to_string(random() % 977) +
              "','2024-01-0" + std::to_string(random() % 9) + "'),";
    }
  }
  text.resize(size);
  return text;
}

TEST(Deflater, PiecesOfBothDeflatesJoinIntoOneStream) {
  std::mt19937 random(7);
  const std::string text = mixedText(3 << 20, random);
  for (const int level : {1, 6, 9}) {
    output::Deflater zlib(level);
    output::FastDeflater fast(level);
    std::vector<unsigned char> out;
    // Pieces of every size from empty to 512 KiB, in runs of one kind and alternating, so that a
    // piece's end falls on every bit of its last byte.
    std::string stream;
    std::size_t pos = 0;
    for (int piece = 0; pos < text.size(); ++piece) {
      const std::size_t size = std::min<std::size_t>(
          text.size() - pos, piece % 7 == 0 ? 0 : random() % (piece % 3 == 0 ? 512 << 10 : 9000));
      const bool last = pos + size == text.size();
      const bool useFast = (piece / 2) % 3 != 1;
      const std::size_t dictionary = std::min(pos, output::DeflatePool::dictionarySize);
      const auto n = useFast
                         ? fast.deflate(text.substr(pos, size), last, out)
                         : zlib.deflate(std::string_view(text).substr(pos - dictionary, dictionary),
                                        std::string_view(text).substr(pos, size), last, out);
      ASSERT_TRUE(n) << "level " << level << " piece " << piece;
      if (useFast) {
        EXPECT_LE(*n, output::FastDeflater::bound(size));
      }
      stream.append(reinterpret_cast<const char*>(out.data()), *n);
      pos += size;
      if (last) break;
    }
    const std::string back = inflateRaw(stream);
    ASSERT_EQ(back.size(), text.size()) << "level " << level << ": " << back.substr(0, 40);
    EXPECT_TRUE(back == text) << "level " << level;
  }
}

// An empty text and one byte: a stream of their own and the first piece of a longer one.
TEST(Deflater, TheShortestPiecesJoinToo) {
  output::FastDeflater fast(6);
  std::vector<unsigned char> out;
  for (const std::string first : {"", "x"}) {
    std::string stream;
    auto n = fast.deflate(first, false, out);
    ASSERT_TRUE(n);
    stream.append(reinterpret_cast<const char*>(out.data()), *n);
    n = fast.deflate("tail", true, out);
    ASSERT_TRUE(n);
    stream.append(reinterpret_cast<const char*>(out.data()), *n);
    EXPECT_EQ(inflateRaw(stream), first + "tail");
    n = fast.deflate(first, true, out);
    ASSERT_TRUE(n);
    EXPECT_EQ(inflateRaw(std::string(reinterpret_cast<const char*>(out.data()), *n)), first);
  }
}

}  // namespace
}  // namespace halvorix::test
