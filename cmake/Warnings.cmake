# One interface target with the warning flags; every target links it PRIVATE.
add_library(halvorix_warnings INTERFACE)
target_compile_options(halvorix_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  # GCC 12 reports std::string concatenations at -O3 as overlapping memcpy (GCC bug 105651).
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
add_library(halvorix::warnings ALIAS halvorix_warnings)
