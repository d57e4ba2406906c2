#ifndef MIDEND_HIDDENANNOTATION_H_
#define MIDEND_HIDDENANNOTATION_H_

#include <set>

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// The one annotation of the actions and tables the mid end makes up: the
/// control plane is not to see them.
inline IR::Vector<IR::Annotation> hiddenAnnotations() {
    IR::Vector<IR::Annotation> result;
    result.push_back(new IR::Annotation(IR::ID(IR::Annotation::hiddenAnnotation), {}, false));
    return result;
}

/// The control-plane names of the program's tables. The pipeline names a
/// table the mid end makes up by its own name, so a name made up for one is
/// not to be among these: two tables of the pipeline would share it.
class TableControlPlaneNames : public Inspector {
 public:
    std::set<cstring> names;
    bool preorder(const IR::P4Table* table) override {
        names.insert(table->controlPlaneName());
        return false;
    }
};

/// The name of the method that applies a table, control or parser.
inline IR::ID applyMethodName() { return IR::ID(cstring("apply")); }

}  // namespace P4

#endif  // MIDEND_HIDDENANNOTATION_H_
