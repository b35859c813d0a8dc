// A reading-chain header that reaches out into placement: the layering check must refuse it.
#include "core/split/placement.h"
