#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix {

// The system's reason for `errnum` in lower case, as it goes inside a sentence: «permission
// denied».
inline std::string systemReason(int errnum) {
  std::string reason = std::strerror(errnum);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' &&
      (reason.size() < 2 || !(reason[1] >= 'A' && reason[1] <= 'Z'))) {
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return reason;
}

// Every message of a run is one voice: a sentence that names the file, the system's reason in
// brackets, and after a colon what to do: «can't write /data/out/shop_3.sql (no space left on
// device): free space on its disk, or choose another target folder».

// The error of the dump that cannot be opened or read. `doing` is «open», «read» or the like;
// never a system call's name.
inline Error dumpFileError(const std::string& doing, const std::string& path, int errnum = errno) {
  const bool missing = errnum == ENOENT || errnum == ENOTDIR;
  std::string advice = "check the file and the disk it is on";
  if (missing) advice = "check the path, or choose the dump again";
  if (errnum == EACCES || errnum == EPERM) advice = "check its permissions";
  if (errnum == ENOMEM) advice = "close other programs, and split again";
  return Error(missing ? Errc::DumpMissing : Errc::Io,
               "can't " + doing + " " + path + " (" + systemReason(errnum) + "): " + advice);
}

// Whether `errnum` says the disk, or the user's share of it (a quota, where there are quotas), is
// full.
inline bool diskFull(int errnum) {
#ifdef EDQUOT
  if (errnum == EDQUOT) return true;
#endif
  return errnum == ENOSPC;
}

// The error of a file the run writes (a part, the readme). `doing` is «create», «write» or the
// like; never a system call's name.
inline Error fileError(const std::string& doing, const std::string& path, int errnum = errno) {
  std::string advice = "choose another target folder";
  if (diskFull(errnum)) {
    advice = "free space on its disk, or choose another target folder";
  } else if (errnum == EACCES || errnum == EPERM) {
    advice = "check the folder's permissions, or choose another target folder";
  }
  return Error(Errc::Io,
               "can't " + doing + " " + path + " (" + systemReason(errnum) + "): " + advice);
}

// What the caller of a run is told when the target folder cannot take its files, in the words of
// someone choosing a folder: «can't write to the folder /data/out (permission denied): choose
// another target folder». `doing` is «write to», «make» or «read». Never our lock file's name.
inline Error targetFolderError(const std::string& doing, const std::string& folder,
                               int errnum = errno) {
  if (errnum == ENOTDIR) {
    return Error(Errc::TargetNotFolder,
                 folder + " is a file, not a folder: choose another target folder");
  }
  return Error(Errc::Io, "can't " + doing + " the folder " + folder + " (" + systemReason(errnum) +
                             "): choose another target folder");
}

}  // namespace halvorix
