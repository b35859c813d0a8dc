#include "core/output/partfilenames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

#include "core/output/printabletext.h"
#include "errors/systemerror.h"
#include "platform/files.h"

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

// The number of the part file `file` of the run `base`, any number of digits, or -1.
std::int64_t partNumberOf(std::string_view file, std::string_view base) {
  if (!isPartFileName(file, base)) return -1;
  file.remove_prefix(base.size() + 1);
  std::int64_t n = -1;
  const auto [end, ec] = std::from_chars(file.data(), file.data() + file.size(), n);
  return ec == std::errc() && *end == '.' ? n : -1;
}

// The manifest: its first line, then the run's state and a line per file the run made:
// «<size> <seconds> <nanoseconds> <name>», the modification time as stat(2) gives it. A run
// writes «writing» and adds each part's line as the part is closed (a file reopened for its end
// gets a later line, which counts); at its end it replaces the manifest with «finished» and the
// lines of its parts under their final names. Earlier versions wrote «running» and no lines while
// a run was writing, and took the part-named files not older than the manifest for the run's.
// «.halvorix-split-<name>.parts»
constexpr std::string_view manifestPrefix = ".halvorix-split-";
constexpr std::string_view manifestSuffix = ".parts";
constexpr std::string_view manifestHeader = "halvorix-split parts 1\n";
constexpr std::string_view manifestWriting = "writing\n";
constexpr std::string_view manifestRunning = "running\n";
constexpr std::string_view manifestFinished = "finished\n";
// Larger manifests are not ours: 60,000 parts take about 2.5 MB.
constexpr std::int64_t manifestMaxSize = 64 << 20;

// What tells a file as the run left it from one changed since.
struct FileStamp {
  std::uint64_t size;
  std::int64_t seconds;
  std::int64_t nanoseconds;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const platform::FileStatus& st) {
  return {static_cast<std::uint64_t>(st.size), st.modifiedSeconds, st.modifiedNanoseconds};
}

std::string manifestLine(const FileStamp& stamp, std::string_view name) {
  return std::to_string(stamp.size) + " " + std::to_string(stamp.seconds) + " " +
         std::to_string(stamp.nanoseconds) + " " + std::string(name) + "\n";
}

// What a manifest accounts for. A missing or damaged one accounts for nothing.
struct manifest {
  bool readable = false;
  bool running = false;        // written by an earlier version while its run wrote
  bool finished = false;       // the run's end wrote it
  platform::FileStatus since;  // while running: the manifest's time, before any part of the run
  std::map<std::string, FileStamp, std::less<>> files;
};

template <class T>
bool takeNumber(std::string_view& line, T& value) {
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (ec != std::errc() || end == line.data() + line.size() || *end != ' ') return false;
  line.remove_prefix(static_cast<std::size_t>(end - line.data()) + 1);
  return true;
}

// Reads the manifest `name` relative to `at`; never through a link, nor waiting on a FIFO.
manifest readManifest(int at, const std::string& name) {
  manifest m;
  const int fd = platform::openIn(at, name.c_str(), platform::noFollow | platform::dontWait);
  if (fd < 0) return m;
  platform::FileStatus st;
  std::string text;
  if (platform::statusOf(fd, st) == 0 && st.kind == platform::FileKind::Regular &&
      st.size <= manifestMaxSize) {
    text.resize(static_cast<std::size_t>(st.size));
    std::size_t got = 0;
    while (got < text.size()) {
      const std::int64_t n = platform::readFrom(fd, text.data() + got, text.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  platform::closeFile(fd);
  std::string_view rest = text;
  if (!rest.starts_with(manifestHeader)) return m;
  rest.remove_prefix(manifestHeader.size());
  m.readable = true;
  if (rest.starts_with(manifestRunning)) {
    m.running = true;
    m.since = st;
    return m;
  }
  if (rest.starts_with(manifestWriting)) {
    rest.remove_prefix(manifestWriting.size());
  } else if (rest.starts_with(manifestFinished)) {
    rest.remove_prefix(manifestFinished.size());
    m.finished = true;
  } else {
    m.readable = false;
    return m;
  }
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // cut short: the last line does not count
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    FileStamp stamp{};
    if (takeNumber(line, stamp.size) && takeNumber(line, stamp.seconds) &&
        takeNumber(line, stamp.nanoseconds) && !line.empty()) {
      m.files.insert_or_assign(std::string(line), stamp);
    }
  }
  return m;
}

// A name for a new file beside `name` that no other file has had for a while: «<name>.<random>».
std::string freshName(const std::string& name) {
  static std::atomic<std::uint64_t> count{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds);
  const std::uint64_t mix = (static_cast<std::uint64_t>(nanoseconds.count()) << 20) ^
                            (platform::processNumber() << 40) ^
                            static_cast<std::uint64_t>(seconds.count()) ^ count.fetch_add(1) * 7919;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%08llx",
                static_cast<unsigned long long>(mix & 0xffffffffffULL));
  return name + suffix;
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

// The longest part name: its files' names («.halvorix-split-<name>.parts.<random>»,
// «<name>_<number>.sql.gz») must stay within the 255 bytes a file name may have.
constexpr std::size_t maxPartNameSize = 200;

// What the control character `c` is called in a message.
std::string controlName(unsigned char c) {
  switch (c) {
    case '\n':
      return "a line feed";
    case '\t':
      return "a tab";
    case '\r':
      return "a carriage return";
    default:
      return "a control character";
  }
}

}  // namespace

MaybeError checkPartName(std::string_view name) {
  const std::string quoted = "the part name \"" + printableText(name) + "\"";
  if (name.empty())
    return Error(Errc::Usage, "the part name is empty: give a name for the part files");
  if (name.find('/') != std::string_view::npos) {
    return Error(Errc::Usage, quoted +
                                  " holds a \"/\": it names the part files in the target folder, "
                                  "and cannot lead to another folder; give a name without \"/\"");
  }
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      return Error(Errc::Usage, quoted + " holds " + controlName(c) +
                                    ": give a name without control characters");
    }
  }
  if (name.size() > maxPartNameSize) {
    return Error(Errc::Usage, "the part name is " + std::to_string(name.size()) +
                                  " bytes long: give a name of at most " +
                                  std::to_string(maxPartNameSize) + " bytes");
  }
  return std::nullopt;
}

PartFileNames::PartFileNames(std::string targetPath, std::string baseName, std::string extension)
    : targetPath_(std::move(targetPath)),
      baseName_(std::move(baseName)),
      extension_(std::move(extension)) {}

PartFileNames::~PartFileNames() {
  if (manifestFd_ >= 0) platform::closeFile(manifestFd_);
  if (folder_ >= 0) platform::closeFolder(folder_);
}

std::string PartFileNames::baseFileName(std::int64_t number, int padding) const {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*lld", padding, static_cast<long long>(number));
  return baseName_ + "_" + digits + extension_;
}

std::string PartFileNames::baseFileName(std::int64_t number) const {
  return baseFileName(number, padding_);
}

std::string PartFileNames::fileName(std::int64_t number) const {
  return targetPath_ + "/" + baseFileName(number);
}

std::string PartFileNames::manifestName() const {
  return std::string(manifestPrefix) + baseName_ + std::string(manifestSuffix);
}

int PartFileNames::at() const noexcept { return folder_ >= 0 ? folder_ : platform::noFolder; }

std::string PartFileNames::inFolder(std::string_view name) const {
  if (folder_ >= 0) return std::string(name);
  return targetPath_ + "/" + std::string(name);
}

MaybeError PartFileNames::openFolder() {
  if (folder_ >= 0) return std::nullopt;
  folder_ = platform::openFolder(targetPath_);
  if (folder_ < 0) return targetFolderError("write to", targetPath_);
  return std::nullopt;
}

std::int64_t PartFileNames::numberOf(std::string_view name) const {
  if (!name.starts_with(baseName_) || !name.ends_with(extension_)) return -1;
  name.remove_prefix(baseName_.size());
  name.remove_suffix(extension_.size());
  if (name.size() < 2 || name.front() != '_') return -1;
  name.remove_prefix(1);
  std::int64_t n = -1;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  if (ec != std::errc() || end != name.data() + name.size() || n < 0) return -1;
  return n;
}

void PartFileNames::fileClosing(int fd, const std::string& path) noexcept {
  const std::size_t slash = path.rfind('/');
  const std::string_view name =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::int64_t number = numberOf(name);
  platform::FileStatus st;
  if (number < 0 || platform::statusOf(fd, st) != 0 || st.kind != platform::FileKind::Regular) {
    return;
  }
  const FileStamp stamp = stampOf(st);
  try {
    const std::string line = manifestLine(stamp, name);
    std::lock_guard lock(mu_);
    const auto n = static_cast<std::size_t>(number);
    if (stamps_.size() <= n) stamps_.resize(n + 1);
    stamps_[n] = {stamp.size, stamp.seconds, stamp.nanoseconds, true};
    // A line that cannot be added leaves the part unlisted until the run's end writes the
    // manifest whole: after a crash before then, the part is taken for the user's, which errs on
    // the safe side.
    if (manifestFd_ >= 0) (void)platform::writeFully(manifestFd_, line);
  } catch (...) {
    // Out of memory: the part is not recorded, and so is kept as the user's.
  }
}

bool PartFileNames::asClosed(int fd, const std::string& path) const noexcept {
  const std::size_t slash = path.rfind('/');
  const std::int64_t number =
      numberOf(std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1));
  platform::FileStatus st;
  if (number < 0 || platform::statusOf(fd, st) != 0) return false;
  const FileStamp now = stampOf(st);
  std::lock_guard lock(mu_);
  const auto n = static_cast<std::size_t>(number);
  if (n >= stamps_.size() || !stamps_[n].known) return false;
  const Stamp& s = stamps_[n];
  return FileStamp{s.size, s.seconds, s.nanoseconds} == now;
}

Result<std::vector<std::string>> PartFileNames::earlierParts() const {
  std::vector<std::string> parts;
  const int dir = folder_ >= 0 ? folder_ : platform::openFolder(targetPath_);
  if (dir < 0) {
    if (errno == ENOENT) return parts;
    return targetFolderError("read", targetPath_);
  }
  std::vector<std::string> names;
  const bool listedAll = platform::namesIn(dir, names);
  const int listError = errno;
  const manifest m = readManifest(dir, manifestName());
  std::vector<std::string> foreign;
  std::string firstChanged;
  for (const std::string& name : names) {
    if (!isPartFileName(name, baseName_)) continue;
    platform::FileStatus st;
    // A link or anything else that is not a plain file was not written by a run.
    const bool file =
        platform::statusIn(dir, name.c_str(), st) == 0 && st.kind == platform::FileKind::Regular;
    const auto listed = m.files.find(name);
    const bool ours =
        file && (m.running ? !st.modifiedBefore(m.since)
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
  if (dir != folder_) platform::closeFolder(dir);
  if (!listedAll) return targetFolderError("read", targetPath_, listError);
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
    const std::string name = inFolder(path.substr(targetPath_.size() + 1));
    if (platform::removeIn(at(), name.c_str()) != 0 && errno != ENOENT) {
      return targetFolderError("write to", targetPath_);
    }
  }
  return static_cast<std::int64_t>(parts->size());
}

RecordedRun PartFileNames::recordedRun() const {
  const manifest m = readManifest(at(), inFolder(manifestName()));
  RecordedRun run;
  if (!m.readable) return run;
  run.state = m.finished ? RecordedRun::State::Finished : RecordedRun::State::Writing;
  if (!m.finished) return run;
  for (const auto& [name, stamp] : m.files) {
    // The readme and other files the run made are listed too.
    const std::int64_t number = partNumberOf(name, baseName_);
    if (number >= 0) run.parts.push_back({number, name, stamp.size});
  }
  std::sort(
      run.parts.begin(), run.parts.end(),
      [](const RecordedRun::Part& a, const RecordedRun::Part& b) { return a.number < b.number; });
  return run;
}

Result<std::vector<std::string>> PartFileNames::recordedNames(const std::string& folder) {
  const auto unreadable = [&folder] {
    return Error(Errc::Io, "Can't read the folder " + folder + " (" + systemReason(errno) +
                               "): check its permissions");
  };
  const int dir = platform::openFolder(folder);
  if (dir < 0) return unreadable();
  std::vector<std::string> all;
  const bool listedAll = platform::namesIn(dir, all);
  const int listError = errno;
  platform::closeFolder(dir);
  if (!listedAll) {
    errno = listError;
    return unreadable();
  }
  std::vector<std::string> names;
  for (const std::string_view file : all) {
    if (file.size() > manifestPrefix.size() + manifestSuffix.size() &&
        file.starts_with(manifestPrefix) && file.ends_with(manifestSuffix)) {
      names.emplace_back(file.substr(manifestPrefix.size(),
                                     file.size() - manifestPrefix.size() - manifestSuffix.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

MaybeError PartFileNames::replaceManifest(std::string_view text, bool keepOpen) {
  const std::string manifest = inFolder(manifestName());
  // A new file of a name of its own, never one that is there nor through a link: a file or link
  // of the user's under a fixed name would be written over.
  std::string fresh;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    fresh = freshName(manifest);
    fd = platform::openIn(at(), fresh.c_str(),
                          platform::writeOnly | platform::create | platform::exclusive |
                              platform::noFollow | platform::append);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return targetFolderError("write to", targetPath_);
  MaybeError err;
  if (const int e = platform::writeFully(fd, text)) {
    err = targetFolderError("write to", targetPath_, e);
  }
  // Durable before it takes the manifest's name: a power cut leaves the old one or this one.
  if (!err) {
    if (const int e = platform::syncFully(fd)) err = targetFolderError("write to", targetPath_, e);
  }
  std::lock_guard lock(mu_);
  // The manifest it replaces is closed first: Windows replaces no file that is open.
  if (!err && manifestFd_ >= 0) platform::closeFile(manifestFd_);
  if (!err) manifestFd_ = -1;
  if (!err && platform::renameIn(at(), fresh.c_str(), manifest.c_str(), true) != 0) {
    err = targetFolderError("write to", targetPath_);
  }
  if (err) {
    platform::removeIn(at(), fresh.c_str());
    platform::closeFile(fd);
    return err;
  }
  if (keepOpen) {
    manifestFd_ = fd;
  } else if (platform::closeFile(fd) != 0) {
    return targetFolderError("write to", targetPath_);
  }
  return std::nullopt;
}

MaybeError PartFileNames::syncTarget() const {
  const int folder = folder_ >= 0 ? folder_ : platform::openFolder(targetPath_);
  if (folder < 0) return targetFolderError("write to", targetPath_);
  const int e = platform::syncFilesystem(folder);
  if (folder != folder_) platform::closeFolder(folder);
  if (e != 0) return targetFolderError("write to", targetPath_, e);
  return std::nullopt;
}

MaybeError PartFileNames::recordRunBegins() {
  {
    std::lock_guard lock(mu_);
    stamps_.clear();
  }
  return replaceManifest(std::string(manifestHeader) + std::string(manifestWriting), true);
}

MaybeError PartFileNames::recordParts(std::int64_t count) {
  if (count == 0) {
    {
      std::lock_guard lock(mu_);
      if (manifestFd_ >= 0) platform::closeFile(manifestFd_);
      manifestFd_ = -1;
    }
    if (platform::removeIn(at(), inFolder(manifestName()).c_str()) != 0 && errno != ENOENT) {
      return targetFolderError("write to", targetPath_);
    }
    return std::nullopt;
  }
  std::string text = std::string(manifestHeader) + std::string(manifestFinished);
  {
    std::lock_guard lock(mu_);
    for (std::int64_t n = 0; n < count && static_cast<std::size_t>(n) < stamps_.size(); ++n) {
      const Stamp& s = stamps_[static_cast<std::size_t>(n)];
      if (s.known) text += manifestLine({s.size, s.seconds, s.nanoseconds}, baseFileName(n));
    }
  }
  return replaceManifest(text, false);
}

MaybeError PartFileNames::equalizeDigits(std::int64_t count) {
  if (count == 0) return std::nullopt;
  const int width = digitCount(count - 1);
  if (width <= padding_) return std::nullopt;
  // A wider name never equals a narrower one, and every number below 10^padding has a name of
  // exactly `padding` digits, so no rename replaces another part; a file of the user's that
  // took a wider name meanwhile is not replaced either.
  for (std::int64_t n = 0; n < count && digitCount(n) < width; ++n) {
    const std::string from = inFolder(baseFileName(n));
    const std::string to = inFolder(baseFileName(n, width));
    // A file whose creation failed is not there to be renamed.
    if (platform::renameIn(at(), from.c_str(), to.c_str(), false) != 0 && errno != ENOENT) {
      return fileError("rename " + fileName(n) + " to", targetPath_ + "/" + baseFileName(n, width));
    }
  }
  padding_ = width;
  return std::nullopt;
}

}  // namespace halvorix::output
