#include "core/output/partfilenames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

#include "errors/systemerror.h"

namespace halvorix::output {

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

// The manifest: its first line, then «running», or «finished» and a line per file the run left:
// «<size> <seconds> <nanoseconds> <name>», the modification time as stat(2) gives it.
constexpr std::string_view manifestHeader = "halvorix-split parts 1\n";
constexpr std::string_view manifestRunning = "running\n";
constexpr std::string_view manifestFinished = "finished\n";
// Larger manifests are not ours: 60,000 parts take about 2.5 MB.
constexpr off_t manifestMaxSize = 64 << 20;

// What tells a file as the run left it from one changed since.
struct FileStamp {
  std::uint64_t size;
  std::int64_t seconds;
  std::int64_t nanoseconds;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

bool olderThan(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// What a manifest accounts for. A missing or damaged one accounts for nothing.
struct manifest {
  bool running = false;
  timespec since{};  // while running: the manifest's time, before any part of the run
  std::map<std::string, FileStamp, std::less<>> files;
};

template <class T>
bool takeNumber(std::string_view& line, T& value) {
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (ec != std::errc() || end == line.data() + line.size() || *end != ' ') return false;
  line.remove_prefix(static_cast<std::size_t>(end - line.data()) + 1);
  return true;
}

manifest readManifest(const std::string& path) {
  manifest m;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return m;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= manifestMaxSize) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  std::string_view rest = text;
  if (!rest.starts_with(manifestHeader)) return m;
  rest.remove_prefix(manifestHeader.size());
  if (rest.starts_with(manifestRunning)) {
    m.running = true;
    m.since = st.st_mtim;
    return m;
  }
  if (!rest.starts_with(manifestFinished)) return m;
  rest.remove_prefix(manifestFinished.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // cut short: the last line does not count
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    FileStamp stamp{};
    if (takeNumber(line, stamp.size) && takeNumber(line, stamp.seconds) &&
        takeNumber(line, stamp.nanoseconds) && !line.empty()) {
      m.files.emplace(line, stamp);
    }
  }
  return m;
}

// Replaces the file at `path` with `text` whole, or leaves it as it was.
MaybeError replaceFile(const std::string& path, std::string_view text, const std::string& folder) {
  const std::string fresh = path + ".new";
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return targetFolderError("write to", folder);
  MaybeError err;
  if (const int e = writeFully(fd, text)) err = targetFolderError("write to", folder, e);
  if (::close(fd) != 0 && !err) err = targetFolderError("write to", folder);
  if (!err && ::rename(fresh.c_str(), path.c_str()) != 0)
    err = targetFolderError("write to", folder);
  if (err) ::unlink(fresh.c_str());
  return err;
}

// The refusal of a run into a folder that holds `foreign`, sorted: files named like parts that no
// split wrote. `changed` says that the first was written by one and changed since.
Error notWrittenBySplit(const std::string& folder, const std::vector<std::string>& foreign,
                        bool changed) {
  const std::string first = folder + "/" + foreign.front();
  if (foreign.size() == 1) {
    return Error(
        Errc::NotWrittenBySplit,
        first + (changed ? " was changed after a split wrote it" : " was not written by a split") +
            ": choose another folder, or move it away");
  }
  const std::size_t more = foreign.size() - 1;
  return Error(Errc::NotWrittenBySplit,
               first + " and " + std::to_string(more) + (more == 1 ? " more file" : " more files") +
                   " named like parts were not written by a split: choose another folder, or "
                   "move them away");
}

}  // namespace

PartFileNames::PartFileNames(std::string targetPath, std::string baseName, std::string extension)
    : targetPath_(std::move(targetPath)),
      baseName_(std::move(baseName)),
      extension_(std::move(extension)) {}

std::string PartFileNames::baseFileName(std::int64_t number) const {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*lld", padding_, static_cast<long long>(number));
  return baseName_ + "_" + digits + extension_;
}

std::string PartFileNames::fileName(std::int64_t number) const {
  return targetPath_ + "/" + baseFileName(number);
}

std::string PartFileNames::manifestPath() const {
  return targetPath_ + "/.halvorix-split-" + baseName_ + ".parts";
}

Result<std::vector<std::string>> PartFileNames::earlierParts() const {
  std::vector<std::string> parts;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(targetPath_.c_str()), ::closedir);
  if (!dir) {
    if (errno == ENOENT) return parts;
    return targetFolderError("read", targetPath_);
  }
  const manifest m = readManifest(manifestPath());
  std::vector<std::string> foreign;
  std::string firstChanged;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return targetFolderError("read", targetPath_);
      break;
    }
    const std::string_view name = entry->d_name;
    if (!isPartFileName(name, baseName_)) continue;
    struct stat st {};
    // A link or anything else that is not a plain file was not written by a run.
    const bool file =
        ::lstat((targetPath_ + "/").append(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const auto listed = m.files.find(name);
    const bool ours =
        file && (m.running ? !olderThan(st.st_mtim, m.since)
                           : listed != m.files.end() && listed->second == stampOf(st));
    if (ours) {
      parts.emplace_back(name);
    } else {
      foreign.emplace_back(name);
      if (listed != m.files.end() && (firstChanged.empty() || name < firstChanged)) {
        firstChanged = name;
      }
    }
  }
  if (!foreign.empty()) {
    std::sort(foreign.begin(), foreign.end());
    return notWrittenBySplit(targetPath_, foreign, foreign.front() == firstChanged);
  }
  std::sort(parts.begin(), parts.end());
  for (std::string& part : parts) part = targetPath_ + "/" + part;
  return parts;
}

Result<std::int64_t> PartFileNames::removeEarlierParts() const {
  auto parts = earlierParts();
  if (!parts) return parts.error();
  for (const std::string& path : *parts) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return targetFolderError("write to", targetPath_);
    }
  }
  return static_cast<std::int64_t>(parts->size());
}

MaybeError PartFileNames::recordRunBegins() const {
  return replaceFile(manifestPath(), std::string(manifestHeader) + std::string(manifestRunning),
                     targetPath_);
}

MaybeError PartFileNames::recordParts(std::int64_t count) const {
  if (count == 0) {
    if (::unlink(manifestPath().c_str()) != 0 && errno != ENOENT) {
      return targetFolderError("write to", targetPath_);
    }
    return std::nullopt;
  }
  std::string text = std::string(manifestHeader) + std::string(manifestFinished);
  for (std::int64_t n = 0; n < count; ++n) {
    struct stat st {};
    if (::lstat(fileName(n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const FileStamp stamp = stampOf(st);
    text += std::to_string(stamp.size) + " " + std::to_string(stamp.seconds) + " " +
            std::to_string(stamp.nanoseconds) + " " + baseFileName(n) + "\n";
  }
  return replaceFile(manifestPath(), text, targetPath_);
}

MaybeError PartFileNames::equalizeDigits(std::int64_t count) {
  if (count == 0) return std::nullopt;
  const int width = digitCount(count - 1);
  if (width <= padding_) return std::nullopt;
  PartFileNames wide = *this;
  wide.padding_ = width;
  // A wider name never equals a narrower one, and every number below 10^padding has a name of
  // exactly `padding` digits, so no rename replaces another part.
  for (std::int64_t n = 0; n < count && digitCount(n) < width; ++n) {
    const std::string from = fileName(n);
    const std::string to = wide.fileName(n);
    // A file whose creation failed is not there to be renamed.
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
      return fileError("rename " + from + " to", to);
    }
  }
  padding_ = width;
  return std::nullopt;
}

}  // namespace halvorix::output
