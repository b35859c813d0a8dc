#pragma once

#include <string_view>

namespace halvorix::input {

// Whether `s` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view s);

}  // namespace halvorix::input
