/*
 * Implements the file layer on Windows, where the calls used take full paths, by keeping each open
 * folder's path in a slot of a fixed table. openFolder fills a slot, pathIn builds paths from it
 * for the calls that take a name, and closeFolder empties it, so a folder number is valid only
 * between the two. Files are opened as Win32 handles and wrapped in C runtime descriptors;
 * handleOf leads back to the handle where a Win32 call needs it. errnoOf and failWith turn Win32
 * error codes into the errno values that callers expect.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/files.h"
#include "platform/widepath.h"

namespace halvorix::platform {

namespace {

// The folders open: a folder number is a slot. Its handle is opened without FILE_SHARE_DELETE,
// so that the folder cannot be moved or removed while the run holds it: the paths made from it
// lead where the run opened it.
struct FolderSlot {
  // INVALID_HANDLE_VALUE marks the slot as free; openFolder looks at nothing else when it searches
  // for one.
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring path;
};
// Sixty-four folders can be open at once; with the table full, openFolder fails with EMFILE.
std::array<FolderSlot, 64> folders;
// Held while a slot is searched for, filled or emptied. pathIn and duplicateFolder read the path
// without it, so a folder has to stay open until every thread is done with its number.
std::mutex foldersLock;

// Several codes share one errno: a missing file and a missing folder on the way to it are both
// ENOENT. A code not listed becomes EIO.
int errnoOf(DWORD error) noexcept {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    default:
      return EIO;
  }
}

// Returns -1 so that callers can return the call itself. `error` has to be fetched before another
// Win32 call, such as CloseHandle, can replace it.
int failWith(DWORD error) noexcept {
  errno = errnoOf(error);
  return -1;
}

std::wstring pathIn(int folder, const char* name) {
  if (folder == noFolder) return widePath(name);
  // A number outside the table gives an empty path, which openIn reports as EBADF.
  if (folder < 0 || folder >= static_cast<int>(folders.size())) return {};
  return folders[static_cast<std::size_t>(folder)].path + L"\\" + widePath(name);
}

// The handle still belongs to the descriptor: closeFile closes it, and it must not go to
// CloseHandle.
HANDLE handleOf(int fd) noexcept { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Seconds and nanoseconds since 1970 of a FILETIME (100 ns since 1601).
void timeOf(const FILETIME& t, FileStatus& status) noexcept {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  // The ticks between 1601 and 1970: 11644473600 seconds of 10000000 ticks each.
  constexpr std::uint64_t from1601 = 116444736000000000ull;
  // A time before 1970 becomes 0, as the unsigned subtraction would otherwise wrap to a huge
  // value.
  const std::uint64_t since = ticks >= from1601 ? ticks - from1601 : 0;
  // 15000000 ticks since 1970 give 1 second here, and the remaining 5000000 ticks give 500000000
  // nanoseconds below.
  status.modifiedSeconds = static_cast<std::int64_t>(since / 10000000u);
  status.modifiedNanoseconds = static_cast<std::int64_t>(since % 10000000u) * 100;
}

int describe(HANDLE handle, FileStatus& status) noexcept {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) return failWith(::GetLastError());
  // The reparse point is tested first because a directory link carries both attributes and would
  // otherwise pass for a plain directory.
  status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FileKind::Link
                : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? FileKind::Directory
                                                                            : FileKind::Regular;
  status.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                          info.nFileSizeLow);
  timeOf(info.ftLastWriteTime, status);
  status.device = info.dwVolumeSerialNumber;
  // The index is unique only within its volume, which is why sameFileAs compares the serial number
  // too.
  status.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return 0;
}

// The common part of readAt and writeAt, which differ in `call` alone. The handles are not opened
// for overlapped work, so the call finishes before it returns and the OVERLAPPED merely carries
// the offset. Unlike pread and pwrite, this moves the file's position.
template <typename Call>
std::int64_t atOffset(int fd, std::size_t len, std::int64_t offset, Call call) noexcept {
  const HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at{};
  // The offset is split into 32-bit halves: 5 GiB (5368709120) becomes Offset 1073741824 and
  // OffsetHigh 1.
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD moved = 0;
  // A DWORD cannot hold every size_t, so one call moves at most 1 GiB and the caller learns the
  // real count from the result.
  const auto n = static_cast<DWORD>(len < (1u << 30) ? len : (1u << 30));
  if (!call(handle, n, &moved, &at)) {
    const DWORD error = ::GetLastError();
    // With an OVERLAPPED, reading at or past the end is an error to ReadFile; it becomes 0, as
    // pread reports it.
    if (error == ERROR_HANDLE_EOF) return 0;
    return failWith(error);
  }
  return moved;
}

}  // namespace

int openFolder(const std::string& path) noexcept {
  const std::wstring wide = widePath(path);
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failWith(::GetLastError());
  FileStatus status;
  // FILE_LIST_DIRECTORY is the same bit as FILE_READ_DATA, so an ordinary file opens as well and
  // has to be turned away here.
  if (describe(handle, status) != 0 || status.kind != FileKind::Directory) {
    ::CloseHandle(handle);
    errno = ENOTDIR;
    return -1;
  }
  const std::lock_guard<std::mutex> hold(foldersLock);
  // The lowest free slot is taken, so a number comes back into use after closeFolder and must not
  // be kept beyond it.
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (folders[i].handle == INVALID_HANDLE_VALUE) {
      folders[i].handle = handle;
      folders[i].path = wide;
      return static_cast<int>(i);
    }
  }
  ::CloseHandle(handle);
  errno = EMFILE;
  return -1;
}

int duplicateFolder(int folder) noexcept {
  if (folder < 0 || folder >= static_cast<int>(folders.size())) {
    errno = EBADF;
    return -1;
  }
  // Opening by path reaches the same folder because the first handle keeps it from being moved.
  // The copy gets its own slot and handle, so either can be closed first.
  return openFolder(narrowPath(folders[static_cast<std::size_t>(folder)].path));
}

void closeFolder(int folder) noexcept {
  if (folder < 0 || folder >= static_cast<int>(folders.size())) return;
  const std::lock_guard<std::mutex> hold(foldersLock);
  FolderSlot& slot = folders[static_cast<std::size_t>(folder)];
  if (slot.handle != INVALID_HANDLE_VALUE) ::CloseHandle(slot.handle);
  slot.handle = INVALID_HANDLE_VALUE;
  slot.path.clear();
}

int openIn(int folder, const char* name, OpenFlags flags, int /*mode*/) noexcept {
  const std::wstring path = pathIn(folder, name);
  if (path.empty()) {
    errno = EBADF;
    return -1;
  }
  DWORD access = GENERIC_READ;
  if ((flags & readWrite) != 0) access = GENERIC_READ | GENERIC_WRITE;
  if ((flags & writeOnly) != 0) access = GENERIC_WRITE;
  // FILE_APPEND_DATA without the general write right makes the system put each write at the end of
  // the file. writeOnly with append leaves this right alone; readWrite with append keeps
  // GENERIC_READ beside it.
  if ((flags & append) != 0) access = (access & ~GENERIC_WRITE) | FILE_APPEND_DATA;
  // None of the three empties an existing file. `exclusive` counts only together with `create`;
  // CREATE_NEW then fails on a taken name, which errnoOf turns into EEXIST.
  const DWORD disposition = (flags & create) == 0      ? OPEN_EXISTING
                            : (flags & exclusive) != 0 ? CREATE_NEW
                                                       : OPEN_ALWAYS;
  // Shared for deleting too: a file open here may be removed or renamed, as on POSIX systems.
  const HANDLE handle = ::CreateFileW(
      path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failWith(::GetLastError());
  FileStatus status;
  // The link itself was opened, not its target, so a link shows up as such here and does not get
  // through.
  if (describe(handle, status) != 0 || status.kind != FileKind::Regular) {
    ::CloseHandle(handle);
    errno = status.kind == FileKind::Link && (flags & noFollow) != 0 ? ELOOP
            : status.kind == FileKind::Directory                     ? EISDIR
                                                                     : EACCES;
    return -1;
  }
  int crt = _O_BINARY | _O_NOINHERIT;
  if ((flags & (readWrite | writeOnly)) == 0) crt |= _O_RDONLY;
  if ((flags & append) != 0) crt |= _O_APPEND;
  // On success the descriptor owns the handle and closeFile releases both; until then each failure
  // path has to close the handle itself.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), crt);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
    return -1;
  }
  ::_setmode(fd, _O_BINARY);
  return fd;
}

int statusIn(int folder, const char* name, FileStatus& status) noexcept {
  const std::wstring path = pathIn(folder, name);
  // Access 0 asks for attributes only, so the status can be read even while another program holds
  // the file unshared. The flags let a directory be opened and keep a link from being followed.
  const HANDLE handle = ::CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failWith(::GetLastError());
  const int r = describe(handle, status);
  ::CloseHandle(handle);
  return r;
}

int statusOf(int fd, FileStatus& status) noexcept {
  const HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return describe(handle, status);
}

// Removes files only: DeleteFileW fails on a directory.
int removeIn(int folder, const char* name) noexcept {
  const std::wstring path = pathIn(folder, name);
  if (::DeleteFileW(path.c_str()) == 0) return failWith(::GetLastError());
  return 0;
}

int renameIn(int folder, const char* from, const char* to, bool replace) noexcept {
  const std::wstring a = pathIn(folder, from);
  const std::wstring b = pathIn(folder, to);
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy
  // and a delete, which would not be atomic.
  if (::MoveFileExW(a.c_str(), b.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) == 0) {
    return failWith(::GetLastError());
  }
  return 0;
}

bool namesIn(int folder, std::vector<std::string>& names) noexcept {
  const std::wstring pattern = pathIn(folder, "*");
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // The root of a drive has no "." or ".." entry, so an empty one matches nothing: that is an
    // empty list, not a failure.
    if (error == ERROR_FILE_NOT_FOUND) return true;
    failWith(error);
    return false;
  }
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(narrowPath(name));
  } while (::FindNextFileW(find, &entry) != 0);
  // Read before FindClose can replace it. ERROR_NO_MORE_FILES is the normal end; after another
  // code `names` holds just the entries found so far.
  const DWORD error = ::GetLastError();
  ::FindClose(find);
  if (error != ERROR_NO_MORE_FILES) {
    failWith(error);
    return false;
  }
  return true;
}

int closeFile(int fd) noexcept { return ::_close(fd); }

std::int64_t readFrom(int fd, char* buf, std::size_t len) noexcept {
  // _read returns an int and rejects a count above INT_MAX, so a longer request becomes a short
  // read.
  return ::_read(fd, buf, static_cast<unsigned>(len < INT_MAX ? len : INT_MAX));
}

std::int64_t readAt(int fd, char* buf, std::size_t len, std::int64_t offset) noexcept {
  return atOffset(fd, len, offset, [buf](HANDLE h, DWORD n, DWORD* moved, OVERLAPPED* at) {
    return ::ReadFile(h, buf, n, moved, at) != 0;
  });
}

std::int64_t writeAt(int fd, const char* data, std::size_t len, std::int64_t offset) noexcept {
  return atOffset(fd, len, offset, [data](HANDLE h, DWORD n, DWORD* moved, OVERLAPPED* at) {
    return ::WriteFile(h, data, n, moved, at) != 0;
  });
}

int writeFully(int fd, std::string_view data) noexcept {
  while (!data.empty()) {
    const unsigned n = static_cast<unsigned>(data.size() < INT_MAX ? data.size() : INT_MAX);
    const int w = ::_write(fd, data.data(), n);
    if (w < 0) return errno;
    data.remove_prefix(static_cast<std::size_t>(w));
  }
  return 0;
}

// _chsize_s returns the error number and sets errno too, so the result is reduced to the -1 that
// callers test.
int truncateTo(int fd, std::int64_t size) noexcept { return ::_chsize_s(fd, size) == 0 ? 0 : -1; }

std::int64_t seekFromEnd(int fd, std::int64_t back) noexcept {
  return ::_lseeki64(fd, -back, SEEK_END);
}

std::int64_t positionOf(int fd) noexcept { return ::_telli64(fd); }

int setModifiedTime(int fd, std::int64_t seconds, std::int64_t nanoseconds) noexcept {
  constexpr std::uint64_t from1601 = 116444736000000000ull;
  // The reverse of timeOf: 1 second and 500000000 nanoseconds give 10000000 + 5000000 ticks, plus
  // the shift to 1601. Less than 100 ns is cut off, which loses nothing from a time that statusOf
  // told.
  const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * 10000000u +
                              static_cast<std::uint64_t>(nanoseconds) / 100u + from1601;
  FILETIME written{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
  if (::SetFileTime(handleOf(fd), nullptr, nullptr, &written) == 0) {
    return failWith(::GetLastError());
  }
  return 0;
}

int lockExclusive(int fd) noexcept {
  const HANDLE handle = handleOf(fd);
  // Offset 0 and the greatest length in both halves cover the whole file, including what is
  // appended later. Windows enforces the lock: reads and writes through another handle fail while
  // it is held.
  OVERLAPPED whole{};
  if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &whole) != 0) {
    return 0;
  }
  const DWORD error = ::GetLastError();
  // A lock held elsewhere is picked out before errnoOf, which would turn ERROR_LOCK_VIOLATION into
  // EBUSY.
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : errnoOf(error);
}

int syncFully(int fd) noexcept {
  const HANDLE handle = handleOf(fd);
  if (::FlushFileBuffers(handle) != 0) return 0;
  const DWORD error = ::GetLastError();
  // A console, a pipe or NUL keeps nothing to flush.
  return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION ? 0 : errnoOf(error);
}

void startWriteback(int) noexcept {}

// Flushes nothing: on Windows a file becomes durable through its own syncFully.
int syncFilesystem(int) noexcept { return 0; }

std::int64_t freeBytesAt(const std::string& path) noexcept {
  ULARGE_INTEGER free{};
  const std::wstring wide = widePath(path);
  // The first result is what this user may still use, with disk quotas counted, and not the total
  // free space of the volume.
  if (::GetDiskFreeSpaceExW(wide.c_str(), &free, nullptr, nullptr) == 0) return -1;
  return static_cast<std::int64_t>(free.QuadPart);
}

std::uint64_t processNumber() noexcept { return ::GetCurrentProcessId(); }

}  // namespace halvorix::platform
