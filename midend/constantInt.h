#ifndef MIDEND_CONSTANTINT_H_
#define MIDEND_CONSTANTINT_H_

#include <climits>

#include "ir/ir.h"
#include "lib/error.h"

namespace P4 {

/// The value of an index or size constant as an int; out of range it is
/// reported and the nearest int is used.
inline int constantAsInt(const IR::Constant* constant) {
    if (constant->fitsInt()) return static_cast<int>(constant->value);
    ::P4::error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
    return constant->value < 0 ? INT_MIN : INT_MAX;
}

}  // namespace P4

#endif  // MIDEND_CONSTANTINT_H_
