/*
 * Converts paths between the program's UTF-8 strings, std::filesystem and Windows' UTF-16. The
 * Windows conversions call the system twice, first for the length and then for the text.
 */
#include "platform/widepath.h"

#include "platform/osflavour.h"

#if HALVORIX_OS_WINDOWS
#include <windows.h>
#endif

namespace halvorix::platform {

std::filesystem::path pathOf(const std::string& utf8) {
  // char8_t marks the bytes as UTF-8; plain char would be read in the system's code page on
  // Windows.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

#if HALVORIX_OS_WINDOWS

std::wstring widePath(const std::string& utf8) {
  // The system call treats a length of 0 as an error, so empty text returns early.
  if (utf8.empty()) return {};
  // The explicit length leaves out a terminator: the two bytes of "é" give n = 1.
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string narrowPath(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(), n,
                        nullptr, nullptr);
  return narrow;
}

#else

// Copies byte by byte, without decoding UTF-8.
std::wstring widePath(const std::string& utf8) { return std::wstring(utf8.begin(), utf8.end()); }
std::string narrowPath(const std::wstring& utf16) {
  return std::string(utf16.begin(), utf16.end());
}

#endif

}  // namespace halvorix::platform
