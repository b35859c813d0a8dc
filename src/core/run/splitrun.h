#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/input/cancelflag.h"
#include "core/output/partfile.h"
#include "core/output/partfilenames.h"
#include "core/output/runsummary.h"
#include "core/output/sqlboundsink.h"
#include "core/run/partsize.h"
#include "core/run/splitreports.h"
#include "core/run/splitrequest.h"
#include "core/split/placement.h"
#include "core/sql/dialectrules.h"
#include "errors/error.h"

namespace halvorix::input {
class DumpInput;
}
namespace halvorix::output {
class TargetLock;
}

namespace halvorix::run {

// The name a dump's parts get: the file's name without its extensions («shop.sql.gz»: «shop»),
// a control character in it made «_».
std::string partNameOf(const std::string& dump);

// The target folder proposed for a dump: beside it, named after it with «_split».
std::string proposeTargetDirectory(const std::string& dump);

// One split: checks the dump and the target, then reads the dump once on a thread of its own,
// places its parts and writes the part files, telling its caller through SplitReports.
//
// The dump is read once, from its start: a file, a pipe, a FIFO or standard input («-»), plain or
// compressed. The target holds one run: a second run into it is refused while this one writes,
// and the part files of an earlier run of the same name are removed before the first part is
// written. Only files a split wrote are removed or written over: a run into a target holding a
// file named like a part that no split wrote is refused (see PartFileNames). A dump that turns out
// damaged (Errc::Damaged) or binary (Errc::BinaryInput) while it is read ends the run with that
// error, and the parts it wrote are removed as its manifest lists them, with the folders it made:
// none of them can be trusted (RunSummary::removedUntrustedParts says how many went). A dump cut
// short keeps its whole parts.
class SplitRun {
 public:
  SplitRun(SplitRequest request, SplitReports& reports);
  // Cancels a run still going and waits for its thread.
  ~SplitRun();
  SplitRun(const SplitRun&) = delete;
  SplitRun& operator=(const SplitRun&) = delete;

  const SplitRequest& request() const noexcept { return request_; }

  // Before a run, without writing anything: how many part files of an earlier split the run would
  // remove. When the target holds a file named like a part that no split wrote (or that changed
  // since), the run would be refused: an error of kind Errc::NotWrittenBySplit that names it. A
  // target that is a file, or cannot be read, gives the error the run would give.
  [[nodiscard]] Result<std::int64_t> earlierPartsToRemove() const;
  // Before a run, without writing anything: a warning when the dump plainly cannot fit into the
  // free space of the target's filesystem, empty when it may (or nothing can be told: a pipe).
  // The parts are reckoned at the dump's size, or, compressed on one side, at a ratio better
  // than dumps of SQL commonly have, so that a warning means a shortfall, not a guess.
  std::string spaceWarning() const;
  // Opens and checks the dump, prepares the target folder and starts the run's thread. On an
  // error nothing runs and nothing is reported; after a cancel the error is canceledError,
  // whatever else went wrong at the same moment.
  [[nodiscard]] MaybeError start();
  // Asks the run to stop. Returns at once; the run sees it within one read of the dump, and a
  // read that waits for a stalled pipe ends at once. Safe in a signal handler. From then on the
  // run ends with canceledError, also when the input ended or failed at the same moment (a
  // producer killed by the same Ctrl-C).
  void cancel() noexcept;
  // Until the run's thread has ended (after `finished`); at once when it never started.
  void wait();
  // For a process that must end at once while a run stops (a second Ctrl-C): removes the part file
  // being written, and any other file a run has open for writing (the readme), so that every part
  // file left is whole; an earlier part reopened for its finishing clause is put back as it was.
  // Files closed stay, under the names they had then. Safe in a signal handler; gives what it did.
  static output::PartFile::Unfinished removeUnfinishedFiles() noexcept;
  // Whether every part of the dump is written, whole (the summary's `complete`, before the
  // summary is). Safe in a signal handler.
  bool partsComplete() const noexcept { return partsComplete_.load(std::memory_order_acquire); }

  // What the run wrote; complete once `finished` is reported. Parts that a failed write kept from
  // being created are not counted.
  const output::RunSummary& summary() const noexcept { return summary_; }
  // The path of part file `number`; after `finished`, its final name.
  std::string partPath(std::int64_t number) const { return names_.fileName(number); }
  // While the run goes: the part files begun so far. Any thread.
  std::int64_t partsSoFar() const noexcept { return partsSoFar_.load(std::memory_order_relaxed); }
  // Before `start`: the run writes the readme (see output::writeReadme) once its set is complete,
  // before it gives up the target's lock, and notes its path in the summary. `maxSizeText` is the
  // maximum as the user gave it («64 KB»).
  void writeReadmeWhenDone(std::string maxSizeText, std::string version) {
    readmeMaxSize_ = std::move(maxSizeText);
    version_ = std::move(version);
  }
  // After a run that finished without an error: writes the readme (again), notes its path in the
  // summary and returns it.
  [[nodiscard]] Result<std::string> writeReadme(const std::string& maxSizeText,
                                                const std::string& version);
  // After a run the user stopped: removes the part files it left, as its manifest lists them and
  // unchanged, with the manifest and the folders the run made, and returns how many went.
  [[nodiscard]] Result<std::int64_t> removeWrittenParts();

 private:
  [[nodiscard]] MaybeError prepareAndStart();
  // Makes the target folder and those above it that are missing, with the user's umask.
  [[nodiscard]] MaybeError createTargetDir();
  // Removes the folders createTargetDir made, when they are empty: a run that wrote nothing
  // leaves nothing.
  void removeCreatedDirs() const;
  void work(std::unique_ptr<input::DumpInput> dump);
  void summarize(std::int64_t parts);
  // Notes what the summary tells of a client command: the file a «source» loads.
  void noteClientCommand(const sql::QueryPart& part);
  // The dump as messages name it: its path, or «the dump» for standard input.
  std::string dumpText() const;

  const SplitRequest request_;
  SplitReports& reports_;
  input::CancelFlag canceled_;
  output::PartFileNames names_;
  // The request's, or told by the dump's first block when it names none.
  const sql::DialectRules* dialect_ = &sql::rulesOf(sql::Dialect::MySQL);
  // Made for the dialect once it is known, before the run's thread starts.
  std::unique_ptr<split::PartSink> sink_;     // plain or gzip part files, as the request asks
  output::SqlBoundSink* sqlBound_ = nullptr;  // in sink_, when a part's SQL is bound too
  std::optional<split::Placement> place_;
  bool clusterDump_ = false;                  // pg_dumpall's, by its first block
  std::unique_ptr<output::TargetLock> lock_;  // held from start until the run has ended
  std::vector<std::string> createdDirs_;      // by createTargetDir, outermost first
  std::string readmeMaxSize_;                 // the readme's words, once the set is complete
  std::string version_;
  output::RunSummary summary_;
  std::atomic<std::int64_t> partsSoFar_{0};
  std::atomic<bool> partsComplete_{false};
  std::thread thread_;  // started last by start(), when everything above is in place
};

}  // namespace halvorix::run
