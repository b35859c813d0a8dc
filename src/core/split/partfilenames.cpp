#include "core/split/partfilenames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "core/split/platformerror.h"

namespace halvorix::core {

namespace {

int digitCount(std::int64_t n) { return static_cast<int>(std::to_string(n).size()); }

// Whether `file` is «<base>_<digits>.sql» or «<base>_<digits>.sql.gz».
bool isPartFileName(std::string_view file, std::string_view base) {
  if (file.substr(0, base.size()) != base) return false;
  file.remove_prefix(base.size());
  if (file.empty() || file.front() != '_') return false;
  file.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < file.size() && file[digits] >= '0' && file[digits] <= '9') ++digits;
  if (digits == 0) return false;
  file.remove_prefix(digits);
  return file == ".sql" || file == ".sql.gz";
}

}  // namespace

partFileNames::partFileNames(std::string targetPath, std::string baseName, std::string extension)
    : targetPath_(std::move(targetPath)),
      baseName_(std::move(baseName)),
      extension_(std::move(extension)) {}

std::string partFileNames::getBaseFileName(std::int64_t number) const {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*lld", padding_, static_cast<long long>(number));
  return baseName_ + "_" + digits + extension_;
}

std::string partFileNames::getFileName(std::int64_t number) const {
  return targetPath_ + "/" + getBaseFileName(number);
}

Result<std::int64_t> partFileNames::removeEarlierParts() const {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(targetPath_.c_str()), ::closedir);
  if (!dir) return platformError("open", targetPath_);
  std::int64_t removed = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return platformError("read", targetPath_);
      break;
    }
    if (!isPartFileName(entry->d_name, baseName_)) continue;
    const std::string path = targetPath_ + "/" + entry->d_name;
    struct stat st {};
    // A link or anything else that is not a plain file was not written by a run.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) != 0) return platformError("remove", path);
    ++removed;
  }
  return removed;
}

MaybeError partFileNames::equalizeDigits(std::int64_t count) {
  if (count == 0) return std::nullopt;
  const int width = digitCount(count - 1);
  if (width <= padding_) return std::nullopt;
  partFileNames wide = *this;
  wide.padding_ = width;
  // A wider name never equals a narrower one, and every number below 10^padding has a name of
  // exactly `padding` digits, so no rename replaces another part.
  for (std::int64_t n = 0; n < count && digitCount(n) < width; ++n) {
    const std::string from = getFileName(n);
    const std::string to = wide.getFileName(n);
    // A file whose creation failed is not there to be renamed.
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
      return platformError("rename " + from + " to", to);
    }
  }
  padding_ = width;
  return std::nullopt;
}

}  // namespace halvorix::core
