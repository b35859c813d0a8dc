#include "cli/progressbar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace halvorix::cli {
namespace {

TEST(ProgressLine, FitsTheTerminalAndDropsTheTailFirst) {
  const struct {
    int columns;
    std::string line;
  } cases[] = {
      // A wide terminal: the bar stops growing at 50.
      {200, "[#####################-----------------------------]  42.0%    12.5 MB/s  01:05 left"},
      {80, "[##################-------------------------]  42.0%    12.5 MB/s  01:05 left"},
      {60, "[#########--------------]  42.0%    12.5 MB/s  01:05 left"},
      {40, "[######---------]  42.0%    12.5 MB/s"},  // no room for the time left
      {22, "[####------]  42.0%"},                    // the narrowest bar
      {21, " 42.0%"},
      {9, " 42.0%"},
      {8, ""},
      {0, ""},
  };
  for (const auto& c : cases) {
    const std::string line = progressLine(0.42, 12.5, 65, c.columns);
    EXPECT_EQ(line, c.line) << c.columns << " columns";
    // Room is left for the «^C» a terminal echoes after it.
    if (!line.empty()) {
      EXPECT_LE(static_cast<int>(line.size()) + 2, c.columns - 1) << c.columns;
    }
  }
  EXPECT_EQ(progressLine(0.0, 0, -1, 80),
            "[-------------------------------------------]   0.0%     0.0 MB/s  --:-- left");
  EXPECT_EQ(progressLine(1.0, 0, 0, 80),
            "[###########################################] 100.0%     0.0 MB/s  00:00 left");
}

// What was printed to `out`, which is closed.
std::string contentsOf(std::FILE* out) {
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

// The bar as printed: what a terminal of that width shows at the end of a run.
std::string barOutput(bool complete) {
  std::FILE* out = std::tmpfile();
  {
    ProgressBar bar(out, [] { return 40; });
    bar.update(0, 1000);
    bar.update(988, 1000);  // too soon after the first to be drawn
    bar.finish(complete);
  }
  return contentsOf(out);
}

TEST(ProgressBar, EndsAtAHundredPercentOnlyWhenTheRunIsComplete) {
  const std::string complete = barOutput(true);
  const std::string lastFrame = complete.substr(complete.rfind('\r'));
  EXPECT_EQ(lastFrame.substr(0, 25), "\r[###############] 100.0%") << complete;
  EXPECT_EQ(lastFrame.substr(lastFrame.size() - 4), "\033[K\n") << complete;
  const std::string stopped = barOutput(false);
  EXPECT_EQ(stopped.find("100.0%"), std::string::npos) << stopped;
  EXPECT_EQ(stopped.back(), '\n');
}

TEST(ProgressBar, ACleanedLineIsDrawnAgainAtTheNextUpdate) {
  std::FILE* out = std::tmpfile();
  {
    ProgressBar bar(out, [] { return 40; });
    bar.update(100, 1000);
    bar.clear();            // a line of text goes where the bar was
    bar.update(200, 1000);  // at once, though too soon after the first for a redraw
  }
  const std::string text = contentsOf(out);
  EXPECT_NE(text.find("\r\033[K\r["), std::string::npos) << text;
  EXPECT_NE(text.find(" 20.0%"), std::string::npos) << text;
}

}  // namespace
}  // namespace halvorix::cli
