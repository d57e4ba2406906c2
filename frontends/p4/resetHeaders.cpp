/*
 * Makes header variables declared without an initializer start out invalid, by adding `setInvalid`
 * calls for each header found inside their type. For a variable declared among statements the
 * calls follow the declaration. For locals of a parser or control they collect in `pendingResets`,
 * which is later put at the front of the start state or of the control's body and then cleared, so
 * that nothing reaches the next parser or control. A parser that can return to its start state
 * gets a separate first state for them.
 */
#include "frontends/p4/resetHeaders.h"

#include "frontends/p4/visitContext.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// The state paths of the transitions of `state`.
std::vector<const IR::PathExpression*> transitionTargets(const IR::ParserState* state) {
    // Yields one path for each select case, the single path of a direct transition, or nothing
    // when the state has no transition expression.
    std::vector<const IR::PathExpression*> targets;
    const IR::Expression* select = state->selectExpression;
    if (const auto* cases = select ? select->to<IR::SelectExpression>() : nullptr) {
        for (const auto* selectCase : cases->selectCases) targets.push_back(selectCase->state);
    } else if (const auto* next = select ? select->to<IR::PathExpression>() : nullptr) {
        targets.push_back(next);
    }
    return targets;
}

bool entersStart(const IR::ParserState* state) {
    for (const auto* target : transitionTargets(state))
        if (target->path->name.name == IR::ParserState::start) return true;
    return false;
}

/// `state` with its transitions to `from` going to `to` instead.
const IR::ParserState* retarget(const IR::ParserState* state, cstring from, cstring to) {
    // Returns the same pointer when the name does not match, so the callers can detect a change by
    // comparing pointers. A state without a matching transition is thus returned itself, not a
    // copy.
    auto rename = [&](const IR::PathExpression* path) -> const IR::PathExpression* {
        if (path->path->name.name != from) return path;
        return new IR::PathExpression(path->srcInfo, path->type, new IR::Path(IR::ID(to)));
    };
    const IR::Expression* select = state->selectExpression;
    if (const auto* cases = select ? select->to<IR::SelectExpression>() : nullptr) {
        IR::Vector<IR::SelectCase> renamed;
        bool changed = false;
        for (const auto* selectCase : cases->selectCases) {
            const auto* target = rename(selectCase->state);
            if (target != selectCase->state) {
                auto* copy = selectCase->clone();
                copy->state = target;
                selectCase = copy;
                changed = true;
            }
            renamed.push_back(selectCase);
        }
        if (!changed) return state;
        auto* selectCopy = cases->clone();
        selectCopy->selectCases = renamed;
        select = selectCopy;
    } else if (const auto* next = select ? select->to<IR::PathExpression>() : nullptr) {
        select = rename(next);
        if (select == next) return state;
    } else {
        return state;
    }
    auto* copy = state->clone();
    copy->selectExpression = select;
    return copy;
}

}  // namespace

DoResetHeaders::DoResetHeaders(const TypeMap* typeMap, bool parserStatementsOnly)
    : typeMap(typeMap), parserStatementsOnly(parserStatementsOnly) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoResetHeaders");
}

Visitor::profile_t DoResetHeaders::init_apply(const IR::Node* node) {
    root = node;
    // A generator from an earlier run knows the names of another tree, so it is dropped and made
    // again when first needed.
    nameGen = nullptr;
    return Transform::init_apply(node);
}

void DoResetHeaders::generateResets(const TypeMap* typeMap, const IR::Type* type,
                                    const IR::Expression* expr,
                                    IR::Vector<IR::StatOrDecl>* resets) {
    // Walks down the type and extends the expression along with it. For a variable `v` whose
    // struct has a header `h`, a stack `s` of two headers and a `bit<8>` field, the result is
    // `v.h.setInvalid()`, `v.s[0].setInvalid()` and `v.s[1].setInvalid()`. Other types, such as
    // the `bit<8>`, add nothing.
    if (type->is<IR::Type_Struct>() || type->is<IR::Type_HeaderUnion>()) {
        for (const auto* field : type->to<IR::Type_StructLike>()->fields) {
            const auto* member = new IR::Member(expr, field->name);
            generateResets(typeMap, typeMap->getType(field, true), member, resets);
        }
    } else if (type->is<IR::Type_Header>()) {
        const auto* method = new IR::Member(expr->srcInfo, expr, IR::ID(IR::Type_Header::setInvalid));
        const auto* call = new IR::MethodCallExpression(expr->srcInfo, method);
        LOG3("Reset header " << expr);
        resets->push_back(new IR::MethodCallStatement(call->srcInfo, call));
    } else if (const auto* stack = type->to<IR::Type_Array>()) {
        // One call is written per element, so the size must be known here. Otherwise an error is
        // reported and this stack adds no resets.
        if (!stack->sizeKnown()) {
            ::P4::error(ErrorType::ERR_UNSUPPORTED, "%1%: stack size is not a compile-time constant",
                        stack);
            return;
        }
        size_t size = stack->getSize();
        for (size_t i = 0; i < size; i++) {
            const auto* index = new IR::Constant(new IR::Type_InfInt(), static_cast<unsigned>(i));
            const auto* element = new IR::ArrayIndex(expr, index);
            generateResets(typeMap, stack->elementType, element, resets);
        }
    }
}

const IR::Node* DoResetHeaders::postorder(IR::Declaration_Variable* decl) {
    if (decl->initializer != nullptr) return decl;
    const IR::Node* parent = ownerNode(getContext());
    LOG3("DoResetHeaders context " << IR::dbp(parent));
    // A loop variable takes its values from the loop.
    if (parent == nullptr || parent->is<IR::ForInStatement>()) return decl;
    // In this mode only variables declared within a parser's states are handled. Locals of the
    // parser itself, and everything outside parsers, are left alone.
    if (parserStatementsOnly && (parent->is<IR::P4Parser>() || parent->is<IR::P4Control>() ||
                                 findContext<IR::P4Parser>() == nullptr))
        return decl;
    // The type is looked up by the original node, because `decl` is the copy that this transform
    // may change.
    const IR::Type* type = typeMap->getType(getOriginal(), true);
    const auto* expr = new IR::PathExpression(decl->name.srcInfo, new IR::Path(decl->name));
    if (parent->is<IR::P4Parser>() || parent->is<IR::P4Control>()) {
        // Declarations among the locals of a parser or control have no room for statements beside
        // them, so the calls wait until a body can take them.
        generateResets(typeMap, type, expr, &pendingResets);
        return decl;
    }
    auto* result = new IR::Vector<IR::StatOrDecl>();
    result->push_back(decl);
    generateResets(typeMap, type, expr, result);
    // Only the declaration is in the list, so the type holds no header and the node can stay as it
    // is.
    if (result->size() == 1) return decl;
    return result;
}

const IR::Node* DoResetHeaders::preorder(IR::P4Parser* parser) {
    // Worked out before the states are visited, because the visit of the start state depends on
    // it.
    reentersStart = false;
    for (const auto* state : parser->states)
        if (entersStart(state)) reentersStart = true;
    return parser;
}

const IR::Node* DoResetHeaders::postorder(IR::ParserState* state) {
    if (state->name.name != IR::ParserState::start || pendingResets.empty()) return state;
    // Left for the parser, which gives them a state of their own.
    if (reentersStart) return state;
    // The resets go ahead of the state's own statements, which may already use the locals. This
    // counts on the parser's locals having been visited before its states.
    IR::IndexedVector<IR::StatOrDecl> components = pendingResets;
    for (const auto* component : state->components) components.push_back(component);
    state->components = components;
    pendingResets.clear();
    return state;
}

const IR::Node* DoResetHeaders::postorder(IR::P4Parser* parser) {
    if (pendingResets.empty()) return parser;
    const auto* start = parser->states.getDeclaration<IR::ParserState>(IR::ParserState::start);
    // With no way back to the start state, that state has already taken the resets and emptied the
    // list. Calls still waiting then have no start state to go to and are discarded.
    if (!reentersStart || start == nullptr) {
        pendingResets.clear();
        return parser;
    }
    if (nameGen == nullptr) {
        nameGen = new MinimalNameGenerator();
        root->apply(*nameGen);
    }
    cstring loopStart = nameGen->newName(IR::ParserState::start.string_view());
    IR::IndexedVector<IR::ParserState> states;
    // Resets placed in a state that is entered again would wipe headers set on an earlier round.
    // If `start` can go back to `start`, the new `start` runs the resets once and moves on to the
    // old state under its fresh name, and the loop then goes through that name.
    states.push_back(new IR::ParserState(IR::ID(IR::ParserState::start), pendingResets,
                                         new IR::PathExpression(IR::ID(loopStart))));
    pendingResets.clear();
    for (const auto* state : parser->states) {
        // Transitions are redirected in each state, the old start state included, so that a loop
        // on itself also follows the new name.
        state = retarget(state, IR::ParserState::start, loopStart);
        if (state->name.name == IR::ParserState::start) {
            auto* renamed = state->clone();
            renamed->name = IR::ID(state->name.srcInfo, loopStart);
            state = renamed;
        }
        states.push_back(state);
    }
    parser->states = states;
    return parser;
}

const IR::Node* DoResetHeaders::postorder(IR::P4Control* control) {
    if (pendingResets.empty()) return control;
    // The locals were visited before this point, so the list holds the resets for all of them, in
    // declaration order, ahead of the first statement of the body.
    IR::IndexedVector<IR::StatOrDecl> components = pendingResets;
    for (const auto* component : control->body->components) components.push_back(component);
    control->body = new IR::BlockStatement(control->body->srcInfo, control->body->annotations,
                                           components);
    pendingResets.clear();
    return control;
}

}  // namespace P4
