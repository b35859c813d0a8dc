/*
 * Turns the text of a maximum part size into a byte count and a description, for two syntaxes. The
 * command line's form is cut into number and unit, scaled by 1024, then described from the same
 * text; the window's form is checked character by character and read as megabytes. Both end at one
 * minimum check, and what either refuses comes back as a usage error, not an exception.
 */
#include "core/run/partsize.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/sql/text.h"

namespace halvorix::run {

namespace {

using sql::equalsIgnoringCase;

// Bytes per megabyte of the window's size.
constexpr std::uint64_t bytesPerMegabyte = 1048576;
// The largest size in megabytes whose byte count fits 64 bits: 2^44 - 1.
constexpr std::int64_t maximumMegabytes = 17592186044415;

// Whether unit is the prefix alone or with "b" or "ib" ("k", "kb", "kib"), in any letter case.
bool isUnit(std::string_view unit, char prefix) {
  const std::string alone(1, prefix);
  return equalsIgnoringCase(unit, alone) || equalsIgnoringCase(unit, alone + "b") ||
         equalsIgnoringCase(unit, alone + "ib");
}

// The size's number and its unit, the blanks between them dropped: «1.5 MB» gives «1.5», «MB».
std::pair<std::string, std::string_view> numberAndUnit(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
    ++end;
  }
  std::string_view unit = text.substr(end);
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  // The number is copied because strtoull and strtod need a terminated string; the unit is a view
  // into the caller's text and must not outlive it.
  return {std::string(text.substr(0, end)), unit};
}

// The bytes of the command line's size, before the minimum is checked.
Result<std::uint64_t> bytesOf(std::string_view text) {
  const Error invalid(Errc::Usage,
                      "invalid size \"" + std::string(text) +
                          "\": give a whole number of bytes or a number with K, M or G");
  const auto [number, unit] = numberAndUnit(text);
  // Refuses «K», «.5K», «2.K» and «1.2.3K». What passes is digits with at most one point between
  // them, so the conversions below use up the whole number and never meet a sign.
  if (number.empty() || number.front() == '.' || number.back() == '.' ||
      number.find('.') != number.rfind('.')) {
    return invalid;
  }

  double factor = 1;
  if (unit.empty() || equalsIgnoringCase(unit, "b")) {
    if (number.find('.') != std::string::npos) {  // bytes are whole
      if (unit.empty()) {
        return Error(Errc::Usage, "invalid size \"" + std::string(text) +
                                      "\": a number of bytes is whole; " + bareNumberHint(text));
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

  const Error tooLarge(Errc::Usage, "size \"" + std::string(text) + "\" is too large");
  // Plain bytes are read as an integer, since a double is exact only up to 2^53. strtoull tells an
  // overflow by errno and leaves it alone on success, hence the reset before the call.
  if (factor == 1) {
    errno = 0;
    char* stop = nullptr;
    const unsigned long long v = std::strtoull(number.c_str(), &stop, 10);
    if (errno == ERANGE) return tooLarge;
    return static_cast<std::uint64_t>(v);
  }
  const double bytes = std::floor(std::strtod(number.c_str(), nullptr) * factor);
  // The bound is 2^64: converting a double that large to 64 bits is undefined, so it is refused
  // before the cast. «1.5K» gives 1536.
  if (!(bytes < 18446744073709551616.0)) return tooLarge;
  return static_cast<std::uint64_t>(bytes);
}

// The command line's size as the readme tells it: the number as typed and the unit spelt out.
std::string describe(std::string_view text) {
  const auto [number, unit] = numberAndUnit(text);
  if (unit.empty() || equalsIgnoringCase(unit, "b")) return number + " bytes";
  const char prefix = static_cast<char>(std::toupper(static_cast<unsigned char>(unit.front())));
  // Among the accepted units only the «kib» form has three letters: «64k» and «64kb» become «64
  // KB», «64kib» becomes «64 KiB».
  return number + " " + prefix + (unit.size() == 3 ? "iB" : "B");
}

}  // namespace

MaybeError checkMaxPartSize(std::uint64_t maxPartSize) {
  if (maxPartSize >= split::minimumPartSize) return std::nullopt;
  return Error(Errc::Usage, "the maximum part size must be at least " +
                                std::to_string(split::minimumPartSize) + " bytes");
}

Result<PartSize> PartSize::parse(std::string_view text) {
  const Result<std::uint64_t> bytes = bytesOf(text);
  if (!bytes) return bytes.error();
  if (MaybeError err = checkMaxPartSize(*bytes)) {
    const std::string hint = bareNumberHint(text);
    // The hint is empty when a unit was given, and the message then stands without the colon.
    return Error(Errc::Usage, err->message() + (hint.empty() ? "" : ": " + hint));
  }
  return PartSize{*bytes, describe(text)};
}

Result<PartSize> PartSize::fromMegabytes(std::string_view text) {
  std::string_view number = text;
  // from_chars takes no leading plus, so one is dropped here; a second one fails the digit check.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  const auto points = std::count(number.begin(), number.end(), '.');
  // More characters than points means at least one digit: «.5» passes, «.» and an empty text do
  // not.
  const bool digitsAndOnePoint = points <= 1 && number.size() > static_cast<std::size_t>(points) &&
                                 std::all_of(number.begin(), number.end(), [](char c) {
                                   return c == '.' || (c >= '0' && c <= '9');
                                 });
  // Also keeps out what from_chars would accept, such as «1e3», «inf» or a minus.
  if (!digitsAndOnePoint) {
    return Error(Errc::Usage, "the maximum file size \"" + std::string(text) +
                                  "\" is not a number of megabytes such as 2 or 1.5");
  }
  const Error outOfRange(Errc::Usage, "the maximum file size must be from 0.001 to " +
                                          std::to_string(maximumMegabytes) + " megabytes");
  double megabytes = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), megabytes);
  // Must come before the cast: the largest value allowed scales to 2^64 - 2^20, which still fits.
  if (ec != std::errc() || megabytes > static_cast<double>(maximumMegabytes)) return outOfRange;
  // Exact for every whole number of megabytes in range: below 2^53, scaled by 2^20.
  const auto bytes = static_cast<std::uint64_t>(megabytes * static_cast<double>(bytesPerMegabyte));
  // An error here means below the minimum; its message in bytes is replaced by the range in
  // megabytes.
  if (checkMaxPartSize(bytes)) return outOfRange;
  return PartSize{bytes, std::string(text) + " MB"};
}

std::string bareNumberHint(std::string_view text) {
  const auto [number, unit] = numberAndUnit(text);
  if (number.empty() || !unit.empty()) return {};
  return "did you mean " + number + "M?";
}

}  // namespace halvorix::run
