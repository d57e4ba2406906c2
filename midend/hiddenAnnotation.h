#ifndef MIDEND_HIDDENANNOTATION_H_
#define MIDEND_HIDDENANNOTATION_H_

#include "ir/ir.h"

namespace P4 {

/// The one annotation of the actions and tables the mid end makes up: the
/// control plane is not to see them.
inline IR::Vector<IR::Annotation> hiddenAnnotations() {
    IR::Vector<IR::Annotation> result;
    result.push_back(new IR::Annotation(IR::ID(IR::Annotation::hiddenAnnotation), {}, false));
    return result;
}

/// The name of the method that applies a table, control or parser.
inline IR::ID applyMethodName() { return IR::ID(cstring("apply")); }

}  // namespace P4

#endif  // MIDEND_HIDDENANNOTATION_H_
