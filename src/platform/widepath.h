#pragma once

#include <filesystem>
#include <string>

namespace halvorix::platform {

// A UTF-8 path as std::filesystem takes it, and back: on Windows its native form is UTF-16, and
// its narrow form the system's code page, which is not what the program carries.
std::filesystem::path pathOf(const std::string& utf8);
std::string utf8Of(const std::filesystem::path& path);

// Paths travel through the program as UTF-8; Windows' own calls take them as UTF-16. Elsewhere
// these are never called.
std::wstring widePath(const std::string& utf8);
std::string narrowPath(const std::wstring& utf16);

}  // namespace halvorix::platform
