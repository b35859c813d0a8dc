#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvorix::platform {

// The files a run makes, found and removed relative to a folder it opened once, so that a folder
// swapped for a link while the run writes is not followed. A folder is an int as a descriptor is:
// on POSIX systems the directory's descriptor (for the *at calls), on Windows a slot that holds the
// folder's path and a handle that keeps it from being moved or removed while it is open.
// `noFolder` stands for none: a name is then a path. Every call returns -1 (or false) and sets
// errno on failure, as the POSIX calls do, and none allocates except where it says so, so that a
// signal handler may remove and restore files through them.
constexpr int noFolder = -100;

// How a file is opened; always binary and not inherited by programs the process starts.
enum OpenFlag : unsigned {
  readOnly = 0,
  writeOnly = 1u << 0,
  readWrite = 1u << 1,
  create = 1u << 2,
  exclusive = 1u << 3,  // with create: fails when the name is taken (EEXIST)
  append = 1u << 4,
  noFollow = 1u << 5,  // a link in the last place is refused (ELOOP)
  dontWait = 1u << 6,  // a FIFO does not wait for its other end
};
using OpenFlags = unsigned;

enum class FileKind { Regular, Directory, Link, Other };

// What a file is, and what tells it from another file and from itself changed.
struct FileStatus {
  FileKind kind = FileKind::Other;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t device = 0;  // the volume
  std::uint64_t file = 0;    // the file on it (inode; Windows' file index)
  bool sameFileAs(const FileStatus& o) const noexcept {
    return device == o.device && file == o.file;
  }
  bool modifiedBefore(const FileStatus& o) const noexcept {
    return modifiedSeconds < o.modifiedSeconds ||
           (modifiedSeconds == o.modifiedSeconds && modifiedNanoseconds < o.modifiedNanoseconds);
  }
};

// The folder at `path` (not through a link in its last place where the system can tell), or -1.
int openFolder(const std::string& path) noexcept;
// Another handle to the same folder, closed apart.
int duplicateFolder(int folder) noexcept;
void closeFolder(int folder) noexcept;

int openIn(int folder, const char* name, OpenFlags flags, int mode = 0666) noexcept;
// The status of `name` itself (a link is a Link, never followed).
int statusIn(int folder, const char* name, FileStatus& status) noexcept;
int statusOf(int fd, FileStatus& status) noexcept;
int removeIn(int folder, const char* name) noexcept;
// Renames `from` to `to`; with `replace` false fails (EEXIST) when `to` is taken, atomically
// (Linux's RENAME_NOREPLACE, a second link elsewhere, MoveFileEx without replacing).
int renameIn(int folder, const char* from, const char* to, bool replace) noexcept;
// The names in the folder (not "." nor ".."); allocates.
bool namesIn(int folder, std::vector<std::string>& names) noexcept;

int closeFile(int fd) noexcept;
std::int64_t readFrom(int fd, char* buf, std::size_t len) noexcept;
std::int64_t readAt(int fd, char* buf, std::size_t len, std::int64_t offset) noexcept;
std::int64_t writeAt(int fd, const char* data, std::size_t len, std::int64_t offset) noexcept;
// Writes all of `data` to `fd`, again after an interrupted or short write; returns 0, or the
// errno of the write that failed.
int writeFully(int fd, std::string_view data) noexcept;
int truncateTo(int fd, std::int64_t size) noexcept;
// The file's position after moving it to `back` bytes before its end; -1 on failure.
std::int64_t seekFromEnd(int fd, std::int64_t back) noexcept;
std::int64_t positionOf(int fd) noexcept;

// Sets the file's modification time, as statusOf tells it, and leaves its access time: 0, or -1
// with errno.
int setModifiedTime(int fd, std::int64_t seconds, std::int64_t nanoseconds) noexcept;

// An exclusive lock of the open file, held until it is closed or the process ends: 0, or
// EWOULDBLOCK when another process holds it, or the errno of the failure.
int lockExclusive(int fd) noexcept;

// Makes what was written to `fd` durable; returns 0, or the errno of the failure. A file that
// keeps nothing to sync (a FIFO, a terminal, /dev/null) has nothing to lose.
int syncFully(int fd) noexcept;
// Starts the writeback of what was written to `fd` without waiting for it (Linux's
// sync_file_range); elsewhere nothing. Only a head start: syncFilesystem makes it durable.
void startWriteback(int fd) noexcept;
// Makes everything written to the filesystem that holds `folder` durable (Linux's syncfs: one
// flush, not one per file) and reports a writeback error since it was opened; 0 or the errno.
// Elsewhere only the folder itself is synced.
int syncFilesystem(int folder) noexcept;

// The bytes free for this user on the filesystem that holds `path`; -1 when it does not tell.
std::int64_t freeBytesAt(const std::string& path) noexcept;

// The process's number, as it tells one run from another.
std::uint64_t processNumber() noexcept;

}  // namespace halvorix::platform
