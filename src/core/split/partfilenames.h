#pragma once

#include <cstdint>
#include <string>

#include "errors/error.h"

namespace halvorix::core {

// The names of one run's part files, «<target>/<name>_<number><extension>», and what keeps a
// target holding one run only: the parts of an earlier run of the same name are removed before
// the first part is written, and all parts of a run end up with the same number of digits, so
// that they sort in the order they are imported.
class partFileNames {
 public:
  partFileNames(std::string targetPath, std::string baseName, std::string extension = ".sql");

  void setBaseName(std::string baseName) { baseName_ = std::move(baseName); }
  const std::string& baseName() const noexcept { return baseName_; }
  const std::string& extension() const noexcept { return extension_; }
  // Digits every number is zero-padded to.
  void setPadding(int digits) noexcept { padding_ = digits; }
  int padding() const noexcept { return padding_; }

  std::string getFileName(std::int64_t number) const;
  // The name without the directory.
  std::string getBaseFileName(std::int64_t number) const;

  // Removes the part files an earlier run of the same name left: regular files named
  // «<name>_<digits>.sql» or «<name>_<digits>.sql.gz», any number of digits. Nothing else is
  // touched. Returns how many were removed.
  [[nodiscard]] Result<std::int64_t> removeEarlierParts() const;

  // After a run that wrote `count` files: gives the numbers that have fewer digits than the last
  // one as many digits, renaming their files, when the padding estimated before the run was short.
  [[nodiscard]] MaybeError equalizeDigits(std::int64_t count);

 private:
  const std::string targetPath_;
  std::string baseName_;
  const std::string extension_;
  int padding_ = 1;
};

}  // namespace halvorix::core
