#ifndef BACKENDS_COMMON_PARSEPORTABLEARCHITECTURE_H_
#define BACKENDS_COMMON_PARSEPORTABLEARCHITECTURE_H_

#include "backends/common/portableProgramStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// The base of the passes that bind a portable architecture's package to
/// the program's blocks.
class ParsePortableArchitecture : public Inspector {
 protected:
    PortableProgramStructure *structure;

 public:
    explicit ParsePortableArchitecture(PortableProgramStructure *structure)
        : structure(structure) {}

    /// Visits the blocks among the toplevel's values, nothing else.
    bool preorder(const IR::ToplevelBlock *block) override {
        for (const auto &entry : block->constantValue)
            if (entry.second != nullptr && entry.second->is<IR::Block>())
                visit(entry.second->to<IR::Block>());
        return false;
    }
};

}  // namespace P4

#endif  // BACKENDS_COMMON_PARSEPORTABLEARCHITECTURE_H_
