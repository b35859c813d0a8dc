# One interface target with the warning flags; every target links it PRIVATE.
add_library(halvorix_warnings INTERFACE)
target_compile_options(halvorix_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
add_library(halvorix::warnings ALIAS halvorix_warnings)
