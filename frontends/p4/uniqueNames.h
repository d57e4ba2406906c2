#ifndef FRONTENDS_P4_UNIQUENAMES_H_
#define FRONTENDS_P4_UNIQUENAMES_H_

#include <map>
#include <optional>

#include "absl/container/flat_hash_set.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// The new name of each declaration to rename, and the action each direct
/// action call invokes. Keyed by node address: lookups only, never walked
/// for output.
class RenameMap {
    std::map<const IR::IDeclaration*, cstring> newNames;
    std::map<const IR::MethodCallExpression*, const IR::P4Action*> actionCall;
    /// The current names of the declarations to rename.
    absl::flat_hash_set<cstring> oldNames;

 public:
    void setNewName(const IR::IDeclaration* decl, cstring name, bool allowOverride = false);
    cstring getName(const IR::IDeclaration* decl) const;
    std::optional<cstring> get(const IR::IDeclaration* decl) const;
    /// Whether a path of this name can refer to a declaration to rename; the
    /// others need not be resolved at all.
    bool mayRename(cstring name) const { return oldNames.contains(name); }
    /// Whether nothing is to be renamed.
    bool empty() const { return newNames.empty(); }
    void markActionCall(const IR::P4Action* action, const IR::MethodCallExpression* call);
    const IR::P4Action* actionCalled(const IR::MethodCallExpression* expression) const;
};

/// What both name-choosing passes share: a generator that has seen every
/// name of the program before the walk starts, and the map to fill.
class FindNewNames : public Inspector {
 protected:
    MinimalNameGenerator nameGen;
    RenameMap* renameMap;

    FindNewNames(RenameMap* renameMap, const char* name);

 public:
    Visitor::profile_t init_apply(const IR::Node* node) override;
};

/// Chooses fresh names for local declarations: variables, constants (not
/// top-level ones named "__..."), tables, and the instances, actions and
/// value sets of parsers and controls.
class FindSymbols : public FindNewNames {
    void doDecl(const IR::Declaration* decl);
    bool insideBlock() const;

 public:
    explicit FindSymbols(RenameMap* renameMap) : FindNewNames(renameMap, "FindSymbols") {}
    void postorder(const IR::P4Action* action) override;
    void postorder(const IR::P4Table* table) override;
    void postorder(const IR::P4ValueSet* valueSet) override;
    void postorder(const IR::Declaration_Variable* decl) override;
    void postorder(const IR::Declaration_Constant* decl) override;
    void postorder(const IR::Declaration_Instance* decl) override;
};

/// Chooses fresh names for the parameters of every action.
class FindParameters : public FindNewNames {
 public:
    explicit FindParameters(RenameMap* renameMap) : FindNewNames(renameMap, "FindParameters") {}
    void postorder(const IR::P4Action* action) override;
};

/// Applies a RenameMap to the declarations, the paths that name them and
/// the named arguments of direct action calls.
class RenameSymbols : public Transform, public ResolutionContext {
    RenameMap* renameMap;

    const IR::ID* getName() const;
    const IR::ID* getName(const IR::IDeclaration* decl) const;
    /// Renames a declaration and remembers its old name in an annotation.
    template <class D>
    const IR::Node* renameAnnotated(D* decl);

 public:
    explicit RenameSymbols(RenameMap* renameMap);
    /// With nothing to rename, the walk stops at the root. (Not a preorder
    /// of every node: that would make the walk copy each node it visits.)
    const IR::Node* apply_visitor(const IR::Node* node, const char* name = nullptr) override {
        if (renameMap->empty()) return node;
        return Transform::apply_visitor(node, name);
    }
    const IR::Node* postorder(IR::Argument* argument) override;
    const IR::Node* postorder(IR::Parameter* param) override;
    const IR::Node* postorder(IR::PathExpression* expression) override;
    const IR::Node* postorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::P4Table* table) override;
    const IR::Node* postorder(IR::P4ValueSet* valueSet) override;
    const IR::Node* postorder(IR::Declaration_Variable* decl) override;
    const IR::Node* postorder(IR::Declaration_Constant* decl) override;
    const IR::Node* postorder(IR::Declaration_Instance* decl) override;
};

/// Gives the local declarations of the program names unique in the whole
/// program.
class UniqueNames : public PassManager {
    RenameMap* renameMap;

 public:
    UniqueNames();
};

/// Gives every action parameter a name unique in the whole program, and
/// renames the named arguments of direct calls of the action with it.
/// Leaves the type map cleared for the changed program.
class UniqueParameters : public PassManager {
    RenameMap* renameMap;

 public:
    explicit UniqueParameters(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_UNIQUENAMES_H_
