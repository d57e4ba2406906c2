/*
 * Resolves the call statements it walks over and takes out those that call the extern functions
 * `assert` or `assume`, once type checking has filled the type map that resolving relies on.
 */
#include "midend/removeAssertAssume.h"

#include "frontends/p4/methodInstance.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

DoRemoveAssertAssume::DoRemoveAssertAssume(TypeMap *typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("DoRemoveAssertAssume");
}

const IR::Node *DoRemoveAssertAssume::preorder(IR::MethodCallStatement *statement) {
    const auto *instance = MethodInstance::resolve(statement, this, typeMap);
    // An action or an extern object's method that happens to be named `assert` is not an
    // `ExternFunction`, so it stays.
    const auto *function = instance == nullptr ? nullptr : instance->to<ExternFunction>();
    if (function == nullptr) return statement;
    cstring name = function->method->name.name;
    if (name == "assert") {
        LOG3("Eliminating assert call " << IR::dbp(statement));
    } else if (name == "assume") {
        LOG3("Eliminating assume call " << IR::dbp(statement));
    } else {
        return statement;
    }
    // In a list of statements the call just goes; a branch of an if
    // statement must still hold a statement.
    const auto *parent = getContext() == nullptr ? nullptr : getContext()->node;
    if (parent == nullptr || parent->is<IR::IndexedVector<IR::StatOrDecl>>() ||
        parent->is<IR::BlockStatement>() || parent->is<IR::ParserState>())
        return nullptr;
    // So `if (c) assert(x);` keeps an empty branch at the call's source position.
    return new IR::EmptyStatement(statement->srcInfo);
}

RemoveAssertAssume::RemoveAssertAssume(TypeMap *typeMap, TypeChecking *typeChecking) {
    // Without a checker from the caller, one that fills the same `typeMap` is built, and it must
    // run before the removal.
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    addPasses({typeChecking, new DoRemoveAssertAssume(typeMap)});
    setName("RemoveAssertAssume");
}

}  // namespace P4
