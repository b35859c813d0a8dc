#pragma once

#include <string>

#include "platform/files.h"

namespace halvorix::output {

// The folder a run makes its files in, opened once before the first of them: files are made
// relative to its descriptor, so that a folder swapped for a link while the run writes is not
// followed. It is told of every file a PartFile made or reopened in it as the file is closed
// (PartFileNames records the parts in their manifest then).
class FileFolder {
 public:
  // The folder for platform/files.h's calls; -1 while it is not open, and files are then made by
  // their paths.
  virtual int descriptor() const noexcept = 0;
  // The file at `path`, in the folder, open as `fd`, is closed once this returns, written whole
  // or not. Called on the thread that closes it, which may be a PartFile's writer.
  virtual void fileClosing(int fd, const std::string& path) noexcept = 0;
  // Whether the file at `path`, open as `fd`, is as it was when a PartFile closed it: one put in
  // its place since, or changed, is not the run's to write.
  virtual bool asClosed(int fd, const std::string& path) const noexcept = 0;

 protected:
  ~FileFolder() = default;
};

// Removes the file at `path` that a PartFile made and closed: its last name in `folder` when that
// is open, and only while the file there is as it was closed (a file put in its place, or changed,
// is not the run's); else by its path. 0, or -1 when nothing was removed.
inline int removeFileIn(const FileFolder* folder, const std::string& path) {
  if (folder == nullptr || folder->descriptor() < 0) {
    return platform::removeIn(platform::noFolder, path.c_str());
  }
  const std::size_t slash = path.rfind('/');
  const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  const int fd =
      platform::openIn(folder->descriptor(), name, platform::noFollow | platform::dontWait);
  if (fd < 0) return -1;
  const bool own = folder->asClosed(fd, path);
  platform::closeFile(fd);
  return own ? platform::removeIn(folder->descriptor(), name) : -1;
}

}  // namespace halvorix::output
