/*
 * Turns a size typed by the user into a byte count, and into words for a hint or the readme.
 * numberAndUnit splits the text for all three public functions and checks nothing, so refusing
 * malformed numbers and unknown units is left to parseSize.
 */
#include "cli/sizeargument.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/sql/text.h"

namespace halvorix::cli {

namespace {

using sql::equalsIgnoringCase;

// Whether unit is the prefix alone or with "b" or "ib" ("k", "kb", "kib"), in any letter case.
bool isUnit(std::string_view unit, char prefix) {
  const std::string alone(1, prefix);
  return equalsIgnoringCase(unit, alone) || equalsIgnoringCase(unit, alone + "b") ||
         equalsIgnoringCase(unit, alone + "ib");
}

// The size's number and its unit, the blanks between them dropped: «1.5 MB» gives «1.5», «MB».
std::pair<std::string, std::string_view> numberAndUnit(std::string_view text) {
  std::size_t end = 0;
  // Takes digits and dots in any arrangement; a sign or a leading blank leaves the number empty.
  while (end < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
    ++end;
  }
  std::string_view unit = text.substr(end);
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  return {std::string(text.substr(0, end)), unit};
}

}  // namespace

Result<std::uint64_t> parseSize(std::string_view text) {
  const Error invalid("invalid size \"" + std::string(text) +
                      "\": give a whole number of bytes or a number with K, M or G");
  const auto [number, unit] = numberAndUnit(text);
  // Refuses «.5», «1.» and «1.2.3»; the empty test comes first because front and back need a
  // character.
  if (number.empty() || number.front() == '.' || number.back() == '.' ||
      number.find('.') != number.rfind('.')) {
    return invalid;
  }

  double factor = 1;
  if (unit.empty() || equalsIgnoringCase(unit, "b")) {
    if (number.find('.') != std::string::npos) {  // bytes are whole
      // The hint is empty once a unit is given, so «1.5b» gets the general message.
      if (unit.empty()) {
        return Error("invalid size \"" + std::string(text) + "\": a number of bytes is whole; " +
                     bareNumberHint(text));
      }
      return invalid;
    }
  } else if (isUnit(unit, 'k')) {
    factor = 1024.0;
  } else if (isUnit(unit, 'm')) {
    factor = 1024.0 * 1024.0;
  } else if (isUnit(unit, 'g')) {
    factor = 1024.0 * 1024.0 * 1024.0;
  } else {
    return invalid;
  }

  // Plain bytes stay integers, since a double holds every whole number exactly only up to 2^53.
  if (factor == 1) {
    errno = 0;
    char* stop = nullptr;
    const unsigned long long v = std::strtoull(number.c_str(), &stop, 10);
    if (errno == ERANGE) return Error("size \"" + std::string(text) + "\" is too large");
    return static_cast<std::uint64_t>(v);
  }
  // Fractions of a byte are dropped: 1.3K is 1331.2 and gives 1331.
  const double bytes = std::floor(std::strtod(number.c_str(), nullptr) * factor);
  // The limit is 2^64, tested before the cast because converting a larger value is undefined.
  // 17179869184G is exactly 2^64 and is refused.
  if (!(bytes < 18446744073709551616.0)) {
    return Error("size \"" + std::string(text) + "\" is too large");
  }
  return static_cast<std::uint64_t>(bytes);
}

std::string bareNumberHint(std::string_view text) {
  const auto [number, unit] = numberAndUnit(text);
  if (number.empty() || !unit.empty()) return {};
  return "did you mean " + number + "M?";
}

std::string describeSize(std::string_view text) {
  const auto [number, unit] = numberAndUnit(text);
  if (unit.empty() || equalsIgnoringCase(unit, "b")) return number + " bytes";
  const char prefix = static_cast<char>(std::toupper(static_cast<unsigned char>(unit.front())));
  // Among the units parseSize accepts, only the «ib» forms have three letters: «64k» gives «64
  // KB», «1.5mib» gives «1.5 MiB».
  return number + " " + prefix + (unit.size() == 3 ? "iB" : "B");
}

}  // namespace halvorix::cli
