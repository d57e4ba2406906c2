#include "backends/veska/pna_nic/lowerSelectByDirection.h"

#include <array>

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/pass_manager.h"

namespace P4::VESKA {

bool LowerSelectByDirection::isSelectByDirection(const IR::MethodCallExpression *call) const {
    // Every call and call statement asks: only a call of a function by its
    // name is resolved.
    if (call->arguments->size() != 3 || !call->method->is<IR::PathExpression>()) return false;
    const auto *instance = MethodInstance::resolve(call, refMap, typeMap);
    const auto *function = instance != nullptr ? instance->to<ExternFunction>() : nullptr;
    return function != nullptr && function->method->name.name == "SelectByDirection";
}

const IR::Node *LowerSelectByDirection::preorder(IR::MethodCallStatement *statement) {
    // A call whose result is not used (its assignment was found dead) does
    // nothing, and a statement cannot hold the conditional operator.
    if (isSelectByDirection(getOriginal<IR::MethodCallStatement>()->methodCall)) {
        prune();
        return new IR::EmptyStatement(statement->srcInfo);
    }
    return statement;
}

std::array<const IR::Expression *, 3> LowerSelectByDirection::choice(
    const IR::MethodCallExpression *original, const IR::MethodCallExpression *call) const {
    // Named arguments may stand in any order.
    const auto *instance = MethodInstance::resolve(original, refMap, typeMap);
    std::array<const IR::Expression *, 3> values{};
    size_t position = 0;
    for (const auto *parameter : instance->getActualParameters()->parameters) {
        const auto *argument = instance->substitution.lookup(parameter);
        size_t index = 0;
        while (original->arguments->at(index) != argument) ++index;
        values.at(position++) = call->arguments->at(index)->expression;
    }
    return values;
}

namespace {

/// A value of this type is copied part by part, and the passes that do it
/// take an assignment, not a conditional operator.
bool isCompound(const IR::Type *type) {
    return type->is<IR::Type_StructLike>() || type->is<IR::Type_Array>() ||
           type->is<IR::Type_BaseList>();
}

}  // namespace

const IR::Node *LowerSelectByDirection::postorder(IR::MethodCallExpression *call) {
    const auto *original = getOriginal<IR::MethodCallExpression>();
    if (!isSelectByDirection(original)) return call;
    const auto *type = typeMap->getType(original, true);
    // Assigned, a compound value is chosen by an `if`; elsewhere it is left
    // to the refusal of calls returning structures.
    if (isCompound(type)) return call;
    // Being pure, the call loses nothing when only the chosen value is read.
    auto values = choice(original, call);
    return new IR::Mux(call->srcInfo, type, values[0], values[1], values[2]);
}

const IR::Node *LowerSelectByDirection::postorder(IR::AssignmentStatement *statement) {
    const auto *original = getOriginal<IR::AssignmentStatement>()->right->to<IR::MethodCallExpression>();
    const auto *call = statement->right->to<IR::MethodCallExpression>();
    if (original == nullptr || call == nullptr || !isSelectByDirection(original) ||
        !isCompound(typeMap->getType(original, true)))
        return statement;
    auto values = choice(original, call);
    auto assign = [&](const IR::Expression *value) {
        return new IR::AssignmentStatement(statement->srcInfo, statement->left, value);
    };
    return new IR::IfStatement(call->srcInfo, values[0], assign(values[1]), assign(values[2]));
}

const IR::P4Program *LowerSelectByDirection::beforeMidEnd(const IR::P4Program *program,
                                                          ReferenceMap *refMap,
                                                          TypeMap *typeMap) {
    // Finding the calls takes a type check: only a program that names the
    // function pays for it.
    bool named = false;
    forAllMatching<IR::MethodCallExpression>(program, [&](const IR::MethodCallExpression *call) {
        const auto *path = call->method->to<IR::PathExpression>();
        if (path != nullptr && path->path->name.name == "SelectByDirection") named = true;
    });
    if (!named) return program;
    PassManager lower = {new TypeChecking(refMap, typeMap),
                         new LowerSelectByDirection(refMap, typeMap)};
    lower.setName("LowerSelectByDirection");
    return program->apply(lower);
}

}  // namespace P4::VESKA
