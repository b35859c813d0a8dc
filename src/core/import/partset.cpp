#include "core/import/partset.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace halvorix::import {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view manifestPrefix = ".halvorix-split-";
constexpr std::string_view manifestSuffix = ".parts";

bool toNumber(std::string_view text, std::int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The number of «<name>_<digits>.sql[.gz]», or -1.
std::int64_t numberOf(std::string_view file, std::string_view name) {
  if (!file.starts_with(name) || file.size() <= name.size() || file[name.size()] != '_') return -1;
  std::string_view rest = file.substr(name.size() + 1);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  std::string_view tail = rest.substr(digits);
  if (digits == 0 || (tail != ".sql" && tail != ".sql.gz")) return -1;
  std::int64_t n = -1;
  return toNumber(rest.substr(0, digits), n) ? n : -1;
}

}  // namespace

std::int64_t PartSet::totalBytes() const noexcept {
  std::int64_t total = 0;
  for (const auto& p : parts) total += p.size;
  return total;
}

Result<PartSet> readPartSet(const std::string& folder, const std::string& name) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return Error(Errc::Usage, "There is no folder " + folder +
                                  ": give the folder the split wrote its parts into.");
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(manifestPrefix) && file.ends_with(manifestSuffix) &&
        file.size() > manifestPrefix.size() + manifestSuffix.size()) {
      names.push_back(file.substr(manifestPrefix.size(),
                                  file.size() - manifestPrefix.size() - manifestSuffix.size()));
    }
  }
  if (ec) return Error(Errc::Io, "Can't read the folder " + folder + ": " + ec.message() + ".");
  std::sort(names.begin(), names.end());
  std::string chosen = name;
  if (chosen.empty()) {
    if (names.empty()) {
      return Error(Errc::Usage, "The folder " + folder +
                                    " holds no split set (no .halvorix-split-NAME.parts): give the "
                                    "folder halvorix-split wrote the parts into.");
    }
    if (names.size() > 1) {
      std::string list;
      for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
      return Error(Errc::Usage, "The folder " + folder + " holds several split sets (" + list +
                                    "): say which with --name.");
    }
    chosen = names.front();
  } else if (std::find(names.begin(), names.end(), chosen) == names.end()) {
    return Error(Errc::Usage, "The folder " + folder + " holds no split set named " + chosen +
                                  ": check the name, or leave --name out.");
  }

  const std::string manifest =
      (fs::path(folder) / (std::string(manifestPrefix) + chosen + std::string(manifestSuffix)))
          .string();
  std::ifstream in(manifest, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) return Error(Errc::Io, "Can't read " + manifest + ": check its permissions.");
  std::string line;
  std::getline(text, line);
  if (!line.starts_with("halvorix-split parts ")) {
    return Error(Errc::Other, manifest +
                                  " is not a manifest this version reads: split the dump "
                                  "again with this version.");
  }
  std::getline(text, line);
  if (line != "finished") {
    return Error(Errc::Usage, "The set " + chosen + " in " + folder +
                                  " is incomplete (its split was stopped or is still running): "
                                  "split the dump again, then import the new set.");
  }
  PartSet set{folder, chosen, {}};
  while (std::getline(text, line)) {
    // «SIZE SECONDS NANOSECONDS NAME»
    std::size_t a = line.find(' '), b = line.find(' ', a + 1), c = line.find(' ', b + 1);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos) continue;
    SetPart part;
    if (!toNumber(std::string_view(line).substr(0, a), part.size)) continue;
    part.fileName = line.substr(c + 1);
    part.number = numberOf(part.fileName, chosen);
    if (part.number < 0) continue;  // the readme and other files the split lists
    part.path = (fs::path(folder) / part.fileName).string();
    const auto size = fs::file_size(part.path, ec);
    if (ec) {
      return Error(Errc::Io, "The part " + part.path + " is missing (" + ec.message() +
                                 "): split the dump again, or put the part back.");
    }
    if (static_cast<std::int64_t>(size) != part.size) {
      return Error(Errc::Usage, "The part " + part.path +
                                    " changed since the split wrote it: split the dump again.");
    }
    set.parts.push_back(std::move(part));
  }
  std::sort(set.parts.begin(), set.parts.end(),
            [](const SetPart& x, const SetPart& y) { return x.number < y.number; });
  if (set.parts.empty())
    return Error(Errc::Usage,
                 "The set " + chosen + " in " + folder + " lists no parts: split the dump again.");
  return set;
}

}  // namespace halvorix::import
