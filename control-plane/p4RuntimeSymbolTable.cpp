/*
 * Collects the objects a P4Runtime description names, and gives each a 32-bit id, with the symbol
 * type in the top 8 bits, and a short alias. Collection walks the top-level actions, the evaluated
 * blocks and the controller headers, and hands extern calls, extern instances and table properties
 * to the architecture handler. Ids given by annotation are claimed as symbols are added; symbols
 * without one hold 0 until a hash of their name fills the gap at the end. Names also go into a
 * tree of dotted suffixes from which aliases are read. Ids and aliases are therefore meaningful
 * only after collection is complete.
 */
#include "control-plane/p4RuntimeSymbolTable.h"

#include <algorithm>
#include <vector>

#include "control-plane/p4RuntimeArchHandler.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::ControlPlaneAPI {

const cstring controllerHeaderAnnotation = "controller_header"_cs;
const cstring idAnnotation = "id"_cs;

namespace {

/// The components of a dotted name, empty ones kept.
std::vector<cstring> components(const cstring &name) {
    std::vector<cstring> result;
    std::string_view rest = name.string_view();
    // "a..b" gives "a", "" and "b", and a name without a dot gives itself. Keeping the empty parts
    // lets the name be joined again exactly.
    while (true) {
        size_t dot = rest.find('.');
        result.push_back(cstring(rest.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        rest = rest.substr(dot + 1);
    }
    return result;
}

bool hasAnnotation(const IR::IAnnotated *node, cstring name) {
    if (node == nullptr) return false;
    for (const auto *annotation : node->getAnnotations())
        if (annotation->name.name == name) return true;
    return false;
}

}  // namespace

// --- aliases ---------------------------------------------------------------

P4SymbolSuffixSet::P4SymbolSuffixSet() : suffixTreeRoot(new SuffixTreeNode()) {}

// The tree is keyed from the last component to the first, and each node counts the names passing
// through it. After "ingress.t1", "egress.t1" and "ingress.t2" the node t1 counts 2, t2 counts 1,
// and both children of t1 count 1.
void P4SymbolSuffixSet::addSymbol(const cstring &symbol) {
    INTERNAL_CHECK(!symbol.isNullOrEmpty(), "Null or empty symbol name?");
    // A name can arrive more than once, for instance as symbols of two types. Counting it twice
    // would make its own suffixes look shared and lengthen its alias.
    if (!symbolNames.insert(symbol).second) return;
    auto parts = components(symbol);
    SuffixTreeNode *node = suffixTreeRoot;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        auto &child = node->children[*it];
        if (child == nullptr) child = new SuffixTreeNode();
        node = child;
        node->instanceCount++;
    }
}

// Walks down from the last component until a node belongs to one name only. With "ingress.t1",
// "egress.t1" and "ingress.t2" in the set, "ingress.t2" gives "t2" but "ingress.t1" stays whole.
// The answer depends on the names added so far, so it should be asked for after the last
// addSymbol.
cstring P4SymbolSuffixSet::shortestUniqueSuffix(const cstring &symbol) const {
    INTERNAL_CHECK(!symbol.isNullOrEmpty(), "Null or empty symbol name?");
    auto parts = components(symbol);
    const SuffixTreeNode *node = suffixTreeRoot;
    size_t used = 0;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        auto child = node->children.find(*it);
        INTERNAL_CHECK(child != node->children.end(), "Symbol is not in suffix set: %1%", symbol);
        node = child->second;
        ++used;
        // The loop can also run out of components: with "t" and "a.t" in the set, "t" never
        // reaches a count of 1 and is returned in full.
        if (node->instanceCount <= 1) break;
    }
    INTERNAL_CHECK(used <= parts.size(), "Too many components?");
    std::string alias;
    for (size_t i = parts.size() - used; i < parts.size(); ++i) {
        // The position is tested as well as the text, because a leading empty component leaves
        // `alias` empty and its dot must still be added: "" and "x" give ".x".
        if (!alias.empty() || i != parts.size() - used) alias += '.';
        alias += parts[i].string();
    }
    return cstring(alias);
}

// --- ids ---------------------------------------------------------------------

const IR::Node *annotatedShown(const IR::Node *node) {
    // Messages about a key element show its expression instead of the whole element.
    if (const auto *key = node->to<IR::KeyElement>()) return key->expression;
    return node;
}

// The first @id decides. No value is returned both when there is no @id and when it is malformed;
// only the second case reports an error.
std::optional<uint32_t> getIdAnnotation(const IR::IAnnotated *node) {
    if (node == nullptr) return std::nullopt;
    for (const auto *annotation : node->getAnnotations()) {
        if (annotation->name.name != idAnnotation) continue;
        // A structured body is the program's own: it may hold anything.
        const auto *exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
        const IR::Constant *idConstant = nullptr;
        if (exprs != nullptr && exprs->size() == 1) idConstant = exprs->at(0)->to<IR::Constant>();
        // The constant has arbitrary precision, so the range is checked before the cast, which
        // would otherwise wrap a negative or too large value into a valid-looking id.
        if (idConstant == nullptr || idConstant->value < 0 || idConstant->value > UINT32_MAX) {
            error(ErrorType::ERR_INVALID, "%1%: @id should be an unsigned integer",
                  annotatedShown(node->to<IR::Node>()));
            return std::nullopt;
        }
        return static_cast<uint32_t>(idConstant->value);
    }
    return std::nullopt;
}

// Gives the place of the annotation itself, so that a repeated id is reported there. The position
// is empty when there is none.
Util::SourceInfo idPosition(const IR::IDeclaration *declaration) {
    const auto *annotated = declaration->to<IR::IAnnotated>();
    if (annotated == nullptr) return {};
    for (const auto *annotation : annotated->getAnnotations())
        if (annotation->name.name == idAnnotation) return annotation->srcInfo;
    return {};
}

// Brings an annotated id to its full form. For a type with prefix 0x02, both 5 and 0x02000005 give
// 0x02000005, while 0x03000005 is an error.
std::optional<uint32_t> externalId(P4RuntimeSymbolType type, const IR::IDeclaration *declaration) {
    const auto *annotated = declaration->to<IR::IAnnotated>();
    if (annotated == nullptr) return std::nullopt;
    auto id = getIdAnnotation(annotated);
    if (!id) return std::nullopt;
    uint32_t prefix = type.prefix() << 24;
    // A value below 0x01000000 has an empty top byte, so the prefix can be added. Otherwise the
    // top byte must already be the right one, and the OR changes nothing.
    if (*id < 0x01000000u || (*id & 0xff000000u) == prefix) return *id | prefix;
    error(ErrorType::ERR_INVALID, "%1%: @id has the wrong 8-bit prefix",
          declaration->to<IR::Node>());
    // After the error the symbol counts as having no id, so it later receives a hashed one.
    return std::nullopt;
}

bool isControllerHeader(const IR::Type_Header *type) {
    // A generic header stands for its instances, which carry its annotations.
    if (!type->typeParameters->parameters.empty()) return false;
    return hasAnnotation(type, controllerHeaderAnnotation);
}

bool isHidden(const IR::IAnnotated *node) {
    return hasAnnotation(node, IR::Annotation::hiddenAnnotation);
}

void P4RuntimeSymbolTable::add(P4RuntimeSymbolType type, const IR::IDeclaration *declaration) {
    INTERNAL_CHECK(declaration != nullptr, "Null declaration");
    add(type, declaration->controlPlaneName(), declaration);
}

// The name is passed separately because it may differ from the declaration's own control-plane
// name, as it can for tables.
void P4RuntimeSymbolTable::add(P4RuntimeSymbolType type, cstring name,
                               const IR::IDeclaration *declaration) {
    auto &declarations = declarationsByKind[type][name];
    // The same declaration comes by again when its control is instantiated more than once. Only
    // distinct declarations are kept, so a second element means that two objects share the name.
    if (std::find(declarations.begin(), declarations.end(), declaration) == declarations.end())
        declarations.push_back(declaration);
    addSymbol(type, name, externalId(type, declaration), idPosition(declaration));
}

// Prefers the second holder of the name, where the repetition happens, and falls back to the only
// one. Declarations come before noted places, and the position is empty when neither is known.
Util::SourceInfo P4RuntimeSymbolTable::repeatedAt(P4RuntimeSymbolType type, cstring name) const {
    auto kind = declarationsByKind.find(type);
    if (kind != declarationsByKind.end()) {
        auto found = kind->second.find(name);
        if (found != kind->second.end() && !found->second.empty()) {
            const auto &declarations = found->second;
            return declarations.at(declarations.size() > 1 ? 1 : 0)->getNode()->srcInfo;
        }
    }
    auto placed = placesByKind.find(type);
    if (placed == placesByKind.end()) return {};
    auto found = placed->second.find(name);
    if (found == placed->second.end() || found->second.empty()) return {};
    return found->second.at(found->second.size() > 1 ? 1 : 0);
}

// Records a position for a name without needing a declaration. Unlike declarations, places are not
// compared with those already stored.
void P4RuntimeSymbolTable::notePlace(P4RuntimeSymbolType type, cstring name,
                                     Util::SourceInfo at) {
    placesByKind[type][name].push_back(at);
}

void P4RuntimeSymbolTable::add(P4RuntimeSymbolType type, cstring name, std::optional<uint32_t> id) {
    addSymbol(type, name, id, {});
}

void P4RuntimeSymbolTable::addSymbol(P4RuntimeSymbolType type, cstring name,
                                     std::optional<uint32_t> id, Util::SourceInfo idAt) {
    auto &symbols = symbolsByKind[type];
    // This also protects annotated ids: a declaration added twice would otherwise find its own id
    // in use and be reported as a duplicate.
    if (symbols.count(name) != 0) return;  // the first addition stands
    symbols[name] = tryToAssignId(id, idAt);
    // The suffix set is shared by all symbol types, so an alias is unique across tables, actions
    // and the rest, except for symbols with the same full name.
    suffixSet.addSymbol(name);
}

// A result of 0 means that no id is assigned yet, and computeIdsForSymbols looks for exactly that
// value.
uint32_t P4RuntimeSymbolTable::tryToAssignId(std::optional<uint32_t> id, Util::SourceInfo idAt) {
    if (!id) return 0;
    // The insertion tests and claims the id in one step. The first holder keeps it; a later one is
    // reported and falls back to a hashed id.
    if (!idsInUse.insert(*id).second) {
        // The range fills no placeholder: it only places the message.
        error(ErrorType::ERR_INVALID, "@id %1% is assigned to multiple declarations%2%", *id,
              idAt);
        return 0;
    }
    return *id;
}

uint32_t P4RuntimeSymbolTable::getId(P4RuntimeSymbolType type,
                                     const IR::IDeclaration *declaration) const {
    INTERNAL_CHECK(declaration != nullptr, "Null declaration");
    return getId(type, declaration->controlPlaneName());
}

// Asking for a type or name that was never added is an internal error, not a user error. Before
// computeIdsForSymbols has run, the answer may still be 0.
uint32_t P4RuntimeSymbolTable::getId(P4RuntimeSymbolType type, cstring name) const {
    auto kind = symbolsByKind.find(type);
    INTERNAL_CHECK(kind != symbolsByKind.end(), "Invalid symbol type");
    auto symbol = kind->second.find(name);
    INTERNAL_CHECK(symbol != kind->second.end(),
                   "Looking up symbol '%1%' without adding it to the table", name);
    return symbol->second;
}

cstring P4RuntimeSymbolTable::getAlias(cstring name) const {
    return suffixSet.shortestUniqueSuffix(name);
}

// Generated ids come from this hash, so any change to it changes the ids controllers see. The
// arithmetic wraps at 32 bits. A single byte of value 1 becomes 1025, then 1041 in the loop, and
// ends as 0x124ea49d; an empty key gives 0.
uint32_t P4RuntimeSymbolTable::jenkinsOneAtATimeHash(const char *key, size_t length) {
    uint32_t hash = 0;
    for (size_t i = 0; i < length; ++i) {
        // The cast makes bytes above 127 hash alike whether the platform's char is signed or not.
        hash += static_cast<unsigned char>(key[i]);
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

// Fills in the symbols of one type that still hold 0. When two names hash to the same slot, the
// one met first in the map takes it and the other moves up.
void P4RuntimeSymbolTable::computeIdsForSymbols(P4RuntimeSymbolType type) {
    auto &symbols = symbolsByKind.at(type);
    const uint32_t prefix = type.prefix() << 24;
    for (auto &[name, id] : symbols) {
        if (id != 0) continue;
        const char *text = name.c_str();
        uint32_t hash = jenkinsOneAtATimeHash(text, text ? std::strlen(text) : 0);
        // Probe upward over the low 24 bits; the prefix never changes.
        uint32_t probe = hash;
        while (true) {
            // With prefix 0x02 and hash 0x124ea49d the first candidate is 0x024ea49d, and the next
            // one 0x024ea49e. The mask makes the search wrap from 0xffffff to 0.
            uint32_t candidate = prefix | (probe & 0xffffffu);
            if (idsInUse.insert(candidate).second) {
                id = candidate;
                break;
            }
            ++probe;
            // Being back at the start means that each of the 16777216 low values was tried and
            // found taken. The symbols not yet handled keep 0.
            if (probe == hash) {
                error(ErrorType::ERR_OVERLIMIT, "No available id to represent %1% in P4Runtime",
                      name);
                return;
            }
        }
    }
}

// --- collection ---------------------------------------------------------------

namespace {

// `inBody` tells the visitor whether the call stands under the starting node itself or in the body
// of a function reached from it.
void forAllCallsIn(const IR::Node *node, ReferenceMap *refMap, TypeMap *typeMap,
                   const std::function<void(const MethodInstance *, bool)> &visit, bool inBody,
                   std::set<const IR::Function *> &entered) {
    forAllMatching<IR::MethodCallExpression>(node, [&](const IR::MethodCallExpression *call) {
        const auto *instance = MethodInstance::resolve(call, refMap, typeMap);
        if (instance == nullptr) return;
        visit(instance, inBody);
        // Without inlining ("-O0") a function keeps the calls it makes. A
        // generic one's calls name its type parameters: they are left out.
        // A body is looked at once: functions calling one another several
        // times would otherwise cost time exponential in their depth.
        const auto *called = instance->to<FunctionCall>();
        // The insertion comes last in the condition, so only functions whose bodies are really
        // entered are recorded. It also ends the descent if functions call each other in a circle.
        if (called != nullptr && called->function->type->typeParameters->parameters.empty() &&
            entered.insert(called->function).second)
            forAllCallsIn(called->function->body, refMap, typeMap, visit, true, entered);
    });
}

}  // namespace

// The record of entered functions lasts for one call, so a function used by two actions is looked
// at once for each of them.
void forAllCalls(const IR::Node *node, ReferenceMap *refMap, TypeMap *typeMap,
                 const std::function<void(const MethodInstance *, bool)> &visit) {
    std::set<const IR::Function *> entered;
    forAllCallsIn(node, refMap, typeMap, visit, false, entered);
}

namespace {

/// Hands the extern-function calls (and, when asked, the extern-method
/// calls) under `node` to the handler.
void collectCalls(P4RuntimeSymbolTable &symbols, P4RuntimeArchHandlerIface *archHandler,
                  const IR::Node *node, ReferenceMap *refMap, TypeMap *typeMap, bool methods) {
    // Extern methods are passed over silently unless `methods` is set; of the callers here, only
    // the one for a control's body sets it.
    forAllCalls(node, refMap, typeMap, [&](const MethodInstance *instance, bool) {
        if (const auto *function = instance->to<ExternFunction>())
            archHandler->collectExternFunction(&symbols, function);
        else if (const auto *method = instance->to<ExternMethod>(); method && methods)
            archHandler->collectExternMethod(&symbols, method);
    });
}

}  // namespace

// Runs once for each control block, so a control instantiated twice adds its actions twice, which
// the table tolerates. Tables are not added here because they are visited as blocks of their own.
void collectControlSymbols(P4RuntimeSymbolTable &symbols, P4RuntimeArchHandlerIface *archHandler,
                           const IR::ControlBlock *controlBlock, ReferenceMap *refMap,
                           TypeMap *typeMap) {
    INTERNAL_CHECK(controlBlock != nullptr, "Null controlBlock");
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    const auto *control = controlBlock->container;
    INTERNAL_CHECK(control != nullptr, "Null control");

    forAllMatching<IR::P4Action>(&control->controlLocals, [&](const IR::P4Action *action) {
        symbols.add(P4RuntimeSymbolType::P4RT_ACTION(), action);
        collectCalls(symbols, archHandler, action->body, refMap, typeMap, false);
    });
    // Only assignments in the control's own body are offered to the handler, not those inside its
    // actions.
    forAllMatching<IR::BaseAssignmentStatement>(
        control->body, [&](const IR::BaseAssignmentStatement *assignment) {
            archHandler->collectAssignmentStatement(&symbols, assignment);
        });
    collectCalls(symbols, archHandler, control->body, refMap, typeMap, true);
}

void collectExternSymbols(P4RuntimeSymbolTable &symbols, P4RuntimeArchHandlerIface *archHandler,
                          const IR::ExternBlock *externBlock) {
    INTERNAL_CHECK(externBlock != nullptr, "Null externBlock");
    // P4Info describes extern instances one by one; the description skips
    // the array.
    if (externBlock->instanceType->is<IR::Type_Array>()) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: P4Runtime has no form for an array of extern instances",
              externBlock->node);
        return;
    }
    archHandler->collectExternInstance(&symbols, externBlock);
}

// The handler chooses the name, so a later getId must pass that same name; the overload taking a
// declaration looks up the declaration's control-plane name instead.
void collectTableSymbols(P4RuntimeSymbolTable &symbols, P4RuntimeArchHandlerIface *archHandler,
                         const IR::TableBlock *tableBlock) {
    INTERNAL_CHECK(tableBlock != nullptr, "Null tableBlock");
    const auto *table = tableBlock->container;
    INTERNAL_CHECK(table != nullptr, "Null declaration");
    cstring name = archHandler->getControlPlaneName(tableBlock);
    symbols.add(P4RuntimeSymbolType::P4RT_TABLE(), name, table);
    archHandler->collectTableProperties(&symbols, tableBlock);
}

void collectParserSymbols(P4RuntimeSymbolTable &symbols, P4RuntimeArchHandlerIface *archHandler,
                          const IR::ParserBlock *parserBlock, ReferenceMap *refMap,
                          TypeMap *typeMap) {
    INTERNAL_CHECK(parserBlock != nullptr, "Null parserBlock");
    const auto *parser = parserBlock->container;
    INTERNAL_CHECK(parser != nullptr, "Null parser");
    // Value sets are declared as parser locals, so one pass over the locals finds them.
    for (const auto *local : parser->parserLocals) {
        if (const auto *valueSet = local->to<IR::P4ValueSet>())
            symbols.add(P4RuntimeSymbolType::P4RT_VALUE_SET(), valueSet);
    }
    // A parser state may call an extern function too (v1model's digest).
    collectCalls(symbols, archHandler, &parser->states, refMap, typeMap, false);
}

// Collects every symbol first and assigns the missing ids last. The table is allocated here and
// returned by pointer with its ids filled in.
P4RuntimeSymbolTable *P4RuntimeSymbolTable::generateSymbols(
    const IR::P4Program *program, const IR::ToplevelBlock *evaluatedProgram, ReferenceMap *refMap,
    TypeMap *typeMap, P4RuntimeArchHandlerIface *archHandler) {
    auto *symbols = new P4RuntimeSymbolTable();
    // Without optimisation ("-O0") the actions declared outside every control
    // stay there, and the tables name them.
    for (const auto *object : program->objects) {
        if (const auto *action = object->to<IR::P4Action>()) {
            symbols->add(P4RuntimeSymbolType::P4RT_ACTION(), action);
            collectCalls(*symbols, archHandler, action->body, refMap, typeMap, false);
        }
    }
    // Only instantiated objects appear as blocks, so a control that is declared but never
    // instantiated contributes no symbols through this walk.
    Helpers::forAllEvaluatedBlocks(evaluatedProgram, [&](const IR::Block *block) {
        if (const auto *control = block->to<IR::ControlBlock>())
            collectControlSymbols(*symbols, archHandler, control, refMap, typeMap);
        else if (const auto *externBlock = block->to<IR::ExternBlock>())
            collectExternSymbols(*symbols, archHandler, externBlock);
        else if (const auto *table = block->to<IR::TableBlock>())
            collectTableSymbols(*symbols, archHandler, table);
        else if (const auto *parser = block->to<IR::ParserBlock>())
            collectParserSymbols(*symbols, archHandler, parser, refMap, typeMap);
    });
    // Header types are not blocks, so they are searched for in the program itself.
    forAllMatching<IR::Type_Header>(program, [&](const IR::Type_Header *header) {
        if (isControllerHeader(header))
            symbols->add(P4RuntimeSymbolType::P4RT_CONTROLLER_HEADER(), header);
    });
    // Must come before the ids are computed, so that symbols the handler adds here receive one
    // too.
    archHandler->collectExtra(symbols);
    // Runs after all annotated ids have been claimed. Hashing earlier could take a value that a
    // later @id asks for, and that @id would then be reported as a duplicate.
    for (auto &kind : symbols->symbolsByKind) symbols->computeIdsForSymbols(kind.first);
    return symbols;
}

}  // namespace P4::ControlPlaneAPI
