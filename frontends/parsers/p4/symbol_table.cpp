/*
 * Keeps the scoped table of declared names by which an identifier is classed as a type or not,
 * with or without type arguments. Opening a scope makes it current, declarations go into the
 * current scope, and closing it returns to its parent. Each recorded name stands both in its scope
 * and in one index of visible names, and the two must change together. A lookup reads that index,
 * or a single namespace if a path was started just before it, and remembers its result for the
 * next path step.
 */
#include "frontends/parsers/p4/symbol_table.h"

#include <string>

#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::Util {

// Stands for "no members": a path step through it finds no symbol, so callers need no null check.
Namespace Namespace::empty(cstring("<empty>"), Util::SourceInfo(), false);

void NamedSymbol::dump(std::stringstream &into, unsigned indent) const {
    cstring text = toString();
    into << std::string(indent, ' ') << (text ? text.c_str() : "<null>") << '\n';
}

// Compares the exact class, so a ContainerType and a plain Namespace differ although one derives
// from the other.
bool NamedSymbol::sameType(const NamedSymbol *other) const { return typeId() == other->typeId(); }

// The default for a symbol that leads to no members; Object replaces it with the namespace of its
// declared type.
Namespace *NamedSymbol::symNamespace() const { return &Namespace::empty; }

cstring Namespace::toString() const { return cstring("Namespace " + std::string(name.string_view())); }

void Namespace::dump(std::stringstream &into, unsigned indent) const {
    std::string blanks(indent, ' ');
    into << blanks << toString() << "{\n";
    for (const auto &entry : symbols) entry.second->dump(into, indent + 1);
    into << blanks << "}\n";
}

// Searches this scope alone. Enclosing scopes are covered by the `visible` index of
// ProgramStructure, not by following parents.
NamedSymbol *Namespace::lookup(cstring name) const {
    auto it = symbols.find(name);
    return it == symbols.end() ? nullptr : it->second;
}

cstring ContainerType::toString() const {
    return cstring("ContainerType " + std::string(name.string_view()));
}

cstring SimpleType::toString() const {
    return cstring("SimpleType " + std::string(name.string_view()));
}

cstring Object::toString() const { return cstring("Object " + std::string(name.string_view())); }

ProgramStructure::ProgramStructure()
    : rootNamespace(new Namespace(cstring::empty, Util::SourceInfo(), true)),
      currentNamespace(rootNamespace) {}

// Records the symbol in the current scope and as the innermost visible one of its name. A symbol
// without a name is not recorded, so a scope pushed that way is entered but cannot be looked up.
void ProgramStructure::declare(NamedSymbol *symbol) {
    if (symbol->name.isNullOrEmpty()) return;
    auto &symbols = currentNamespace->symbols;
    auto it = symbols.find(symbol->name);
    if (it == symbols.end()) {
        symbols.emplace(symbol->name, symbol);
        // Must accompany the insertion above: pop() expects every symbol of the closing scope at
        // the back of its list here.
        visible[symbol->name].push_back(symbol);
        return;
    }
    // The first declaration stays in force. The new symbol enters neither table, though a
    // container refused here is still opened as a scope by push().
    NamedSymbol *previous = it->second;
    if (!previous->sameType(symbol)) {
        ::P4::error(ErrorType::ERR_DUPLICATE, "Re-declaration of %1%%2% with different type: %3%",
                    symbol->name, symbol->sourceInfo, previous->sourceInfo);
        return;
    }
    // A second declaration of the same kind reads the same way; the
    // declaration list it goes into reports it, with both places, so a
    // report here would only repeat that one.
}

void ProgramStructure::push(Namespace *ns) {
    INTERNAL_CHECK(ns != nullptr, "Null ns");
    INTERNAL_CHECK(currentNamespace != nullptr, "Null currentNamespace");
    // The parent is not reset by pop(), so a namespace can be pushed only once.
    INTERNAL_CHECK(ns->parent == nullptr, "Parent already set");
    if (debug) fprintf(debugStream, "ProgramStructure: pushing %s\n", ns->toString().c_str());
    LOG4("ProgramStructure: pushing " << ns->toString());
    // Declared before the switch, so that the name belongs to the enclosing scope and not to the
    // one it opens.
    declare(ns);
    ns->parent = currentNamespace;
    currentNamespace = ns;
}

void ProgramStructure::pushNamespace(Util::SourceInfo srcInfo, bool allowDuplicates) {
    push(new Namespace(cstring::empty, srcInfo, allowDuplicates));
}

void ProgramStructure::pushContainerType(IR::ID id, bool allowDuplicates) {
    push(new ContainerType(id.name, id.srcInfo, allowDuplicates));
}

// Closes the current scope and uncovers the names it hid. With x declared in the root and again
// here, visible[x] holds both; afterwards only the root's x is left. The namespace object
// survives, so its members can still be reached through an Object of that type.
void ProgramStructure::pop() {
    Namespace *parent = currentNamespace->parent;
    INTERNAL_CHECK(parent != nullptr, "Popping root namespace");
    if (debug)
        fprintf(debugStream, "ProgramStructure: popping %s\n",
                currentNamespace->toString().c_str());
    LOG4("ProgramStructure: popping " << currentNamespace->toString());
    for (const auto &[name, symbol] : currentNamespace->symbols) {
        auto it = visible.find(name);
        INTERNAL_CHECK(it != visible.end() && !it->second.empty() && it->second.back() == symbol,
                       "Visible names out of step with namespace %1%", name);
        it->second.pop_back();
        // lookup() takes back() of any list it finds, so an empty list must not stay in the map.
        if (it->second.empty()) visible.erase(it);
    }
    currentNamespace = parent;
}

void ProgramStructure::declareType(IR::ID id) {
    if (debug) fprintf(debugStream, "ProgramStructure: adding type %s\n", id.name.c_str());
    LOG3("ProgramStructure: adding type " << &id);
    declare(new SimpleType(id.name, id.srcInfo));
}

void ProgramStructure::declareTypes(const IR::IndexedVector<IR::Type_Var> *typeVars) {
    if (typeVars == nullptr) return;
    for (const auto *typeVar : *typeVars) declareType(typeVar->name);
}

void ProgramStructure::declareObject(IR::ID id, cstring type) {
    if (debug) fprintf(debugStream, "ProgramStructure: adding object %s\n", id.name.c_str());
    LOG3("ProgramStructure: adding object " << &id << " with type " << type);
    // The type is resolved before the object is declared, so an object named like its type still
    // finds the type. An unknown type, or one without a namespace, leaves the object with no
    // members. This call also uses up a pending path and replaces the last identifier.
    NamedSymbol *typeSymbol = lookup(type);
    auto *object = new Object(id.name, id.srcInfo);
    if (typeSymbol != nullptr && typeSymbol->is<Namespace>())
        object->typeNamespace = typeSymbol->to<Namespace>();
    declare(object);
}

void ProgramStructure::declareParameters(const IR::IndexedVector<IR::Parameter> *params) {
    if (params == nullptr) return;
    for (const auto *param : *params) declareObject(param->name, param->type->toString());
}

// Marks the symbol the name resolves to at this moment; an unknown name is ignored.
void ProgramStructure::markAsTemplate(IR::ID id) {
    NamedSymbol *symbol = lookup(id.name);
    if (symbol == nullptr) return;
    LOG3("ProgramStructure: " << &id << " has template args");
    symbol->isTemplate = true;
}

void ProgramStructure::startAbsolutePath() { currentPath = rootNamespace; }

// Directs the next lookup to the members of the name looked up last. After an unknown name that is
// the empty namespace, so the next name is unknown too instead of being found in an outer scope.
void ProgramStructure::relativePathFromLastSymbol() {
    currentPath = lastIdentifier == nullptr ? &Namespace::empty : lastIdentifier->symNamespace();
}

void ProgramStructure::clearPath() {
    lastIdentifier = nullptr;
    currentPath = nullptr;
}

// With a path set, only that namespace is searched, without falling back to the open scopes. The
// path serves one lookup, found or not, so for a.b.c it has to be set again at each dot.
NamedSymbol *ProgramStructure::lookup(cstring name) {
    NamedSymbol *result = nullptr;
    if (currentPath != nullptr) {
        result = currentPath->lookup(name);
    } else {
        auto it = visible.find(name);
        if (it != visible.end()) result = it->second.back();
    }
    lastIdentifier = result;
    currentPath = nullptr;
    return result;
}

// An unknown name counts as NonType. Scopes that are neither a SimpleType nor a ContainerType must
// not be found by name, since they would reach the INTERNAL_BUG below.
ProgramStructure::NameCategory ProgramStructure::lookupIdentifier(cstring name) {
    NamedSymbol *symbol = lookup(name);
    if (symbol == nullptr || symbol->is<Object>()) {
        LOG2("Identifier " << name);
        return symbol != nullptr && symbol->isTemplate ? NameCategory::GenericNonType
                                                       : NameCategory::NonType;
    }
    if (symbol->is<SimpleType>() || symbol->is<ContainerType>())
        return symbol->isTemplate ? NameCategory::GenericTypeName : NameCategory::TypeName;
    INTERNAL_BUG("Should be unreachable");
}

void ProgramStructure::endParse() {
    INTERNAL_CHECK(currentNamespace == rootNamespace,
                   "Namespace stack is not empty at the end of parsing");
}

void ProgramStructure::clear() {
    rootNamespace->symbols.clear();
    visible.clear();
    currentNamespace = rootNamespace;
    debugStream = stderr;
}

// Prints from the root down through recorded symbols, so a scope that declare() did not record is
// left out with its contents.
cstring ProgramStructure::toString() const {
    std::stringstream text;
    rootNamespace->dump(text, 0);
    return cstring(text.str());
}

}  // namespace P4::Util
