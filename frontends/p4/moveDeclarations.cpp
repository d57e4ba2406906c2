/*
 * Walks the program with a stack of frames and refills each scope from its frame on the way out. A
 * scope's preorder pushes a frame, the declaration postorders take nodes out of the tree and
 * append them to the innermost frame, and the scope's postorder puts them back at its front and
 * pops. An action inside a control shares the control's frame, so its push and its pop must hang
 * on the same test. With parsersOnly set, the other scopes are pruned and never touch the stack.
 */
#include "frontends/p4/moveDeclarations.h"

#include <set>

#include "frontends/p4/visitContext.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

MoveDeclarations::MoveDeclarations(bool parsersOnly) : parsersOnly(parsersOnly) {
    // A declaration node shared by two scopes has to be collected in the frame of each, so a
    // repeated visit must do its work again.
    visitSharedOnce = false;
    setName("MoveDeclarations");
}

IR::Vector<IR::Declaration>* MoveDeclarations::getMoves() const {
    if (toMove.empty()) INTERNAL_BUG("Empty move stack");
    return toMove.back();
}

void MoveDeclarations::pop() {
    if (toMove.empty()) INTERNAL_BUG("Empty move stack");
    toMove.pop_back();
}

void MoveDeclarations::end_apply(const IR::Node*) {
    if (!toMove.empty()) INTERNAL_BUG("Non empty move stack");
}

const IR::Node* MoveDeclarations::preorder(IR::P4Parser* parser) {
    push();
    return parser;
}

const IR::Node* MoveDeclarations::preorder(IR::P4Control* control) {
    // Pruning skips the children and the matching postorder too, so no frame is pushed that would
    // need a pop.
    if (parsersOnly)
        prune();
    else
        push();
    return control;
}

const IR::Node* MoveDeclarations::preorder(IR::Function* function) {
    if (parsersOnly)
        prune();
    else
        push();
    return function;
}

// An action inside a control has no frame: its locals become the control's.
const IR::Node* MoveDeclarations::preorder(IR::P4Action* action) {
    if (parsersOnly)
        prune();
    else if (!inContext<IR::P4Control>(getContext()))
        push();
    return action;
}

const IR::Node* MoveDeclarations::postorder(IR::Declaration_Constant* decl) {
    const Visitor_Context* context = getContext();
    // Other constants stay where they are written: those at the top level, where no frame is open,
    // and those in a function body.
    if (!inContext<IR::P4Control>(context) && !inContext<IR::P4Action>(context) &&
        !inContext<IR::P4Parser>(context))
        return decl;
    getMoves()->push_back(decl);
    return nullptr;
}

const IR::Node* MoveDeclarations::postorder(IR::Declaration_Variable* decl) {
    const Visitor_Context* context = getContext();
    const IR::Node* direct = context ? context->node : nullptr;
    const IR::Node* owner = ownerNode(context);
    bool amongLocals = (direct != nullptr && direct->is<IR::IndexedVector<IR::Declaration>>()) ||
                       (owner != nullptr && (owner->is<IR::P4Parser>() || owner->is<IR::P4Control>()));
    auto* moves = getMoves();
    // An initializer among statements has to run at its own place, after the statements before it.
    // In a block, bit<8> x = y; leaves x = y; behind and sends bit<8> x; to the frame. A variable
    // among the locals moves whole, initializer included.
    if (decl->initializer != nullptr && !amongLocals) {
        LOG1("Moving and splitting " << getOriginal());
        moves->push_back(
            new IR::Declaration_Variable(decl->srcInfo, decl->name, decl->annotations, decl->type));
        return new IR::AssignmentStatement(decl->srcInfo, new IR::PathExpression(decl->name),
                                           decl->initializer);
    }
    LOG1("Moving " << getOriginal());
    moves->push_back(decl);
    return nullptr;
}

namespace {

/// The declarations of `moves` whose names none of `staying` nor an earlier
/// one has. Names are unique in a scope only once UniqueNames has run:
/// without it two blocks (or two actions of a control) may declare the same
/// name, and gathered in one scope the two would clash. Each declaration
/// that would is refused where it is written.
template <typename Staying>
std::vector<const IR::Declaration*> movable(const IR::Vector<IR::Declaration>& moves,
                                            const Staying& staying) {
    // The gathered nodes have already left their scope, so seeding the set with what stays cannot
    // make one clash with itself. For a frame holding x, y, x, the first x and y pass; the second
    // x is reported and left out.
    std::set<cstring> names;
    for (const auto* node : staying)
        if (const auto* decl = node->template to<IR::IDeclaration>())
            names.insert(decl->getName().name);
    std::vector<const IR::Declaration*> result;
    for (const auto* decl : moves) {
        if (names.insert(decl->getName().name).second) {
            result.push_back(decl);
            continue;
        }
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: a declaration is moved to the start of its parser, control or function "
              "only once UniqueNames has given it a name of its own there, which cannot be "
              "excluded here",
              decl);
    }
    return result;
}

}  // namespace

const IR::BlockStatement* MoveDeclarations::withMovesFirst(const IR::BlockStatement* body) {
    // Nothing moved: the body stays the same node, and the program with it.
    if (getMoves()->empty()) {
        // Both ways out pop the frame, so a scope may call this only once.
        pop();
        return body;
    }
    IR::IndexedVector<IR::StatOrDecl> components;
    for (const auto* decl : movable(*getMoves(), body->components)) components.push_back(decl);
    for (const auto* component : body->components) components.push_back(component);
    pop();
    return new IR::BlockStatement(body->srcInfo, body->annotations, components);
}

const IR::Node* MoveDeclarations::postorder(IR::P4Action* action) {
    // No frame was pushed for such an action; popping here would drop the control's frame while it
    // is still being filled.
    if (inContext<IR::P4Control>(getContext())) return action;
    action->body = withMovesFirst(action->body);
    return action;
}

const IR::Node* MoveDeclarations::postorder(IR::Function* function) {
    function->body = withMovesFirst(function->body);
    return function;
}

const IR::Node* MoveDeclarations::postorder(IR::P4Control* control) {
    LOG1("Visiting " << control << " toMove " << toMove.size());
    IR::IndexedVector<IR::Declaration> locals;
    // What moves goes ahead of what stays, in the order met, so a constant still precedes the
    // locals that use it.
    for (const auto* decl : movable(*getMoves(), control->controlLocals)) {
        LOG1("Moved " << decl);
        locals.push_back(decl);
    }
    for (const auto* decl : control->controlLocals) locals.push_back(decl);
    control->controlLocals = locals;
    pop();
    return control;
}

const IR::Node* MoveDeclarations::postorder(IR::P4Parser* parser) {
    IR::IndexedVector<IR::Declaration> locals;
    for (const auto* decl : movable(*getMoves(), parser->parserLocals)) locals.push_back(decl);
    for (const auto* decl : parser->parserLocals) locals.push_back(decl);
    parser->parserLocals = locals;
    pop();
    return parser;
}

}  // namespace P4
