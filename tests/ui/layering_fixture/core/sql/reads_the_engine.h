// A reading-chain header that reaches out into the split engine: the layering check must refuse it.
#include "core/split/splitter.h"
