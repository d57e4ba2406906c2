#ifndef FRONTENDS_COMMON_RESOLVEREFERENCES_REFERENCEMAP_H_
#define FRONTENDS_COMMON_RESOLVEREFERENCES_REFERENCEMAP_H_

#include <set>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "frontends/common/resolveReferences/programMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/cstring.h"
#include "lib/hvec_map.h"

namespace P4 {

/// Answers which declaration a path or a `this` denotes. With `notNull`, a
/// missing answer is an internal failure instead of a null result.
class DeclarationLookup {
 public:
    virtual ~DeclarationLookup() = default;
    virtual const IR::IDeclaration* getDeclaration(const IR::Path* path,
                                                   bool notNull = false) const = 0;
    virtual const IR::IDeclaration* getDeclaration(const IR::This* pointer,
                                                   bool notNull = false) const = 0;
};

/// Hands out names that clash with no name of the program.
class NameGenerator {
 public:
    virtual cstring newName(std::string_view base) = 0;
    virtual ~NameGenerator() = default;
    /// A new name for `base` that `taken` does not hold either: names the
    /// generator does not know of, such as control-plane names.
    cstring newNameNotIn(std::string_view base, const std::set<cstring>& taken) {
        cstring name;
        do {
            name = newName(base);
        } while (taken.count(name) != 0);
        return name;
    }
};

namespace Detail {
/// Names in use, each with the next suffix number to try for it as a base.
using UsedNames = absl::flat_hash_map<cstring, int>;
void enterReservedWords(UsedNames& usedNames);
cstring freshName(UsedNames& usedNames, std::string_view base);
}  // namespace Detail

/// The result of name resolution: the declaration of every path and `this`
/// of one program, and the names the program uses.
class ReferenceMap final : public ProgramMap, public NameGenerator, public DeclarationLookup {
    /// Set when the program was converted from P4_14.
    bool isv1 = false;
    // Insertion-ordered, so that the debug print never depends on addresses.
    hvec_map<const IR::Path*, const IR::IDeclaration*> pathToDeclaration;
    hvec_map<const IR::This*, const IR::IDeclaration*> thisToDeclaration;
    Detail::UsedNames usedNames;

 public:
    ReferenceMap();
    void dbprint(std::ostream& out) const override;
    ~ReferenceMap() override = default;

    const IR::IDeclaration* getDeclaration(const IR::Path* path,
                                           bool notNull = false) const override;
    const IR::IDeclaration* getDeclaration(const IR::This* pointer,
                                           bool notNull = false) const override;
    cstring newName(std::string_view base) override;

    void setDeclaration(const IR::Path* path, const IR::IDeclaration* decl);
    void setDeclaration(const IR::This* pointer, const IR::IDeclaration* decl);
    /// Binds `path` to `decl` in place of what it was bound to: a node that
    /// a new version of a container kept from the old one may name a
    /// declaration that the new version replaced.
    void rebindDeclaration(const IR::Path* path, const IR::IDeclaration* decl);
    /// Enters `name` as used; an entry already there keeps its number.
    void usedName(cstring name);
    /// Forgets every binding and used name (the reserved words stay used)
    /// and binds the map to no program.
    void clear();

    void setIsV1(bool v1) { isv1 = v1; }
    bool isV1() const { return isv1; }
};

/// Collects every name a program uses, by itself, and hands out fresh ones.
/// Most passes that make one never ask for a name: a walk from the root of
/// a tree only notes the tree, whose names are read when the first fresh
/// name is asked for. The trees are immutable, so the names are the same.
class MinimalNameGenerator : public NameGenerator, public Inspector {
    Detail::UsedNames usedNames;
    std::vector<const IR::Node*> pendingRoots;

    void usedName(cstring name) { usedNames.emplace(name, 0); }
    void collectPending();
    /// Reads the names of the pending trees: a plain walk that needs
    /// neither contexts nor handlers, each shared node once.
    class CollectNames;

 public:
    MinimalNameGenerator();
    cstring newName(std::string_view base) override;
    ~MinimalNameGenerator() override = default;

    using Inspector::apply_visitor;
    const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) override;

    void postorder(const IR::Path* path) override { usedName(path->name.name); }
    void postorder(const IR::Type_Declaration* decl) override { usedName(decl->name.name); }
    void postorder(const IR::Declaration* decl) override { usedName(decl->name.name); }
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_RESOLVEREFERENCES_REFERENCEMAP_H_
