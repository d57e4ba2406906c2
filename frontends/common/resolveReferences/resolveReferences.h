#ifndef FRONTENDS_COMMON_RESOLVEREFERENCES_RESOLVEREFERENCES_H_
#define FRONTENDS_COMMON_RESOLVEREFERENCES_RESOLVEREFERENCES_H_

#include <cstdint>
#include <type_traits>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// What a lookup accepts.
enum class ResolutionType { Any, Type, TypeVariable };

/// Name lookup from the visiting context: mixed into a pass, it finds the
/// declaration a name denotes where the pass is visiting, searching every
/// namespace among the original nodes of the context, innermost first.
class ResolutionContext : virtual public Visitor, public DeclarationLookup {
 protected:
    using DeclVector = std::vector<const IR::IDeclaration*>;
    /// How `getDeclaration` looked a path up.
    enum class PathKind { Value, Type, MatchKind };
    using DeclsByName =
        absl::flat_hash_map<cstring, absl::InlinedVector<const IR::IDeclaration*, 2>>;

    // Memos keyed by namespace identity; never iterated.
    mutable absl::flat_hash_map<const IR::INamespace*, DeclVector> namespaceDecls;
    mutable absl::flat_hash_map<const IR::INamespace*, DeclsByName> namespaceDeclNames;

    /// The match_kind declarations of one program, found once rather than
    /// by a scan of all its objects per key. The program is known by its
    /// address, kept hidden from the collector so that no earlier version
    /// of the program stays alive for it, and its node id, which tells a
    /// new node at a reused address apart.
    mutable std::uintptr_t matchKindsOfHidden = 0;
    mutable int matchKindsOfId = -1;
    mutable std::vector<const IR::Declaration_MatchKind*> matchKinds;

    /// Skips the declare-before-use test (P4_14 programs).
    bool anyOrder = false;

    ResolutionContext();

    /// The innermost enclosing record's original node of class T, from the
    /// parent of the node being visited outwards.
    template <class T>
    const T* findOrigCtxt() const {
        const Visitor_Context* c = getChildContext();
        return c == nullptr ? nullptr : findOrigCtxt<T>(c->parent);
    }
    template <class T>
    static const T* findOrigCtxt(const Visitor_Context* c) {
        // Only declarations and the program are never passed over.
        static_assert(std::is_base_of_v<IR::Declaration, T> ||
                      std::is_base_of_v<IR::Type_Declaration, T> ||
                      std::is_same_v<IR::P4Program, T>);
        for (; c != nullptr; c = outerScope(c))
            if (c->original != nullptr)
                if (const T* result = c->original->to<T>()) return result;
        return nullptr;
    }
    /// The nearest record above `c` that is a declaration, the program or a
    /// scope that declares something: the others can neither hold a
    /// declaration nor be an enclosing declaration. Memoised in the records,
    /// so each is passed over once per walk.
    static const Visitor_Context* outerScope(const Visitor_Context* c);
    /// The innermost declaration around the node being visited, the
    /// components of struct expressions passed over.
    const IR::Declaration* enclosingDeclaration() const;
    /// Whether `decl` is an action or function around the node being
    /// visited, whose name its body does not see.
    bool isHiddenCallable(const IR::IDeclaration* decl) const;

    /// The arguments of the call or instantiation on whose behalf `name` is
    /// being resolved, or null.
    const IR::Vector<IR::Argument>* methodArguments(cstring name) const;
    /// Told of every path `getDeclaration` looked up (null: none found).
    virtual void noteResolved(const IR::Path*, PathKind, const IR::IDeclaration*) const {}
    const DeclVector& memoizeDeclarations(const IR::INamespace* ns) const;
    const DeclsByName& memoizeDeclsByName(const IR::INamespace* ns) const;
    /// The memos hold the namespaces of the tree walked, and through them
    /// that whole tree: a pass object outlives its walk, so they go with it.
    void end_apply() override {
        if (ctxt == nullptr) forgetDeclarations();
    }

 public:
    ~ResolutionContext() override = default;

    /// Drops the memos of earlier walks: they would keep the trees of
    /// every earlier version of the program alive. An inspector kept by a
    /// pass for its whole walk, and applied within it, is told by the pass.
    void forgetDeclarations() {
        namespaceDecls.clear();
        namespaceDeclNames.clear();
        matchKindsOfHidden = 0;
        matchKinds.clear();
    }

    /// The declarations of `name` that `ns` itself holds, filtered by kind.
    DeclVector lookup(const IR::INamespace* ns, const IR::ID& name, ResolutionType type) const;
    /// The declarations of `name` in the innermost enclosing scope that has
    /// any; the `match_kind` members as a last resort for Any.
    DeclVector resolve(const IR::ID& name, ResolutionType type) const;
    DeclVector lookupMatchKind(const IR::ID& name) const;
    /// The one declaration of `name` (in `ns` when given); null after an
    /// error has been reported.
    const IR::IDeclaration* resolveUnique(const IR::ID& name, ResolutionType type,
                                          const IR::INamespace* ns = nullptr) const;
    virtual const IR::IDeclaration* resolvePath(const IR::Path* path, bool isType) const;
    const IR::IDeclaration* getDeclaration(const IR::Path* path,
                                           bool notNull = false) const override;
    const IR::IDeclaration* getDeclaration(const IR::This* pointer,
                                           bool notNull = false) const override;
    /// The declarations the lookup of `path` made `kind`-wise finds from the
    /// node being visited, without reporting anything.
    DeclVector lookupAgain(const IR::Path* path, PathKind kind) const;
    /// A type name replaced by the type it names; other types unchanged.
    const IR::Type* resolveType(const IR::Type* type) const;

 private:
    bool isBefore(const IR::IDeclaration* decl, const IR::ID& use) const;
    const IR::IDeclaration* resolvePathUnlogged(const IR::Path* path, bool isType) const;
    const IR::IDeclaration* uniqueOrReport(const IR::ID& name, const DeclVector& decls) const;
};

/// Resolves every name of a program once and stores the answers in a
/// reference map; optionally reports declarations that shadow others and
/// names an abstract method cannot reach.
class ResolveReferences : public Inspector, public ResolutionContext {
    ReferenceMap* refMap;
    bool checkShadow;
    /// While an abstract method implemented by an instance of a parser or
    /// control is walked: the method and that parser or control.
    const IR::Function* abstractMethod = nullptr;
    const IR::Node* abstractMethodBlock = nullptr;

    void checkShadowing(const IR::INamespace* ns) const;
    /// Reports a name in an abstract method's body that denotes a local or
    /// parameter of the parser or control holding the instance.
    void checkAbstractMethodReach(const IR::Path* path, const IR::IDeclaration* decl) const;
    /// A named scope: its name is used, its declarations checked.
    bool enterScope(const IR::ID& name, const IR::INamespace* ns);

 public:
    explicit ResolveReferences(ReferenceMap* refMap, bool checkShadow = false);
    ~ResolveReferences() override = default;

    using Inspector::init_apply;
    Visitor::profile_t init_apply(const IR::Node* node) override;
    using Inspector::end_apply;
    void end_apply(const IR::Node* node) override;
    const IR::IDeclaration* resolvePath(const IR::Path* path, bool isType) const override;

 protected:
    /// Records the declaration `path` resolves to in the reference map.
    virtual void bind(const IR::Path* path, const IR::IDeclaration* decl) const {
        refMap->setDeclaration(path, decl);
    }

 public:

    bool preorder(const IR::P4Program* program) override;
    void postorder(const IR::P4Program* program) override;
    bool preorder(const IR::PathExpression* path) override;
    bool preorder(const IR::Type_Name* type) override;
    bool preorder(const IR::KeyElement* ke) override;
    bool preorder(const IR::This* pointer) override;
    bool preorder(const IR::Declaration* d) override;
    bool preorder(const IR::Type_Declaration* d) override;
    bool preorder(const IR::P4Table* table) override;
    bool preorder(const IR::Declaration_Instance* decl) override;
    bool preorder(const IR::Type_Extern* type) override;
    bool preorder(const IR::Type_StructLike* type) override;
    bool preorder(const IR::ParserState* state) override;
    bool preorder(const IR::P4Control* control) override;
    bool preorder(const IR::P4Parser* parser) override;
    bool preorder(const IR::P4Action* action) override;
    bool preorder(const IR::Function* function) override;
    void postorder(const IR::Function* function) override;
    bool preorder(const IR::Type_ArchBlock* type) override;
    void postorder(const IR::Type_ArchBlock* type) override;
    bool preorder(const IR::Type_Method* type) override;
    bool preorder(const IR::TableProperties* properties) override;
    bool preorder(const IR::BlockStatement* block) override;
    bool preorder(const IR::MethodCallStatement* statement) override;
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_RESOLVEREFERENCES_RESOLVEREFERENCES_H_
