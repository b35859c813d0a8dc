/*
 * Tells a split's own files from other files by their names alone; the folder check covers the top
 * level of the folder and stops at the first visible name that is not the split's.
 */
#include "core/output/otherfiles.h"

#include <filesystem>
#include <system_error>

namespace halvorix::output {

bool isSplitFileName(std::string_view name, std::string_view partName) {
  if (name == "README.md") return true;
  if (name.starts_with(".halvorix-split-")) return true;
  if (!name.starts_with(partName) || name.size() <= partName.size() ||
      name[partName.size()] != '_') {
    return false;
  }
  std::string_view rest = name.substr(partName.size() + 1);
  if (rest == "README.md" || rest == "INCOMPLETE.txt") return true;
  for (const std::string_view extension : {".sql", ".sql.gz"}) {
    if (rest.ends_with(extension)) {
      // For parts named shop, shop_07.sql.gz does not end in the first extension, and the second
      // leaves 07; shop_.sql leaves nothing and is refused.
      const std::string_view digits = rest.substr(0, rest.size() - extension.size());
      return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    }
  }
  return false;
}

bool holdsOtherFiles(const std::string& dir, const std::string& partName) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with('.') && !isSplitFileName(name, partName)) return true;
  }
  return false;
}

}  // namespace halvorix::output
