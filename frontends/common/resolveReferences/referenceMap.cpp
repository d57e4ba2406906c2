#include "frontends/common/resolveReferences/referenceMap.h"

#include "frontends/p4/reservedWords.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace Detail {

void enterReservedWords(UsedNames& usedNames) {
    for (cstring word : reservedWords) usedNames.emplace(word, 0);
}

cstring freshName(UsedNames& usedNames, std::string_view base) {
    // tmp_3 and tmp_ share the stem tmp, so that fresh names do not pile up
    // suffixes; tmp3 and x_y stay whole.
    size_t end = base.find_last_not_of("0123456789");
    std::string_view stem = base;
    if (end != std::string_view::npos && base[end] == '_') stem = base.substr(0, end);
    // A base made only of "_" and digits would leave no stem at all, and an
    // empty name is no name: keep it whole.
    if (stem.empty()) stem = base;
    cstring name(stem);
    auto it = usedNames.find(name);
    if (it == usedNames.end()) {
        usedNames.emplace(name, 0);
        return name;
    }
    cstring result = cstring::make_unique(usedNames, name, it->second, '_');
    usedNames.emplace(result, 0);
    return result;
}

}  // namespace Detail

ReferenceMap::ReferenceMap() : ProgramMap("ReferenceMap"_cs) { clear(); }

void ReferenceMap::clear() {
    LOG2("Clearing reference map");
    pathToDeclaration.clear();
    thisToDeclaration.clear();
    usedNames.clear();
    Detail::enterReservedWords(usedNames);
    program = emptyProgram;
}

void ReferenceMap::setDeclaration(const IR::Path* path, const IR::IDeclaration* decl) {
    INTERNAL_CHECK(path != nullptr, "Null path");
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    LOG3("Resolved " << IR::dbp(path) << " to " << IR::dbp(decl));
    auto it = pathToDeclaration.find(path);
    if (it != pathToDeclaration.end()) {
        if (it->second != decl)
            INTERNAL_BUG("%1% already resolved to %2% instead of %3%", IR::dbp(path),
                         IR::dbp(it->second), IR::dbp(decl));
        return;
    }
    pathToDeclaration.emplace(path, decl);
    usedName(path->name.name);
}

void ReferenceMap::setDeclaration(const IR::This* pointer, const IR::IDeclaration* decl) {
    INTERNAL_CHECK(pointer != nullptr, "Null pointer");
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    LOG3("Resolved " << IR::dbp(pointer) << " to " << IR::dbp(decl));
    auto it = thisToDeclaration.find(pointer);
    if (it != thisToDeclaration.end()) {
        if (it->second != decl)
            INTERNAL_BUG("%1% already resolved to %2% instead of %3%", IR::dbp(pointer),
                         IR::dbp(it->second), IR::dbp(decl));
        return;
    }
    thisToDeclaration.emplace(pointer, decl);
}

const IR::IDeclaration* ReferenceMap::getDeclaration(const IR::Path* path, bool notNull) const {
    INTERNAL_CHECK(path != nullptr, "Null path");
    auto it = pathToDeclaration.find(path);
    if (it != pathToDeclaration.end()) {
        LOG3("Looking up " << IR::dbp(path) << " found " << IR::dbp(it->second));
        return it->second;
    }
    LOG3("Looking up " << IR::dbp(path) << " found nothing");
    if (notNull) INTERNAL_BUG("Cannot find declaration for %1%", path);
    return nullptr;
}

const IR::IDeclaration* ReferenceMap::getDeclaration(const IR::This* pointer,
                                                     bool notNull) const {
    INTERNAL_CHECK(pointer != nullptr, "Null pointer");
    auto it = thisToDeclaration.find(pointer);
    if (it != thisToDeclaration.end()) {
        LOG3("Looking up " << IR::dbp(pointer) << " found " << IR::dbp(it->second));
        return it->second;
    }
    LOG3("Looking up " << IR::dbp(pointer) << " found nothing");
    if (notNull) INTERNAL_BUG("Cannot find declaration for %1%", pointer);
    return nullptr;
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

cstring MinimalNameGenerator::newName(std::string_view base) {
    return Detail::freshName(usedNames, base);
}

}  // namespace P4
