#ifndef MIDEND_REMOVECOMPLEXEXPRESSIONS_H_
#define MIDEND_REMOVECOMPLEXEXPRESSIONS_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

class MethodInstance;

/// In which controls complex expressions are moved into temporaries.
class RemoveComplexExpressionsPolicy {
 public:
    virtual ~RemoveComplexExpressionsPolicy() = default;
    virtual bool convert(const IR::P4Control* control) const = 0;
};

/// Leaves only names, member accesses, array elements and constants as call
/// arguments and select keys; anything else moves into a fresh temporary
/// assigned just before its statement (for select keys, at the end of the
/// state).
class RemoveComplexExpressions : public CodeTransform, public ResolutionContext {
 protected:
    MinimalNameGenerator tempNameGen;
    TypeMap* typeMap;
    RemoveComplexExpressionsPolicy* policy;
    IR::IndexedVector<IR::Declaration> tempDeclarations;
    IR::IndexedVector<IR::StatOrDecl> pendingAssignments;

    /// A copy the walk made of an expression keeps its original's type,
    /// so that it can move into a temporary of that type.
    void keepType(const IR::Expression* expression);
    /// `argument` of the call `instance`, which the call only reads,
    /// simplified as any value is; a target that reads some arguments in a
    /// form of its own says how.
    virtual const IR::Expression* simplifyArgument(const MethodInstance* instance,
                                                   const IR::Argument* argument);
    /// Whether the target reads the select key `key` as it stands, though
    /// it is no name, member or constant; none here.
    virtual bool selectKeyReadAsIs(const IR::Expression*) const { return false; }

 public:
    using CodeTransform::preorder;
    explicit RemoveComplexExpressions(TypeMap* typeMap,
                                      RemoveComplexExpressionsPolicy* policy = nullptr);

    const IR::PathExpression* createTemporary(const IR::Expression* expression);
    const IR::Expression* simplifyExpression(const IR::Expression* expression, bool force);
    /// `expression`, a location a call writes, with its computed stack
    /// indexes moved into temporaries.
    const IR::Expression* simplifyLeftValue(const IR::Expression* expression);
    const IR::Vector<IR::Argument>* simplifyExpressions(const IR::Vector<IR::Argument>* arguments);
    const IR::Vector<IR::Expression>* simplifyExpressions(
        const IR::Vector<IR::Expression>* expressions, bool force);
    const IR::IndexedVector<IR::NamedExpression>* simplifyExpressions(
        const IR::IndexedVector<IR::NamedExpression>* fields);
    const IR::Node* simpleStatement(IR::Statement* statement);

    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* postorder(IR::Expression* expression) override;
    const IR::Node* postorder(IR::Statement* statement) override;
    const IR::Node* postorder(IR::SelectExpression* expression) override;
    const IR::Node* postorder(IR::MethodCallExpression* call) override;
    const IR::Node* preorder(IR::ParserState* state) override;
    const IR::Node* postorder(IR::ParserState* state) override;
    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* postorder(IR::P4Control* control) override;
    // A table's properties hold no statements: a temporary made there
    // would have nowhere to be assigned, and its action arguments are
    // values for the control plane, which must stay as written.
    const IR::Node* preorder(IR::P4Table* table) override;
    const IR::Node* postorder(IR::MethodCallStatement* statement) override;
    // Top-level actions and functions have no control or parser to hold
    // their temporaries: they declare them at the front of their bodies.
    const IR::Node* preorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::P4Action* action) override;
    const IR::Node* preorder(IR::Function* function) override;
    const IR::Node* postorder(IR::Function* function) override;
};

}  // namespace P4

#endif  // MIDEND_REMOVECOMPLEXEXPRESSIONS_H_
