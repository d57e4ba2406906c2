#ifndef FRONTENDS_P4_SIMPLIFYDEFUSE_H_
#define FRONTENDS_P4_SIMPLIFYDEFUSE_H_

#include <unordered_set>

#include "frontends/p4/def_use.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Sets `*found` when some `if` statement lies inside a parser; the owner
/// clears the flag before use.
class IfInParser : public Inspector {
    bool *found;

 public:
    explicit IfInParser(bool *found) : found(found) {
        INTERNAL_CHECK_NULL(found);
        setName("IfInParser");
    }
    void postorder(const IR::IfStatement *) override {
        if (findContext<IR::P4Parser>() != nullptr) *found = true;
    }
};

/// The statements whose definitions some analysed read sees.
class HasUses {
    std::unordered_set<const IR::Node *> usedNodes;
    /// The target slice of the assignment being read, when active.
    const IR::Slice *trackedSlice = nullptr;
    bool tracking = false;

 public:
    void add(const ProgramPoints *points);
    void trackSlice(const IR::Slice *slice);
    void stopTracking() {
        trackedSlice = nullptr;
        tracking = false;
    }
    bool isUsed(const IR::Node *node) const { return usedNodes.count(node) != 0; }
};

/// Replaces assignments and call statements whose definitions nobody reads;
/// a call with effects stays.
class RemoveUnused : public Transform {
    const HasUses *hasUses;
    ReferenceMap *refMap;
    TypeMap *typeMap;

 public:
    RemoveUnused(const HasUses *hasUses, ReferenceMap *refMap, TypeMap *typeMap);
    const IR::Node *postorder(IR::BaseAssignmentStatement *statement) override;
    const IR::Node *postorder(IR::MethodCallStatement *statement) override;
};

/// Reads the definitions that ComputeWriteSet recorded for one control or
/// function and reports reads that may see no write, out parameters that
/// may be left unset, and functions that may end without returning a value.
/// Actions and tables are analysed at each call; header validity is not
/// tracked yet.
class FindUninitialized : public Inspector {
    AllDefinitions *definitions;
    ReferenceMap *refMap;
    TypeMap *typeMap;
    HasUses *hasUses;
    ProgramPoint currentPoint;
    ProgramPoint callContext;
    hvec_map<const IR::Expression *, const LocationSet *> readSets;
    bool unreachable = false;
    bool asLeftValue = false;
    bool inVirtualImpl = false;

    void visitVirtualMethods(const IR::IndexedVector<IR::Declaration> &declarations);
    void reads(const IR::Expression *expression, const LocationSet *locations);
    const LocationSet *getReads(const IR::Expression *expression, bool required) const;
    void registerUses(const IR::Expression *expression, bool reportUninitialized = true);
    void reportUninitialized(const IR::Expression *expression, const IR::Type *type,
                             const LocationSet *read, const Definitions *defs);
    Definitions *getCurrentDefinitions();
    void checkOutParameters(const IR::IDeclaration *block, const IR::ParameterList *parameters,
                            Definitions *defs);
    void setParameters(const IR::ParameterList *parameters);
    void afterStatement();
    void visitLeft(const IR::Node *node, bool left);
    /// A nested walk over the callees of one call, in its context.
    FindUninitialized(const FindUninitialized *parent, ProgramPoint context);

 public:
    FindUninitialized(AllDefinitions *definitions, ReferenceMap *refMap, TypeMap *typeMap,
                      HasUses *hasUses);

    using Inspector::init_apply;
    profile_t init_apply(const IR::Node *root) override;

    bool preorder(const IR::PathExpression *expression) override;
    bool preorder(const IR::Member *expression) override;
    bool preorder(const IR::ArrayIndex *expression) override;
    bool preorder(const IR::AbstractSlice *expression) override;
    bool preorder(const IR::Literal *expression) override;
    bool preorder(const IR::TypeNameExpression *expression) override;
    bool preorder(const IR::MethodCallExpression *expression) override;
    void postorder(const IR::Operation_Unary *expression) override;
    void postorder(const IR::Operation_Binary *expression) override;
    void postorder(const IR::Mux *expression) override;

    bool preorder(const IR::BaseAssignmentStatement *statement) override;
    bool preorder(const IR::MethodCallStatement *statement) override;
    bool preorder(const IR::BlockStatement *statement) override;
    bool preorder(const IR::ReturnStatement *statement) override;
    bool preorder(const IR::ExitStatement *statement) override;
    bool preorder(const IR::EmptyStatement *statement) override;
    bool preorder(const IR::IfStatement *statement) override;
    bool preorder(const IR::SwitchStatement *statement) override;
    bool preorder(const IR::ForStatement *statement) override;
    bool preorder(const IR::ForInStatement *statement) override;

    bool preorder(const IR::P4Control *control) override;
    bool preorder(const IR::Function *function) override;
    bool preorder(const IR::P4Parser *parser) override;
    bool preorder(const IR::ParserState *state) override;
    bool preorder(const IR::P4Action *action) override;
    bool preorder(const IR::P4Table *table) override;
};

/// Analyses every parser, control and top-level function: reports what
/// FindUninitialized finds and, when it reported no error, removes the
/// writes nobody reads. Actions and tables are analysed at their calls; an
/// abstract-method implementation with its instance's container.
class DoSimplifyDefUse : public Transform {
    ReferenceMap *refMap;
    TypeMap *typeMap;

 public:
    DoSimplifyDefUse(ReferenceMap *refMap, TypeMap *typeMap);
    const IR::Node *process(const IR::Node *node);
    const IR::Node *postorder(IR::P4Control *control) override { return process(control); }
    const IR::Node *postorder(IR::P4Parser *parser) override { return process(parser); }
    const IR::Node *postorder(IR::Function *function) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_SIMPLIFYDEFUSE_H_
