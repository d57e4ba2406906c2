/*
 * Renames declarations to fresh names and updates the places that refer to them. It works in two
 * steps: a finder walks the program and fills a RenameMap, then RenameSymbols rewrites
 * declarations, paths and named arguments from it. The map is keyed by the addresses of IR nodes,
 * so both steps must see the same tree; a pass in between that rebuilt nodes would make the
 * lookups miss. UniqueNames treats the symbols of the program this way, and UniqueParameters the
 * parameters of actions, for which it also records which action each call invokes.
 */
#include "frontends/p4/uniqueNames.h"

#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/annotations.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// Records the action that each direct action call invokes. An action is
/// called by its name alone, so only such calls are resolved, and by name:
/// the full method resolution specialises every callee's type.
class FindActionCalls : public Inspector, public ResolutionContext {
    RenameMap* renameMap;

 public:
    explicit FindActionCalls(RenameMap* renameMap) : renameMap(renameMap) {
        INTERNAL_CHECK(renameMap != nullptr, "Null renameMap");
    }
    /// Only calls whose action has a parameter to rename matter.
    bool preorder(const IR::Node*) override { return !renameMap->empty(); }
    // A method that is not a plain path, such as t.apply(), cannot be a direct action call and is
    // skipped. The call is stored by its original node, because RenameSymbols looks it up through
    // the original in its visitor context.
    void postorder(const IR::MethodCallExpression* expression) override {
        const auto* path = expression->method->to<IR::PathExpression>();
        if (path == nullptr) return;
        if (const auto* action = getDeclaration(path->path, true)->to<IR::P4Action>())
            renameMap->markActionCall(action, getOriginal<IR::MethodCallExpression>());
    }
};

}  // namespace

// A second name for the same declaration is a bug unless allowOverride is set, in which case the
// later name wins.
void RenameMap::setNewName(const IR::IDeclaration* decl, cstring name, bool allowOverride) {
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    INTERNAL_CHECK(!name.isNullOrEmpty(), "Empty name");
    auto it = newNames.find(decl);
    if (it != newNames.end() && !allowOverride) INTERNAL_BUG("%1%: already renamed", decl);
    LOG1("Will rename " << IR::dbp(decl) << " to " << name);
    newNames[decl] = name;
    // Several declarations can share an old name, so this set cannot tell which of them is
    // renamed; newNames, keyed by declaration, can.
    oldNames.insert(decl->getName().name);
}

// For declarations known to be renamed: a missing entry is a bug here, while get answers with
// nullopt.
cstring RenameMap::getName(const IR::IDeclaration* decl) const {
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    auto it = newNames.find(decl);
    if (it == newNames.end()) INTERNAL_BUG("%1%: no new name", decl);
    return it->second;
}

std::optional<cstring> RenameMap::get(const IR::IDeclaration* decl) const {
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    auto it = newNames.find(decl);
    if (it == newNames.end()) return std::nullopt;
    return it->second;
}

void RenameMap::markActionCall(const IR::P4Action* action, const IR::MethodCallExpression* call) {
    LOG2("Action " << IR::dbp(action) << " called from " << IR::dbp(call));
    // emplace keeps the first entry if the same call node is recorded again.
    actionCall.emplace(call, action);
}

// Null means that the call was not recorded as a direct action call, which is an ordinary answer.
const IR::P4Action* RenameMap::actionCalled(const IR::MethodCallExpression* expression) const {
    INTERNAL_CHECK(expression != nullptr, "Null expression");
    auto it = actionCall.find(expression);
    return it == actionCall.end() ? nullptr : it->second;
}

FindNewNames::FindNewNames(RenameMap* renameMap, const char* name) : renameMap(renameMap) {
    INTERNAL_CHECK(renameMap != nullptr, "Null renameMap");
    setName(name);
}

// The name generator walks the tree before this visitor does, so that newName can avoid the names
// already in use. Without that a fresh name could collide with one further down the program.
Visitor::profile_t FindNewNames::init_apply(const IR::Node* node) {
    auto rv = Inspector::init_apply(node);
    node->apply(nameGen);
    return rv;
}

void FindSymbols::doDecl(const IR::Declaration* decl) {
    renameMap->setNewName(decl, nameGen.newName(decl->getName().name.string_view()));
}

// Looks through all enclosing nodes, so the answer holds at any depth inside a parser or control.
bool FindSymbols::insideBlock() const {
    return findContext<IR::P4Parser>() != nullptr || findContext<IR::P4Control>() != nullptr;
}

// Actions at the top level keep their names; only those inside a block are renamed.
void FindSymbols::postorder(const IR::P4Action* action) {
    if (insideBlock()) doDecl(action);
}
void FindSymbols::postorder(const IR::P4Table* table) { doDecl(table); }
void FindSymbols::postorder(const IR::P4ValueSet* valueSet) {
    if (insideBlock()) doDecl(valueSet);
}
void FindSymbols::postorder(const IR::Declaration_Variable* decl) { doDecl(decl); }
void FindSymbols::postorder(const IR::Declaration_Constant* decl) {
    // Top-level "__" constants belong to the architecture and keep their names.
    const Visitor_Context* ctx = getContext();
    // The context is the direct parent. A constant named __v is left alone directly under the
    // program, but renamed inside a control.
    bool topLevel = ctx != nullptr && ctx->node->is<IR::P4Program>();
    if (topLevel && decl->name.name.startsWith("__")) return;
    doDecl(decl);
}
// Instances outside a block keep their names. This includes main, which a P4 program must define
// under that name.
void FindSymbols::postorder(const IR::Declaration_Instance* decl) {
    if (insideBlock()) doDecl(decl);
}

void FindParameters::postorder(const IR::P4Action* action) {
    for (const IR::Parameter* p : action->parameters->parameters)
        renameMap->setNewName(p, nameGen.newName(p->name.name.string_view()));
}

RenameSymbols::RenameSymbols(RenameMap* renameMap) : renameMap(renameMap) {
    INTERNAL_CHECK(renameMap != nullptr, "Null renameMap");
    setName("RenameSymbols");
    // A node that is shared between several places must be visited in each of them, since the same
    // path can resolve to different declarations depending on its scope.
    visitSharedOnce = false;
}

const IR::ID* RenameSymbols::getName(const IR::IDeclaration* decl) const {
    std::optional<cstring> name = renameMap->get(decl);
    if (!name) return nullptr;
    INTERNAL_CHECK(!name->isNullOrEmpty(), "Identifier with no name");
    IR::ID current = decl->getName();
    // Source position and original name are carried over, so messages can still show the name the
    // program used.
    return new IR::ID(current.srcInfo, *name, current.originalName);
}

const IR::ID* RenameSymbols::getName() const {
    // The visitor works on a clone, but the map holds the original nodes, hence getOriginal.
    return getName(getOriginal()->to<IR::IDeclaration>());
}

// Keeps the old name in a name annotation: a table t that becomes t_0 gets @name("t"). addIfNew
// leaves an existing annotation in place. The literal has to be built before decl->name is
// overwritten.
template <class D>
const IR::Node* RenameSymbols::renameAnnotated(D* decl) {
    const IR::ID* newName = getName();
    if (newName == nullptr || newName->name == decl->name.name) return decl;
    auto* literal = new IR::StringLiteral(decl->name);
    IR::Annotations::addIfNew(decl->annotations, IR::Annotation::nameAnnotation, literal);
    decl->name = *newName;
    return decl;
}

const IR::Node* RenameSymbols::postorder(IR::Parameter* param) { return renameAnnotated(param); }
const IR::Node* RenameSymbols::postorder(IR::P4Action* action) { return renameAnnotated(action); }
const IR::Node* RenameSymbols::postorder(IR::P4Table* table) { return renameAnnotated(table); }
const IR::Node* RenameSymbols::postorder(IR::P4ValueSet* valueSet) {
    return renameAnnotated(valueSet);
}
const IR::Node* RenameSymbols::postorder(IR::Declaration_Variable* decl) {
    return renameAnnotated(decl);
}
const IR::Node* RenameSymbols::postorder(IR::Declaration_Instance* decl) {
    return renameAnnotated(decl);
}

// Constants are renamed without recording the old name in an annotation, unlike the declarations
// above.
const IR::Node* RenameSymbols::postorder(IR::Declaration_Constant* decl) {
    const IR::ID* newName = getName();
    if (newName != nullptr && newName->name != decl->name.name) decl->name = *newName;
    return decl;
}

const IR::Node* RenameSymbols::postorder(IR::PathExpression* expression) {
    // A check by name alone, which spares resolving paths that cannot be affected. Passing it is
    // not enough, as another declaration of the same name may be the one renamed; hence the lookup
    // by declaration below.
    if (!renameMap->mayRename(expression->path->name.name)) return expression;
    const IR::IDeclaration* decl = getDeclaration(expression->path, true);
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    std::optional<cstring> newName = renameMap->get(decl);
    if (!newName) return expression;
    // Only top-level constants can be both renamed and named by an absolute
    // path; they stay at the top level, so the path stays absolute.
    const IR::ID& old = expression->path->name;
    IR::ID id(old.srcInfo, *newName, old.originalName);
    LOG2("Renaming " << expression->path << " to " << id.name);
    expression->path = new IR::Path(id, expression->path->absolute);
    return expression;
}

const IR::Node* RenameSymbols::postorder(IR::Argument* argument) {
    if (argument->name.name.isNullOrEmpty()) return argument;
    const IR::MethodCallExpression* call = nullptr;
    // An argument's name is looked up in the callee, not in the surrounding scope, so the nearest
    // enclosing call is needed. Arguments that are not inside a method call stay as they are.
    for (const Visitor_Context* ctx = getContext(); ctx != nullptr; ctx = ctx->parent) {
        if ((call = ctx->original->to<IR::MethodCallExpression>()) != nullptr) break;
    }
    if (call == nullptr) return argument;
    LOG2("Found named argument " << argument << " of " << call);
    const IR::P4Action* action = renameMap->actionCalled(call);
    if (action == nullptr) return argument;
    // Works with the old name on both sides: the recorded action is the original node, whose
    // parameters have not been renamed.
    const IR::IDeclaration* found = action->parameters->getDeclByName(argument->name.name);
    const auto* origParam = found ? found->to<IR::Parameter>() : nullptr;
    INTERNAL_CHECK(origParam != nullptr, "Null origParam");
    if (!renameMap->get(origParam)) return argument;
    const IR::ID* newName = getName(origParam);
    LOG2("Renamed argument " << argument << " to " << newName->name);
    argument->name = IR::ID(argument->name.srcInfo, newName->name, argument->name.originalName);
    return argument;
}

// Both passes share one map, and the finder has to come first to fill it.
UniqueNames::UniqueNames() : renameMap(new RenameMap) {
    setName("UniqueNames");
    addPasses({new FindSymbols(renameMap), new RenameSymbols(renameMap)});
}

UniqueParameters::UniqueParameters(TypeMap* typeMap) : renameMap(new RenameMap) {
    setName("UniqueParameters");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    // The order matters. FindActionCalls does not descend while the map is empty, so
    // FindParameters must run before it, and RenameSymbols needs the results of both. Renaming
    // replaces nodes, so the type map built by the first pass no longer matches the program and is
    // cleared at the end.
    addPasses({
        new TypeChecking(nullptr, typeMap),
        new FindParameters(renameMap),
        new FindActionCalls(renameMap),
        new RenameSymbols(renameMap),
        new ClearTypeMap(typeMap),
    });
}

}  // namespace P4
