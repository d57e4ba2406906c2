/*
 * Finds the declaration that a name in a P4 program denotes by climbing from the visited node
 * through the enclosing namespaces. In resolveUnique, lookup searches one namespace and tests
 * declaration order, resolve climbs the scopes, methodArguments helps choose among overloads, and
 * uniqueOrReport yields one declaration or an error. The inspector in the second half applies this
 * to path expressions, type names and table keys and stores the answers in the reference map, with
 * optional shadowing checks. Declaration lists are memoised per namespace and hold only for the
 * tree being walked, so init_apply drops them before a walk.
 */
#include "frontends/common/resolveReferences/resolveReferences.h"

#include <optional>

#include "frontends/common/plainReference.h"
#include "frontends/common/qzm_context.h"
#include "lib/enumerator.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

// A P4_14 program may use names before their declaration.
ResolutionContext::ResolutionContext() { anyOrder = QZMContext::inputIsP4_14(); }

namespace {

/// A record name lookup can pass over: one without a node, and one that is
/// neither a declaration (what the searches for an enclosing node look for)
/// nor the program nor a scope that declares something. Expressions, their
/// arguments, switch cases and plain statements are passed over, so that
/// deep nesting is not walked per name.
bool declaresNothing(const Visitor_Context* c) {
    const IR::Node* node = c->original;
    if (node == nullptr) return true;
    if (node->is<IR::Declaration>() || node->is<IR::Type_Declaration>() ||
        node->is<IR::P4Program>())
        return false;
    // Asking for the first declaration is enough to tell an empty scope from a filled one. A block
    // `{ }` is passed over, while `{ bit<8> x; }` is kept because x may be the name looked for.
    const auto* ns = node->to<IR::INamespace>();
    return ns == nullptr || !ns->getDeclarations()->moveNext();
}

bool declaredInSystemFile(const IR::Node* node) {
    return node->srcInfo.isValid() && isSystemFile(node->srcInfo.getSourceFile());
}

}  // namespace

// Climbs from c to the next record that declaresNothing rejects and leaves the answer in the
// records it crossed. For nested records A, B, C, D with only A a scope, a call on D stores A in
// D, C and B, and a later call on C returns at once. Null is a valid answer, so scopeAboveKnown,
// not a null test, tells whether the memo is filled. The memo requires that the records above stay
// unchanged while it is in use.
const Visitor_Context* ResolutionContext::outerScope(const Visitor_Context* c) {
    if (c->scopeAboveKnown) return c->scopeAbove;
    const Visitor_Context* above = c->parent;
    while (above != nullptr && declaresNothing(above)) {
        if (above->scopeAboveKnown) {
            above = above->scopeAbove;
            break;
        }
        above = above->parent;
    }
    // Every record passed on the way shares the answer.
    for (const Visitor_Context* r = c; r != above && !r->scopeAboveKnown; r = r->parent) {
        r->scopeAbove = above;
        r->scopeAboveKnown = true;
    }
    return above;
}

// Gathers the declarations of the nested namespaces and then those of ns itself into one list.
// With parameters and locals side by side, checkShadowing can notice that two of them share a
// name.
const ResolutionContext::DeclVector& ResolutionContext::memoizeDeclarations(
    const IR::INamespace* ns) const {
    DeclVector decls;
    if (const auto* nested = ns->to<IR::INestedNamespace>()) {
        for (const IR::INamespace* inner : nested->getNestedNamespaces()) {
            if (inner == nullptr) continue;
            auto* e = inner->getDeclarations();
            while (e->moveNext()) decls.push_back(e->getCurrent());
        }
    }
    auto* e = ns->getDeclarations();
    while (e->moveNext()) decls.push_back(e->getCurrent());
    auto& entry = namespaceDecls[ns];
    entry = std::move(decls);
    return entry;
}

// Regroups the list by name, so that lookup needs one hash probe instead of a scan. Declarations
// that share a name keep their order, in which uniqueOrReport later prints ambiguous candidates.
const ResolutionContext::DeclsByName& ResolutionContext::memoizeDeclsByName(
    const IR::INamespace* ns) const {
    auto& byName = namespaceDeclNames[ns];
    byName.clear();
    auto it = namespaceDecls.find(ns);
    const DeclVector& decls = it != namespaceDecls.end() ? it->second : memoizeDeclarations(ns);
    for (const IR::IDeclaration* d : decls) byName[d->getName().name].push_back(d);
    return byName;
}

namespace {

// A type variable is itself a type, so Type accepts it too, whereas TypeVariable accepts nothing
// else.
bool kindMatches(const IR::IDeclaration* decl, ResolutionType type) {
    switch (type) {
        case ResolutionType::Any:
            return true;
        case ResolutionType::Type:
            return decl->is<IR::Type>();
        case ResolutionType::TypeVariable:
            return decl->is<IR::Type_Var>();
    }
    INTERNAL_BUG("Unexpected enumeration value %1%", static_cast<int>(type));
}

}  // namespace

bool ResolutionContext::isBefore(const IR::IDeclaration* decl, const IR::ID& use) const {
    Util::SourceInfo declInfo = decl->getNode()->srcInfo;
    Util::SourcePosition declPos = declInfo.getStart();
    Util::SourcePosition usePos = use.srcInfo.getStart();
    bool before;
    if (!declPos.isValid())
        before = true;
    else if (!usePos.isValid() || declPos.getLineNumber() > usePos.getLineNumber())
        before = false;
    else if (declPos.getLineNumber() == usePos.getLineNumber())
        before = usePos.getColumnNumber() >= declPos.getColumnNumber();
    else
        before = true;
    LOG3("\tPosition test:" << declInfo << "<=" << use.srcInfo << "=" << (before ? 1 : 0));
    return before;
}

// Searches ns and, when that yields nothing, its nested namespaces one by one. An empty result
// lets resolve go on to the next scope, so a declaration refused for its position does not hide
// one further out. With testOrder off, the self-reference and own-body conditions are skipped
// along with the position test.
ResolutionContext::DeclVector ResolutionContext::lookup(const IR::INamespace* ns,
                                                        const IR::ID& name,
                                                        ResolutionType type) const {
    LOG2("Trying to resolve in " << IR::dbp(ns));
    // A name made by a pass has no position and is never position-tested.
    bool testOrder = !anyOrder && name.srcInfo.isValid();
    if (ns->is<IR::IGeneralNamespace>()) {
        auto it = namespaceDeclNames.find(ns);
        const DeclsByName& byName = it != namespaceDeclNames.end() ? it->second
                                                                   : memoizeDeclsByName(ns);
        DeclVector result;
        auto found = byName.find(name.name);
        if (found != byName.end()) {
            for (const IR::IDeclaration* d : found->second) {
                if (!kindMatches(d, type)) continue;
                // Type variables and parser states are exempt from the order test: a state may be
                // named ahead of its declaration, as in `transition next;` written above `state
                // next`.
                if (testOrder && !d->is<IR::Type_Var>() && !d->is<IR::ParserState>()) {
                    bool before = isBefore(d, name);
                    if (type == ResolutionType::Type) {
                        // In `struct S { S x; }` the inner S stands after the start of the
                        // declaration, so the position test alone would accept it. The error is
                        // what refuses it; the declaration itself still goes on to the position
                        // test.
                        const auto* enclosing = findOrigCtxt<IR::Type_Declaration>();
                        if (enclosing != nullptr && enclosing->getNode() == d->getNode())
                            error(ErrorType::ERR_UNSUPPORTED,
                                  "Self-referencing types not supported: '%1%' within '%2%'",
                                  name, d->getNode());
                    } else if (type == ResolutionType::Any) {
                        // In `const bit<8> x = x;` the second x stands after the declaration and
                        // would pass the position test. Skipping the declaration being initialised
                        // lets the search go on to another x further out.
                        const auto* enclosing = enclosingDeclaration();
                        if (enclosing != nullptr && enclosing->getNode() == d->getNode())
                            continue;
                        if (isHiddenCallable(d)) continue;
                    }
                    if (!before) continue;
                }
                result.push_back(d);
            }
        }
        if (!result.empty()) {
            LOG3("Resolved in " << IR::dbp(ns));
            return result;
        }
    } else if (const auto* simple = ns->to<IR::ISimpleNamespace>()) {
        const IR::IDeclaration* decl = simple->getDeclByName(name.name);
        if (decl != nullptr && kindMatches(decl, type)) {
            bool accept = true;
            if (testOrder && !ns->is<IR::Method>() && !decl->is<IR::Type_Var>() &&
                !decl->is<IR::ParserState>()) {
                accept = isBefore(decl, name);
                if (type == ResolutionType::Any) {
                    const auto* enclosing = enclosingDeclaration();
                    if (enclosing != nullptr && enclosing->getNode() == decl->getNode())
                        accept = false;
                    if (accept && isHiddenCallable(decl)) accept = false;
                }
            }
            if (accept) {
                LOG3("Resolved in " << IR::dbp(ns));
                return {decl};
            }
        }
    } else if (!ns->is<IR::INestedNamespace>()) {
        // A namespace that is only of the nested kind has no declarations of its own to search and
        // goes straight to the loop below, so it does not end up here.
        INTERNAL_BUG("Unhandled namespace type %s", ns->getNode()->node_type_name());
    }

    if (const auto* nested = ns->to<IR::INestedNamespace>()) {
        // Innermost of the nested scopes first: for a control its constructor
        // parameters, then apply parameters, then type parameters.
        auto inner = nested->getNestedNamespaces();
        for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
            if (*it == nullptr) continue;
            DeclVector result = lookup(*it, name, type);
            if (!result.empty()) return result;
        }
    }
    return {};
}

// Starts at the parent of the visited node, so that node itself does not count. Controls and
// parsers are type declarations, not IR::Declaration, and are passed on the way out.
const IR::Declaration* ResolutionContext::enclosingDeclaration() const {
    // A component of a struct expression names a field of the value, not a
    // declaration in scope: the declaration whose initializer holds it is
    // the one that must not see itself.
    const Visitor_Context* c = getChildContext();
    for (c = c ? c->parent : nullptr; c != nullptr; c = outerScope(c))
        if (c->original != nullptr)
            if (const auto* d = c->original->to<IR::Declaration>())
                if (!d->is<IR::NamedExpression>()) return d;
    return nullptr;
}

bool ResolutionContext::isHiddenCallable(const IR::IDeclaration* decl) const {
    // An action or function is not visible anywhere in its own body, a
    // local's initializer included: a call there would be recursion.
    if (!decl->is<IR::P4Action>() && !decl->is<IR::Function>()) return false;
    const Visitor_Context* c = getChildContext();
    for (c = c ? c->parent : nullptr; c != nullptr; c = outerScope(c))
        if (c->original != nullptr && c->original == decl->getNode()) return true;
    return false;
}

// Returns the first non-empty lookup, going outwards, whose leading declaration is not one of the
// member kinds below. Scopes hide each other as a whole: when an inner scope has one f, an f
// further out is not considered even for overload choice. The climb begins above the visited
// node's own record, so a namespace being visited is not searched itself, which checkShadowing
// relies on.
ResolutionContext::DeclVector ResolutionContext::resolve(const IR::ID& name,
                                                         ResolutionType type) const {
    const Visitor_Context* c = getChildContext();
    // A table's property, a field and a member of a serializable enum name no
    // value where their declaration is written: a declaration of that name
    // outside it is the one meant (`key = { size: exact; }` after `size = 16`,
    // `bit<8> N; h_t[N] st;`, `ANY = TCP | UDP`). The member is the answer
    // only when nothing else has the name, so that naming it is refused as
    // such.
    DeclVector member;
    for (c = c ? outerScope(c) : nullptr; c != nullptr; c = outerScope(c)) {
        if (c->original == nullptr) continue;
        const auto* ns = c->original->to<IR::INamespace>();
        if (ns == nullptr) continue;
        DeclVector result = lookup(ns, name, type);
        if (result.empty()) continue;
        const IR::Node* first = result.front()->getNode();
        if (!first->is<IR::Property>() && !first->is<IR::StructField>() &&
            !first->is<IR::SerEnumMember>())
            return result;
        if (member.empty()) member = std::move(result);
    }
    if (!member.empty()) return member;
    // Match kinds come last and only for Any, so outside a key's match kind position an ordinary
    // declaration called exact is preferred to the match kind.
    if (type == ResolutionType::Any) return lookupMatchKind(name);
    return {};
}

// Takes the match_kind declarations in program order and stops at the first one that has the name,
// so two of them sharing a member name are not treated as ambiguous. The list is rebuilt when the
// enclosing program differs in address or node id; without an enclosing program the result is
// empty.
ResolutionContext::DeclVector ResolutionContext::lookupMatchKind(const IR::ID& name) const {
    LOG2("Resolving " << &name << " as match kind");
    const auto* program = findOrigCtxt<IR::P4Program>();
    if (program == nullptr) return {};
    // The complement of an address does not look like a pointer to a collector that scans memory.
    // The reset value 0 matches no program, since that would take an address with every bit set.
    auto hidden = ~reinterpret_cast<std::uintptr_t>(program);
    if (hidden != matchKindsOfHidden || program->id != matchKindsOfId) {
        matchKinds.clear();
        for (const IR::Node* object : program->objects)
            if (const auto* mk = object->to<IR::Declaration_MatchKind>()) matchKinds.push_back(mk);
        matchKindsOfHidden = hidden;
        matchKindsOfId = program->id;
    }
    for (const IR::Declaration_MatchKind* mk : matchKinds) {
        DeclVector result = lookup(mk, name, ResolutionType::Any);
        if (!result.empty()) return result;
    }
    return {};
}

// A null result always comes with a reported error, so callers need not report the failure again.
const IR::IDeclaration* ResolutionContext::uniqueOrReport(const IR::ID& name,
                                                          const DeclVector& decls) const {
    if (decls.empty()) {
        // An action or function does not see its own name in its body, so
        // a recursive call would otherwise read as a missing declaration.
        for (const Visitor_Context* c = getChildContext(); c != nullptr; c = c->parent) {
            const IR::Node* node = c->original;
            if (node == nullptr || !(node->is<IR::P4Action>() || node->is<IR::Function>()))
                continue;
            if (node->to<IR::Declaration>()->name.name != name.name) continue;
            error(ErrorType::ERR_INVALID, "%1%: %2% cannot refer to itself; recursion is not allowed",
                  name, node->is<IR::P4Action>() ? "an action" : "a function");
            return nullptr;
        }
        error(ErrorType::ERR_NOT_FOUND, "%1%: declaration not found", name);
        return nullptr;
    }
    if (decls.size() == 1) {
        LOG2("Lookup result: " << IR::dbp(decls.front()));
        return decls.front();
    }
    error(ErrorType::ERR_DUPLICATE, "%1%: multiple matching declarations", name);
    for (const IR::IDeclaration* d : decls) error(ErrorType::ERR_DUPLICATE, "Candidate: %1%", d);
    return nullptr;
}

// Overloads are narrowed by arguments only when at least two candidates were found. With f(a) and
// f(a, b) in scope, the call `f(x)` keeps what callMatches accepts, but a lone candidate is
// returned even if its parameters do not fit. When none fits, the list is empty and the name is
// reported as not found. A given ns limits the search to it, without outer scopes or the match
// kind fallback.
const IR::IDeclaration* ResolutionContext::resolveUnique(const IR::ID& name, ResolutionType type,
                                                         const IR::INamespace* ns) const {
    LOG2("Resolving " << &name << " "
                      << (type == ResolutionType::Type ? "as type" : "as identifier"));
    DeclVector decls = ns != nullptr ? lookup(ns, name, type) : resolve(name, type);
    LOG3("Lookup resulted in " << decls.size() << " declarations");
    if (decls.size() >= 2) {
        if (const auto* arguments = methodArguments(name.name)) {
            LOG4("Resolved arguments " << arguments << ". Performing additional overload check");
            DeclVector fitting;
            for (const IR::IDeclaration* d : decls) {
                const auto* callable = d->to<IR::IFunctional>();
                if (callable == nullptr || callable->callMatches(arguments)) fitting.push_back(d);
            }
            decls = std::move(fitting);
        }
    }
    return uniqueOrReport(name, decls);
}

// Climbs while still inside one expression or type, and lets the first call or instantiation met
// decide. In `f(g)` the name f yields the call's arguments, while g yields null because the call
// is not named g. The break after the first call matters in `g(f(g))`: without it the innermost g
// would receive the arguments of the outer call.
const IR::Vector<IR::Argument>* ResolutionContext::methodArguments(cstring name) const {
    const Visitor_Context* c = getChildContext();
    for (; c != nullptr; c = c->parent) {
        const IR::Node* original = c->original;
        const IR::MethodCallExpression* call = nullptr;
        // The statement is tested for its call as well because a name can be resolved from the
        // statement itself, as the preorder for MethodCallStatement does.
        if (const auto* statement = original->to<IR::MethodCallStatement>())
            call = statement->methodCall;
        else
            call = original->to<IR::MethodCallExpression>();
        if (call != nullptr) {
            if (const auto* member = call->method->to<IR::Member>()) {
                if (member->member.name == name) return call->arguments;
            } else if (const auto* path = call->method->to<IR::PathExpression>()) {
                if (path->path->name.name == name) return call->arguments;
            }
            break;
        }
        // For `E(4) inst;` either the instance name inst or the type name E selects the arguments
        // (4); for `E<bit<8>>(4) inst;` the name of the base type serves in place of the type
        // name.
        if (const auto* instance = original->to<IR::Declaration_Instance>()) {
            if (instance->name.name == name) return instance->arguments;
            if (const auto* typeName = instance->type->to<IR::Type_Name>()) {
                if (typeName->path->name.name == name) return instance->arguments;
            } else if (const auto* specialized = instance->type->to<IR::Type_Specialized>()) {
                if (specialized->baseType->path->name.name == name) return instance->arguments;
            }
            break;
        }
        if (c->node == nullptr || !(c->node->is<IR::Expression>() || c->node->is<IR::Type>()))
            break;
    }
    LOG4("No arguments found for calling " << name << " in "
                                           << (c ? IR::dbp(c->node) : cstring()));
    return nullptr;
}

// An absolute path such as `.x` is looked up in the program alone, so an x in an inner scope does
// not hide the top-level one. Outside a program ns stays null and the name is searched like a
// relative one.
const IR::IDeclaration* ResolutionContext::resolvePathUnlogged(const IR::Path* path,
                                                               bool isType) const {
    const IR::INamespace* ns = nullptr;
    if (path->absolute) ns = findOrigCtxt<IR::P4Program>();
    return resolveUnique(path->name, isType ? ResolutionType::Type : ResolutionType::Any, ns);
}

const IR::IDeclaration* ResolutionContext::resolvePath(const IR::Path* path, bool isType) const {
    LOG2("Resolving path " << IR::dbp(path) << " " << (isType ? "as type" : "as identifier"));
    return resolvePathUnlogged(path, isType);
}

// Calls resolvePathUnlogged directly, so an override of resolvePath is not run from here; a
// derived class learns of the outcome, null included, through noteResolved.
const IR::IDeclaration* ResolutionContext::getDeclaration(const IR::Path* path,
                                                          bool notNull) const {
    const IR::IDeclaration* result = nullptr;
    const Visitor_Context* keyContext = getChildContext();
    keyContext = keyContext ? keyContext->parent : nullptr;
    // Only the match kind is looked up apart, and it is a key element's
    // path expression itself: any other expression or a statement on the
    // way up means it is not one, and deep nesting is not walked.
    for (; keyContext != nullptr; keyContext = keyContext->parent) {
        const IR::Node* node = keyContext->original;
        if (node == nullptr) continue;
        if (node->is<IR::KeyElement>()) break;
        if (node->is<IR::Statement>() ||
            (node->is<IR::Expression>() && !node->is<IR::PathExpression>())) {
            keyContext = nullptr;
            break;
        }
    }
    PathKind kind = PathKind::Value;
    // The key element's record holds the index of the child being visited: 0 for the expression, 1
    // for the match kind. In `x : exact` this sends exact to the match kinds and x through the
    // ordinary lookup.
    if (keyContext != nullptr && keyContext->child_index == 1) {
        // The match kind of a table key names a match_kind member, whatever
        // else of that name is in scope.
        kind = PathKind::MatchKind;
        result = uniqueOrReport(path->name, lookupMatchKind(path->name));
    } else {
        const Visitor_Context* here = getChildContext();
        bool isType = (here != nullptr && here->original != nullptr &&
                       here->original->is<IR::Type_Name>()) ||
                      (here != nullptr && here->parent != nullptr &&
                       here->parent->node != nullptr && here->parent->node->is<IR::Type_Name>());
        if (isType) kind = PathKind::Type;
        result = resolvePathUnlogged(path, isType);
    }
    noteResolved(path, kind, result);
    if (notNull && result == nullptr) INTERNAL_BUG("Cannot find declaration for %1%", path);
    return result;
}

// The answer is the instance whose abstract method is being defined, not the method. An error is
// reported unless both an instance and a function enclose the pointer.
const IR::IDeclaration* ResolutionContext::getDeclaration(const IR::This* pointer,
                                                          bool notNull) const {
    const auto* instance = findOrigCtxt<IR::Declaration_Instance>();
    const auto* function = findOrigCtxt<IR::Function>();
    if (instance == nullptr || function == nullptr)
        error(ErrorType::ERR_INVALID, "%1% can only be used in the definition of an abstract method",
              pointer);
    if (notNull && instance == nullptr) INTERNAL_BUG("Cannot find declaration for %1%", pointer);
    return instance;
}

// Follows the route getDeclaration takes for the same kind but hands back the bare candidates:
// overloads are not narrowed by arguments, so several may come back where getDeclaration settled
// on one. An absolute path outside a program yields an empty list.
ResolutionContext::DeclVector ResolutionContext::lookupAgain(const IR::Path* path,
                                                             PathKind kind) const {
    if (kind == PathKind::MatchKind) return lookupMatchKind(path->name);
    ResolutionType type = kind == PathKind::Type ? ResolutionType::Type : ResolutionType::Any;
    if (!path->absolute) return resolve(path->name, type);
    const auto* program = findOrigCtxt<IR::P4Program>();
    return program != nullptr ? lookup(program, path->name, type) : DeclVector();
}

// Goes through the virtual resolvePath, so in ResolveReferences the name is also bound in the
// reference map. Null means that the name did not resolve.
const IR::Type* ResolutionContext::resolveType(const IR::Type* type) const {
    if (const auto* name = type->to<IR::Type_Name>()) {
        const IR::IDeclaration* decl = resolvePath(name->path, true);
        return decl ? decl->to<IR::Type>() : nullptr;
    }
    return type;
}

// ---------------------------------------------------------------------------

ResolveReferences::ResolveReferences(ReferenceMap* refMap, bool checkShadow)
    : refMap(refMap), checkShadow(checkShadow) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    setName("ResolveReferences");
    // What a name denotes depends on where it stands: a shared node is
    // resolved at each of its places.
    visitSharedOnce = false;
}

// The preorder for the program skips the walk when checkMap accepts the map, and shadowing is
// checked only during the walk; this is why checkShadow clears the map even if it is current. The
// value taken from the map replaces the anyOrder set by the base constructor. The memos are keyed
// by address and must not carry over from another tree.
Visitor::profile_t ResolveReferences::init_apply(const IR::Node* node) {
    anyOrder = refMap->isV1();
    if (!refMap->checkMap(node) || checkShadow) refMap->clear();
    forgetDeclarations();
    return Inspector::init_apply(node);
}

// After a walk that started at a node smaller than the program, the map is not marked as current,
// since it then covers only part of the program.
void ResolveReferences::end_apply(const IR::Node* node) {
    if (node->is<IR::P4Program>()) refMap->updateMap(node);
}

// A resolved path is bound even when checkAbstractMethodReach has just reported an error for it. A
// path that did not resolve still has its name entered through usedName.
const IR::IDeclaration* ResolveReferences::resolvePath(const IR::Path* path, bool isType) const {
    const IR::IDeclaration* decl = ResolutionContext::resolvePath(path, isType);
    if (decl != nullptr) {
        if (abstractMethodBlock != nullptr && !isType) checkAbstractMethodReach(path, decl);
        bind(path, decl);
    } else
        refMap->usedName(path->name.name);
    return decl;
}

bool ResolveReferences::preorder(const IR::P4Program* program) {
    return !refMap->checkMap(program);
}

void ResolveReferences::postorder(const IR::P4Program*) {
    LOG2("Reference map " << refMap);
}

// The path, the only child of both, needs no visit of its own.
bool ResolveReferences::preorder(const IR::PathExpression* path) {
    resolvePath(path->path, false);
    return false;
}

// Null from nameOfArgumentlessCall means that the call needs the ordinary walk through its
// children. Returning false otherwise keeps the name from being resolved a second time.
bool ResolveReferences::preorder(const IR::MethodCallStatement* statement) {
    // A call such as `s[3].setInvalid()` holds one name, which resolves the
    // same from here: the walk through the call's nodes is spared.
    const auto* name = nameOfArgumentlessCall(statement);
    if (name == nullptr) return true;
    resolvePath(name->path, false);
    return false;
}

bool ResolveReferences::preorder(const IR::Type_Name* type) {
    resolvePath(type->path, true);
    return false;
}

// Handles the children by hand and returns false so that they are not visited again. The match
// kind is not visited at all but looked up among the match kinds alone, so a variable called exact
// does not interfere. Its binding goes straight to the map, past bind.
bool ResolveReferences::preorder(const IR::KeyElement* ke) {
    // Children keep their own indices: expression 0, match kind 1,
    // annotations 2.
    getChildContext()->child_index = 2;
    ke->annotations.visit_children(*this, "annotations");
    visit(ke->expression, "expression", 0);
    const IR::ID& name = ke->matchType->path->name;
    DeclVector decls = lookupMatchKind(name);
    if (decls.empty()) {
        error(ErrorType::ERR_NOT_FOUND, "%1%: declaration not found", name);
        refMap->usedName(name.name);
    } else if (decls.size() == 1) {
        refMap->setDeclaration(ke->matchType->path, decls.front());
    } else {
        error(ErrorType::ERR_DUPLICATE, "%1%: multiple matching declarations", name);
        for (const IR::IDeclaration* d : decls)
            error(ErrorType::ERR_DUPLICATE, "Candidate: %1%", d);
    }
    return false;
}

bool ResolveReferences::preorder(const IR::This* pointer) {
    const auto* instance = findContext<IR::Declaration_Instance>();
    const auto* function = findContext<IR::Function>();
    if (instance != nullptr && function != nullptr) {
        refMap->setDeclaration(pointer, instance);
        return true;
    }
    error(ErrorType::ERR_INVALID, "'%1%' can only be used in the definition of an abstract method",
          pointer);
    return false;
}

bool ResolveReferences::preorder(const IR::Declaration* d) {
    refMap->usedName(d->name.name);
    return true;
}

bool ResolveReferences::preorder(const IR::Type_Declaration* d) {
    refMap->usedName(d->name.name);
    return true;
}

bool ResolveReferences::preorder(const IR::P4Table* table) {
    refMap->usedName(table->name.name);
    return true;
}

bool ResolveReferences::preorder(const IR::Declaration_Instance* decl) {
    refMap->usedName(decl->name.name);
    return true;
}

bool ResolveReferences::preorder(const IR::Type_Extern* type) { return enterScope(type->name, type); }

bool ResolveReferences::preorder(const IR::Type_StructLike* type) { return enterScope(type->name, type); }

bool ResolveReferences::preorder(const IR::ParserState* state) { return enterScope(state->name, state); }

bool ResolveReferences::preorder(const IR::P4Control* control) { return enterScope(control->name, control); }

bool ResolveReferences::preorder(const IR::P4Parser* parser) { return enterScope(parser->name, parser); }

bool ResolveReferences::preorder(const IR::P4Action* action) { return enterScope(action->name, action); }

// For an instance inside a control or parser, the method and that block are remembered for
// checkAbstractMethodReach until the matching postorder. An instance at the top level has no such
// block, so nothing is recorded and its names are not restricted.
bool ResolveReferences::preorder(const IR::Function* function) {
    // Checked on the program as written: later passes give a method's body
    // temporaries of the block.
    if (checkShadow && abstractMethod == nullptr &&
        findContext<IR::Declaration_Instance>() != nullptr) {
        const IR::Node* block = findContext<IR::P4Control>();
        if (block == nullptr) block = findContext<IR::P4Parser>();
        if (block != nullptr) {
            abstractMethod = function;
            abstractMethodBlock = block;
        }
    }
    return enterScope(function->name, function);
}

// Ends the check only for the function that began it. The preorder has to return true for this to
// run, which enterScope does.
void ResolveReferences::postorder(const IR::Function* function) {
    if (function != abstractMethod) return;
    abstractMethod = nullptr;
    abstractMethodBlock = nullptr;
}

// An abstract method may use its arguments and the top-level declarations
// only: it runs whenever the extern calls it, apart from any execution of
// the block that declares the instance. Actions are left to the type
// checker, which refuses every call of one from a function.
void ResolveReferences::checkAbstractMethodReach(const IR::Path* path,
                                                 const IR::IDeclaration* decl) const {
    // Comparison is by node identity, not by name. In `control c(inout bit<8> t) { E() e = { void
    // f() { t = 1; } }; }` the path t resolves to the parameter of c and is reported; if f had a
    // parameter t of its own, the path would resolve to that one and pass.
    const IR::Node* node = decl->getNode();
    if (node->is<IR::P4Action>()) return;
    const IR::ParameterList* applyParameters = nullptr;
    const IR::ParameterList* constructorParameters = nullptr;
    const IR::IndexedVector<IR::Declaration>* locals = nullptr;
    const IR::Type_Declaration* block = nullptr;
    if (const auto* control = abstractMethodBlock->to<IR::P4Control>()) {
        applyParameters = control->getApplyParameters();
        constructorParameters = control->getConstructorParameters();
        locals = &control->controlLocals;
        block = control;
    } else {
        const auto* parser = abstractMethodBlock->checkedTo<IR::P4Parser>();
        applyParameters = parser->getApplyParameters();
        constructorParameters = parser->getConstructorParameters();
        locals = &parser->parserLocals;
        block = parser;
    }
    bool inBlock = false;
    for (const auto* parameters : {applyParameters, constructorParameters})
        if (parameters != nullptr)
            for (const auto* parameter : parameters->parameters)
                if (parameter == node) inBlock = true;
    for (const auto* local : *locals)
        if (local == node) inBlock = true;
    if (!inBlock) return;
    error(ErrorType::ERR_INVALID,
          "%1%: an abstract method can only refer to its own parameters and locals and to "
          "top-level declarations, not to those of %2% %3%",
          path->name, block->is<IR::P4Control>() ? "control" : "parser", block->name.name);
}

// Shared by the named scopes. It runs before the children are visited, while the current record is
// still that of ns, so that checkShadowing compares with what lies outside ns.
bool ResolveReferences::enterScope(const IR::ID& name, const IR::INamespace* ns) {
    refMap->usedName(name.name);
    checkShadowing(ns);
    return true;
}

bool ResolveReferences::preorder(const IR::Type_ArchBlock* type) {
    if (!type->is<IR::Type_Package>()) checkShadowing(type);
    return true;
}

void ResolveReferences::postorder(const IR::Type_ArchBlock* type) {
    refMap->usedName(type->name.name);
}

bool ResolveReferences::preorder(const IR::Type_Method* type) {
    checkShadowing(type);
    return true;
}

bool ResolveReferences::preorder(const IR::TableProperties* properties) {
    checkShadowing(properties);
    return true;
}

bool ResolveReferences::preorder(const IR::BlockStatement* block) {
    checkShadowing(block);
    return true;
}

// Compares each declaration that is not exempt twice: with earlier ones of the same namespace
// through seen, and with what its name denotes outside ns through resolve. Since resolve applies
// the position test unless anyOrder is set, an outer variable declared further down is not
// reported as shadowed.
void ResolveReferences::checkShadowing(const IR::INamespace* ns) const {
    if (!checkShadow) return;
    auto it = namespaceDecls.find(ns);
    const DeclVector& decls = it != namespaceDecls.end() ? it->second : memoizeDeclarations(ns);
    absl::flat_hash_map<cstring, const IR::Node*> seen;
    // Looked up only for parameters: walking the context per block would
    // cost the nesting depth.
    std::optional<bool> inMethod;
    for (const IR::IDeclaration* d : decls) {
        const IR::Node* node = d->getNode();
        // Fields and table properties (`key`, `size`, `entries`, ...) are
        // never named by an expression, so they hide nothing.
        if (node->is<IR::StructField>() || node->is<IR::Property>()) continue;
        // Nor is the attribute of a P4_14 extern type: only its instances'
        // properties refer to it.
        if (node->is<IR::Attribute>()) continue;
        // The parameters of an extern method's declaration name nothing.
        if (node->is<IR::Parameter>()) {
            if (!inMethod.has_value()) inMethod = findContext<IR::Method>() != nullptr;
            if (*inMethod) continue;
        }
        cstring name = d->getName().name;
        // The first holder of a name stays in seen, so of three equal names the second and the
        // third are both compared with the first. Methods and functions are not entered, because
        // overloads may share a name, but one that repeats the name of another kind of declaration
        // entered earlier still warns.
        auto prev = seen.find(name);
        if (prev != seen.end())
            warning(ErrorType::WARN_SHADOWING, "'%1%' shadows '%2%'", node, prev->second);
        else if (!node->is<IR::Method>() && !node->is<IR::Function>())
            seen.emplace(name, node);

        for (const IR::IDeclaration* p : resolve(d->getName(), ResolutionType::Any)) {
            const IR::Node* pnode = p->getNode();
            if (pnode == node) continue;
            // A constructor bears the name of its extern type and methods may be overloaded, so
            // these pairs are expected. A variable that hides a method still gets the warning.
            if ((pnode->is<IR::Method>() || pnode->is<IR::Type_Extern>()) &&
                (node->is<IR::Method>() || node->is<IR::Function>() ||
                 node->is<IR::P4Control>() || node->is<IR::P4Parser>() ||
                 node->is<IR::Type_Package>()))
                continue;
            if (pnode->is<IR::Attribute>() && node->is<IR::AttribLocal>()) continue;
            // A converted P4_14 program resolves its names in any order, but
            // the include files come before its own declarations: a type
            // variable of core.p4 hides no extern type the program names T.
            if (anyOrder && declaredInSystemFile(node) && !declaredInSystemFile(pnode)) continue;
            // A local that hides a parameter gets an error in addition to the warning below,
            // whereas a parameter that hides another gets only the warning.
            if (node->is<IR::Declaration>() && !node->is<IR::Parameter>() &&
                pnode->is<IR::Parameter>())
                error(ErrorType::WARN_SHADOWING, "declaration of '%1%' shadows a parameter '%2%'",
                      node, pnode);
            warning(ErrorType::WARN_SHADOWING, "'%1%' shadows '%2%'", node, pnode);
        }
    }
}

}  // namespace P4
