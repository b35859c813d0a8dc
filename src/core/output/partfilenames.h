#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors/error.h"

namespace halvorix::output {

// The names of one run's part files, «<target>/<name>_<number><extension>», and what keeps a
// target holding one run only: the parts of an earlier run of the same name are removed before
// the first part is written, and all parts of a run end up with the same number of digits, so
// that they sort in the order they are imported.
//
// Only files a split wrote are ever removed or written over. A run records its part files in a
// manifest beside them, «.halvorix-split-<name>.parts»: on a line each, the size, the
// modification time and the name of every file it left, also after a stopped or failed run. While
// a run writes, the manifest says only that it runs; should the run never end (a crash), the
// files named like its parts that are not older than the manifest are taken as its own. A file
// named like a part that no manifest accounts for, or that changed since, is the user's: the run
// is refused before it writes anything.
class PartFileNames {
 public:
  PartFileNames(std::string targetPath, std::string baseName, std::string extension = ".sql");

  void setBaseName(std::string baseName) { baseName_ = std::move(baseName); }
  const std::string& baseName() const noexcept { return baseName_; }
  const std::string& extension() const noexcept { return extension_; }
  // Digits every number is zero-padded to.
  void setPadding(int digits) noexcept { padding_ = digits; }
  int padding() const noexcept { return padding_; }

  std::string fileName(std::int64_t number) const;
  // The name without the directory.
  std::string baseFileName(std::int64_t number) const;

  // The paths of the part files an earlier split of the same name left, that a run removes: the
  // files named «<name>_<digits>.sql» or «<name>_<digits>.sql.gz», any number of digits, that
  // the manifest lists unchanged. When another file is named so, an error of kind
  // Errc::NotWrittenBySplit that names it. A target that does not exist holds none.
  [[nodiscard]] Result<std::vector<std::string>> earlierParts() const;
  // Removes the part files `earlierParts` gives, or none when it fails. Returns how many.
  [[nodiscard]] Result<std::int64_t> removeEarlierParts() const;

  // Records in the manifest that a run of this name is writing into the target (which exists).
  [[nodiscard]] MaybeError recordRunBegins() const;
  // Records in the manifest the part files 0 to `count` - 1 that exist, as they are now; a run
  // that left none removes the manifest.
  [[nodiscard]] MaybeError recordParts(std::int64_t count) const;

  // After a run that wrote `count` files: gives the numbers that have fewer digits than the last
  // one as many digits, renaming their files, when the padding estimated before the run was short.
  [[nodiscard]] MaybeError equalizeDigits(std::int64_t count);

  std::string manifestPath() const;

 private:
  const std::string targetPath_;
  std::string baseName_;
  const std::string extension_;
  int padding_ = 1;
};

}  // namespace halvorix::output
