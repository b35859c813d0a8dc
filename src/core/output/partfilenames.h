#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/output/filefolder.h"
#include "errors/error.h"

namespace halvorix::output {

// Whether `name` can name a run's part files («<name>_0.sql»): a file name, not a path (no «/»),
// without control characters (a line feed, a tab), and short enough for every file the run makes
// of it. An error of kind Errc::Usage that says what is wrong with it, or none.
[[nodiscard]] MaybeError checkPartName(std::string_view name);

// What a run's manifest says of it: whether the run finished, and then the part files it made, as
// they were when it closed them.
struct RecordedRun {
  // Unreadable: no manifest, a damaged one, or one of an earlier version.
  enum class State { Unreadable, Writing, Finished };
  struct Part {
    std::int64_t number = 0;
    std::string fileName;  // without the folder
    std::uint64_t size = 0;
  };
  State state = State::Unreadable;
  std::vector<Part> parts;  // when Finished: by number
};

// The names of one run's part files, «<target>/<name>_<number><extension>», and what keeps a
// target holding one run only: the parts of an earlier run of the same name are removed before
// the first part is written, and all parts of a run end up with the same number of digits, so
// that they sort in the order they are imported.
//
// Only files a split wrote are ever removed or written over. A run records its part files in a
// manifest beside them, «.halvorix-split-<name>.parts»: on a line each, the size, the
// modification time and the name of every file it made, as the file is closed. So after any end
// of a run, also a crash or a kill, the files it lists, unchanged, are its own; a file named like
// a part that the manifest does not list, or that changed since, is the user's: the run is
// refused before it writes anything.
//
// Once the target is open (`openFolder`), every file is found, made and removed relative to the
// folder's descriptor, and the part files' PartFiles make theirs there too (it is their
// FileFolder).
class PartFileNames final : public FileFolder {
 public:
  PartFileNames(std::string targetPath, std::string baseName, std::string extension = ".sql");
  ~PartFileNames();
  PartFileNames(const PartFileNames&) = delete;
  PartFileNames& operator=(const PartFileNames&) = delete;

  void setBaseName(std::string baseName) { baseName_ = std::move(baseName); }
  const std::string& baseName() const noexcept { return baseName_; }
  const std::string& extension() const noexcept { return extension_; }
  // Digits every number is zero-padded to.
  void setPadding(int digits) noexcept { padding_ = digits; }
  int padding() const noexcept { return padding_; }

  std::string fileName(std::int64_t number) const;
  // The name without the directory.
  std::string baseFileName(std::int64_t number) const;

  // Opens the target folder (which exists) for the run: what the run makes from now on is made in
  // this folder, also when its path is made to lead elsewhere meanwhile.
  [[nodiscard]] MaybeError openFolder();
  int descriptor() const noexcept override { return folder_; }
  // Records the part file closing (a file of another name is not recorded) in the manifest.
  void fileClosing(int fd, const std::string& path) noexcept override;
  bool asClosed(int fd, const std::string& path) const noexcept override;

  // The paths of the part files an earlier split of the same name left, that a run removes: the
  // files named «<name>_<digits>.sql» or «<name>_<digits>.sql.gz», any number of digits, that
  // the manifest lists unchanged. When another file is named so, an error of kind
  // Errc::NotWrittenBySplit that names it. A target that does not exist holds none.
  [[nodiscard]] Result<std::vector<std::string>> earlierParts() const;
  // Removes the part files `earlierParts` gives, or none when it fails. Returns how many.
  [[nodiscard]] Result<std::int64_t> removeEarlierParts() const;

  // Records in the manifest that a run of this name is writing into the target (which exists),
  // and lists no file yet: each part file is added as it is closed.
  [[nodiscard]] MaybeError recordRunBegins();
  // Records in the manifest, as finished, the part files 0 to `count` - 1 that the run made and
  // closed, as they were when closed; a run that left none removes the manifest.
  [[nodiscard]] MaybeError recordParts(std::int64_t count);

  // What the manifest of this name in the target says of the run that wrote it: for an import of
  // the parts, which reads them as that run left them.
  [[nodiscard]] RecordedRun recordedRun() const;
  // The names of the runs whose manifests are in `folder`, sorted.
  [[nodiscard]] static Result<std::vector<std::string>> recordedNames(const std::string& folder);

  // After a run that wrote `count` files: gives the numbers that have fewer digits than the last
  // one as many digits, renaming their files, when the padding estimated before the run was short.
  [[nodiscard]] MaybeError equalizeDigits(std::int64_t count);

  // The manifest's path.
  std::string manifestPath() const { return targetPath_ + "/" + manifestName(); }
  // Makes what the run wrote into the target folder durable: the bytes of every file (one syncfs
  // of the folder's filesystem, which also reports a writeback error since the folder was opened
  // at the run's start) and the folder's entries (fsync).
  [[nodiscard]] MaybeError syncTarget() const;

 private:
  // What tells a file as the run left it from one changed since.
  struct Stamp {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool known = false;  // the run closed the file
  };

  std::string baseFileName(std::int64_t number, int padding) const;
  std::string manifestName() const;
  // `name`, in the target folder, as the *at system calls take it with `at()`.
  std::string inFolder(std::string_view name) const;
  int at() const noexcept;
  // The number of the part file `name` (without the folder) under the present padding, or -1.
  std::int64_t numberOf(std::string_view name) const;
  // Replaces the manifest with `text` whole, or leaves it as it was; the file that now holds
  // `text`, opened for appending, when `keepOpen`.
  [[nodiscard]] MaybeError replaceManifest(std::string_view text, bool keepOpen);

  const std::string targetPath_;
  std::string baseName_;
  const std::string extension_;
  int padding_ = 1;
  int folder_ = -1;  // the target folder, once openFolder has opened it

  mutable std::mutex mu_;      // the writers close parts side by side
  int manifestFd_ = -1;        // the manifest of the run writing, for appending; -1 when none
  std::vector<Stamp> stamps_;  // by number: the part files as they were closed
};

}  // namespace halvorix::output
