#ifndef FRONTENDS_P4_SIDEEFFECTORDERING_H_
#define FRONTENDS_P4_SIDEEFFECTORDERING_H_

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/sideEffects.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/ordered_map.h"
#include "lib/ordered_set.h"

namespace P4 {

/// Whether an exit stands in an action or control (the node, and the
/// control whose names its body sees), or in what it calls.
using ExitingCallees = std::map<std::pair<const IR::Node*, const IR::P4Control*>, bool>;

/// What a call writes: the expressions of its out and inout arguments, or
/// `everything` when it applies a table.
class GetWrittenExpressions : public Inspector, public ResolutionContext {
    TypeMap* typeMap;

 public:
    static const IR::Expression* everything;
    ordered_set<const IR::Expression*> written;

    explicit GetWrittenExpressions(TypeMap* typeMap);
    using Inspector::init_apply;
    profile_t init_apply(const IR::Node* root) override {
        written.clear();
        open.clear();
        return Inspector::init_apply(root);
    }
    bool preorder(const IR::MethodCallExpression* expression) override;
    void postorder(const IR::MethodCallExpression* expression) override;
    /// Forgets what was written under the calls met. The caller keeps them
    /// while it handles one call and the calls nested in it, which are met
    /// again in the same place: nested n deep, they are walked once, not
    /// once per call around them.
    void forgetCalls() { writtenUnder.clear(); }

 private:
    /// What each call met writes, itself and the calls in its arguments,
    /// in the order the walk finds them.
    absl::flat_hash_map<const IR::MethodCallExpression*, std::vector<const IR::Expression*>>
        writtenUnder;
    /// The same for each call under way.
    std::vector<std::vector<const IR::Expression*>> open;
    void add(const IR::Expression* e);
};

/// Moves every subexpression with a side effect whose value is used in a
/// larger expression into an assignment to a fresh temporary placed right
/// before the statement; passes call arguments through temporaries where
/// the order of copy-in and copy-out could be seen.
class DoSimplifyExpressions : public Transform, P4WriteContext, public ResolutionContext {
    MinimalNameGenerator nameGen;
    TypeMap* typeMap;
    ordered_set<const IR::Expression*>* added;
    IR::IndexedVector<IR::Declaration> toInsert;
    IR::IndexedVector<IR::StatOrDecl> statements;
    ordered_set<const IR::Expression*> temporaries;
    /// Set when the call of a method-call statement was moved into `statements`.
    bool callMovedOut = false;
    /// Kept for the whole walk: each keeps its name tables between questions.
    mutable SideEffects sideEffects;
    /// Operands of a deep expression are asked about again at every
    /// operation above them.
    mutable CallFreeExpressions callFree;
    /// Set while the left side of an assignment whose right side has side
    /// effects is visited: its indexes go into temporaries.
    bool indexesFirst = false;
    /// The calls being handled, each inside the one before.
    int callsUnderWay = 0;
    /// What the walk found of the actions and controls it searched for exits.
    ExitingCallees exitingCallees;
    /// Lets go of what the walk kept about the program.
    void forgetWalk();
    GetWrittenExpressions writtenBy;

    bool hasSideEffects(const IR::Expression* e) const;
    const IR::Type* typeOf(const IR::Expression* e) const { return typeMap->getType(e, true); }
    void setType(const IR::Expression* e, const IR::Type* type) { typeMap->setType(e, type); }
    /// Replaces the statement by a block of the pending statements and itself.
    const IR::Node* wrap(const IR::Statement* statement);
    const IR::Node* shortCircuit(IR::Operation_Binary* expression);
    bool underArgument() const;
    bool isTableTestInPlace(const IR::Expression* member) const;
    const IR::BlockStatement* prependDeclarations(const IR::BlockStatement* body);
    const IR::Node* leftAlone(const IR::Node* node) {
        prune();
        return node;
    }

 public:
    DoSimplifyExpressions(TypeMap* typeMap, ordered_set<const IR::Expression*>* added);

    cstring createTemporary(const IR::Type* type);
    const IR::Expression* addAssignment(Util::SourceInfo srcInfo, cstring varName,
                                        const IR::Expression* expression);
    bool mayAlias(const IR::Expression* left, const IR::Expression* right,
                  const Visitor_Context* ctxt) const;
    bool containsHeaderType(const IR::Type* type) const;

    profile_t init_apply(const IR::Node* root) override;
    using Transform::end_apply;
    void end_apply(const IR::Node* root) override;

    const IR::Node* preorder(IR::Literal* e) override {
        prune();
        return e;
    }
    const IR::Node* preorder(IR::ConstructorCallExpression* e) override {
        prune();
        return e;
    }
    const IR::Node* preorder(IR::Property* p) override {
        prune();
        return p;
    }
    const IR::Node* preorder(IR::Annotation* a) override {
        prune();
        return a;
    }
    /// Compile-time values, which the specialisation and the constant
    /// folding compute: a conditional there made into a temporary set at
    /// run time would be no compile-time value. Constructor arguments,
    /// parameter default values, constant initializers and switch labels.
    const IR::Node* preorder(IR::Declaration_Instance* d) override;
    const IR::Node* preorder(IR::Parameter* p) override { return leftAlone(p); }
    const IR::Node* preorder(IR::Declaration_Constant* d) override { return leftAlone(d); }
    const IR::Node* preorder(IR::SwitchCase* c) override;
    const IR::Node* preorder(IR::Operation_Unary* e) override;
    const IR::Node* preorder(IR::Operation_Binary* e) override;
    const IR::Node* preorder(IR::LAnd* e) override { return shortCircuit(e); }
    const IR::Node* preorder(IR::LOr* e) override { return shortCircuit(e); }
    const IR::Node* preorder(IR::Mux* e) override;
    const IR::Node* preorder(IR::Member* e) override;
    const IR::Node* preorder(IR::ArrayIndex* e) override;
    const IR::Node* preorder(IR::ListExpression* e) override;
    const IR::Node* preorder(IR::StructExpression* e) override;
    const IR::Node* preorder(IR::MethodCallExpression* e) override;
    const IR::Node* postorder(IR::Expression* e) override;

    const IR::Node* preorder(IR::BaseAssignmentStatement* s) override;
    const IR::Node* postorder(IR::BaseAssignmentStatement* s) override;
    const IR::Node* postorder(IR::ReturnStatement* s) override;
    const IR::Node* postorder(IR::Declaration_Variable* d) override;
    const IR::Node* preorder(IR::MethodCallStatement* s) override;
    const IR::Node* postorder(IR::MethodCallStatement* s) override;
    const IR::Node* preorder(IR::IfStatement* s) override;
    const IR::Node* preorder(IR::SwitchStatement* s) override;
    const IR::Node* preorder(IR::ForStatement* s) override;
    const IR::Node* preorder(IR::ForInStatement* s) override;
    const IR::Node* preorder(IR::SelectExpression* e) override;
    const IR::Node* postorder(IR::ParserState* s) override;
    const IR::Node* postorder(IR::P4Control* c) override;
    const IR::Node* postorder(IR::P4Parser* p) override;
    const IR::Node* postorder(IR::P4Action* a) override;
    const IR::Node* postorder(IR::Function* f) override;
};

/// Computes the key of a table with side effects into variables declared
/// before it, assigned before every application of the table.
class KeySideEffect : public Transform, public ResolutionContext {
    struct TableInsertions {
        std::vector<const IR::Declaration_Variable*> declarations;
        std::vector<const IR::AssignmentStatement*> statements;
    };
    MinimalNameGenerator nameGen;
    TypeMap* typeMap;
    std::map<const IR::P4Table*, TableInsertions*> insertions;
    std::set<const IR::P4Table*>* invokedInKey;
    /// Kept for the whole walk, as in DoSimplifyExpressions.
    SideEffects sideEffects;
    HasTableApply tableApplied;

 public:
    KeySideEffect(TypeMap* typeMap, std::set<const IR::P4Table*>* invokedInKey)
        : typeMap(typeMap),
          invokedInKey(invokedInKey),
          sideEffects(typeMap),
          tableApplied(typeMap) {
        setName("KeySideEffect");
    }
    profile_t init_apply(const IR::Node* root) override;
    using Transform::end_apply;
    void end_apply(const IR::Node* root) override;
    virtual const IR::Node* doStatement(const IR::Statement* statement,
                                        const IR::Expression* expression,
                                        const Visitor_Context* ctxt);

    /// No table is applied in a parser, an action or a function: nothing
    /// there changes.
    const IR::Node* preorder(IR::P4Parser* parser) override {
        prune();
        return parser;
    }
    const IR::Node* preorder(IR::P4Action* action) override {
        prune();
        return action;
    }
    const IR::Node* preorder(IR::Function* function) override {
        prune();
        return function;
    }
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::P4Table* table) override;
    const IR::Node* preorder(IR::Key* key) override;
    const IR::Node* postorder(IR::KeyElement* element) override;
    const IR::Node* postorder(IR::P4Table* table) override;
    const IR::Node* postorder(IR::MethodCallStatement* s) override {
        return doStatement(s, s->methodCall, getContext());
    }
    const IR::Node* postorder(IR::IfStatement* s) override {
        return doStatement(s, s->condition, getContext());
    }
    const IR::Node* postorder(IR::SwitchStatement* s) override {
        return doStatement(s, s->expression, getContext());
    }
    const IR::Node* postorder(IR::BaseAssignmentStatement* s) override {
        return doStatement(s, s->right, getContext());
    }
};

/// Makes the order of evaluation explicit, repeated until nothing changes.
class SideEffectOrdering : public PassRepeated {
    /// Only asked for membership, never walked.
    std::set<const IR::P4Table*> invokedInKey;
    ordered_set<const IR::Expression*> added;

 public:
    SideEffectOrdering(TypeMap* typeMap, bool skipSideEffectOrdering,
                       TypeChecking* typeChecking = nullptr);
};

}  // namespace P4

#endif  // FRONTENDS_P4_SIDEEFFECTORDERING_H_
