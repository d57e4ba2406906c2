// Typing rules of the expressions that declarations need: literals, names,
// parameters and constructor calls.

#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// Records `type` for the node and its original, optionally marking both
/// compile-time constant.
template <class Engine>
void recordExpression(Engine* engine, TypeMap* typeMap, const IR::Expression* original,
                      const IR::Expression* node, const IR::Type* type, bool constant) {
    engine->setType(original, type);
    engine->setType(node, type);
    if (constant) {
        typeMap->setCompileTimeConstant(original);
        typeMap->setCompileTimeConstant(node);
    }
}

}  // namespace

const IR::Node* TypeInferenceBase::postorder(const IR::Parameter* param) {
    if (done()) return param;
    const IR::Type* type = getTypeType(param->type);
    if (type == nullptr) return param;
    INTERNAL_CHECK(!type->is<IR::Type_Type>(), "%1%: unexpected type", type);
    if (type->is<IR::P4Control>() || type->is<IR::P4Parser>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: parameter cannot have type %2%", param, type);
        return param;
    }
    if (!readOnly && type->is<IR::Type_InfInt>()) {
        if (param->direction != IR::Direction::None) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: parameters with type %2% must be directionless",
                  param, type);
            return param;
        }
        if (findContext<IR::P4Action>() != nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: actions cannot have parameters with type %2%",
                  param, type);
            return param;
        }
    }
    if (const auto* generic = type->to<IR::IMayBeGenericType>()) {
        if (!generic->getTypeParameters()->parameters.empty()) {
            error(ErrorType::ERR_TYPE_ERROR, "Type parameters needed for %1%", param->name);
            return param;
        }
    }
    if (param->defaultValue != nullptr && !typeMap->isCompileTimeConstant(param->defaultValue))
        error(ErrorType::ERR_TYPE_ERROR, "%1%: expression must be a compile-time constant",
              param->defaultValue);
    setType(getOriginal(), type);
    setType(param, type);
    return param;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Constant* expression) {
    if (done()) return expression;
    const IR::Type* type = getTypeType(expression->type);
    if (type == nullptr) return expression;
    recordExpression(this, typeMap, getOriginal<IR::Expression>(), expression, type, true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::BoolLiteral* expression) {
    if (done()) return expression;
    recordExpression(this, typeMap, getOriginal<IR::Expression>(), expression,
                     IR::Type_Boolean::get(), true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::StringLiteral* expression) {
    if (done()) return expression;
    recordExpression(this, typeMap, getOriginal<IR::Expression>(), expression,
                     IR::Type_String::get(), true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::TypeNameExpression* expression) {
    if (done()) return expression;
    const IR::Type* type = getType(expression->typeName);
    if (type == nullptr) return expression;
    recordExpression(this, typeMap, getOriginal<IR::Expression>(), expression, type, true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::PathExpression* expression) {
    if (done()) return expression;
    const IR::IDeclaration* decl = getDeclaration(expression->path, !reportUnresolved);
    if (decl == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot resolve declaration", expression);
        return expression;
    }
    const auto* original = getOriginal<IR::Expression>();
    if (const auto* table = decl->to<IR::P4Table>()) {
        if (const auto* enclosing = findContext<IR::P4Table>()) {
            if (enclosing->name.name == table->name.name) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot refer to the containing table %2%",
                      expression, table);
                return expression;
            }
        }
    }
    bool constant = false, leftValue = false;
    if (decl->is<IR::Declaration_ID>()) {
        const IR::Type* known = typeMap->getType(decl->getNode(), false);
        if (known != nullptr && (known->is<IR::Type_Error>() || known->is<IR::Type_MatchKind>()))
            constant = true;
    }
    const IR::Type* type = nullptr;
    if (decl->is<IR::ParserState>()) {
        type = IR::Type_State::get();
    } else if (decl->is<IR::Declaration_Variable>()) {
        leftValue = true;
    } else if (const auto* param = decl->to<IR::Parameter>()) {
        if (param->direction == IR::Direction::Out || param->direction == IR::Direction::InOut)
            leftValue = true;
        else if (param->direction == IR::Direction::None)
            constant = true;
    } else if (decl->is<IR::Declaration_Constant>() || decl->is<IR::Declaration_Instance>()) {
        constant = true;
    } else if (decl->is<IR::Method>() || decl->is<IR::Function>()) {
        if (const IR::Type* known = typeMap->getType(decl->getNode(), false)) {
            if (const auto* mb = known->to<IR::Type_MethodBase>())
                type = cloneWithFreshTypeVariables(mb);
        }
    } else if (decl->is<IR::Type_Declaration>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Type cannot be used here, expecting an expression.",
              expression);
        return expression;
    }
    if (type == nullptr) type = getType(decl->getNode());
    if (type == nullptr) return expression;
    if (leftValue) {
        typeMap->setLeftValue(expression);
        typeMap->setLeftValue(original);
    }
    recordExpression(this, typeMap, original, expression, type, constant);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::ConstructorCallExpression* expression) {
    if (done()) return expression;
    const IR::Type* type = getTypeType(expression->constructedType);
    if (type == nullptr) return expression;
    const IR::Type* simpleType = type;
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) simpleType = sc->substituted;
    const auto* original = getOriginal<IR::Expression>();
    const IR::ConstructorCallExpression* result = expression;
    if (const auto* ext = simpleType->to<IR::Type_Extern>()) {
        auto [resultType, args] = checkExternConstructor(expression, ext, expression->arguments);
        if (args == nullptr) return expression;
        if (args != expression->arguments)
            result = new IR::ConstructorCallExpression(expression->srcInfo,
                                                       expression->constructedType, args);
        recordExpression(this, typeMap, original, result, resultType, true);
        return result;
    }
    if (const auto* container = simpleType->to<IR::IContainer>()) {
        auto [resultType, args] =
            containerInstantiation(expression, expression->arguments, container);
        if (resultType == nullptr || args == nullptr) return expression;
        if (const auto* sc = type->to<IR::Type_SpecializedCanonical>())
            resultType = new IR::Type_SpecializedCanonical(sc->srcInfo, sc->baseType,
                                                           sc->arguments, resultType);
        if (args != expression->arguments)
            result = new IR::ConstructorCallExpression(expression->srcInfo,
                                                       expression->constructedType, args);
        recordExpression(this, typeMap, original, result, resultType, true);
        return result;
    }
    error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot invoke a constructor on type %2%", expression,
          type->toString());
    typeMap->setCompileTimeConstant(expression);
    typeMap->setCompileTimeConstant(original);
    return expression;
}

// Scalar casts only; casts of initializers to aggregates come with the other
// expression rules.
const IR::Node* TypeInferenceBase::postorder(const IR::Cast* expression) {
    if (done()) return expression;
    const IR::Type* source = getType(expression->expr);
    const IR::Type* dest = getTypeType(expression->destType);
    if (source == nullptr || dest == nullptr) return expression;
    if (!dest->is<IR::Type_Bits>() && !dest->is<IR::Type_Boolean>() &&
        !dest->is<IR::Type_Newtype>() && !dest->is<IR::Type_SerEnum>() &&
        !dest->is<IR::Type_InfInt>() && !dest->is<IR::Type_SpecializedCanonical>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: cast not supported", expression->destType);
        return expression;
    }
    const IR::Cast* result = expression;
    if (!canCastBetween(dest, source)) {
        const IR::Type* unwrapped = dest;
        while (const auto* nt = unwrapped->to<IR::Type_Newtype>()) {
            unwrapped = getTypeType(nt->type);
            if (unwrapped == nullptr) return expression;
        }
        auto* tvs = unifyBase(false, expression, unwrapped, source, "Cannot cast from '%1%' to '%2%'",
                              {source, dest});
        if (tvs == nullptr) return expression;
        if (tvs->size() != 0) {
            ConstantTypeSubstitution cts(tvs, typeMap, this);
            const IR::Expression* operand = cts.convert(expression->expr, getChildContext());
            if (operand != expression->expr) {
                result = new IR::Cast(expression->srcInfo, expression->destType, operand, true);
                source = dest;
            }
        }
        if (!canCastBetween(dest, source))
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Illegal cast from %2% to %3%", expression,
                  source->toString(), dest->toString());
    }
    bool constant = typeMap->isCompileTimeConstant(result->expr);
    const auto* original = getOriginal<IR::Expression>();
    setType(original, dest);
    setType(result, dest);
    if (constant) {
        typeMap->setCompileTimeConstant(original);
        typeMap->setCompileTimeConstant(result);
    }
    return result;
}

// Members of enumerations and of the error type only; the other member
// accesses come with the other expression rules.
const IR::Node* TypeInferenceBase::postorder(const IR::Member* expression) {
    if (done()) return expression;
    const IR::Type* type = getType(expression->expr);
    if (type == nullptr) return expression;
    const auto* tt = type->to<IR::Type_Type>();
    if (tt == nullptr) return expression;
    const IR::Type* base = tt->type;
    bool found = false;
    if (const auto* e = base->to<IR::Type_Enum>())
        found = e->members.getDeclaration(expression->member.name) != nullptr;
    else if (const auto* se = base->to<IR::Type_SerEnum>())
        found = se->members.getDeclaration(expression->member.name) != nullptr;
    else if (const auto* et = base->to<IR::Type_Error>())
        found = et->members.getDeclaration(expression->member.name) != nullptr;
    else
        return expression;
    if (!found) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Invalid enum tag", expression);
        return expression;
    }
    recordExpression(this, typeMap, getOriginal<IR::Expression>(), expression, base, true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::This* expression) {
    if (done()) return expression;
    const auto* decl = findContext<IR::Declaration_Instance>();
    if (findContext<IR::Function>() == nullptr || decl == nullptr)
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: can only be used in the definition of an abstract method", expression);
    if (decl == nullptr) return expression;
    const IR::Type* type = getType(decl);
    if (type == nullptr) return expression;
    setType(getOriginal(), type);
    setType(expression, type);
    return expression;
}

}  // namespace P4
