#include "frontends/p4/parserControlFlow.h"

#include "frontends/p4/moveDeclarations.h"
#include "frontends/p4/resetHeaders.h"
#include "frontends/p4/simplify.h"
#include "frontends/p4/simplifyDefUse.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/uniqueNames.h"
#include "lib/log.h"

namespace P4 {

Visitor::profile_t DoRemoveParserControlFlow::init_apply(const IR::Node* root) {
    LOG1("DoRemoveControlFlow");
    auto result = Transform::init_apply(root);
    root->apply(nameGen);
    return result;
}

namespace {

// The `noWarn` annotations among `annotations`: the only ones that mean
// something for the statements of a parser state (the def-use warnings
// about them, which run again after inlining).
IR::Vector<IR::Annotation> silencing(const IR::Vector<IR::Annotation>& annotations) {
    IR::Vector<IR::Annotation> result;
    for (const auto* annotation : annotations)
        if (annotation->name.name == IR::Annotation::noWarnAnnotation)
            result.push_back(annotation);
    return result;
}

bool statementsOnly(const IR::BlockStatement* block) {
    for (const auto* inner : block->components)
        if (!inner->is<IR::Statement>()) return false;
    return true;
}

// A block that silences warnings gets a state of its own (below), so that
// it silences them only for its own statements.
const IR::BlockStatement* silencingBlock(const IR::StatOrDecl* component) {
    const auto* block = component->to<IR::BlockStatement>();
    if (block == nullptr || block->components.empty() || !statementsOnly(block)) return nullptr;
    return silencing(block->annotations).empty() ? nullptr : block;
}

// A block of statements left in a state (one with annotations, none of which
// but `noWarn` means anything in a parser) runs its statements in order: they
// join the state, so that the `if` statements among them are converted too.
// A block that declares something stays until its declarations are moved out.
void flattenBlocks(const IR::IndexedVector<IR::StatOrDecl>& components,
                   IR::IndexedVector<IR::StatOrDecl>& into) {
    for (const auto* component : components) {
        const auto* block = component->to<IR::BlockStatement>();
        if (block != nullptr && silencingBlock(block) == nullptr && statementsOnly(block))
            flattenBlocks(block->components, into);
        else
            into.push_back(component);
    }
}

// Whether the state is split at `component` (see below).
bool splitsState(const IR::StatOrDecl* component) {
    return component->is<IR::IfStatement>() || silencingBlock(component) != nullptr;
}

// A declaration left among the statements of a state (MoveDeclarations
// excluded) is in the first of the states made from it only: a use after the
// split would have nothing to name. Refused where the declaration is written.
void refuseSplitDeclarations(const IR::IndexedVector<IR::StatOrDecl>& components,
                             const IR::Expression* transition) {
    for (size_t i = 0; i < components.size(); ++i) {
        const auto* declaration = components.at(i)->to<IR::Declaration>();
        if (declaration == nullptr) continue;
        size_t split = i + 1;
        while (split < components.size() && !splitsState(components.at(split))) ++split;
        if (split == components.size()) continue;
        bool used = false;
        auto findUse = [&](const IR::Node* node) {
            forAllMatching<IR::PathExpression>(node, [&](const IR::PathExpression* path) {
                if (path->path->name.name == declaration->getName().name) used = true;
            });
        };
        for (size_t later = split; later < components.size(); ++later)
            findUse(components.at(later));
        if (transition != nullptr) findUse(transition);
        if (used)
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: a declaration in a parser state that a condition splits into several "
                  "states is moved out of the state only by MoveDeclarations, which cannot be "
                  "excluded here",
                  declaration);
    }
}

}  // namespace

const IR::Node* DoRemoveParserControlFlow::postorder(IR::ParserState* state) {
    LOG1("Visiting " << IR::dbp(state));
    auto* states = new IR::IndexedVector<IR::ParserState>();
    IR::IndexedVector<IR::StatOrDecl> components;
    IR::ParserState* current = state;
    const IR::Expression* finalTransition = state->selectExpression;
    const std::string base = state->name.name.string();
    IR::IndexedVector<IR::StatOrDecl> original;
    flattenBlocks(state->components, original);
    refuseSplitDeclarations(original, state->selectExpression);
    // The states made from this one hold its statements: they silence what
    // it silences.
    const IR::Vector<IR::Annotation> kept = silencing(state->annotations);
    for (const auto* component : original) {
        if (const auto* block = silencingBlock(component)) {
            LOG1("Moving " << IR::dbp(block) << " into a state");
            states->push_back(current);
            IR::ID blockName(nameGen.newName(base + "_block"));
            IR::ID joinName(nameGen.newName(base + "_join"));
            IR::Vector<IR::Annotation> annotations = kept;
            for (const auto* annotation : silencing(block->annotations))
                annotations.push_back(annotation);
            states->push_back(new IR::ParserState(block->srcInfo, blockName, annotations,
                                                  block->components,
                                                  new IR::PathExpression(joinName)));
            current->selectExpression = new IR::PathExpression(blockName);
            current->components = components;
            components.clear();
            current = new IR::ParserState(joinName, kept, finalTransition);
            continue;
        }
        const auto* ifs = component->to<IR::IfStatement>();
        if (ifs == nullptr) {
            components.push_back(component);
            continue;
        }
        LOG1("Converting " << IR::dbp(ifs) << " into states");
        states->push_back(current);
        IR::ID joinName(nameGen.newName(base + "_join"));
        IR::ID trueName(nameGen.newName(base + "_true"));
        IR::IndexedVector<IR::StatOrDecl> trueComponents;
        trueComponents.push_back(ifs->ifTrue);
        states->push_back(new IR::ParserState(trueName, kept, trueComponents,
                                              new IR::PathExpression(joinName)));
        IR::ID falseName = joinName;
        if (ifs->ifFalse != nullptr) {
            falseName = IR::ID(nameGen.newName(base + "_false"));
            IR::IndexedVector<IR::StatOrDecl> falseComponents;
            falseComponents.push_back(ifs->ifFalse);
            states->push_back(new IR::ParserState(falseName, kept, falseComponents,
                                                  new IR::PathExpression(joinName)));
        }
        IR::Vector<IR::Expression> selectOn;
        selectOn.push_back(ifs->condition);
        IR::Vector<IR::SelectCase> cases;
        cases.push_back(
            new IR::SelectCase(new IR::BoolLiteral(true), new IR::PathExpression(trueName)));
        cases.push_back(
            new IR::SelectCase(new IR::BoolLiteral(false), new IR::PathExpression(falseName)));
        current->selectExpression =
            new IR::SelectExpression(new IR::ListExpression(selectOn), cases);
        current->components = components;
        components.clear();
        current = new IR::ParserState(joinName, kept, finalTransition);
    }
    current->components = components;
    if (states->empty()) return current;
    states->push_back(current);
    return states;
}

RemoveParserControlFlow::RemoveParserControlFlow(TypeMap* typeMap) {
    passes.push_back(new DoRemoveParserControlFlow());
    passes.push_back(new SimplifyControlFlow(typeMap, false));
    setName("RemoveParserControlFlow");
}

RemoveParserIfs::RemoveParserIfs(TypeMap* typeMap) {
    passes.push_back(new IfInParser(&found));
    passes.push_back(new PassIf([this]() { return found; },
                                {
                                    // A declaration in a state is invalid at
                                    // each entry of its state, and it leaves
                                    // the state here.
                                    new ResetHeaders(typeMap, true),
                                    new UniqueNames(),
                                    new MoveDeclarations(true),
                                    new RemoveParserControlFlow(typeMap),
                                    // The renamed and moved declarations are new
                                    // nodes everywhere, not only in the parsers:
                                    // the passes after this one look them up.
                                    new TypeChecking(nullptr, typeMap),
                                }));
}

}  // namespace P4
