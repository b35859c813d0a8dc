/*
 * Keeps the marks of an import in a small text file, one line per part after a fixed header line.
 * load fills the map from that file, while mark and forget change the map and then have save write
 * the whole file anew. save writes to a second file and renames it over the first, so a run killed
 * midway leaves the earlier state readable.
 */
#include "core/import/importstate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace halvorix::import {

namespace {

constexpr const char* header = "halvorix-import state 1";

std::string systemReason() { return std::strerror(errno); }

}  // namespace

ImportState::ImportState(const std::string& folder, const std::string& setName)
    : folder_(folder),
      path_((std::filesystem::path(folder) / (".halvorix-import-" + setName + ".state")).string()) {
}

MaybeError ImportState::load() {
  entries_.clear();
  // A link in place of the file makes the open fail instead of being followed.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return Error(Errc::Io, "Can't read " + path_ + ": " + systemReason() + ".");
  }
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != header) {
    return Error(Errc::Other, path_ +
                                  " is not an import state this version reads: move it away "
                                  "and give --from with the first part to import.");
  }
  // «imported|sending SIZE WHEN NAME<TAB>TARGET»
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string mark;
    Entry e;
    if (!(fields >> mark >> e.size >> e.when)) continue;
    std::string rest;
    std::getline(fields, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    const std::size_t tab = rest.find('\t');
    if (tab == std::string::npos) continue;
    // A word that is neither imported nor refused reads as Sending, the cautious choice: an import
    // without --from then stops at the part and asks.
    e.mark = mark == "imported"  ? Mark::Imported
             : mark == "refused" ? Mark::Refused
                                 : Mark::Sending;
    e.target = rest.substr(tab + 1);
    entries_[rest.substr(0, tab)] = e;
  }
  return std::nullopt;
}

const ImportState::Entry* ImportState::find(const std::string& fileName) const {
  auto it = entries_.find(fileName);
  return it == entries_.end() ? nullptr : &it->second;
}

MaybeError ImportState::mark(const std::string& fileName, Mark mark, std::int64_t size,
                             const std::string& target) {
  // The map changes first; if the save fails, it is ahead of the file on disk.
  entries_[fileName] = Entry{mark, size, static_cast<std::int64_t>(std::time(nullptr)), target};
  return save();
}

MaybeError ImportState::forget(const std::string& fileName) {
  entries_.erase(fileName);
  return save();
}

MaybeError ImportState::save() const {
  std::string text = std::string(header) + "\n";
  for (const auto& [name, e] : entries_) {
    text += (e.mark == Mark::Imported  ? "imported "
             : e.mark == Mark::Refused ? "refused "
                                       : "sending ") +
            std::to_string(e.size) + " " + std::to_string(e.when) + " " + name + "\t" + e.target +
            "\n";
  }
  // Beside the real file, so the rename stays within one file system and can replace it in one
  // step.
  const std::string temporary = path_ + ".new";
  ::unlink(
      temporary.c_str());  // a leftover of a killed run (a link there is removed, not followed)
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Error(Errc::Io, "Can't write " + temporary + ": " + systemReason() + ".");
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only some of the bytes; the loop goes on from where it stopped.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close and unlink, which may overwrite errno.
      const std::string reason = systemReason();
      ::close(fd);
      ::unlink(temporary.c_str());
      return Error(Errc::Io, "Can't write " + temporary + ": " + reason + ".");
    }
    done += static_cast<std::size_t>(n);
  }
  // What it says must outlive a power cut: the next run trusts it not to send a part twice.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const std::string reason = systemReason();
    ::unlink(temporary.c_str());
    return Error(Errc::Io, "Can't write " + temporary + ": " + reason + ".");
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    const std::string reason = systemReason();
    ::unlink(temporary.c_str());
    return Error(Errc::Io, "Can't replace " + path_ + ": " + reason + ".");
  }
  return std::nullopt;
}

}  // namespace halvorix::import
