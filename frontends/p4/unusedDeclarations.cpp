/*
 * Finds declarations that no name resolves to, then warns about them, removes them, or both.
 * CollectUsedDeclarations resolves names and records the address of each target in a UsedDeclSet;
 * UnusedDeclarations then walks the same tree and looks up the original nodes in that set. The two
 * share the set by reference, so the collector has to run just before the remover in each round.
 * Removing one declaration can take away the last use of another, which is why the removing
 * manager at the end repeats the pair, while the warning manager runs it once.
 */
#include "frontends/p4/unusedDeclarations.h"

#include <sstream>

#include "frontends/common/parser_options.h"
#include "frontends/common/plainReference.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/staticAssert.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// Whether an expression may have side effects. Any call but `isValid()`
/// counts: keeping a variable too many is harmless, dropping a call is not.
class MayHaveSideEffects : public Inspector {
 public:
    bool found = false;
    void postorder(const IR::ConstructorCallExpression*) override { found = true; }
    void postorder(const IR::MethodCallExpression* call) override {
        // The call is recognised by its member name and empty argument list alone, not by the type
        // it is made on. `h.isValid()` passes, while a plain `f()` has no Member as its method and
        // counts as an effect.
        const auto* member = call->method->to<IR::Member>();
        if (member != nullptr && member->member.name == "isValid" && call->arguments->empty())
            return;
        found = true;
    }
};

/// Whether a tree holds a name, which may be the last use of a declaration.
class HoldsName : public Inspector {
 public:
    bool found = false;
    bool preorder(const IR::Node*) override { return !found; }
    bool preorder(const IR::Path*) override {
        found = true;
        return false;
    }
};

}  // namespace

void UsedDeclSet::dbprint(std::ostream& out) const {
    if (usedDecls.empty()) {
        out << "Empty" << std::endl;
        return;
    }
    for (const IR::IDeclaration* decl : usedDecls) out << IR::dbp(decl) << std::endl;
}

Visitor::profile_t CollectUsedDeclarations::init_apply(const IR::Node* node) {
    auto rv = Inspector::init_apply(node);
    // Each round starts from an empty set: a use recorded earlier may sit in a declaration removed
    // since, and would keep its target alive.
    used.clear();
    forgetDeclarations();
    return rv;
}

// The path, the only child of both, needs no visit of its own.
bool CollectUsedDeclarations::preorder(const IR::PathExpression* path) {
    // A name that resolves to nothing is passed over, and no error is reported here. The flag is
    // false for expression paths and true for type names below.
    if (const IR::IDeclaration* decl = resolvePath(path->path, false)) used.setUsed(decl);
    return false;
}

bool CollectUsedDeclarations::preorder(const IR::MethodCallStatement* statement) {
    // A call such as `s[3].setInvalid()` uses one name, which resolves the
    // same from here: the walk through the call's nodes is spared.
    const auto* name = nameOfArgumentlessCall(statement);
    // Null means the statement is not of that simple form, so the walk goes on into the call and
    // the other preorders record its names.
    if (name == nullptr) return true;
    if (const IR::IDeclaration* decl = resolvePath(name->path, false)) used.setUsed(decl);
    return false;
}

bool CollectUsedDeclarations::preorder(const IR::Type_Name* type) {
    if (const IR::IDeclaration* decl = resolvePath(type->path, true)) used.setUsed(decl);
    return false;
}

// Returning false stops the default walk, so the annotations and the key expression are visited by
// hand. The match kind has its own lookup, by name, in place of resolvePath().
bool CollectUsedDeclarations::preorder(const IR::KeyElement* element) {
    element->annotations.visit_children(*this, "annotations");
    visit(element->expression, "expression");
    auto decls = lookupMatchKind(element->matchType->path->name);
    // Exactly one declaration must match: front() needs a non-empty result, and two would leave it
    // unclear which one is used.
    INTERNAL_CHECK(decls.size() == 1, "");
    used.setUsed(decls.front());
    return false;
}

// The pass keeps `used` by reference. The set is still empty when the pass is made and is filled
// when the collector runs.
Visitor* RemoveUnusedPolicy::getUnusedDeclarationsPass(const UsedDeclSet& used, bool removeAll,
                                                       bool warn, bool infoRemoved) const {
    return new UnusedDeclarations(used, removeAll, warn, infoRemoved);
}

Visitor::profile_t UnusedDeclarations::init_apply(const IR::Node* root) {
    if (LOGGING(4)) {
        std::ostringstream text;
        used.dbprint(text);
        LOG4("Used set " << text.str() << std::endl);
    }
    forgetDeclarations();
    // Reset for each walk, so that mayHaveUnusedLeft() speaks of the latest round only.
    removedUses = false;
    return Transform::init_apply(root);
}

// Has to agree with the preorders: if one of them starts to change or report something for a kind
// accepted here, that work would be skipped. Example: a used action with a used `bit<8> x` and the
// body `{ y = x; }` is accepted whole; declare a local variable in the body and the answer is
// false, so the action is walked.
bool UnusedDeclarations::leavesAsIs(const IR::Node* node) const {
    // What the preorders below skip unchanged.
    if (node->is<IR::Expression>() || node->is<IR::Annotation>() ||
        node->is<IR::BaseAssignmentStatement>() || node->is<IR::MethodCallStatement>() ||
        node->is<IR::Type_Name>())
        return true;
    if (const auto* table = node->to<IR::P4Table>()) return used.isUsed(table);
    if (const auto* type = node->to<IR::Type_StructLike>())
        return type->typeParameters->parameters.empty();
    // A used parameter draws no warning; its annotations and a named or
    // base type hold no declaration.
    if (const auto* param = node->to<IR::Parameter>())
        return used.isUsed(param) &&
               (param->type->is<IR::Type_Name>() || param->type->is<IR::Type_Base>());
    // A block of statements made of expressions alone; a nested block is
    // not looked into, so that blocks nested deep are not searched again at
    // each level.
    if (const auto* block = node->to<IR::BlockStatement>()) {
        // An empty block passes, as it has no component to object.
        for (const auto* component : block->components)
            if (component->is<IR::BlockStatement>() || !leavesAsIs(component)) return false;
        return true;
    }
    // A used action whose parameters and body are left as they are.
    if (const auto* action = node->to<IR::P4Action>()) {
        // An unused action must reach process(), which warns about it or removes it.
        if (!used.isUsed(action)) return false;
        for (const auto* param : action->parameters->parameters)
            if (!leavesAsIs(param)) return false;
        return leavesAsIs(action->body);
    }
    return false;
}

// Most of a program declares nothing that a walk could remove, and is left
// as it is with no working copy of each node.
const IR::Node* UnusedDeclarations::apply_visitor(const IR::Node* n, const char* name) {
    // The test comes before the base class call, which is what makes the working copy. Null goes
    // straight to the base class, since leavesAsIs() dereferences its argument.
    if (n != nullptr && leavesAsIs(n)) return leftAsIs(n, name);
    return Transform::apply_visitor(n, name);
}

// Returning null makes Transform drop the node from its parent. The search for a name is skipped
// once one has been found in this walk, as a single lost use already calls for another round.
// Removing `const bit<8> c = 1;` loses no use; removing `const bit<8> b = a;` may leave `a`
// unused.
const IR::Node* UnusedDeclarations::remove() {
    prune();
    if (!removedUses) {
        HoldsName names;
        getOriginal()->apply(names, getChildContext());
        removedUses = names.found;
        if (removedUses) LOG3("Removing " << getOriginal() << ", which holds a name");
    }
    return nullptr;
}

// The set holds addresses of nodes in the tree that was collected, while a preorder is handed a
// working copy. Looking up the copy would make every declaration seem unused.
bool UnusedDeclarations::isUsedOriginal() const {
    return used.isUsed(getOriginal<IR::IDeclaration>());
}

bool UnusedDeclarations::giveWarning(const IR::Node* node) {
    if (!warn) return false;
    // A declaration the compiler made has no position to point the user at.
    if (!node->srcInfo.isValid()) return false;
    if (isSystemFile(node->srcInfo.getSourceFile())) return false;
    // A true result is given at most once per node. The node is marked even if the caller then
    // stays silent, so ask only when ready to report.
    bool inserted = warned.insert(node).second;
    LOG3("Warn about " << IR::dbp(node) << " " << inserted);
    return inserted;
}

// Never removes: parameters and type parameters are positional, and dropping one would no longer
// match the arguments given at the uses.
const IR::Node* UnusedDeclarations::warnIfUnused(const IR::Node* node) {
    if (isUsedOriginal()) return node;
    if (giveWarning(getOriginal())) {
        if (warning_enabled(ErrorType::WARN_UNUSED))
            warning(ErrorType::WARN_UNUSED, "'%1%' is unused", node);
        // Said (or silenced) here: the back end's look at the same
        // parameter has nothing to add.
        BaseCompileContext::get().errorReporter().noteWarnedPlace(ErrorType::WARN_UNUSED,
                                                                  node->srcInfo);
    }
    return node;
}

bool UnusedDeclarations::keptUnused(const IR::IDeclaration* decl, bool topLevel) {
    if (topLevel && decl->getName().name == IR::ParserState::verify) return true;
    // The external name is tested, with the declared name as its fallback. This exemption applies
    // at any level, the one for `verify` only directly under the program.
    return decl->externalName(decl->getName().name).startsWith("__");
}

// Common path for declarations: exemptions first, then the used check, the warning and the
// removal. A kept declaration is not pruned here, so its children are still walked unless the
// caller has pruned.
const IR::Node* UnusedDeclarations::process(const IR::IDeclaration* decl, bool noWarning) {
    LOG3("Visiting " << IR::dbp(decl));
    const Visitor_Context* ctx = getContext();
    bool topLevel = ctx != nullptr && ctx->node->is<IR::P4Program>();
    if (keptUnused(decl, topLevel)) return decl->getNode();
    if (isUsedOriginal()) return decl->getNode();
    // giveWarning() is asked before `noWarning`, so a declaration silenced that way is also marked
    // as warned about.
    if (giveWarning(getOriginal()) && !noWarning && warning_enabled(ErrorType::WARN_UNUSED))
        warning(ErrorType::WARN_UNUSED, "'%1%' is unused", decl->getNode());
    if (!removeAll) return decl->getNode();
    return remove();
}

const IR::Node* UnusedDeclarations::preorder(IR::Declaration* decl) { return process(decl, false); }
const IR::Node* UnusedDeclarations::preorder(IR::Type_Declaration* decl) {
    return process(decl, false);
}

// Enums are removed without a warning. Pruning protects the members: `E.a` resolves only the name
// `E`, so a member tested as a declaration of its own would look unused.
const IR::Node* UnusedDeclarations::preorder(IR::Type_Enum* type) {
    prune();
    if (!removeAll || used.isUsed(getOriginal<IR::Type_Enum>())) return type;
    LOG3("Removing " << type);
    return remove();
}

const IR::Node* UnusedDeclarations::preorder(IR::Type_SerEnum* type) {
    prune();
    if (!removeAll || used.isUsed(getOriginal<IR::Type_SerEnum>())) return type;
    LOG3("Removing " << type);
    return remove();
}

// Because it prunes in each case, a caller that gets false must visit by hand the parts it wants
// walked. The messages use `%2%`, the external name; the block itself is passed first.
bool UnusedDeclarations::removeUnusedBlock(const IR::Type_Declaration* block,
                                           const IR::IDeclaration* original, const char* unused,
                                           const char* removing) {
    prune();
    if (used.isUsed(original)) return false;
    if (giveWarning(original->getNode()) && warning_enabled(ErrorType::WARN_UNUSED))
        warning(ErrorType::WARN_UNUSED, unused, block, block->externalName());
    if (!removeAll) return false;
    if (infoRemoved) info(ErrorType::INFO_REMOVED, removing, block, block->externalName());
    return true;
}

const IR::Node* UnusedDeclarations::preorder(IR::P4Control* control) {
    if (removeUnusedBlock(control, getOriginal<IR::P4Control>(), "control '%2%' is unused",
                          "removing control '%2%'"))
        return remove();
    // Reached also for an unused control when nothing is being removed, so its unused locals are
    // reported too. The control's type and parameters are not visited.
    control->controlLocals.visit_children(*this, "controlLocals");
    visit(control->body, "body");
    return control;
}

const IR::Node* UnusedDeclarations::preorder(IR::P4Parser* parser) {
    if (removeUnusedBlock(parser, getOriginal<IR::P4Parser>(), "parser '%2%' is unused",
                          "removing parser '%2%'"))
        return remove();
    // The states are visited so that those no transition names can be removed.
    parser->parserLocals.visit_children(*this, "parserLocals");
    parser->states.visit_children(*this, "states");
    return parser;
}

const IR::Node* UnusedDeclarations::preorder(IR::P4Table* table) {
    const auto* original = getOriginal<IR::P4Table>();
    prune();
    if (used.isUsed(original)) return table;
    if (giveWarning(original) && warning_enabled(ErrorType::WARN_UNUSED))
        warning(ErrorType::WARN_UNUSED, "table '%1%' is unused", table);
    if (!removeAll) return table;
    if (infoRemoved)
        info(ErrorType::INFO_REMOVED, "removing table '%2%'", table, table->externalName());
    return remove();
}

// Unused states go without a warning. `start` is the entry point and may have no transition naming
// it. A state that only loops to itself, as in `state s { transition s; }`, names itself and so
// counts as used. A kept state is not pruned, so the declarations inside it are checked as well.
const IR::Node* UnusedDeclarations::preorder(IR::ParserState* state) {
    cstring name = state->name.name;
    if (name == IR::ParserState::accept || name == IR::ParserState::reject ||
        name == IR::ParserState::start || !removeAll)
        return state;
    if (used.isUsed(getOriginal<IR::ParserState>())) return state;
    LOG3("Removing " << state);
    return remove();
}

const IR::Node* UnusedDeclarations::preorder(IR::Declaration_Variable* decl) {
    prune();
    // With removal on, `bit<8> t = f(x);` stays even if `t` is unused, because the call must still
    // happen; `bool b = h.isValid();` can go. Without removal the test is skipped, and the
    // variable can be warned about either way.
    if (removeAll && decl->initializer != nullptr) {
        MayHaveSideEffects effects;
        decl->initializer->apply(effects, getChildContext());
        if (effects.found) return decl;
    }
    return process(decl, false);
}

const IR::Node* UnusedDeclarations::preorder(IR::Declaration_Constant* decl) {
    // A constant that exists to hold a static assertion is not expected to be read, so it draws no
    // warning. It can still be removed.
    return process(decl, decl->initializer != nullptr && callsStaticAssert(decl->initializer));
}

const IR::Node* UnusedDeclarations::preorder(IR::Declaration_Instance* decl) {
    const Visitor_Context* ctx = getContext();
    // Nothing in the program has to name the top-level `main`, so it would otherwise look unused.
    if (decl->name.name == IR::P4Program::main && ctx != nullptr && ctx->node->is<IR::P4Program>())
        return decl;
    prune();
    const auto* original = getOriginal<IR::Declaration_Instance>();
    if (used.isUsed(original)) return decl;
    if (giveWarning(original)) {
        if (warning_enabled(ErrorType::WARN_UNUSED))
            warning(ErrorType::WARN_UNUSED, "'%1%' is unused", decl);
        else
            // Silenced here: so is the back end's look at an instance that
            // no table uses.
            BaseCompileContext::get().errorReporter().noteWarnedPlace(ErrorType::WARN_UNUSED,
                                                                      decl->srcInfo);
    }
    if (!removeAll) return decl;
    // An unused extern instance is reported above but never removed. The type arguments are
    // stripped first, so an instance of `E<bit<32>>` is judged by `E`.
    const IR::Type* type = decl->type;
    if (const auto* specialized = type->to<IR::Type_Specialized>()) type = specialized->baseType;
    if (const auto* name = type->to<IR::Type_Name>()) {
        // An extern named through a typedef is one too.
        const IR::IDeclaration* target = throughTypedefs(getDeclaration(name->path, true), this);
        if (target != nullptr && target->is<IR::Type_Extern>()) return decl;
    }
    // No second warning comes from here: the node is already in `warned`, so giveWarning() now
    // returns false.
    return process(decl, false);
}

// A parameter of a parser or control type declared on its own, of a package or of a method has no
// body that could use it, so it draws no warning. The second lookup in each pair tells such a type
// from the one inside an actual parser or control.
const IR::Node* UnusedDeclarations::preorder(IR::Parameter* param) {
    const auto* parserType = findContext<IR::Type_Parser>();
    if (parserType != nullptr && findContext<IR::P4Parser>() == nullptr) return param;
    const auto* controlType = findContext<IR::Type_Control>();
    if (controlType != nullptr && findContext<IR::P4Control>() == nullptr) return param;
    if (findContext<IR::Type_Package>() != nullptr) return param;
    if (findContext<IR::Type_Method>() != nullptr) return param;
    LOG3("Visiting " << param);
    return warnIfUnused(param);
}

const IR::Node* UnusedDeclarations::preorder(IR::Type_Var* typeVar) {
    prune();
    return warnIfUnused(typeVar);
}

// Pruned, like match kinds below, so that the members are not tested and removed one by one as
// declarations.
const IR::Node* UnusedDeclarations::preorder(IR::Type_Error* type) {
    prune();
    return type;
}

const IR::Node* UnusedDeclarations::preorder(IR::Declaration_MatchKind* decl) {
    prune();
    return decl;
}

// Type parameters are visited by hand before pruning, and only they can draw a warning. The
// methods are not walked.
const IR::Node* UnusedDeclarations::preorder(IR::Type_Extern* type) {
    visit(type->typeParameters, "typeParameters");
    prune();
    return type;
}

const IR::Node* UnusedDeclarations::preorder(IR::Type_Method* type) {
    visit(type->typeParameters, "typeParameters");
    prune();
    return type;
}

// The type stays even when unused, and its fields are not walked, so they are never taken for
// unused declarations.
const IR::Node* UnusedDeclarations::preorder(IR::Type_StructLike* type) {
    visit(type->typeParameters, "typeParameters");
    prune();
    return type;
}

RemoveAllUnusedDeclarations::RemoveAllUnusedDeclarations(const RemoveUnusedPolicy& policy,
                                                         bool infoRemoved) {
    setName("RemoveAllUnusedDeclarations");
    Visitor* remove = policy.getUnusedDeclarationsPass(used, true, false, infoRemoved);
    // A policy may supply some other visitor, which cannot tell whether uses were lost. The pair
    // is then repeated until the program stops changing.
    const auto* unused = dynamic_cast<const UnusedDeclarations*>(remove);
    if (unused == nullptr) {
        addPasses({new PassRepeated({new CollectUsedDeclarations(used), remove})});
    } else {
        // With `const bit<8> a = 1; const bit<8> b = a;` and `b` unused, round one removes `b`,
        // which held the name `a`, so another round follows. Round two removes `a`, whose
        // initializer holds no name, and the loop ends without a further round to confirm it.
        addPasses({new PassRepeatUntil({new CollectUsedDeclarations(used), remove},
                                       [unused]() { return !unused->mayHaveUnusedLeft(); })});
    }
    setStopOnError(true);
}

// Removal is off and warnings are on, so the program does not change and one round is enough.
WarnAboutUnusedDeclarations::WarnAboutUnusedDeclarations(const RemoveUnusedPolicy& policy) {
    setName("WarnAboutUnusedDeclarations");
    addPasses({
        new CollectUsedDeclarations(used),
        policy.getUnusedDeclarationsPass(used, false, true, false),
    });
}

}  // namespace P4
