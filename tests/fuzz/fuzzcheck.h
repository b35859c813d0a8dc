#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace halvorix::fuzz {

// The input as a C string literal, so that a finding can be pasted into a test.
inline std::string cString(std::string_view bytes) {
  std::string out = "\"";
  bool afterHex = false;  // a hex digit right after «\xNN» would extend the escape
  for (const unsigned char c : bytes) {
    const bool hexDigit =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (afterHex && hexDigit) out += "\"\"";
    afterHex = false;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      afterHex = true;
    }
  }
  return out + "\"";
}

// Reports a failed check with the input (its first 4 KiB) and stops; libFuzzer keeps the whole
// input as a crash file.
[[noreturn]] inline void fail(const std::string& what, std::string_view input) {
  std::fprintf(stderr, "\n*** %s\n*** input (%zu bytes): %s%s\n", what.c_str(), input.size(),
               cString(input.substr(0, 4096)).c_str(), input.size() > 4096 ? " ..." : "");
  std::abort();
}

}  // namespace halvorix::fuzz
