#include "core/run/partsize.h"

#include <gtest/gtest.h>

namespace halvorix::run {
namespace {

TEST(PartSize, Accepted) {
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
    const auto r = PartSize::parse(text);
    ASSERT_TRUE(r) << text << ": " << r.error().message();
    EXPECT_EQ(r->bytes, bytes) << text;
  }
}

// The readme gives the maximum as the user typed it, with the unit spelt out.
TEST(PartSize, Described) {
  const std::pair<const char*, const char*> cases[] = {
      {"1070", "1070 bytes"}, {"1070b", "1070 bytes"}, {"64k", "64 KB"}, {"64 kb", "64 KB"},
      {"2MiB", "2 MiB"},      {"1.5m", "1.5 MB"},      {"1GB", "1 GB"},
  };
  for (const auto& [text, described] : cases) {
    EXPECT_EQ(PartSize::parse(text)->description, described) << text;
  }
}

// A bare number reads as bytes: one that looks like megabytes gets a hint.
TEST(PartSize, BareNumberHint) {
  EXPECT_EQ(PartSize::parse("1.5").error().message(),
            "invalid size \"1.5\": a number of bytes is whole; did you mean 1.5M?");
  EXPECT_EQ(bareNumberHint("2"), "did you mean 2M?");
  for (const char* text : {"2M", "2 MB", "2B", "1.5x", ""})
    EXPECT_EQ(bareNumberHint(text), "") << text;
}

TEST(PartSize, Refused) {
  for (const char* text : {"", "MB", "M", "-5", "1.5", "2TB", "2T", "2Mi", "2 MBs", "1..2MB",
                           ".5MB", "1e3", "0x10", "18446744073709551616", "99999999999999GB"}) {
    EXPECT_FALSE(PartSize::parse(text)) << text;
  }
}

// The command line and the window refuse the same sizes below one minimum, each in its own form.
TEST(PartSize, OneMinimumForBothForms) {
  EXPECT_EQ(PartSize::parse("1001")->bytes, split::minimumPartSize);
  EXPECT_EQ(PartSize::parse("1000").error().message(),
            "the maximum part size must be at least 1001 bytes: did you mean 1000M?");
  EXPECT_EQ(PartSize::parse("0.5K").error().message(),
            "the maximum part size must be at least 1001 bytes");
  EXPECT_EQ(PartSize::parse("2").error().code(), Errc::Usage);

  const std::pair<const char*, std::uint64_t> accepted[] = {
      {"2", 2097152},  {"+2", 2097152},   {"1.5", 1572864}, {".5", 524288},
      {"0.001", 1048}, {"0.00096", 1006},  // 1006 bytes: above the minimum, though below 0.001
  };
  for (const auto& [text, bytes] : accepted) {
    const auto r = PartSize::fromMegabytes(text);
    ASSERT_TRUE(r) << text << ": " << r.error().message();
    EXPECT_EQ(r->bytes, bytes) << text;
    EXPECT_EQ(r->description, std::string(text) + " MB");
  }
  for (const char* text : {"0.0009", "0", "17592186044416"}) {
    EXPECT_EQ(PartSize::fromMegabytes(text).error().message(),
              "the maximum file size must be from 0.001 to 17592186044415 megabytes")
        << text;
  }
  EXPECT_EQ(PartSize::fromMegabytes("2 MB").error().code(), Errc::Usage);
}

// The estimate that sets the digits of the part numbers, and the window's question before a
// split into many parts.
TEST(PartSize, EstimatedPartCount) {
  EXPECT_EQ(estimatedPartCount(0, 2000), 0u);
  EXPECT_EQ(estimatedPartCount(2000, 2000), 1u);
  EXPECT_EQ(estimatedPartCount(2001, 2000), 2u);
  EXPECT_EQ(estimatedPartCount(UINT64_MAX, split::minimumPartSize), UINT64_MAX / 1001 + 1);
}

}  // namespace
}  // namespace halvorix::run
