/*
 * Shows errors and messages through the caller's Dialogs and turns typed text into a 64-bit
 * integer. ParseInt makes one pass over the text and returns either the number or an Error whose
 * message quotes the input through quote, so odd bytes in it stay readable. No state is kept
 * between calls.
 */
#include "ui/gui/utils.h"

#include <QDebug>
#include <cstdio>
#include <limits>

namespace halvorix::gui {

void ShowError(Dialogs& dialogs, const Error& err, const Error& ignoreError, QWidget* parent) {
  qCritical().noquote() << "Error:" << QString::fromStdString(err.Message());
  if (err.Message() != ignoreError.Message()) {
    dialogs.ShowErrorDialog(err, parent);
  }
}

void ShowInfo(Dialogs& dialogs, const QString& title, const QString& message, QWidget* parent) {
  dialogs.ShowInfoDialog(title, message, parent);
}

namespace {

// text in double quotes, with quotes, backslashes and control characters escaped.
std::string quote(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // negative and count as below 0x20. Such bytes, as in UTF-8 text, are copied unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          // Room for the backslash, the x, two hex digits and the closing null.
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

}  // namespace

Result<std::int64_t> ParseInt(const std::string& text) {
  auto fail = [&text](const char* reason) {
    return Error("ParseInt: parsing " + quote(text) + ": " + reason);
  };
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    i = 1;
  }
  // Reached for empty text and for a lone sign.
  if (i == text.size()) {
    return fail("invalid syntax");
  }
  // Accumulate the magnitude, which may be one more than the largest positive value.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  bool outOfRange = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      return fail("invalid syntax");
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests magnitude * 10 + digit > limit without overflowing. For a last digit of 8 after
    // 922337203685477580, the positive limit gives 922337203685477579 here and fails, while the
    // negative limit gives 922337203685477580 and passes.
    if (magnitude > (limit - digit) / 10) {
      outOfRange = true;  // keep reading: a later non-digit makes it a syntax error instead
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (outOfRange) {
    return fail("value out of range");
  }
  if (negative) {
    // Negated while unsigned, since the magnitude 2^63 has no positive int64 form; the wrapped
    // value converts to the smallest int64.
    return static_cast<std::int64_t>(0 - magnitude);
  }
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace halvorix::gui
