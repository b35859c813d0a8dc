#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "configproduction.h"
#include "core/split/platformerror.h"
#include "core/split/splitter.h"

namespace halvorix::core {

MaybeError Splitter::CreateReadme(const std::string& sizeUnit, const std::string& version) const {
  const std::string path = targetPath + "/README.md";
  const std::string text =
      "Splitted Dump Readme\n"
      "====================\n"
      "\n"
      "This splitted dump was created from the file " +
      sqlFile + " and each part has a maximum file size of " +
      std::to_string(maxFileSize / (1024 * 1024)) + " " + sizeUnit +
      ".\n"
      "\n"
      "To execute the dump, execute the single sql files in numerical order.\n"
      "\n"
      "The splitted dump was created with the Halvorix, Version " +
      version +
      ".\n"
      "\n"
      "Visit [the homepage](" +
      config::homepageURL + ") for more information.\n";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return platformError("open", path);
  MaybeError err = writeAll(fd, text, path);
  ::close(fd);  // a failure to close is not reported
  return err;
}

}  // namespace halvorix::core
