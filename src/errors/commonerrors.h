#pragma once

#include "errors/error.h"

namespace halvorix {

// Errors that more than one room gives, with the code their callers act on.

inline const Error canceledError{Errc::Canceled, "canceled"};

inline const Error binaryInputError{Errc::BinaryInput,
                                    "the file to split is binary but must be a text file"};

}  // namespace halvorix
