#ifndef MIDEND_TABLEIMPLEMENTATION_H_
#define MIDEND_TABLEIMPLEMENTATION_H_

#include "ir/ir.h"

namespace P4 {

/// The name of the instance that `table`'s implementation property (an
/// action profile or selector) names; null when it names none.
const IR::PathExpression* implementationInstance(const IR::P4Table* table);

/// Whether the instance `table`'s implementation names may serve another
/// table too: another table of `control` names it, or it is not one of
/// `control`'s own locals. A shared selector hashes one list of input
/// fields for all its tables.
bool implementationMayBeShared(const IR::P4Table* table, const IR::P4Control* control);

}  // namespace P4

#endif  // MIDEND_TABLEIMPLEMENTATION_H_
