#ifndef MIDEND_ELIMINATEINVALIDHEADERS_H_
#define MIDEND_ELIMINATEINVALIDHEADERS_H_

#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Replaces each invalid header (or header union) value by a fresh local
/// variable, invalidated (a header) at the front of the enclosing parser
/// state, action, function or control body.
class DoEliminateInvalidHeaders : public Transform {
    MinimalNameGenerator nameGenerator;
    /// Made since the last flush, in the order made.
    IR::IndexedVector<IR::StatOrDecl> pendingStatements;
    std::vector<const IR::Declaration_Variable *> pendingVariables;

    /// A fresh variable of `type` for `value`; null, after the error
    /// `misplaced` (which begins "%1%%2%"), where no body can take its
    /// declaration.
    const IR::PathExpression *replace(const IR::Expression *value, const IR::Type *type,
                                      const char *misplaced);
    /// The pending declarations and statements, then `components`.
    IR::IndexedVector<IR::StatOrDecl> flushInto(const IR::IndexedVector<IR::StatOrDecl> &components,
                                                bool withVariables);
    const IR::BlockStatement *flushInto(const IR::BlockStatement *body, bool withVariables);

 public:
    DoEliminateInvalidHeaders() {
        setName("DoEliminateInvalidHeaders");
        // An invalid header that inlining shares between two bodies needs
        // a variable declared in each.
        visitSharedOnce = false;
    }
    profile_t init_apply(const IR::Node *root) override;
    const IR::Node *postorder(IR::InvalidHeader *expression) override;
    const IR::Node *postorder(IR::InvalidHeaderUnion *expression) override;
    const IR::Node *postorder(IR::ParserState *state) override;
    const IR::Node *postorder(IR::P4Action *action) override;
    const IR::Node *postorder(IR::Function *function) override;
    const IR::Node *postorder(IR::P4Control *control) override;
};

class EliminateInvalidHeaders : public PassManager {
 public:
    explicit EliminateInvalidHeaders(TypeMap *typeMap, TypeChecking *typeChecking = nullptr);
};

}  // namespace P4

#endif  // MIDEND_ELIMINATEINVALIDHEADERS_H_
