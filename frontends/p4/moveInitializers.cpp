/*
 * Turns the initializers of block-level variables into assignments that run before the rest of the
 * block. The variable preorder collects them in one shared list, which the control, the start
 * state or the parser then writes out and clears, so that nothing leaks into the next block. The
 * parser's preorder decides beforehand whether the old start state takes the assignments or is
 * renamed behind a new one. Locals must be visited before states, or the list would still be empty
 * when the start state is reached.
 */
#include "frontends/p4/moveInitializers.h"

#include "frontends/p4/visitContext.h"
#include "lib/error.h"

namespace P4 {

namespace {

/// Whether some transition of `states` names the state `name`.
bool isReachable(cstring name, const IR::IndexedVector<IR::ParserState>& states) {
    // Compares names only, and does not ask whether the state holding the transition can itself be
    // entered. A state without a transition expression is passed over.
    for (const auto* state : states) {
        const IR::Expression* select = state->selectExpression;
        if (select == nullptr) continue;
        if (const auto* cases = select->to<IR::SelectExpression>()) {
            for (const auto* selectCase : cases->selectCases)
                if (selectCase->state->path->name.name == name) return true;
        } else if (const auto* next = select->to<IR::PathExpression>()) {
            if (next->path->name.name == name) return true;
        }
    }
    return false;
}

}  // namespace

Visitor::profile_t MoveInitializers::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    nameGen = new MinimalNameGenerator();
    root->apply(*nameGen);
    return result;
}

const IR::Node* MoveInitializers::preorder(IR::P4Parser* parser) {
    // The same pass object serves every parser, so the previous one's answers are reset. A null
    // oldStart makes the path and parser postorders do nothing.
    oldStart = nullptr;
    loopsBackToStart = false;
    bool anyInitializer = false;
    for (const auto* local : parser->parserLocals) {
        const auto* variable = local->to<IR::Declaration_Variable>();
        if (variable != nullptr && variable->initializer != nullptr) anyInitializer = true;
    }
    if (!anyInitializer) return parser;
    loopsBackToStart = isReachable(IR::ParserState::start, parser->states);
    newStartName = nameGen->newName(IR::ParserState::start.string_view());
    const auto* start = parser->states.getDeclaration(IR::ParserState::start);
    oldStart = start ? start->to<IR::ParserState>() : nullptr;
    if (oldStart == nullptr) INTERNAL_BUG("Null oldStart");
    return parser;
}

const IR::Node* MoveInitializers::preorder(IR::Declaration_Variable* decl) {
    const IR::Node* owner = ownerNode(getContext());
    if (owner == nullptr || !(owner->is<IR::P4Control>() || owner->is<IR::P4Parser>()) ||
        decl->initializer == nullptr)
        return decl;
    // Appending keeps declaration order: with a = 1 and then b = a, b still reads the value 1.
    initializers.push_back(new IR::AssignmentStatement(
        decl->srcInfo, new IR::PathExpression(decl->name), decl->initializer));
    decl->initializer = nullptr;
    return decl;
}

const IR::Node* MoveInitializers::postorder(IR::P4Control* control) {
    if (initializers.empty()) return control;
    IR::IndexedVector<IR::StatOrDecl> components = initializers;
    for (const auto* component : control->body->components) components.push_back(component);
    control->body =
        new IR::BlockStatement(control->body->srcInfo, control->body->annotations, components);
    initializers.clear();
    return control;
}

const IR::Node* MoveInitializers::postorder(IR::ParserState* state) {
    if (state->name.name != IR::ParserState::start || initializers.empty()) return state;
    // Assignments placed in a state that is entered again would reset the variables on every
    // round. The state is only renamed here, and the list stays filled for the parser's postorder.
    if (loopsBackToStart) {
        state->name = IR::ID(newStartName);
        return state;
    }
    IR::IndexedVector<IR::StatOrDecl> components = initializers;
    for (const auto* component : state->components) components.push_back(component);
    state->components = components;
    initializers.clear();
    return state;
}

const IR::Node* MoveInitializers::postorder(IR::Path* path) {
    if (oldStart == nullptr || !loopsBackToStart || path->name.name != IR::ParserState::start ||
        !inContext<IR::ParserState>(getContext()))
        return path;
    // A variable may be called start too, so the declaration found decides, not the name alone.
    const auto* decl = getDeclaration(getOriginal<IR::Path>(), false);
    if (decl == nullptr || !decl->is<IR::ParserState>()) return path;
    return new IR::Path(IR::ID(newStartName));
}

const IR::Node* MoveInitializers::postorder(IR::P4Parser* parser) {
    if (oldStart == nullptr || !loopsBackToStart) return parser;
    auto* start = new IR::ParserState(Util::SourceInfo(), IR::ID(IR::ParserState::start),
                                      initializers, new IR::PathExpression(IR::ID(newStartName)));
    initializers.clear();
    // The old state already bears its new name, so the two do not clash. For a local n = 0, the
    // new start sets n and goes to newStartName, and loops return there without resetting n.
    parser->states.insert(parser->states.begin(), start);
    return parser;
}

}  // namespace P4
