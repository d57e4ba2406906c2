#include "frontends/p4/moveConstructors.h"

namespace P4 {

Visitor::profile_t MoveConstructors::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    nameGen = new MinimalNameGenerator();
    root->apply(*nameGen);
    return result;
}

IR::Vector<IR::Declaration> MoveConstructors::instances() const {
    IR::Vector<IR::Declaration> result;
    for (const auto& [call, name] : cmap)
        result.push_back(new IR::Declaration_Instance(call->srcInfo, IR::ID(name),
                                                      call->constructedType, call->arguments));
    return result;
}

// The instances made for a local stand right before it.
bool MoveConstructors::declarePerLocal(IR::IndexedVector<IR::Declaration>& locals) {
    IR::IndexedVector<IR::Declaration> rebuilt;
    bool changed = false;
    for (const IR::Declaration* local : locals) {
        cmap.clear();
        visit(local);
        for (const auto* instance : instances()) {
            rebuilt.push_back(instance);
            changed = true;
        }
        if (local != nullptr) rebuilt.push_back(local);
    }
    cmap.clear();
    if (changed) locals = rebuilt;
    return changed;
}

const IR::Node* MoveConstructors::preorder(IR::P4Control* control) {
    cmap.clear();
    region = Region::InControlLocals;
    declarePerLocal(control->controlLocals);
    region = Region::InBody;
    visit(control->body, "body");
    if (!cmap.empty()) {
        IR::IndexedVector<IR::Declaration> locals;
        for (const auto* instance : instances()) locals.push_back(instance);
        for (const auto* local : control->controlLocals) locals.push_back(local);
        control->controlLocals = locals;
        cmap.clear();
    }
    region = Region::Outside;
    prune();
    return control;
}

const IR::Node* MoveConstructors::preorder(IR::P4Parser* parser) {
    cmap.clear();
    region = Region::InParserLocals;
    declarePerLocal(parser->parserLocals);
    region = Region::InBody;
    IR::IndexedVector<IR::ParserState> states;
    for (const IR::ParserState* state : parser->states) {
        visit(state);
        if (state != nullptr) states.push_back(state);
    }
    parser->states = states;
    if (!cmap.empty()) {
        // In the order replaced, so that an instance another one's
        // constructor names is declared before it.
        IR::IndexedVector<IR::Declaration> locals;
        for (const auto* instance : instances()) locals.push_back(instance);
        for (const auto* local : parser->parserLocals) locals.push_back(local);
        parser->parserLocals = locals;
        cmap.clear();
    }
    region = Region::Outside;
    prune();
    return parser;
}

const IR::Node* MoveConstructors::preorder(IR::P4Table* table) {
    prune();
    return table;
}

const IR::Node* MoveConstructors::preorder(IR::IndexedVector<IR::Declaration>* locals) {
    if (region != Region::InParserLocals) return locals;
    prune();
    if (locals->empty()) return locals;
    declarePerLocal(*locals);
    return locals;
}

const IR::Node* MoveConstructors::postorder(IR::ConstructorCallExpression* call) {
    if (region == Region::Outside) return call;
    cstring name = nameGen->newName("tmp");
    // The visited call's arguments already refer to the instances of inner calls.
    cmap[call] = name;
    return new IR::PathExpression(call->srcInfo, new IR::Type_Unknown(),
                                  new IR::Path(IR::ID(call->srcInfo, name)));
}

}  // namespace P4
