/*
 * Gives a parser with packet entry states a generated start state that selects among them by the
 * packet's instance type. An inspector first collects the annotated states in the structure's
 * parserEntryPoints; the transform that follows does nothing to the program while that map is
 * empty. Within the transform the parser's preorder settles the new names, the visits below it
 * rename the old start state and the transitions to it, and the parser's postorder adds the new
 * state. The enumeration used by the select is put in front of the program at the very end.
 */
#include "frontends/p4-14/fromv1.0/fixMultiEntryPoint.h"

#include "frontends/p4-14/fromv1.0/fixupSupport.h"
#include "lib/error.h"

namespace P4::P4V1 {

namespace {
const cstring packetEntry = "packet_entry"_cs;
const cstring startMember = "START"_cs;
}  // namespace

CheckIfMultiEntryPoint::CheckIfMultiEntryPoint(ProgramStructure *structure) : structure(structure) {
    setName("CheckIfMultiEntryPoint");
}

// Records the state under its name; nothing inside a state can be another state, so the walk does
// not descend. If a name is already in the map, the first entry stays.
bool CheckIfMultiEntryPoint::preorder(const IR::ParserState *state) {
    for (const auto *annotation : state->annotations) {
        if (annotation->name.name != packetEntry) continue;
        // The generated start state would select itself.
        if (state->name.name == IR::ParserState::start) {
            error(ErrorType::ERR_INVALID, "%1%: the start state cannot be a packet entry point",
                  state->name);
            return false;
        }
        structure->parserEntryPoints.emplace(state->name.name, state);
    }
    return false;
}

InsertCompilerGeneratedStartState::InsertCompilerGeneratedStartState(ProgramStructure *structure)
    : structure(structure) {
    setName("InsertCompilerGeneratedStartState");
    // The bare names stay free for the program's own objects' sake: both
    // generated names carry a number.
    structure->allNames.emplace(IR::ParserState::start, 0);
    structure->allNames.emplace("InstanceType"_cs, 0);
    renamedStartState = structure->makeUniqueName(IR::ParserState::start);
    instanceTypeName = structure->makeUniqueName("InstanceType"_cs);
}

// Runs before any state or path of the parser is visited, so the declaration and the transitions
// are renamed to the same final name. Each pass of a loop asks for another unique name until no
// state or local of this parser bears it.
const IR::Node *InsertCompilerGeneratedStartState::preorder(IR::P4Parser *parser) {
    // P4_14 states keep their names, so one may bear the name chosen for
    // the renamed start before the program was read.
    auto taken = [parser](cstring name) {
        return parser->states.getDeclaration(name) != nullptr ||
               parser->parserLocals.getDeclaration(name) != nullptr;
    };
    while (hasEntryPoints() && taken(renamedStartState))
        renamedStartState = structure->makeUniqueName(IR::ParserState::start);
    // A state named like the generated enum would shadow it in the select.
    while (hasEntryPoints() && taken(instanceTypeName))
        instanceTypeName = structure->makeUniqueName("InstanceType"_cs);
    return parser;
}

const IR::Node *InsertCompilerGeneratedStartState::postorder(IR::Path *path) {
    // The path alone does not tell what it names, so the surrounding nodes decide. Its direct
    // parent must be a path expression, which is then compared with the places where a state can
    // be a target.
    if (!hasEntryPoints() || path->name.name != IR::ParserState::start) return path;
    const auto *parent = getContext();
    if (parent == nullptr || parent->node == nullptr) return path;
    const auto *expression = parent->node->to<IR::PathExpression>();
    if (expression == nullptr) return path;
    // Only a transition target follows the renamed state.
    bool rename = false;
    // Inside a select case the target is the case's state: in a case leading to start, the path is
    // renamed.
    if (const auto *selectCase = findContext<IR::SelectCase>())
        rename = expression->equiv(*selectCase->state);
    if (!rename)
        if (const auto *state = findContext<IR::ParserState>()) {
            // A direct transition has no select case around it; here the state's whole select
            // expression is just the path to the next state.
            const auto *transition = state->selectExpression;
            rename = transition != nullptr && transition->is<IR::PathExpression>() &&
                     expression->equiv(*transition);
        }
    if (rename) path->name = IR::ID(renamedStartState);
    return path;
}

const IR::Node *InsertCompilerGeneratedStartState::postorder(IR::ParserState *state) {
    // The old start gives up its name here, which leaves the name start free for the generated
    // state.
    if (hasEntryPoints() && state->name.name == IR::ParserState::start)
        state->name = IR::ID(renamedStartState);
    return state;
}

const IR::Node *InsertCompilerGeneratedStartState::postorder(IR::P4Parser *parser) {
    if (!hasEntryPoints()) return parser;
    // The generated start state sends the packets of no entry point to the
    // program's own start, which must be there.
    if (parser->states.getDeclaration(renamedStartState) == nullptr) {
        // The states below have been renamed by now, so the lookup uses the new name. The map is
        // known not to be empty, and its first state lends the message a source position.
        error(ErrorType::ERR_NOT_FOUND,
              "%1%: a program with packet entry points needs a parser start, where the other "
              "packets enter",
              structure->parserEntryPoints.begin()->second->name);
        return parser;
    }
    auto instanceMember = [this](cstring member) {
        return new IR::Member(
            new IR::TypeNameExpression(new IR::Type_Name(new IR::Path(IR::ID(instanceTypeName)))),
            IR::ID(member));
    };
    IR::IndexedVector<IR::SerEnumMember> members;
    // Zero stands for a packet that enters at the program's own start; its case leads to the
    // renamed state.
    members.push_back(new IR::SerEnumMember(IR::ID(startMember), new IR::Constant(0)));
    collectedCases.push_back(
        new IR::SelectCase(instanceMember(startMember),
                           new IR::PathExpression(new IR::Path(IR::ID(renamedStartState)))));
    // Entry states are numbered from 1 in the order of the map: with two of them, the first gets
    // 1, the second 2, and each gets a case that leads to the state itself.
    int number = 1;
    for (const auto &[name, state] : structure->parserEntryPoints) {
        // At the state's name, where a clash with another member is the user's.
        const auto &where = state->name.srcInfo;
        members.push_back(
            new IR::SerEnumMember(where, IR::ID(where, name), new IR::Constant(number++)));
        collectedCases.push_back(new IR::SelectCase(
            instanceMember(name), new IR::PathExpression(new IR::Path(state->name))));
    }
    IR::Vector<IR::Annotation> typeAnnotations;
    typeAnnotations.push_back(
        new IR::Annotation(IR::ID(IR::Annotation::nameAnnotation), ".$InstanceType"_cs, false));
    // The values are bit<32>, and the key below is cast to this type, so that the select key and
    // the enumeration members in the cases have one type.
    newTypeDecls.push_back(new IR::Type_SerEnum(IR::ID(instanceTypeName), typeAnnotations,
                                                IR::Type_Bits::get(32, false), members));

    auto *key = new IR::Cast(
        new IR::Type_Name(new IR::Path(IR::ID(instanceTypeName))),
        new IR::Member(new IR::PathExpression(new IR::Path(IR::ID("standard_metadata"_cs))),
                       IR::ID("instance_type"_cs)));
    auto *keys = new IR::ListExpression();
    keys->components.push_back(key);
    auto *select = new IR::SelectExpression(keys, *collectedCases.clone());
    IR::Vector<IR::Annotation> stateAnnotations;
    stateAnnotations.push_back(
        new IR::Annotation(IR::ID(IR::Annotation::nameAnnotation), ".$start"_cs, false));
    // The generated state has no statements of its own; it only selects. It is added after the
    // rename, otherwise the parser would hold two states named start.
    newStates.push_back(new IR::ParserState(IR::ID(IR::ParserState::start), stateAnnotations,
                                            IR::IndexedVector<IR::StatOrDecl>(), select));
    for (const auto *state : newStates) parser->states.push_back(state);
    newStates = IR::IndexedVector<IR::ParserState>();
    return parser;
}

const IR::Node *InsertCompilerGeneratedStartState::postorder(IR::P4Program *program) {
    // The parser's select names the enumeration, so its declaration has to come earlier in the
    // program.
    prependObjects(program, newTypeDecls);
    return program;
}

}  // namespace P4::P4V1
