/*
 * Replaces constructor calls inside parsers and controls by references to new instances declared
 * among the block's locals. The region field tells the handlers where the walk is; calls outside
 * both kinds of block stay as they are. On the way down, nameArguments records the control-plane
 * names for calls given as arguments; on the way up, a call is swapped for a path and noted in
 * cmap. instances() turns cmap into declarations, and must run before cmap is cleared for the next
 * local or block.
 */
#include "frontends/p4/moveConstructors.h"

namespace P4 {

// The name generator first walks the whole tree, so that newName does not hand out a name already
// in use. The maps are cleared because they hold nodes of the tree walked before.
Visitor::profile_t MoveConstructors::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    nameGen = new MinimalNameGenerator();
    root->apply(*nameGen);
    argumentNames.clear();
    externalNames.clear();
    blocks.clear();
    // Parsers and controls are declared at the top level only.
    if (const auto* program = root->to<IR::P4Program>()) {
        for (const auto* object : program->objects) {
            const auto* block = object->to<IR::IContainer>();
            if (block == nullptr || !(object->is<IR::P4Parser>() || object->is<IR::P4Control>()))
                continue;
            cstring name = object->to<IR::IDeclaration>()->getName().name;
            // A name that two declarations share is left to its users.
            auto [it, fresh] = blocks.emplace(name, block);
            if (!fresh) it->second = nullptr;
        }
    }
    return result;
}

// Follows the order in which postorder filled cmap: for A(B()) the inner call comes first, and A's
// declaration then refers to B's instance.
IR::Vector<IR::Declaration> MoveConstructors::instances() const {
    IR::Vector<IR::Declaration> result;
    for (const auto& [call, name] : cmap) {
        IR::Vector<IR::Annotation> annotations;
        auto it = externalNames.find(call);
        if (it != externalNames.end())
            annotations.push_back(new IR::Annotation(IR::ID(IR::Annotation::nameAnnotation),
                                                     it->second, false));
        result.push_back(new IR::Declaration_Instance(call->srcInfo, IR::ID(name), annotations,
                                                      call->constructedType, call->arguments));
    }
    return result;
}

// An instance made of an argument belongs, for the control plane, to the
// block instance it is given to, as when the block is copied for its
// arguments: it goes by the parameter's name under the instance's.
void MoveConstructors::nameArguments(const IR::Type* type,
                                     const IR::Vector<IR::Argument>* arguments, cstring prefix) {
    // A specialized type such as C<bit<8>> is looked up by its base name. A type that is no parser
    // or control of this program, an extern for example, is not in blocks, and its arguments get
    // no names here.
    if (const auto* specialized = type->to<IR::Type_Specialized>()) type = specialized->baseType;
    const auto* name = type->to<IR::Type_Name>();
    if (name == nullptr) return;
    auto found = blocks.find(name->path->name.name);
    if (found == blocks.end() || found->second == nullptr) return;
    // Arguments are all named or all in order; what fits no parameter is
    // left to the checks that report it.
    const auto& params = found->second->getConstructorParameters()->parameters;
    size_t position = 0;
    for (const auto* argument : *arguments) {
        const IR::Parameter* param = nullptr;
        if (!argument->name.name.isNullOrEmpty()) {
            const auto* decl = params.getDeclaration(argument->name.name);
            param = decl != nullptr ? decl->to<IR::Parameter>() : nullptr;
        } else if (position < params.size()) {
            param = params.at(position++);
        }
        const auto* call = argument->expression->to<IR::ConstructorCallExpression>();
        if (param == nullptr || call == nullptr) continue;
        cstring external = param->externalName();
        // A leading dot marks an absolute name, which is kept; otherwise parameter e of instance
        // "ingress.c" gives "ingress.c.e".
        argumentNames[call] = external.startsWith(".")
                                  ? external
                                  : cstring(prefix.string() + "." + external.string());
    }
}

// Runs before the arguments are visited, so their names are ready when the calls are replaced.
const IR::Node* MoveConstructors::preorder(IR::Declaration_Instance* instance) {
    if (region != Region::Outside)
        nameArguments(instance->type, instance->arguments, instance->externalName());
    return instance;
}

const IR::Node* MoveConstructors::preorder(IR::ConstructorCallExpression* call) {
    // argumentNames is keyed by nodes of the input tree, while Transform hands over a clone, hence
    // getOriginal. A call nested in a named call extends the path, for example to "ingress.c.e.f".
    auto it = argumentNames.find(getOriginal<IR::ConstructorCallExpression>());
    if (it != argumentNames.end())
        nameArguments(call->constructedType, call->arguments, it->second);
    return call;
}

// The instances made for a local stand right before it.
bool MoveConstructors::declarePerLocal(IR::IndexedVector<IR::Declaration>& locals) {
    IR::IndexedVector<IR::Declaration> rebuilt;
    bool changed = false;
    for (const IR::Declaration* local : locals) {
        // Entries left from the local before would otherwise be declared a second time.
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
    // declarePerLocal left cmap empty, so these are the calls of the body alone; their instances
    // go ahead of the other locals.
    if (!cmap.empty()) {
        IR::IndexedVector<IR::Declaration> locals;
        for (const auto* instance : instances()) locals.push_back(instance);
        for (const auto* local : control->controlLocals) locals.push_back(local);
        control->controlLocals = locals;
        cmap.clear();
    }
    region = Region::Outside;
    // The locals and the body were visited by hand above; prune keeps Transform from visiting them
    // again.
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
    // Calls in table properties stay in place, since the table's children are not visited.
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
    auto it = argumentNames.find(getOriginal<IR::ConstructorCallExpression>());
    // Uses the same key as cmap, so that instances() finds the external name for the call.
    if (it != argumentNames.end()) externalNames[call] = it->second;
    // The new path has an unknown type, so types have to be inferred again before they are used.
    return new IR::PathExpression(call->srcInfo, new IR::Type_Unknown(),
                                  new IR::Path(IR::ID(call->srcInfo, name)));
}

}  // namespace P4
