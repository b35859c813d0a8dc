/*
 * Keeps scratch data in a file that vanishes with its descriptor. create must succeed before
 * writeAt and readAt are used, since all three share fd_, and the destructor closes it. The two
 * transfer methods loop over the platform calls until the whole block is done, and report an error
 * number instead of a count.
 */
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

#include "platform/files.h"
#include "platform/widepath.h"

namespace halvorix::platform {

namespace {

#if HALVORIX_OS_WINDOWS

std::string temporaryFolder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, path);
  // A result above MAX_PATH is the size the buffer would have needed, not a length written.
  if (n == 0 || n > MAX_PATH) return ".";
  std::string folder = narrowPath(std::wstring(path, n));
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

#else

std::string temporaryFolder() {
  const char* env = std::getenv("TMPDIR");
  return env != nullptr && *env != '\0' ? env : "/tmp";
}

#endif

}  // namespace

UnnamedFile::~UnnamedFile() {
  if (fd_ >= 0) closeFile(fd_);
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
  // GetTempFileNameW has already created the file, so it is opened over; share mode 0 keeps other
  // opens out.
  const HANDLE handle =
      ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);
    errno = EACCES;
    return false;
  }
  fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  // Once the conversion succeeds the descriptor owns the handle, so it is closed here only on
  // failure.
  if (fd_ < 0) ::CloseHandle(handle);
  return fd_ >= 0;
#else
#if HALVORIX_OS_LINUX
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These three errors can mean that O_TMPFILE is not supported here, so mkstemp gets a try;
  // others are final.
  if (fd_ >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd_ >= 0;
#endif
  std::string path = folder + "/halvorix-part-XXXXXX";
  // mkstemp replaces the X's in place, and unlink needs the resulting name.
  fd_ = ::mkstemp(path.data());
  if (fd_ < 0) return false;
  ::unlink(path.c_str());
  const int flags = ::fcntl(fd_, F_GETFD);
  if (flags >= 0) ::fcntl(fd_, F_SETFD, flags | FD_CLOEXEC);
  return true;
#endif
}

int UnnamedFile::writeAt(const char* data, std::size_t len, std::int64_t offset) noexcept {
  // If 4 of 10 bytes are written at offset 100, the next call writes the other 6 at 104.
  for (std::size_t done = 0; done < len;) {
    const std::int64_t w =
        platform::writeAt(fd_, data + done, len - done, offset + static_cast<std::int64_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

int UnnamedFile::readAt(char* data, std::size_t len, std::int64_t offset) const noexcept {
  for (std::size_t done = 0; done < len;) {
    const std::int64_t r =
        platform::readAt(fd_, data + done, len - done, offset + static_cast<std::int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    // The file ended before len bytes came; going on would loop forever.
    if (r == 0) return EIO;
    done += static_cast<std::size_t>(r);
  }
  return 0;
}

}  // namespace halvorix::platform
