#pragma once

#include <string>

namespace halvorix::platform {

// Paths travel through the program as UTF-8; Windows' own calls take them as UTF-16. Elsewhere
// these are never called.
std::wstring widePath(const std::string& utf8);
std::string narrowPath(const std::wstring& utf16);

}  // namespace halvorix::platform
