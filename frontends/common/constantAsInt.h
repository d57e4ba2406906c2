#ifndef FRONTENDS_COMMON_CONSTANTASINT_H_
#define FRONTENDS_COMMON_CONSTANTASINT_H_

#include <climits>

#include "ir/ir.h"
#include "lib/error.h"

namespace P4 {

/// The value of an index, width or size constant as an int; out of range it
/// is reported and `outOfRange` is used.
inline int constantAsInt(const IR::Constant* constant, int outOfRange) {
    if (constant->fitsInt()) return static_cast<int>(constant->value);
    ::P4::error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
    return outOfRange;
}

/// As above, with the nearest int used out of range.
inline int constantAsInt(const IR::Constant* constant) {
    return constantAsInt(constant, constant->value < 0 ? INT_MIN : INT_MAX);
}

}  // namespace P4

#endif  // FRONTENDS_COMMON_CONSTANTASINT_H_
