#ifndef MIDEND_SIMPLIFYEXTERNMETHOD_H_
#define MIDEND_SIMPLIFYEXTERNMETHOD_H_

#include <utility>
#include <vector>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Moves each extern call that is a part of a larger expression into an
/// assignment to a fresh temporary just before its statement: the target
/// runs extern calls as statements of their own. Parsers are left alone,
/// and so are calls that lie in no statement (initializers, table keys and
/// properties, constructor arguments), which have no place to go.
class SimplifyExternMethodCalls : public CodeTransform, public ResolutionContext {
    TypeMap *typeMap;
    MinimalNameGenerator tempNameGen;
    std::vector<const IR::Declaration_Variable *> pendingDeclarations;
    /// Each with the statement (as the walk reached it) that it goes before.
    std::vector<std::pair<const IR::Node *, const IR::AssignmentStatement *>> pendingAssignments;

    /// The statement whose expression holds the node being visited; null in
    /// a declaration, a table or anywhere else outside a statement.
    const IR::Node *enclosingStatement() const;

 public:
    using CodeTransform::preorder;
    explicit SimplifyExternMethodCalls(TypeMap *typeMap);
    profile_t init_apply(const IR::Node *root) override;
    const IR::Node *postorder(IR::Statement *statement) override;
    const IR::Node *preorder(IR::MethodCallExpression *call) override;
    const IR::Node *preorder(IR::P4Parser *parser) override;
    // A call in a table lies in no statement: it stays.
    const IR::Node *preorder(IR::P4Table *table) override {
        prune();
        return table;
    }
    const IR::Node *postorder(IR::BlockStatement *block) override;
    void end_apply() override;
};

}  // namespace P4

#endif  // MIDEND_SIMPLIFYEXTERNMETHOD_H_
