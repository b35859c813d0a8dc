#include "platform/unnamedfile.h"

#include "platform/osflavour.h"

#if HALVORIX_OS_WINDOWS
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/widepath.h"

namespace halvorix::platform {

namespace {

#if HALVORIX_OS_WINDOWS

std::string temporaryFolder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, path);
  if (n == 0 || n > MAX_PATH) return ".";
  std::string folder = narrowPath(std::wstring(path, n));
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

// Reads or writes at `offset` through the file's handle: an OVERLAPPED offset positions a
// synchronous call too, and leaves no shared file position behind.
template <typename Call>
int atOffset(int fd, std::size_t len, std::int64_t offset, Call call) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  for (std::size_t done = 0; done < len;) {
    OVERLAPPED at{};
    const auto where = static_cast<std::uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(where & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD moved = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(len - done, 1u << 30));
    if (!call(handle, done, chunk, &moved, &at)) return EIO;
    if (moved == 0) return EIO;
    done += moved;
  }
  return 0;
}

#else

std::string temporaryFolder() {
  const char* env = std::getenv("TMPDIR");
  return env != nullptr && *env != '\0' ? env : "/tmp";
}

#endif

}  // namespace

UnnamedFile::~UnnamedFile() {
#if HALVORIX_OS_WINDOWS
  if (fd_ >= 0) ::_close(fd_);
#else
  if (fd_ >= 0) ::close(fd_);
#endif
}

bool UnnamedFile::create(std::string& folder) noexcept {
  if (folder.empty()) folder = temporaryFolder();
#if HALVORIX_OS_WINDOWS
  // A unique name in the folder, opened to be removed when its handle is closed.
  wchar_t name[MAX_PATH + 1];
  const std::wstring wideFolder = widePath(folder);
  if (::GetTempFileNameW(wideFolder.c_str(), L"hvx", 0, name) == 0) {
    errno = EACCES;
    return false;
  }
  const HANDLE handle =
      ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);
    errno = EACCES;
    return false;
  }
  fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd_ < 0) ::CloseHandle(handle);
  return fd_ >= 0;
#else
#if HALVORIX_OS_LINUX
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd_ >= 0;
#endif
  std::string path = folder + "/halvorix-part-XXXXXX";
  fd_ = ::mkstemp(path.data());
  if (fd_ < 0) return false;
  ::unlink(path.c_str());
  const int flags = ::fcntl(fd_, F_GETFD);
  if (flags >= 0) ::fcntl(fd_, F_SETFD, flags | FD_CLOEXEC);
  return true;
#endif
}

int UnnamedFile::writeAt(const char* data, std::size_t len, std::int64_t offset) noexcept {
#if HALVORIX_OS_WINDOWS
  return atOffset(fd_, len, offset,
                  [data](HANDLE h, std::size_t done, DWORD n, DWORD* moved, OVERLAPPED* at) {
                    return ::WriteFile(h, data + done, n, moved, at) != 0;
                  });
#else
  for (std::size_t done = 0; done < len;) {
    const ssize_t w = ::pwrite(fd_, data + done, std::min<std::size_t>(len - done, SSIZE_MAX),
                               static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    done += static_cast<std::size_t>(w);
  }
  return 0;
#endif
}

int UnnamedFile::readAt(char* data, std::size_t len, std::int64_t offset) const noexcept {
#if HALVORIX_OS_WINDOWS
  return atOffset(fd_, len, offset,
                  [data](HANDLE h, std::size_t done, DWORD n, DWORD* moved, OVERLAPPED* at) {
                    return ::ReadFile(h, data + done, n, moved, at) != 0;
                  });
#else
  for (std::size_t done = 0; done < len;) {
    const ssize_t r = ::pread(fd_, data + done, std::min<std::size_t>(len - done, SSIZE_MAX),
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) return EIO;
    done += static_cast<std::size_t>(r);
  }
  return 0;
#endif
}

}  // namespace halvorix::platform
