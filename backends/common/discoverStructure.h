#ifndef BACKENDS_COMMON_DISCOVERSTRUCTURE_H_
#define BACKENDS_COMMON_DISCOVERSTRUCTURE_H_

#include "backends/common/programStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Records the program-wide facts that do not depend on the architecture:
/// every action with its control, parameter positions, the parameters of
/// lists outside actions, error codes and match kinds.
class DiscoverStructure : public Inspector {
    ProgramStructure *structure;

 public:
    explicit DiscoverStructure(ProgramStructure *structure) : structure(structure) {
        setName("DiscoverStructure");
    }

    // Expressions, tables and statements other than blocks hold none of
    // what is sought; a block may (an instance's initializer holds functions).
    bool preorder(const IR::Expression *) override { return false; }
    bool preorder(const IR::P4Table *) override { return false; }
    bool preorder(const IR::Statement *) override { return false; }
    bool preorder(const IR::BlockStatement *) override { return true; }
    void postorder(const IR::ParameterList *parameters) override;
    void postorder(const IR::P4Action *action) override;
    void postorder(const IR::Type_Error *errors) override;
    void postorder(const IR::Declaration_MatchKind *kinds) override;
};

}  // namespace P4

#endif  // BACKENDS_COMMON_DISCOVERSTRUCTURE_H_
