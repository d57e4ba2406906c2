#ifndef MIDEND_PREDICATION_H_
#define MIDEND_PREDICATION_H_

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/cloner.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Removes the if statements of actions: each assignment under them
/// becomes an unconditional one whose value chooses, by the enclosing
/// conditions, between the new value and what the target held. Calls,
/// exit, return and compound assignments under them are reported.
class Predication : public CodeTransform {
 public:
    using CodeTransform::preorder;
    /// Deletes empty statements, and blocks that end up empty.
    class EmptyStatementRemover : public Transform {
     public:
        const IR::Node *postorder(IR::EmptyStatement *) override;
        const IR::Node *postorder(IR::BlockStatement *) override;
    };

    /// Builds the value of one predicated assignment along the branch path.
    class ExpressionReplacer : public Transform {
        Predication &owner;
        const IR::AssignmentStatement *statement;
        const std::vector<bool> &branchPath;
        std::vector<const IR::Expression *> conditions;
        unsigned muxLevel = 0;
        bool visitingIndex = false;

        void visitBranch(IR::Mux *mux, bool then);
        void emplaceExpression(IR::Mux *mux);

     public:
        ExpressionReplacer(Predication &owner, const IR::AssignmentStatement *statement,
                           const std::vector<bool> &branchPath,
                           std::vector<const IR::Expression *> conditions);
        void setVisitingIndex(bool value) { visitingIndex = value; }
        const IR::Node *preorder(IR::Mux *mux) override;
        const IR::Node *postorder(IR::Mux *mux) override;
    };

 private:
    MinimalNameGenerator generator;
    EmptyStatementRemover remover;
    bool inAction = false;
    bool visitingTarget = false;
    unsigned ifDepth = 0;
    unsigned dependencyDepth = 0;
    std::vector<cstring> dependentTargets;
    std::vector<bool> branchPath;
    std::vector<cstring> readNames;
    std::map<cstring, const IR::AssignmentStatement *> latestAssignment;
    std::vector<const IR::AssignmentStatement *> liveAssigns;
    std::vector<const IR::Declaration *> indexDeclarations;
    std::map<cstring, bool> targetIsDependent;
    /// The conditionals this pass built (and their copies): only these are
    /// filled along a branch path; any other `?:` is a value.
    std::set<const IR::Mux *> built;
    /// The program the pass runs on.
    const IR::Node *program = nullptr;
    /// The variables of header, union or stack type, by name, once needed:
    /// a variable that an earlier pass split off a struct has no type on
    /// its uses.
    std::optional<std::set<cstring>> headerVariables;
    /// Whether `statement` copies a whole header, union or stack: the copy
    /// also sets the validity, which no selection can choose.
    bool copiesValidity(const IR::AssignmentStatement *statement);

    std::vector<const IR::Expression *> enclosingConditions() const;
    const IR::Mux *newMux(const IR::Expression *condition, const IR::Expression *e1,
                          const IR::Expression *e2);
    using Visitor::clone;
    const IR::Expression *clone(const IR::Expression *e);
    const IR::AssignmentStatement *clone(const IR::AssignmentStatement *statement);
    bool inPredicatedAction() const { return inAction && ifDepth > 0; }
    /// The variables given a value by a statement that was refused: what
    /// only passes such a value on (the copies in and out of an inlined
    /// call, its result) is not refused again.
    std::set<cstring> refused;
    bool readsRefused(const IR::Expression *expression) const;
    /// Whether `statement` calls an action of the program.
    bool callsAction(const IR::MethodCallStatement *statement) const;
    /// Reports a statement that runs only where a condition in an action holds.
    static void rejectConditional(const IR::Statement *statement);
    static bool assignsCondition(const IR::IfStatement *statement);

 public:
    Predication();
    static cstring lvalueName(const IR::Expression *e);

    profile_t init_apply(const IR::Node *root) override;
    const IR::Node *preorder(IR::OpAssignmentStatement *) override;
    const IR::Node *preorder(IR::PathExpression *) override;
    const IR::Node *preorder(IR::Member *) override;
    const IR::Node *preorder(IR::ArrayIndex *) override;
    const IR::Node *preorder(IR::P4Action *) override;
    const IR::Node *postorder(IR::P4Action *) override;
    const IR::Node *postorder(IR::ExitStatement *) override;
    const IR::Node *postorder(IR::ReturnStatement *) override;
    const IR::Node *preorder(IR::AssignmentStatement *) override;
    const IR::Node *preorder(IR::IfStatement *) override;
    const IR::Node *postorder(IR::MethodCallStatement *) override;
    // Only action bodies change: the code outside them is not walked.
    const IR::Node *preorder(IR::P4Parser *parser) override {
        prune();
        return parser;
    }
    const IR::Node *preorder(IR::P4Table *table) override {
        prune();
        return table;
    }
    const IR::Node *preorder(IR::Function *function) override {
        prune();
        return function;
    }
    const IR::Node *preorder(IR::BlockStatement *block) override {
        if (!inAction) prune();
        return block;
    }
};

}  // namespace P4

#endif  // MIDEND_PREDICATION_H_
