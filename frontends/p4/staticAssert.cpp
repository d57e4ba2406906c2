#include "frontends/p4/staticAssert.h"

#include <functional>
#include <set>

#include "frontends/common/constantFolding.h"
#include "frontends/p4/methodInstance.h"
#include "lib/enumerator.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

/// Folds assertion conditions; it is told the values of the constants that
/// assertions set, whose calls it cannot evaluate itself.
class ConditionFolder final : public DoConstantFolding {
 public:
    using DoConstantFolding::DoConstantFolding;
    void know(const IR::Declaration_Constant* constant, const IR::Expression* value) {
        constants.emplace(constant, value);
        constantNames.insert(constant->name.name);
    }
};

}  // namespace

bool callsStaticAssert(const IR::Node* node) {
    bool found = false;
    forAllMatching<IR::MethodCallExpression>(node, [&](const IR::MethodCallExpression* call) {
        const auto* path = call->method->to<IR::PathExpression>();
        if (path != nullptr && path->path->name.name == staticAssertMethodName) found = true;
    });
    return found;
}

Visitor::profile_t DoStaticAssert::init_apply(const IR::Node* root) {
    asserted.clear();
    removePending = false;
    return Transform::init_apply(root);
}

const IR::Node* DoStaticAssert::postorder(IR::Declaration_Constant* constant) {
    const auto* original = getOriginal<IR::Declaration_Constant>();
    if (constant->initializer != original->initializer && callsStaticAssert(original->initializer))
        asserted.emplace(original, constant->initializer);
    return constant;
}

const IR::Node* DoStaticAssert::postorder(IR::MethodCallExpression* call) {
    const MethodInstance* mi = MethodInstance::resolve(getOriginal<IR::MethodCallExpression>(),
                                                       this, typeMap);
    const auto* ef = mi ? mi->to<ExternFunction>() : nullptr;
    if (ef == nullptr || ef->method->name.name != staticAssertMethodName) return call;
    std::vector<const IR::Parameter*> params;
    for (const IR::Parameter* p : *ef->substitution.getParametersInOrder()) {
        INTERNAL_CHECK(p != nullptr, "Null param");
        params.push_back(p);
    }
    if (params.empty()) {
        warning(ErrorType::WARN_INVALID, "static_assert with no arguments: %1%", call);
        return call;
    }
    const IR::Argument* condition = ef->substitution.lookupByName(params[0]->name.name);
    // A condition left unbound (an optional parameter) is no constant either.
    const auto* literal = condition ? condition->expression->to<IR::BoolLiteral>() : nullptr;
    if (literal == nullptr && condition != nullptr &&
        typeMap->isCompileTimeConstant(condition->expression)) {
        // A constant that typing leaves unfolded (a comparison of a
        // stack's size, of width `bit<32>`) is folded here, after the
        // constants it names, whose values the folder must know.
        ConditionFolder folder(this, typeMap, false, new ConstantFoldingPolicy());
        std::set<const IR::Declaration_Constant*> learned;
        std::function<void(const IR::Node*)> learn = [&](const IR::Node* node) {
            forAllMatching<IR::PathExpression>(node, [&](const IR::PathExpression* path) {
                const auto* decl = getDeclaration(path->path, false);
                const auto* constant = decl ? decl->to<IR::Declaration_Constant>() : nullptr;
                if (constant == nullptr || !learned.insert(constant).second) return;
                // A constant set by an assertion has the value its decided
                // initializer folds to; an undecided one has none.
                auto decided = asserted.find(constant);
                if (decided != asserted.end()) {
                    learn(decided->second);
                    const auto* value = decided->second->apply(folder, getChildContext());
                    if (value != nullptr &&
                        (value->is<IR::BoolLiteral>() || value->is<IR::Constant>()))
                        folder.know(constant, value->to<IR::Expression>());
                    return;
                }
                if (callsStaticAssert(constant->initializer)) return;
                learn(constant->initializer);
                constant->apply(folder, getChildContext());
            });
        };
        learn(condition->expression);
        const auto* folded = condition->expression->apply(folder, getChildContext());
        literal = folded ? folded->to<IR::BoolLiteral>() : nullptr;
    }
    if (literal == nullptr) {
        error(ErrorType::ERR_UNEXPECTED, "Could not evaluate static_assert to a constant: %1%",
              condition ? static_cast<const IR::Node*>(condition) : call);
        return call;
    }
    if (literal->value) {
        const auto* parent = getContext();
        if (parent != nullptr && parent->node != nullptr &&
            parent->node->is<IR::MethodCallStatement>()) {
            removePending = true;
            return call;
        }
        return new IR::BoolLiteral(call->srcInfo, true);
    }
    cstring message = "static_assert failed"_cs;
    if (params.size() > 1) {
        const IR::Argument* text = ef->substitution.lookupByName(params[1]->name.name);
        if (text != nullptr)
            if (const auto* s = text->expression->to<IR::StringLiteral>())
                message = s->value.isNull() ? cstring::empty : s->value;
    }
    // Quoted as written: the condition is folded by now (`1 == 2` is `false`).
    Util::errorAsWritten(ErrorType::ERR_EXPECTED, "%1%%2%: %3%", call, message);
    return call;
}

const IR::Node* DoStaticAssert::postorder(IR::MethodCallStatement* statement) {
    if (!removePending) return statement;
    removePending = false;
    // Out of a statement list or an else-branch the statement simply goes;
    // where a statement is required (a then-branch, a loop body, a switch
    // case) an empty block takes its place.
    const Visitor_Context* parent = getContext();
    const IR::Node* above = parent ? parent->node : nullptr;
    if (above == nullptr || above->is<IR::IndexedVector<IR::StatOrDecl>>()) return nullptr;
    if (const auto* ifs = above->to<IR::IfStatement>())
        if (ifs->ifFalse == getOriginal()) return nullptr;
    return new IR::BlockStatement(statement->srcInfo, IR::Vector<IR::Annotation>());
}

}  // namespace P4
