/*
 * Replaces a switch over a compile-time constant with the statement it would run, or with an empty
 * statement when no label selects one. The postorder compares each label with the value through
 * matches, which uses enumMember to resolve enum members on either side. A comparison has three
 * outcomes, and a single undecided one keeps the whole switch.
 */
#include "frontends/p4/simplifySwitch.h"

#include "lib/error.h"

namespace P4 {

DoSimplifySwitch::DoSimplifySwitch(TypeMap* typeMap) : typeMap(typeMap) {
    if (typeMap == nullptr) INTERNAL_BUG("Null typeMap");
    setName("DoSimplifySwitch");
}

// Sets *type once the member has a known type, even if the result is null because that type is no
// enum. Callers read it only after a non-null result.
const IR::Declaration* DoSimplifySwitch::enumMember(const IR::Expression* expression,
                                                    const IR::Type** type) const {
    const auto* member = expression->to<IR::Member>();
    if (member == nullptr) return nullptr;
    const IR::Type* memberType = typeMap->getType(expression);
    if (memberType == nullptr) return nullptr;
    *type = memberType;
    if (const auto* enumType = memberType->to<IR::Type_Enum>())
        return enumType->members.getDeclaration<IR::Declaration_ID>(member->member.name);
    if (const auto* serType = memberType->to<IR::Type_SerEnum>())
        return serType->members.getDeclaration<IR::SerEnumMember>(member->member.name);
    return nullptr;
}

// Comparisons that cannot be decided here (an error member, an unfolded
// cast) leave the switch as it is rather than stopping the compiler.
std::optional<bool> DoSimplifySwitch::matches(const IR::Expression* label,
                                              const IR::Expression* value) const {
    if (label->is<IR::DefaultExpression>()) return true;
    const IR::Type* valueType = nullptr;
    if (const auto* valueMember = enumMember(value, &valueType)) {
        const IR::Type* labelType = nullptr;
        if (const auto* labelMember = enumMember(label, &labelType))
            return typeMap->equivalent(labelType, valueType) &&
                   labelMember->name.name == valueMember->name.name;
        // The label is no enum member here, so the value is unwrapped: with A = 3, value E.A
        // against label 3 becomes 3 against 3.
        if (const auto* serMember = valueMember->to<IR::SerEnumMember>())
            return matches(label, serMember->value);
        return std::nullopt;
    }
    if (const auto* constant = value->to<IR::Constant>()) {
        if (const auto* labelConstant = label->to<IR::Constant>())
            return labelConstant->value == constant->value;
        const IR::Type* labelType = nullptr;
        const auto* serMember = enumMember(label, &labelType);
        // The mirror case: the label is unwrapped and compared again with the same constant.
        if (serMember != nullptr && serMember->is<IR::SerEnumMember>())
            return matches(serMember->to<IR::SerEnumMember>()->value, value);
        return std::nullopt;
    }
    if (const auto* boolean = value->to<IR::BoolLiteral>()) {
        if (const auto* labelBool = label->to<IR::BoolLiteral>())
            return labelBool->value == boolean->value;
    }
    return std::nullopt;
}

const IR::Node* DoSimplifySwitch::postorder(IR::SwitchStatement* statement) {
    // The type map is asked about the original node, as the statement at hand is the transform's
    // own copy.
    if (!typeMap->isCompileTimeConstant(getOriginal<IR::SwitchStatement>()->expression))
        return statement;
    if (statement->expression->is<IR::PathExpression>()) return statement;
    // Decide every label first, so that one that cannot be compared keeps
    // the switch whole.
    std::vector<bool> selected;
    for (const auto* switchCase : statement->cases) {
        auto match = matches(switchCase->label, statement->expression);
        if (!match) return statement;
        selected.push_back(*match);
    }
    bool matched = false;
    for (size_t i = 0; i < statement->cases.size(); i++) {
        // Stays true after the first match, so a label without a statement falls through to the
        // next one that has it. For value 1 and "1: 2: {S}", selected is {true, false} and S is
        // returned at the second case.
        if (selected[i]) matched = true;
        if (matched && statement->cases[i]->statement != nullptr)
            return statement->cases[i]->statement;
    }
    // Reached when no label matches, or when no statement follows the matching one.
    return new IR::EmptyStatement(statement->srcInfo);
}

}  // namespace P4
