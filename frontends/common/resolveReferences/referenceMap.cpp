/*
 * Holds the bindings of paths and `this`, and two generators of fresh names. Each generator owns a
 * table of used names, seeded with the reserved words, and draws from it through
 * Detail::freshName, which enters every result at once so that it is not handed out twice.
 * ReferenceMap learns names as paths are bound, while MinimalNameGenerator gathers them from whole
 * trees, and only when a name is asked for.
 */
#include "frontends/common/resolveReferences/referenceMap.h"

#include <absl/container/flat_hash_set.h>

#include "frontends/p4/reservedWords.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace Detail {

void enterReservedWords(UsedNames& usedNames) {
    for (cstring word : reservedWords) usedNames.emplace(word, 0);
}

cstring freshName(UsedNames& usedNames, std::string_view base) {
    // A free name is the caller's choice: tbl_act_3 stays tbl_act_3.
    if (cstring whole(base); usedNames.count(whole) == 0) {
        usedNames.emplace(whole, 0);
        return whole;
    }
    // Variants of a taken tmp_3 or tmp_ share the stem tmp, so that fresh
    // names do not pile up suffixes; tmp3 and x_y stay whole.
    size_t end = base.find_last_not_of("0123456789");
    // For a taken "tmp_3" the last non-digit is the "_" at index 3, so the stem is "tmp". For
    // "tmp3" it is the "p", and the base stays whole. For "_12" the cut at index 0 leaves nothing,
    // which the check below undoes.
    std::string_view stem = base;
    if (end != std::string_view::npos && base[end] == '_') stem = base.substr(0, end);
    // A base made only of "_" and digits would leave no stem at all, and an
    // empty name is no name: keep it whole.
    if (stem.empty()) stem = base;
    cstring name(stem);
    auto it = usedNames.find(name);
    // The stem itself may be free: with "tmp_3" taken and "tmp" not, the result is plain "tmp".
    if (it == usedNames.end()) {
        usedNames.emplace(name, 0);
        return name;
    }
    cstring result = cstring::make_unique(usedNames, name, it->second, '_');
    // This insertion may rehash the table and invalidate `it`, so the counter has to be used
    // before it.
    usedNames.emplace(result, 0);
    return result;
}

}  // namespace Detail

ReferenceMap::ReferenceMap() : ProgramMap("ReferenceMap"_cs) { clear(); }

// The constructor relies on this to seed the reserved words. The isv1 flag is left as it was.
void ReferenceMap::clear() {
    LOG2("Clearing reference map");
    pathToDeclaration.clear();
    thisToDeclaration.clear();
    usedNames.clear();
    Detail::enterReservedWords(usedNames);
    // Not null, since checkMap compares pointers and would then report the map up to date for a
    // null node.
    program = emptyProgram;
}

namespace {

/// Binds `key` to `decl`; binding it again to another declaration is a bug.
template <class Key>
bool bind(hvec_map<const Key*, const IR::IDeclaration*>& map, const Key* key,
          const IR::IDeclaration* decl, const char* nullKey) {
    INTERNAL_CHECK(key != nullptr, nullKey);
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    LOG3("Resolved " << IR::dbp(key) << " to " << IR::dbp(decl));
    auto it = map.find(key);
    if (it != map.end()) {
        if (it->second != decl)
            INTERNAL_BUG("%1% already resolved to %2% instead of %3%", IR::dbp(key),
                         IR::dbp(it->second), IR::dbp(decl));
        // Repeating the same binding is harmless; false tells the caller that the key was not new.
        return false;
    }
    map.emplace(key, decl);
    return true;
}

template <class Key>
const IR::IDeclaration* find(const hvec_map<const Key*, const IR::IDeclaration*>& map,
                             const Key* key, bool notNull, const char* nullKey) {
    INTERNAL_CHECK(key != nullptr, nullKey);
    auto it = map.find(key);
    if (it != map.end()) {
        LOG3("Looking up " << IR::dbp(key) << " found " << IR::dbp(it->second));
        return it->second;
    }
    LOG3("Looking up " << IR::dbp(key) << " found nothing");
    if (notNull) INTERNAL_BUG("Cannot find declaration for %1%", key);
    return nullptr;
}

}  // namespace

void ReferenceMap::setDeclaration(const IR::Path* path, const IR::IDeclaration* decl) {
    if (bind(pathToDeclaration, path, decl, "Null path")) usedName(path->name.name);
}

void ReferenceMap::rebindDeclaration(const IR::Path* path, const IR::IDeclaration* decl) {
    INTERNAL_CHECK(path != nullptr && decl != nullptr, "Null path or decl");
    // An unbound path goes through setDeclaration so that its name is entered as used; a bound one
    // had its name entered then, and only the declaration changes.
    auto it = pathToDeclaration.find(path);
    if (it == pathToDeclaration.end())
        setDeclaration(path, decl);
    else
        it->second = decl;
}

void ReferenceMap::setDeclaration(const IR::This* pointer, const IR::IDeclaration* decl) {
    bind(thisToDeclaration, pointer, decl, "Null pointer");
}

const IR::IDeclaration* ReferenceMap::getDeclaration(const IR::Path* path, bool notNull) const {
    return find(pathToDeclaration, path, notNull, "Null path");
}

const IR::IDeclaration* ReferenceMap::getDeclaration(const IR::This* pointer,
                                                     bool notNull) const {
    return find(thisToDeclaration, pointer, notNull, "Null pointer");
}

void ReferenceMap::usedName(cstring name) { usedNames.emplace(name, 0); }

cstring ReferenceMap::newName(std::string_view base) {
    return Detail::freshName(usedNames, base);
}

void ReferenceMap::dbprint(std::ostream& out) const {
    if (pathToDeclaration.empty()) out << "Empty" << std::endl;
    for (const auto& [path, decl] : pathToDeclaration)
        out << IR::dbp(path) << "->" << IR::dbp(decl) << std::endl;
}

MinimalNameGenerator::MinimalNameGenerator() {
    setName("MinimalNameGenerator");
    Detail::enterReservedWords(usedNames);
}

const IR::Node* MinimalNameGenerator::apply_visitor(const IR::Node* n, const char* name) {
    // A null ctxt marks the root of a walk: the tree is queued and no handler runs. Calls with a
    // context take the ordinary route, where the postorder handlers enter names directly.
    if (ctxt == nullptr) {
        if (n != nullptr) pendingRoots.push_back(n);
        return n;
    }
    return Inspector::apply_visitor(n, name);
}

class MinimalNameGenerator::CollectNames : public Visitor {
    MinimalNameGenerator& names;
    absl::flat_hash_set<const IR::Node*> seen;

 public:
    explicit CollectNames(MinimalNameGenerator& names) : names(names) {}
    // visit_children comes back here for each child, so this override drives the whole recursion.
    // `seen` spans all roots of one batch, so a subtree that two trees share is read once.
    const IR::Node* apply_visitor(const IR::Node* n, const char* = nullptr) override {
        if (n == nullptr || !seen.insert(n).second) return n;
        if (const auto* path = n->to<IR::Path>()) {
            names.usedName(path->name.name);
            return n;
        }
        if (const auto* decl = n->to<IR::Type_Declaration>()) names.usedName(decl->name.name);
        if (const auto* decl = n->to<IR::Declaration>()) names.usedName(decl->name.name);
        n->visit_children(*this, nullptr);
        return n;
    }
};

void MinimalNameGenerator::collectPending() {
    if (pendingRoots.empty()) return;
    std::vector<const IR::Node*> roots;
    // Emptying the queue first means each noted root is read once; roots noted later wait for the
    // next newName.
    roots.swap(pendingRoots);
    CollectNames collect(*this);
    for (const IR::Node* root : roots) collect.apply_visitor(root);
}

cstring MinimalNameGenerator::newName(std::string_view base) {
    // Must come before freshName, which could otherwise return a name that a queued tree already
    // uses.
    collectPending();
    return Detail::freshName(usedNames, base);
}

}  // namespace P4
