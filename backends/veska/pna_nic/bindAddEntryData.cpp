#include "backends/veska/pna_nic/bindAddEntryData.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/pass_manager.h"
#include "lib/error.h"

namespace P4::VESKA {

namespace {

bool isAddEntry(cstring name) { return name == "add_entry" || name == "add_entry_if"; }

}  // namespace

const IR::Argument *BindAddEntryData::dataArgument(const IR::MethodCallExpression *call) const {
    // Every call asks: only a call of a function by its name is resolved.
    const auto *path = call->method->to<IR::PathExpression>();
    if (path == nullptr || !isAddEntry(path->path->name.name)) return nullptr;
    const auto *instance = MethodInstance::resolve(call, refMap, typeMap);
    const auto *function = instance != nullptr ? instance->to<ExternFunction>() : nullptr;
    if (function == nullptr || !isAddEntry(function->method->name.name)) return nullptr;
    for (const auto *parameter : function->getActualParameters()->parameters)
        if (parameter->name.name == "action_params") return instance->substitution.lookup(parameter);
    return nullptr;
}

Visitor::profile_t BindAddEntryData::init_apply(const IR::Node *root) {
    auto result = Transform::init_apply(root);
    root->apply(names);
    return result;
}

void BindAddEntryData::enter(bool canPrecede) {
    before.push_back(canPrecede ? new IR::IndexedVector<IR::StatOrDecl>() : nullptr);
}

const IR::Node *BindAddEntryData::leave(const IR::StatOrDecl *node, bool inList) {
    auto *preceding = before.back();
    before.pop_back();
    if (preceding == nullptr || preceding->empty()) return node;
    preceding->push_back(node);
    // In a list of statements the local is spliced in beside the call;
    // elsewhere (a branch of an `if`) a block holds both.
    if (inList) return preceding;
    return new IR::BlockStatement(node->srcInfo, *preceding);
}

const IR::Node *BindAddEntryData::preorder(IR::Statement *statement) {
    // What a loop's condition computes is computed again on each round.
    enter(!statement->is<IR::LoopStatement>());
    return statement;
}

const IR::Node *BindAddEntryData::postorder(IR::Statement *statement) {
    const auto *parent = getContext();
    bool inList = parent != nullptr &&
                  (parent->node->is<IR::BlockStatement>() || parent->node->is<IR::ParserState>());
    return leave(statement, inList);
}

const IR::Node *BindAddEntryData::preorder(IR::Declaration_Variable *declaration) {
    // Only a list of statements can take an assignment before a declaration.
    const auto *parent = getContext();
    enter(parent != nullptr &&
          (parent->node->is<IR::BlockStatement>() || parent->node->is<IR::ParserState>()));
    return declaration;
}

const IR::Node *BindAddEntryData::postorder(IR::Declaration_Variable *declaration) {
    return leave(declaration, true);
}

const IR::Node *BindAddEntryData::postorder(IR::MethodCallExpression *call) {
    const auto *original = getOriginal<IR::MethodCallExpression>();
    const auto *data = dataArgument(original);
    if (data == nullptr) return call;
    const auto *value = data->expression;
    // A variable, a header or a field is an instance already.
    if (!value->is<IR::StructExpression>() && !value->is<IR::ListExpression>()) return call;
    const auto *type = typeMap->getType(value, true);
    if (!type->is<IR::Type_Struct>() && !type->is<IR::Type_Header>()) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: %2% takes its action data as a struct value; pass a variable or an "
              "expression of a struct type, not a list or a structure without a type",
              value, original->method->to<IR::PathExpression>()->path->name.name);
        return call;
    }
    // Outside a statement nothing can go before the call: the back end
    // refuses the value.
    auto *preceding = before.empty() ? nullptr : before.back();
    if (preceding == nullptr) return call;
    size_t index = 0;
    while (original->arguments->at(index) != data) ++index;
    // The compiler's own local: its name has no position.
    cstring name = names.newName("action_params");
    const auto *structType = type->to<IR::Type_StructLike>();
    preceding->push_back(new IR::Declaration_Variable(
        value->srcInfo, IR::ID(name),
        new IR::Type_Name(value->srcInfo, new IR::Path(IR::ID(structType->name.name)))));
    preceding->push_back(new IR::AssignmentStatement(
        value->srcInfo, new IR::PathExpression(value->srcInfo, new IR::Path(IR::ID(name))),
        call->arguments->at(index)->expression));
    auto *arguments = call->arguments->clone();
    arguments->at(index) = new IR::Argument(
        data->srcInfo, data->name,
        new IR::PathExpression(value->srcInfo, new IR::Path(IR::ID(name))));
    call->arguments = arguments;
    return call;
}

const IR::P4Program *BindAddEntryData::beforeMidEnd(const IR::P4Program *program,
                                                    ReferenceMap *refMap, TypeMap *typeMap) {
    // Finding the calls takes a type check: only a program that names the
    // functions with a value written in the call pays for it.
    bool named = false;
    forAllMatching<IR::MethodCallExpression>(program, [&](const IR::MethodCallExpression *call) {
        const auto *path = call->method->to<IR::PathExpression>();
        if (path == nullptr || !isAddEntry(path->path->name.name)) return;
        for (const auto *argument : *call->arguments)
            if (argument->expression->is<IR::StructExpression>() ||
                argument->expression->is<IR::ListExpression>())
                named = true;
    });
    if (!named) return program;
    PassManager bind = {new TypeChecking(refMap, typeMap), new BindAddEntryData(refMap, typeMap)};
    bind.setName("BindAddEntryData");
    return program->apply(bind);
}

}  // namespace P4::VESKA
