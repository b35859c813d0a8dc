#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/input/cancelflag.h"
#include "core/output/partfilenames.h"
#include "core/run/splitoptions.h"
#include "core/run/splitstatusport.h"
#include "core/split/partsink.h"
#include "core/split/placement.h"
#include "core/sql/dialect.h"
#include "errors/error.h"

namespace halvorix::input {
class DumpInput;
}
namespace halvorix::output {
class TargetLock;
}

namespace halvorix::run {

// One split run: opens and checks the dump, prepares the target directory, and runs the worker
// thread that reads the dump and hands its parts to the placement rules, which write the part
// files. Shared by its caller and its worker thread; it lives until both have let go.
//
// The dump is read once, from its start: a file, a pipe, a FIFO or standard input ("-"), plain or
// compressed. The target holds one run: a second run into it is refused while this one writes,
// and the part files of an earlier run of the same name are removed before the first part is
// written. Only files a split wrote are removed or written over: a run into a target holding a
// file named like a part that no split wrote is refused (see PartFileNames).
class Splitter : public std::enable_shared_from_this<Splitter> {
 public:
  Splitter(std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
           std::shared_ptr<SplitStatusPort> statusPort, SplitOptions options = {});
  ~Splitter();
  Splitter(const Splitter&) = delete;
  Splitter& operator=(const Splitter&) = delete;

  // The name the part files are named after, instead of the dump's («dump» for standard
  // input). Call it before Split.
  void setPartName(std::string name) { names_.setBaseName(std::move(name)); }

  // Before a run, without writing anything: how many part files of an earlier split the run would
  // remove. When the target holds a file named like a part that no split wrote (or that changed
  // since), the run would be refused: an error of kind Errc::NotWrittenBySplit that names it. A
  // target that is a file, or cannot be read, gives the error the run would give.
  [[nodiscard]] Result<std::int64_t> earlierPartsToRemove() const;
  // Opens and checks the dump, prepares the target directory and starts the worker thread. On an
  // error nothing runs and nothing is reported through the status port; after a cancel, the error
  // is canceledError, whatever else went wrong at the same moment. Progress then reports
  // the bytes taken from the file (compressed bytes for a compressed dump) and the file's size,
  // or -1 as the total when the input has no size (a pipe).
  [[nodiscard]] MaybeError split();
  // Asks the worker to stop. Returns at once; the worker sees it within one read of the dump, and
  // a read that waits for a stalled pipe ends at once. Safe in a signal handler. From then on the
  // run ends with canceledError, also when the input ended or failed at the same moment (a
  // producer killed by the same Ctrl-C).
  void cancel();
  // For a process that must end at once while a run stops (a second Ctrl-C): removes the part file
  // being written, and any other file a run has open for writing, so that every part file left is
  // whole. Files closed stay, under the names they had then. Safe in a signal handler.
  static void removeUnfinishedFiles() noexcept;
  // Writes the readme of a finished run into the target directory and returns its path:
  // README.md, unless the directory holds a README.md that no split wrote, which is kept; the
  // readme is then «<name>_README.md». `maxSize` is the maximum as the user gave it («64 KB»).
  // Call it after Done.
  [[nodiscard]] Result<std::string> createReadme(const std::string& maxSize,
                                                 const std::string& version) const;

  // After Done: how many part files the run wrote, and those over the maximum. A file that a
  // failed write before it kept from being created is not counted.
  std::int64_t partFileCount() const noexcept {
    return partFiles_ >= 0 ? partFiles_ : place_.fileCount();
  }
  std::vector<split::OversizedFile> oversizedFiles() const { return oversized_; }
  // After Done: what later part files run otherwise than the dump's one session would, each said
  // in a sentence that names the part files («shop_1.sql sets @n from a query; ...»).
  std::vector<std::string> sessionWarnings() const;
  // The path of part file `number`; after Done, its final name.
  std::string fileName(std::int64_t number) const { return names_.fileName(number); }
  // How many part files of an earlier run Split removed.
  std::int64_t removedEarlierParts() const noexcept { return removedEarlierParts_; }
  // After Done, for a run the user stopped: removes the part files the run left, as its manifest
  // lists them and unchanged, with the manifest and the folders the run made, and returns how
  // many part files went.
  [[nodiscard]] Result<std::int64_t> removeWrittenParts() const;

  const std::string& TargetPath() const noexcept { return targetPath; }

 private:
  // Split, but for the error a cancel makes of a failure.
  [[nodiscard]] MaybeError prepareAndStart();
  // Makes the target directory and those above it that are missing, with the user's umask.
  [[nodiscard]] MaybeError createTargetDir();
  // Removes the directories createTargetDir made, when they are empty: a run that wrote nothing
  // leaves nothing.
  void removeCreatedDirs() const;
  // Removes the readme an earlier run of the same name wrote, along with its parts.
  void removeEarlierReadme() const;
  [[nodiscard]] MaybeError doSplit(std::unique_ptr<input::DumpInput> dump);
  void runWorker(std::unique_ptr<input::DumpInput> dump);

  const std::string sqlFile;
  const std::string targetPath;
  const std::uint64_t maxFileSize;
  const std::shared_ptr<SplitStatusPort> statusPort;
  input::CancelFlag canceled;

  output::PartFileNames names_;
  const bool compressParts_;
  std::unique_ptr<split::PartSink> sink_;  // plain or gzip part files, as the options ask
  split::Placement place_;
  std::unique_ptr<output::TargetLock> lock_;  // held from Split until the worker has ended
  std::vector<std::string> createdDirs_;      // by createTargetDir, outermost first
  std::int64_t removedEarlierParts_ = 0;
  std::int64_t partFiles_ = -1;                  // set by the worker before Done
  std::vector<split::OversizedFile> oversized_;  // set by the worker before Done
  sql::Dialect dialect_ = sql::Dialect::MySQL;   // decided by the dump's first block
};

std::shared_ptr<Splitter> makeSplitter(std::string sqlFile, std::string targetPath,
                                       std::uint64_t maxFileSize,
                                       std::shared_ptr<SplitStatusPort> statusPort,
                                       SplitOptions options = {});

// The base name of the dump without its last extension; for a compressed dump (.gz, .bz2, .xz,
// .zst) also without the «.sql» before it: «shop.sql.gz» gives «shop».
std::string pureFileName(const std::string& file);

// A size as upload limits state it, in megabytes of 1,048,576 bytes or kilobytes of 1,024, to one
// decimal: «1.4 MB», «12.5 KB», «900 bytes».
std::string sizeText(std::uint64_t bytes);

// The target directory proposed for a dump: its directory («.» for a bare name), then its name
// without the last extension and "_split". /data/dump.sql gives /data/dump_split.
std::string proposeTargetDirectory(const std::string& dump);

}  // namespace halvorix::run
