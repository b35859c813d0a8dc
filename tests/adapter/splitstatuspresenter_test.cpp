/*
 * Checks how reports of bytes done turn into view models. Each test hands a presenter a recording
 * renderer, calls progress and done directly, and then compares the recorded models in order. The
 * presenter carries the last quotient over from progress to done, so the order of the calls is
 * part of what is tested.
 */
#include "adapter/splitstatuspresenter.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/run/splitstatusport.h"

namespace halvorix::adapter {
namespace {

// Needs no lock: the tests read rendered on the same thread, after the calls that fill it have
// returned.
class recordingRenderer final : public SplitStatusRenderer {
 public:
  void RenderSplitStatus(SplitStatusViewModel viewModel) override { rendered.push_back(viewModel); }
  std::vector<SplitStatusViewModel> rendered;
};

TEST(SplitStatusPresenterTest, ProgressIsTheQuotientOfEveryReport) {
  struct report {
    std::int64_t current, total;
    double expected;
  };
  // The last row is a special case, not a quotient: 5000 / -1 would be -5000, yet -1.0 is
  // expected.
  const std::vector<report> reports = {
      {1, 4, 0.25},     {0, 7, 0.0}, {7, 7, 1.0}, {3, 2, 1.5},  // not clamped
      {5000, -1, -1.0},                                         // no total: a pipe
  };
  recordingRenderer renderer;
  auto presenter = NewSplitStatusPresenter(renderer);
  for (const report& r : reports) {
    presenter->progress(r.current, r.total);
  }
  // Must stop the test on a mismatch, because the loop below indexes rendered by the position in
  // reports.
  ASSERT_EQ(renderer.rendered.size(), reports.size());  // every report is rendered
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    const SplitStatusViewModel& vm = renderer.rendered[i];
    EXPECT_EQ(vm.Progress, reports[i].expected);
    EXPECT_EQ(vm.Current, reports[i].current);  // the bytes, for "MB done of the total"
    EXPECT_EQ(vm.Total, reports[i].total);
    EXPECT_EQ(vm.TargetPath, "");
    EXPECT_FALSE(vm.Done);
    EXPECT_FALSE(vm.Err.has_value());
  }
}

TEST(SplitStatusPresenterTest, DoneKeepsTheLastProgressAndPassesTheErrorOnUnchanged) {
  recordingRenderer renderer;
  auto presenter = NewSplitStatusPresenter(renderer);
  presenter->progress(37, 100);
  presenter->done("/data/dump_split", std::nullopt);
  ASSERT_EQ(renderer.rendered.size(), 2U);
  const SplitStatusViewModel& done = renderer.rendered.back();
  EXPECT_EQ(done.Progress, 0.37);
  EXPECT_TRUE(done.Done);
  EXPECT_EQ(done.TargetPath, "/data/dump_split");
  EXPECT_FALSE(done.Err.has_value());

  recordingRenderer canceled;
  auto other = NewSplitStatusPresenter(canceled);
  // No progress came before, so the quotient is expected to be still 0.
  other->done("/t", canceledError);
  ASSERT_EQ(canceled.rendered.size(), 1U);
  EXPECT_EQ(canceled.rendered[0].Err, canceledError);
  EXPECT_EQ(canceled.rendered[0].Progress, 0.0);
}

}  // namespace
}  // namespace halvorix::adapter
