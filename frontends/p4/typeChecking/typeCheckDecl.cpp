// Typing rules of declarations, parameter lists and serializable enum
// members.

#include "frontends/p4/typeChecking/typeChecker.h"

#include <optional>
#include <utility>

#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/stringify.h"

namespace P4 {

// Gives back a list whose parameters have canonical types: the same pointer when no type changed,
// a new list otherwise, and null for a null list or as soon as one type cannot be found. Types are
// recorded during the loop, so after a null result the parameters before the failing one already
// have theirs.
const IR::ParameterList* TypeInferenceBase::canonicalizeParameters(
    const IR::ParameterList* params) {
    if (params == nullptr) return nullptr;
    // Most lists are canonical already: the new list (whose declaration
    // index costs allocations) is begun only at the first changed parameter.
    std::optional<IR::IndexedVector<IR::Parameter>> parameters;
    // Counts the parameters already passed, which is the length of the unchanged prefix. In (a, b,
    // c) with c the first to change, position is 2, so a and b are copied into the new list before
    // c is added.
    size_t position = 0;
    for (const auto* p : params->parameters) {
        const IR::Type* type = getTypeType(p->type);
        if (type == nullptr) return nullptr;
        INTERNAL_CHECK(!type->is<IR::Type_Type>(), "%1%: Unexpected parameter type", type);
        if (type != p->type) {
            if (!parameters) {
                parameters.emplace();
                for (size_t i = 0; i < position; i++)
                    parameters->push_back(params->parameters.at(i));
            }
            p = new IR::Parameter(p->srcInfo, p->name, p->annotations, p->direction, type,
                                  p->defaultValue);
        }
        // By now p may be the rebuilt parameter, so the type is recorded for the node that ends up
        // in the returned list.
        setType(p, type);
        if (parameters) parameters->push_back(p);
        position++;
    }
    if (!parameters) return params;
    // Handed over rather than copied: a copy would build the declaration
    // index of the new list once more.
    auto* list = new IR::ParameterList(params->srcInfo);
    list->parameters = std::move(*parameters);
    list->validate();
    return list;
}

// Reads types recorded earlier, so the parameters must have been typed before this is called; one
// without a type gives false. The first refused parameter ends the loop, so a list yields at most
// one of these reports.
bool TypeInferenceBase::checkParameters(const IR::ParameterList* parameters, bool forbidModules,
                                        bool forbidPackage) const {
    for (const auto* p : parameters->parameters) {
        const IR::Type* type = getType(p);
        if (type == nullptr) return false;
        // The tests below look at the generic type behind a specialization, so an extern or
        // package with type arguments is treated like the bare one.
        if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) type = sc->baseType;
        if (forbidPackage && type->is<IR::Type_Package>()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: parameter cannot be a package", p);
            return false;
        }
        if (p->direction != IR::Direction::None &&
            (type->is<IR::Type_Extern>() || type->is<IR::Type_String>())) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: a parameter with type %2% cannot have a direction",
                  p, type);
            return false;
        }
        bool block = type->is<IR::Type_Parser>() || type->is<IR::Type_Control>() ||
                     type->is<IR::P4Parser>() || type->is<IR::P4Control>();
        // A tuple with an `int` in it is a constant's type, while a parameter
        // with a direction is a variable of the callee.
        bool withDirection = p->direction != IR::Direction::None;
        if (((forbidModules || withDirection) && block) ||
            (withDirection && type->is<IR::Type_Tuple>() && holdsInfInt(type))) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: parameter cannot have type %2%", p, type);
            return false;
        }
    }
    return true;
}

// Types a variable in two stages: the declared type must be one whose values can be stored, then
// the initializer is fitted to it by assignment(). A refused type returns the declaration before
// setTypes(), so the variable stays without a type.
const IR::Node* TypeInferenceBase::postorder(const IR::Declaration_Variable* decl) {
    if (done()) return decl;
    const IR::Type* type = getTypeType(decl->type);
    if (type == nullptr) return decl;
    if (const auto* generic = type->to<IR::IMayBeGenericType>()) {
        if (!generic->getTypeParameters()->parameters.empty()) {
            error(ErrorType::ERR_TYPE_ERROR, "Unspecified type parameters for %1% in %2%", type,
                  decl);
            return decl;
        }
    }
    const IR::Type* base = type;
    // An array of instances is no value either.
    while (const auto* array = base->to<IR::Type_Array>()) base = array->elementType;
    if (const auto* sc = base->to<IR::Type_SpecializedCanonical>()) base = sc->baseType;
    if (base->is<IR::IContainer>() || base->is<IR::Type_Extern>() ||
        base->is<IR::Type_Parser>() || base->is<IR::Type_Control>()) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: cannot declare variables of type '%2%' (consider using an instantiation)",
              decl, type);
        return decl;
    }
    // A match kind is only written in a table's key, a list only given to an
    // extern's constructor, and void has no values: none is data to keep.
    // Nor is an `int` inside a tuple: only a constant has an unbounded width.
    if (type->is<IR::Type_String>() || holdsInfInt(type) || type->is<IR::Type_MatchKind>() ||
        type->is<IR::Type_P4List>() || type->is<IR::Type_Void>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot declare variables with type %2%", decl,
              type);
        return decl;
    }
    const auto* original = getOriginal<IR::Declaration_Variable>();
    const IR::Declaration_Variable* result = decl;
    if (decl->initializer != nullptr) {
        const IR::Expression* init =
            assignment(decl, type, decl->initializer, original->initializer);
        // A different pointer means the initializer was converted. The declaration is then rebuilt
        // around it, with its type in the P4 form of the canonical type.
        if (init != decl->initializer) {
            result = new IR::Declaration_Variable(decl->srcInfo, decl->name, decl->annotations,
                                                  type->getP4Type(), init);
            LOG2("Created new declaration " << result);
        }
    }
    setTypes(original, result, type);
    return result;
}

// An initializer that is not a compile-time constant is reported but does not end the rule: the
// constant still gets its declared type, so expressions that name it can be typed.
const IR::Node* TypeInferenceBase::postorder(const IR::Declaration_Constant* decl) {
    if (done()) return decl;
    const IR::Type* type = getTypeType(decl->type);
    if (type == nullptr) return decl;
    if (type->is<IR::Type_Extern>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot declare constants of extern types",
              decl->name);
        return decl;
    }
    const auto* original = getOriginal<IR::Declaration_Constant>();
    if (!typeMap->isCompileTimeConstant(decl->initializer))
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: Cannot evaluate initializer to a compile-time constant", original->initializer);
    const IR::Declaration_Constant* result = decl;
    const IR::Expression* init = assignment(decl, type, decl->initializer, original->initializer);
    if (init != decl->initializer)
        result = new IR::Declaration_Constant(decl->srcInfo, decl->name, decl->annotations,
                                              decl->type, init);
    setTypes(original, result, type);
    return result;
}

// Builds the action's type from the canonical parameter list, with no type parameters and a null
// return type. actionCall() relies on both: it treats a return type as an internal error and
// refuses type parameters.
const IR::Node* TypeInferenceBase::postorder(const IR::P4Action* action) {
    if (done()) return action;
    const IR::ParameterList* params = canonicalizeParameters(action->parameters);
    if (params == nullptr) return action;
    if (!checkParameters(action->parameters, true, true)) return action;
    auto* type = new IR::Type_Action(new IR::TypeParameters(), nullptr, params);
    // Set by the first directionless parameter; a parameter with a direction after it is reported.
    // (in bit<8> a, bit<8> b) passes, while (bit<8> b, in bit<8> a) is reported at a. The action
    // is typed in either case.
    bool directionless = false;
    for (const auto* p : action->parameters->parameters) {
        const IR::Type* ptype = getType(p);
        INTERNAL_CHECK(ptype != nullptr, "%1%: parameter type missing when it was found previously",
                       p);
        if (ptype->is<IR::Type_Extern>())
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Action parameters cannot have extern types",
                  p->type);
        if (p->direction == IR::Direction::None)
            directionless = true;
        else if (directionless)
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: direction-less action parameters have to be at the end", p);
    }
    setTypes(getOriginal(), action, type);
    return action;
}

const IR::Node* TypeInferenceBase::postorder(const IR::P4Table* table) {
    // Cleared before the done() test, so the list is reset on both paths out of the table.
    currentActionList = nullptr;
    if (done()) return table;
    auto* type = new IR::Type_Table(table->srcInfo, table);
    setTypes(getOriginal(), table, type);
    return table;
}

// Gives a value set the type "set of its element type". An element type outside the permitted
// kinds is reported, yet the declaration still gets its set type.
const IR::Node* TypeInferenceBase::postorder(const IR::P4ValueSet* decl) {
    if (done()) return decl;
    const IR::Type* elementType = canonicalize(decl->elementType);
    if (elementType == nullptr) return decl;
    if (elementType != decl->elementType) {
        if (learn(elementType, this, getChildContext())) return nullptr;
    }
    if (!elementType->is<IR::Type_Newtype>() && !elementType->is<IR::Type_Bits>() &&
        !elementType->is<IR::Type_SerEnum>() && !elementType->is<IR::Type_Boolean>() &&
        !elementType->is<IR::Type_Enum>() && !elementType->is<IR::Type_Struct>() &&
        !elementType->is<IR::Type_Tuple>())
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Illegal type for value_set element type",
              decl->elementType);
    auto* type = new IR::Type_Set(decl->srcInfo, elementType);
    setTypes(getOriginal(), decl, type);
    return decl;
}

// Takes over the type found for the method's signature. A return type that still has unfilled type
// parameters leaves the method without a type.
const IR::Node* TypeInferenceBase::postorder(const IR::Method* method) {
    if (done()) return method;
    const IR::Type* type = getTypeType(method->type);
    if (type == nullptr) return method;
    if (const auto* mt = type->to<IR::Type_Method>()) {
        // An extern function's result is held in a variable as a P4
        // function's is (an extern's methods are checked with their type).
        const IR::Type* returned = method->type->returnType;
        if (returned != nullptr && mt->returnType != nullptr &&
            enclosing<IR::Type_Extern>() == nullptr &&
            (mt->returnType->is<IR::Type_InfInt>() || mt->returnType->is<IR::Type_String>()))
            error(ErrorType::ERR_TYPE_ERROR, "%1%: illegal return type for function %2%",
                  returned, method->name.name);
        if (mt->returnType != nullptr) {
            if (const auto* generic = mt->returnType->to<IR::IMayBeGenericType>()) {
                if (!generic->getTypeParameters()->parameters.empty()) {
                    error(ErrorType::ERR_TYPE_ERROR,
                          "%1%: no type parameters supplied for return generic type",
                          method->type->returnType);
                    return method;
                }
            }
        }
    }
    setTypes(getOriginal(), method, type);
    return method;
}

// Shared by the const and the non-const overload, so both kinds of run keep one order:
// annotations, signature, recording of the type, body. The type is recorded before the body is
// visited, so it is known while the body's statements are typed. The true in the result tells the
// caller that the children have been visited already.
template <class Node>
TypeInferenceBase::PreorderResult TypeInferenceBase::preorderFunctionImpl(Node* function) {
    if (done()) return {function, false};
    // The walk is pruned here, so the annotations' expressions are typed here too.
    function->annotations.visit_children(*this, "annotations");
    visit(function->type, "type");
    const IR::Type* type = getTypeType(function->type);
    if (type == nullptr) return {function, false};
    // Its result would be held in a variable, which these types cannot have.
    const IR::Type* returned = function->type->returnType;
    // The return type is taken from the canonical signature where there is one, and from the
    // written signature otherwise, so that a type named through a declaration is tested as the
    // type it stands for.
    const auto* method = type->to<IR::Type_MethodBase>();
    const IR::Type* result =
        method != nullptr && method->returnType != nullptr ? method->returnType : returned;
    if (const auto* specialized = result ? result->to<IR::Type_SpecializedCanonical>() : nullptr)
        result = specialized->baseType;
    if (returned != nullptr &&
        (result->is<IR::Type_InfInt>() || result->is<IR::Type_String>() ||
         result->is<IR::Type_Extern>() || result->is<IR::Type_MatchKind>()))
        error(ErrorType::ERR_TYPE_ERROR, "%1%: illegal return type for function %2%",
              returned->srcInfo.isValid() ? returned : function->type, function->name.name);
    setTypes(getOriginal(), function, type);
    visit(function->body, "body");
    return {function, true};
}

TypeInferenceBase::PreorderResult TypeInferenceBase::preorder(IR::Function* function) {
    return preorderFunctionImpl(function);
}

TypeInferenceBase::PreorderResult TypeInferenceBase::preorder(const IR::Function* function) {
    return preorderFunctionImpl(function);
}

// Checks a member's value against the enum's underlying type and converts it to that type. A
// literal first gets a range test with a detailed message; then the value must be a compile-time
// constant and its type must unify with the underlying one.
const IR::Node* TypeInferenceBase::postorder(const IR::SerEnumMember* member) {
    const auto* serEnum = findContext<IR::Type_SerEnum>();
    INTERNAL_CHECK_NULL(serEnum);
    const IR::Type_Bits* type = checkUnderlyingEnumType(serEnum->type);
    if (type == nullptr) return member;
    if (const auto* constant = member->value->to<IR::Constant>()) {
        big_int low, high;
        bool valid = true;
        if (type->isSigned) {
            // A signed type of width 0 holds no value at all.
            if (type->size <= 0) {
                valid = false;
            } else {
                // For int<8> the shift by 7 gives 128, so the range is -128 to 127.
                high = (big_int(1) << (type->size - 1)) - 1;
                low = -(big_int(1) << (type->size - 1));
            }
        } else {
            // For bit<8> the range is 0 to 255. At width 0 the shift gives 1 and high becomes 0,
            // so 0 is the one value that fits.
            low = 0;
            high = (big_int(1) << type->size) - 1;
        }
        if (!valid || constant->value < low || constant->value > high) {
            std::string detail;
            if (!type->isSigned && constant->value < 0) {
                detail = "the value " + Util::toString(constant->value, 0, true, 10).string() +
                         " is negative, but the underlying type " + type->toString().string() +
                         " is unsigned";
            } else {
                // Counts how often the magnitude can be halved before it is zero, plus one for the
                // sign of a signed type. 300 in a bit<8> enum takes 9 halvings and "requires 9
                // bits"; -129 in an int<8> enum takes 8, plus the sign, also 9.
                big_int magnitude = constant->value < 0 ? -constant->value : constant->value;
                size_t bits = 0;
                while (magnitude > 0) {
                    magnitude >>= 1;
                    bits++;
                }
                if (type->isSigned) bits++;
                detail = "the value " + Util::toString(constant->value, 0, true, 10).string() +
                         " requires " + std::to_string(bits) + " bits but the underlying " +
                         (type->isSigned ? "signed" : "unsigned") + " type " +
                         type->toString().string() + " only contains " +
                         std::to_string(type->size) + " bits";
            }
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: Serialized enum constant value %2% is out of bounds of the underlying "
                  "type %3%; %4%",
                  member, constant->value, serEnum->type, detail);
            return member;
        }
    }
    const IR::Type* valueType = getType(member->value);
    if (valueType == nullptr) return member;
    // A member's value is as fixed as a constant's.
    if (!typeMap->isCompileTimeConstant(member->value)) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: Cannot evaluate initializer to a compile-time constant", member->value);
        return member;
    }
    auto* tvs = unifyBase(true, member, type, valueType,
                          "Enum member '%1%' has type '%2%' and not the expected type '%3%'",
                          {member, valueType, type});
    // An empty substitution means there is nothing to convert, so the member is returned as it is.
    if (tvs == nullptr || tvs->size() == 0) return member;
    ConstantTypeSubstitution cts(tvs, typeMap, this);
    const IR::Expression* value = cts.convert(member->value, getChildContext());
    const IR::SerEnumMember* result = member;
    if (value != member->value) result = new IR::SerEnumMember(member->srcInfo, member->name, value);
    // The member gets the type of the enum, not that of the underlying bits, so an expression that
    // names it has the enum's type. A type recorded earlier is kept.
    if (typeMap->getType(result, false) == nullptr) setType(result, getTypeType(serEnum));
    return result;
}

}  // namespace P4
