/*
 * Checks three views of a typed size: the byte count parseSize gives or the error it returns, the
 * wording describeSize makes from the same text, and the hint bareNumberHint offers for a number
 * without a unit.
 */
#include "cli/sizeargument.h"

#include <gtest/gtest.h>

namespace halvorix::cli {
namespace {

TEST(SizeArgument, Accepted) {
  // Units are powers of 1024 in either case, with or without a space: 1.5M is 1.5 * 1048576 =
  // 1572864. The last row is 2^64 - 1, the largest count the result type holds.
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"1070", 1070},      {"1070B", 1070},
      {"64KB", 65536},     {"64kib", 65536},
      {"1k", 1024},        {"64K", 65536},
      {"2MB", 2097152},    {"2 MiB", 2097152},
      {"2M", 2097152},     {"2 m", 2097152},
      {"1.5mb", 1572864},  {"1.5M", 1572864},
      {"1GB", 1073741824}, {"1GiB", 1073741824},
      {"1G", 1073741824},  {"18446744073709551615", 18446744073709551615ull},
  };
  for (const auto& [text, bytes] : cases) {
    const auto r = parseSize(text);
    // ASSERT, not EXPECT: a refused text must end the test before *r is read.
    ASSERT_TRUE(r) << text << ": " << r.error().message();
    EXPECT_EQ(*r, bytes) << text;
  }
}

// The readme gives the maximum as the user typed it, with the unit spelt out.
TEST(SizeArgument, Described) {
  const std::pair<const char*, const char*> cases[] = {
      {"1070", "1070 bytes"}, {"1070b", "1070 bytes"}, {"64k", "64 KB"}, {"64 kb", "64 KB"},
      {"2MiB", "2 MiB"},      {"1.5m", "1.5 MB"},      {"1GB", "1 GB"},
  };
  for (const auto& [text, described] : cases) EXPECT_EQ(describeSize(text), described) << text;
}

// A bare number reads as bytes: one that looks like megabytes gets a hint.
TEST(SizeArgument, BareNumberHint) {
  EXPECT_EQ(parseSize("1.5").error().message(),
            "invalid size \"1.5\": a number of bytes is whole; did you mean 1.5M?");
  EXPECT_EQ(bareNumberHint("2"), "did you mean 2M?");
  for (const char* text : {"2M", "2 MB", "2B", "1.5x", ""})
    EXPECT_EQ(bareNumberHint(text), "") << text;
}

TEST(SizeArgument, Refused) {
  // Two rows overflow 64 bits: 18446744073709551616 is exactly 2^64, while 99999999999999GB has
  // digits that fit and exceeds the range only once multiplied by 2^30.
  for (const char* text : {"", "MB", "M", "-5", "1.5", "2TB", "2T", "2Mi", "2 MBs", "1..2MB",
                           ".5MB", "1e3", "0x10", "18446744073709551616", "99999999999999GB"}) {
    EXPECT_FALSE(parseSize(text)) << text;
  }
}

}  // namespace
}  // namespace halvorix::cli
