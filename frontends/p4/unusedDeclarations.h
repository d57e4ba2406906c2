#ifndef FRONTENDS_P4_UNUSEDDECLARATIONS_H_
#define FRONTENDS_P4_UNUSEDDECLARATIONS_H_

#include <ostream>
#include <set>

#include "absl/container/flat_hash_set.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// The declarations that some name of the program resolves to.
class UsedDeclSet : public IHasDbPrint {
    absl::flat_hash_set<const IR::IDeclaration*> usedDecls;

 public:
    void setUsed(const IR::IDeclaration* decl) { usedDecls.insert(decl); }
    bool isUsed(const IR::IDeclaration* decl) const { return usedDecls.contains(decl); }
    void clear() { usedDecls.clear(); }
    void dbprint(std::ostream& out) const override;
};

/// Records every declaration that a path, a type name or a table key's
/// match kind resolves to.
class CollectUsedDeclarations : public Inspector, public ResolutionContext {
    UsedDeclSet& used;

 public:
    explicit CollectUsedDeclarations(UsedDeclSet& used) : used(used) {}
    Visitor::profile_t init_apply(const IR::Node* node) override;
    bool preorder(const IR::Type_Name* type) override;
    bool preorder(const IR::PathExpression* path) override;
    bool preorder(const IR::KeyElement* element) override;
    bool preorder(const IR::MethodCallStatement* statement) override;
};

/// Makes the pass that warns about and removes unused declarations.
class RemoveUnusedPolicy {
 public:
    virtual ~RemoveUnusedPolicy() = default;
    virtual Visitor* getUnusedDeclarationsPass(const UsedDeclSet& used, bool removeAll, bool warn,
                                               bool infoRemoved) const;
};

/// Warns about and/or removes the declarations that are not in `used`.
class UnusedDeclarations : public Transform, public ResolutionContext {
    friend class RemoveUnusedPolicy;

    const UsedDeclSet& used;
    bool removeAll;
    bool warn;
    bool infoRemoved;
    /// Nodes already warned about; kept over the rounds of a repetition.
    std::set<const IR::Node*> warned;
    /// Whether this walk removed a declaration holding a name: only then
    /// may another declaration have lost its last use.
    bool removedUses = false;

    UnusedDeclarations(const UsedDeclSet& used, bool removeAll, bool warn, bool infoRemoved)
        : used(used), removeAll(removeAll), warn(warn), infoRemoved(infoRemoved) {
        setName("UnusedDeclarations");
        ownApplyOnlyLeavesAsIs = true;
    }

    const IR::Node* process(const IR::IDeclaration* decl, bool noWarning);
    /// Whether the walk of `node` would change nothing and report nothing:
    /// then it is neither walked nor copied. False when unsure.
    bool leavesAsIs(const IR::Node* node) const;

 public:
    /// Whether `decl` stays even when nothing uses it.
    static bool keptUnused(const IR::IDeclaration* decl, bool topLevel);

 private:
    const IR::Node* skip(const IR::Node* node) {
        prune();
        return node;
    }
    /// Removes the node being visited.
    const IR::Node* remove();
    bool giveWarning(const IR::Node* node);
    const IR::Node* warnIfUnused(const IR::Node* node);
    bool isUsedOriginal() const;
    /// The warning and info of an unused control or parser; true when it is
    /// to be removed. Always prunes.
    bool removeUnusedBlock(const IR::Type_Declaration* block, const IR::IDeclaration* original,
                           const char* unused, const char* removing);

 public:
    const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) override;
    Visitor::profile_t init_apply(const IR::Node* root) override;
    /// Whether the last walk may have left a declaration newly unused.
    bool mayHaveUnusedLeft() const { return removedUses; }
    const IR::Node* preorder(IR::Declaration* decl) override;
    const IR::Node* preorder(IR::Type_Declaration* decl) override;
    const IR::Node* preorder(IR::NamedExpression* ne) override { return ne; }
    /// Expressions, annotations, type names and the statements made of
    /// expressions alone declare nothing: not walked, so not copied.
    const IR::Node* preorder(IR::Expression* expression) override { return skip(expression); }
    const IR::Node* preorder(IR::Annotation* annotation) override { return skip(annotation); }
    const IR::Node* preorder(IR::BaseAssignmentStatement* statement) override {
        return skip(statement);
    }
    const IR::Node* preorder(IR::MethodCallStatement* statement) override {
        return skip(statement);
    }
    const IR::Node* preorder(IR::Type_Name* type) override { return skip(type); }
    const IR::Node* preorder(IR::Parameter* param) override;
    const IR::Node* preorder(IR::Type_Var* typeVar) override;
    const IR::Node* preorder(IR::Type_StructLike* type) override;
    const IR::Node* preorder(IR::Type_Enum* type) override;
    const IR::Node* preorder(IR::Type_SerEnum* type) override;
    const IR::Node* preorder(IR::Type_Method* type) override;
    const IR::Node* preorder(IR::Method* method) override { return method; }
    const IR::Node* preorder(IR::Type_Extern* type) override;
    const IR::Node* preorder(IR::ParserState* state) override;
    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::Type_Error* type) override;
    const IR::Node* preorder(IR::Declaration_MatchKind* decl) override;
    const IR::Node* preorder(IR::P4Table* table) override;
    const IR::Node* preorder(IR::Declaration_Variable* decl) override;
    const IR::Node* preorder(IR::Declaration_Constant* decl) override;
    const IR::Node* preorder(IR::Declaration_Instance* decl) override;
};

/// Collects and removes until nothing more is unused; no warnings. A round
/// that removed no declaration holding a name is the last.
class RemoveAllUnusedDeclarations : public PassManager {
    UsedDeclSet used;

 public:
    explicit RemoveAllUnusedDeclarations(const RemoveUnusedPolicy& policy,
                                         bool infoRemoved = false);
};

/// Warns once about every unused declaration; changes nothing.
class WarnAboutUnusedDeclarations : public PassManager {
    UsedDeclSet used;

 public:
    explicit WarnAboutUnusedDeclarations(const RemoveUnusedPolicy& policy);
};

}  // namespace P4

#endif  // FRONTENDS_P4_UNUSEDDECLARATIONS_H_
