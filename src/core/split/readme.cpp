/*
 * Puts the README text together from the dump's path, the part size limit and the caller's unit
 * and version, then writes it into the target directory, stopping at the first error.
 */
#include "configproduction.h"
#include "core/split/partfile.h"
#include "core/split/splitter.h"

namespace halvorix::core {

MaybeError Splitter::CreateReadme(const std::string& sizeUnit, const std::string& version) const {
  const std::string path = targetPath + "/README.md";
  // Whole mebibytes, rounded down: 10,485,760 bytes print as 10. sizeUnit is just the text put
  // after it.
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
  partFile file;
  if (auto err = file.create(path)) return err;
  if (auto err = file.write(text)) return err;
  return file.close();
}

}  // namespace halvorix::core
