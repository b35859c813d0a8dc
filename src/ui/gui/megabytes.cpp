/*
 * Turns the text of a size field into bytes: it checks the characters, converts them without
 * regard to the locale, and checks the range before scaling.
 */
#include "ui/gui/megabytes.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>

namespace halvorix::gui {

Result<std::uint64_t> parseMegabytes(const std::string& text) {
  std::string_view number = text;
  if (!number.empty() && number.front() == '+') {
    number.remove_prefix(1);
  }
  const auto points = std::count(number.begin(), number.end(), '.');
  // More characters than points means at least one digit: "" and "." fail, ".5" passes. The strict
  // character set also keeps out "inf", "nan" and "1e3", which from_chars would take.
  const bool digitsAndOnePoint = points <= 1 && number.size() > static_cast<std::size_t>(points) &&
                                 std::all_of(number.begin(), number.end(), [](char c) {
                                   return c == '.' || (c >= '0' && c <= '9');
                                 });
  if (!digitsAndOnePoint) {
    return Error("the maximum file size \"" + text +
                 "\" is not a number of megabytes such as 2 or 1.5");
  }
  double megabytes = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), megabytes);
  // The range check must come before the cast, which is undefined for a double that does not fit.
  if (ec != std::errc() || megabytes < minimumFileSizeMB ||
      megabytes > static_cast<double>(maximumFileSizeMB)) {
    return Error("the maximum file size must be from 0.001 to 17592186044415 megabytes");
  }
  // Exact for every whole number of megabytes in range: below 2^53, scaled by 2^20.
  return static_cast<std::uint64_t>(megabytes * static_cast<double>(bytesPerMegabyte));
}

}  // namespace halvorix::gui
