// Typing rules of the expressions that declarations need: literals, names,
// parameters and constructor calls.

#include "frontends/p4/typeChecking/typeChecker.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "frontends/common/constantFolding.h"
#include "frontends/common/qzm_context.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"
#include "frontends/p4/typeChecking/typeUnification.h"
#include "ir/configuration.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

/// Whether `type` is a tuple with a component that has no values (a string,
/// a list, a match kind, an instance), at any depth: the target holds none
/// of them in a value, and the mid end would turn such an argument into a
/// struct of its own naming that cannot have that field.
bool holdsValuelessComponent(const IR::Type* type) {
    // The answer is about components: a bare string gives false here, while tuple<string> and
    // tuple<tuple<string>> give true through the recursion. A caller that minds the outermost type
    // has to test it separately.
    const auto* list = type->to<IR::Type_BaseList>();
    if (list == nullptr) return false;
    for (const auto* component : list->components)
        if (holdsNoValues(component) || holdsValuelessComponent(component)) return true;
    return false;
}

/// Records `type` for the node and its original, optionally marking both
/// compile-time constant.
template <class Engine>
void recordExpression(Engine* engine, const IR::Expression* original, const IR::Expression* node,
                      const IR::Type* type, bool constant) {
    // Rules pass the node they return as `node`, which may be a rebuilt one. Recording the
    // original along with it lets a lookup through either node find the answer.
    engine->setTypes(original, node, type);
    if (constant) engine->setConstants(original, node);
}

/// What this walk has inferred so far for the type variables of the extern
/// instance whose method `call` calls. An instance declared without type
/// arguments keeps its extern's variables in its methods' types until they
/// are bound into the program; an argument converted only to the variable
/// would be converted once more to the bound type by the next type check.
const TypeVariableSubstitution* instanceTypeArguments(const TypeMap* typeMap,
                                                      const IR::MethodCallExpression* call) {
    // Returned empty, not null, when the call has no extern receiver, so the caller can ask for
    // its size straight away.
    auto* result = new TypeVariableSubstitution();
    const auto* member = call->method->to<IR::Member>();
    if (member == nullptr) return result;
    const IR::Type* baseType = typeMap->getType(member->expr, false);
    const auto* externType = baseType != nullptr ? baseType->to<IR::Type_Extern>() : nullptr;
    if (externType == nullptr) return result;
    // A variable without a binding so far is left out, and therefore stays in a parameter's type
    // when this substitution is applied.
    for (const auto* tv : externType->typeParameters->parameters)
        if (const IR::Type* bound = typeMap->getBindings()->lookup(tv))
            result->setBinding(tv, bound);
    return result;
}

/// The signature of a built-in method without parameters whose result is
/// no type variable (`isValid`, `setValid`, `setInvalid`): one node per name
/// and result, so that it is typed once per run, not once per call.
const IR::Type_Method* sharedSignature(const IR::Type* returnType, cstring name) {
    // The key holds the return type by address, so two calls share a signature when they pass the
    // same type node and the same name. Equal types in two nodes get two entries.
    static std::map<std::pair<const IR::Type*, cstring>, const IR::Type_Method*> signatures;
    // Inserting a null placeholder does the lookup and the insertion in one step; the signature is
    // built just when the entry turns out to be new.
    auto [it, added] = signatures.emplace(std::make_pair(returnType, name), nullptr);
    if (added) it->second = new IR::Type_Method(returnType, new IR::ParameterList(), name);
    return it->second;
}

/// A call without arguments of a method without type or value parameters
/// whose return type holds no type variable.
bool isPlainCall(const IR::MethodCallExpression* call, const IR::Type_MethodBase* callee) {
    // Both sides have to be empty. f(x) and f<bit<8>>() fail this test, and f() on a method with
    // an optional parameter fails the next one, because the callee's list still has that parameter
    // to deal with.
    if (!call->arguments->empty() || !call->typeArguments->empty()) return false;
    if (!callee->is<IR::Type_Method>() || !callee->typeParameters->parameters.empty() ||
        !callee->parameters->parameters.empty())
        return false;
    // A null return type counts as plain; the method call rule then takes void as the result.
    const IR::Type* returnType = callee->returnType;
    return returnType == nullptr ||
           (!returnType->is<IR::Type_Dontcare>() && !containsTypeVariables(returnType));
}

/// Whether an element of a table's action list has no type: it was refused.
bool hasUntypedAction(const TypeMap* typeMap, const IR::IApply* applier) {
    // An applier that is no table, or a table without an action list, has no element to miss a
    // type and gives false.
    const auto* tableType = applier->to<IR::Type_Table>();
    if (tableType == nullptr) return false;
    const auto* actions = tableType->table->getActionList();
    if (actions == nullptr) return false;
    for (const auto* element : actions->actionList)
        if (typeMap->getType(element->expression, false) == nullptr) return true;
    return false;
}

}  // namespace

// Types a parameter from its declared type and, in a run that may rewrite, converts its default
// value to that type. The refusals return before setTypes(), so a refused parameter has no type
// and a use of it finds none.
const IR::Node* TypeInferenceBase::postorder(const IR::Parameter* param) {
    if (done()) return param;
    const IR::Type* type = getTypeType(param->type);
    if (type == nullptr) return param;
    INTERNAL_CHECK(!type->is<IR::Type_Type>(), "%1%: unexpected type", type);
    if (type->is<IR::P4Control>() || type->is<IR::P4Parser>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: parameter cannot have type %2%", param, type);
        return param;
    }
    // A directionless `int` parameter passes outside an action, for example in a function. In an
    // action it is refused with or without a direction: the first test catches one with a
    // direction, the second the rest.
    if (!readOnly && type->is<IR::Type_InfInt>()) {
        if (param->direction != IR::Direction::None) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: parameters with type %2% must be directionless",
                  param, type);
            return param;
        }
        if (enclosing<IR::P4Action>() != nullptr) {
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
    // Reported without leaving the rule: the parameter still gets its type, so its uses in the
    // body are typed.
    if (param->defaultValue != nullptr && !typeMap->isCompileTimeConstant(param->defaultValue))
        error(ErrorType::ERR_TYPE_ERROR, "%1%: expression must be a compile-time constant",
              param->defaultValue);
    // An initializer without a type as the default takes the parameter's.
    if (!readOnly && param->defaultValue != nullptr) {
        // The default is rebuilt in rewriting runs; a read-only run has to return the same node
        // and skips this.
        const IR::Expression* typed = typedInitializer(param, param->type, param->defaultValue);
        if (typed != param->defaultValue) {
            auto* result = param->clone();
            result->defaultValue = typed;
            setTypes(getOriginal(), result, type);
            return result;
        }
    }
    setTypes(getOriginal(), param, type);
    return param;
}

// A literal carries its type already: 8w5 has bit<8> and a plain 5 has `int`. The rule records
// that type and marks the literal as a compile-time constant, which is where the constant marks of
// larger expressions start.
const IR::Node* TypeInferenceBase::postorder(const IR::Constant* expression) {
    if (done()) return expression;
    const IR::Type* type = getTypeType(expression->type);
    if (type == nullptr) return expression;
    recordExpression(this, getOriginal<IR::Expression>(), expression, type, true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::BoolLiteral* expression) {
    if (done()) return expression;
    recordExpression(this, getOriginal<IR::Expression>(), expression,
                     IR::Type_Boolean::get(), true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::StringLiteral* expression) {
    if (done()) return expression;
    recordExpression(this, getOriginal<IR::Expression>(), expression,
                     IR::Type_String::get(), true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::TypeNameExpression* expression) {
    if (done()) return expression;
    // getType() is used rather than getTypeType(): the expression stands for the type itself. The
    // member rule looks for such a type of a type to resolve an enum tag like E.a.
    const IR::Type* type = getType(expression->typeName);
    if (type == nullptr) return expression;
    recordExpression(this, getOriginal<IR::Expression>(), expression, type, true);
    return expression;
}

// Resolves a name and reads three answers off the kind of its declaration: the type, whether it
// may be assigned to, and whether it is a compile-time constant. Kinds that need a special type
// set it in the chain below; the others leave it null and take the type recorded for the
// declaration.
const IR::Node* TypeInferenceBase::postorder(const IR::PathExpression* expression) {
    if (done()) return expression;
    const IR::IDeclaration* decl = getDeclaration(expression->path, !reportUnresolved);
    if (decl == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot resolve declaration", expression);
        return expression;
    }
    const auto* original = getOriginal<IR::Expression>();
    // A table may name other tables but not itself. The comparison is by name against the table
    // around the expression, if there is one.
    if (const auto* table = decl->to<IR::P4Table>()) {
        if (const auto* containing = enclosing<IR::P4Table>()) {
            if (containing->name.name == table->name.name) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot refer to the containing table %2%",
                      expression, table);
                return expression;
            }
        }
    }
    bool constant = false, leftValue = false;
    // Members of `error` and `match_kind` are constants. They are told from other plain
    // identifiers by the type recorded for the declaration, asked for without a report because it
    // may not be there yet.
    if (decl->is<IR::Declaration_ID>()) {
        const IR::Type* known = typeMap->getType(decl->getNode(), false);
        if (known != nullptr && (known->is<IR::Type_Error>() || known->is<IR::Type_MatchKind>()))
            constant = true;
    }
    // Null here means "look it up"; the lookup after the chain fills it in from the declaration.
    const IR::Type* type = nullptr;
    if (decl->is<IR::ParserState>()) {
        type = IR::Type_State::get();
    } else if (decl->is<IR::Declaration_Variable>()) {
        leftValue = true;
    } else if (const auto* param = decl->to<IR::Parameter>()) {
        // `out` and `inout` parameters can be written, and directionless ones count as constants.
        // An `in` parameter is neither, so both flags stay false for it.
        if (param->direction == IR::Direction::Out || param->direction == IR::Direction::InOut)
            leftValue = true;
        else if (param->direction == IR::Direction::None)
            constant = true;
    } else if (decl->is<IR::Declaration_Constant>() || decl->is<IR::Declaration_Instance>()) {
        constant = true;
    } else if (decl->is<IR::Method>() || decl->is<IR::Function>()) {
        // A mention of a method gets its own copy of the type variables. With shared ones, f(8w1)
        // and f(16w1) would ask the same variable to be bit<8> and bit<16> at once.
        if (const IR::Type* known = typeMap->getType(decl->getNode(), false)) {
            if (const auto* mb = known->to<IR::Type_MethodBase>())
                type = cloneWithFreshTypeVariables(mb);
        }
    } else if (decl->is<IR::Type_Declaration>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Type cannot be used here, expecting an expression.",
              expression);
        return expression;
    } else if (decl->is<IR::Property>()) {
        // Inside a table its properties are names too, but they have no value.
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: Table property cannot be used here, expecting an expression.", expression);
        return expression;
    }
    if (type == nullptr) type = getType(decl->getNode());
    if (type == nullptr) return expression;
    // The left-value mark is set on the node and its original; members, slices and indices built
    // on this name later copy it from here.
    if (leftValue) {
        setLeftValues(expression, original);
    }
    recordExpression(this, original, expression, type, constant);
    return expression;
}

// Types an object built in place. Externs are checked by checkExternConstructor(), parsers,
// controls and packages by containerInstantiation(); a null argument list from either means
// failure and leaves the call untyped. A different list pointer means arguments were converted,
// and the call is rebuilt around them.
const IR::Node* TypeInferenceBase::postorder(const IR::ConstructorCallExpression* expression) {
    if (done()) return expression;
    const IR::Type* type = getTypeType(expression->constructedType);
    if (type == nullptr) return expression;
    const IR::Type* simpleType = type;
    // The substituted form has the type arguments filled in, as checking constructor arguments
    // requires. `type` keeps the specialized wrapper, which is needed again for the type that is
    // recorded.
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) simpleType = sc->substituted;
    const auto* original = getOriginal<IR::Expression>();
    const IR::ConstructorCallExpression* result = expression;
    if (const auto* ext = simpleType->to<IR::Type_Extern>()) {
        auto [resultType, args] = checkExternConstructor(expression, ext, expression->arguments);
        if (args == nullptr) return expression;
        if (args != expression->arguments)
            result = new IR::ConstructorCallExpression(expression->srcInfo,
                                                       expression->constructedType, args);
        // With its type arguments written, the object has the specialized
        // type, as a declared instance does: the bare extern would match a
        // parameter of any specialization of it by name.
        const IR::Type* objectType = type->is<IR::Type_SpecializedCanonical>() ? type : resultType;
        recordExpression(this, original, result, objectType, true);
        return result;
    }
    if (const auto* container = simpleType->to<IR::IContainer>()) {
        auto [resultType, args] =
            containerInstantiation(expression, expression->arguments, container);
        if (resultType == nullptr || args == nullptr) return expression;
        // The container's resulting type is wrapped in its type arguments again, so that the
        // object keeps a record of what it was specialized with.
        if (const auto* sc = type->to<IR::Type_SpecializedCanonical>())
            resultType = new IR::Type_SpecializedCanonical(sc->srcInfo, sc->baseType,
                                                           sc->arguments, resultType);
        if (args != expression->arguments)
            result = new IR::ConstructorCallExpression(expression->srcInfo,
                                                       expression->constructedType, args);
        recordExpression(this, original, result, resultType, true);
        return result;
    }
    error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot invoke a constructor on type %2%", expression,
          type->toString());
    setConstants(expression, original);
    return expression;
}

// Casts of initializers build the aggregate they stand for; the others are
// scalar casts.
const IR::Node* TypeInferenceBase::postorder(const IR::Cast* expression) {
    if (done()) return expression;
    const IR::Type* source = getType(expression->expr);
    const IR::Type* dest = getTypeType(expression->destType);
    if (source == nullptr || dest == nullptr) return expression;
    // `concrete` picks the branch by the kind of type behind a specialization, while `dest`
    // remains the type that is recorded and named in messages.
    const IR::Type* concrete = dest;
    if (const auto* sc = dest->to<IR::Type_SpecializedCanonical>()) concrete = sc->substituted;
    const IR::Expression* operand = expression->expr;
    // A cast the P4_14 conversion made names the declared type itself,
    // which stands at its declaration: the cast is reported where it is.
    const IR::Node* castType = expression->destType;
    const Util::SourceInfo& written = castType->srcInfo;
    if (expression->srcInfo.isValid() &&
        !(written.isValid() && expression->srcInfo.getStart() <= written.getStart() &&
          written.getEnd() <= expression->srcInfo.getEnd()))
        castType = expression;
    // A refused initializer leaves the cast without a type, so that the
    // declaration or assignment that holds it does not report the same
    // mismatch again. It is converted to the type as written: the
    // specialised struct of a generic one carries the generic's name, which
    // would name the generic again in the struct expression built.
    auto initializer = [&]() -> const IR::Node* {
        // Failure is read off the error count, since the conversion gives back an expression
        // either way and its pointer says nothing about a refusal.
        unsigned before = errorCount();
        const IR::Expression* converted = assignment(expression, dest, operand);
        return errorCount() > before ? expression : converted;
    };
    if (concrete->is<IR::Type_StructLike>()) {
        if (const auto* se = operand->to<IR::StructExpression>()) {
            // An initializer that already names its type is not cast to another one; an unnamed
            // one has no type, the unknown type or the unknown struct type here.
            const IR::Type* own = se->type;
            if (own != nullptr && !own->is<IR::Type_Unknown>() &&
                !own->is<IR::Type_UnknownStruct>()) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%: cast not supported", castType);
                return expression;
            }
            // The value keeps the specialised type of a generic struct, as a
            // variable of it has: what it meets later (a comparison, an
            // initializer) is then converted to the same type.
            const IR::Type* p4Type = dest->getP4Type();
            // The P4 form may be a node the map has no entry for. postorder(StructExpression)
            // looks it up through getTypeType(), so the entry has to exist before the hand-over
            // below.
            setType(p4Type, new IR::Type_Type(dest));
            auto* typed =
                new IR::StructExpression(se->srcInfo, p4Type, p4Type, se->components);
            // The cast disappears and the typed struct expression takes its place. The original
            // node is still the cast while that rule runs, so the type is recorded for the cast as
            // well.
            return postorder(typed);
        }
        if (operand->is<IR::ListExpression>()) return initializer();
        if (operand->is<IR::Invalid>()) {
            const IR::Expression* invalid = typedInvalid(operand, dest);
            if (invalid == nullptr) {
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: 'invalid' expression type `%2%` must be a header or header union",
                      expression, dest);
                return expression;
            }
            // The returned value replaces the cast, so the constant mark is put on the cast's
            // original node here.
            typeMap->setCompileTimeConstant(getOriginal<IR::Expression>());
            return invalid;
        }
    } else if (const auto* list = concrete->to<IR::Type_P4List>()) {
        const auto* le = operand->to<IR::ListExpression>();
        if (le == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: casts to list not supported", expression);
            return expression;
        }
        // A cast to a list type is carried out element by element: the components are converted to
        // the element type and put into a new list expression. It is constant when no converted
        // component lacks the constant mark, which holds for an empty list too.
        IR::Vector<IR::Expression> components;
        bool constant = true;
        for (const auto* component : le->components) {
            const IR::Expression* converted = assignment(expression, list->elementType, component);
            if (!typeMap->isCompileTimeConstant(converted)) constant = false;
            components.push_back(converted);
        }
        const IR::Type* p4Type = dest->getP4Type();
        // Entered for the same reason as for structs: the P4 form is a node of its own and needs
        // an entry as a type.
        setType(p4Type, new IR::Type_Type(concrete));
        auto* result =
            new IR::P4ListExpression(le->srcInfo, components, list->elementType->getP4Type());
        setType(result, concrete);
        if (constant) typeMap->setCompileTimeConstant(result);
        return result;
    } else if (concrete->is<IR::Type_Array>()) {
        if (!operand->is<IR::ListExpression>()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: casts to header stack not supported",
                  expression);
            return expression;
        }
        return initializer();
    }
    // A struct or header destination whose operand was no initializer also gets here. A plain one
    // is refused by this test; a specialized one goes on and must satisfy canCastBetween().
    if (!dest->is<IR::Type_Bits>() && !dest->is<IR::Type_Boolean>() &&
        !dest->is<IR::Type_Newtype>() && !dest->is<IR::Type_SerEnum>() &&
        !dest->is<IR::Type_InfInt>() && !dest->is<IR::Type_SpecializedCanonical>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: cast not supported", castType);
        return expression;
    }
    const IR::Cast* result = expression;
    // Types that cannot be cast outright get a second chance by unification with the type below
    // any new types. If that binds something and changes the operand, the cast is rebuilt and
    // `source` becomes `dest`, so the test at the end compares the destination with itself.
    if (!canCastBetween(dest, source)) {
        const IR::Type* unwrapped = underNewtypes(dest);
        if (unwrapped == nullptr) return expression;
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
    // Asked of result->expr, because the operand may have been replaced by a converted one above.
    bool constant = typeMap->isCompileTimeConstant(result->expr);
    const auto* original = getOriginal<IR::Expression>();
    setTypes(original, result, dest);
    if (constant) {
        setConstants(original, result);
    }
    return result;
}

// `this` has the type of the instance declaration around it. Outside a function but inside an
// instance the misuse is reported and the type still recorded; without an instance there is no
// type to give.
const IR::Node* TypeInferenceBase::postorder(const IR::This* expression) {
    if (done()) return expression;
    const auto* decl = enclosing<IR::Declaration_Instance>();
    if (enclosing<IR::Function>() == nullptr || decl == nullptr)
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: can only be used in the definition of an abstract method", expression);
    if (decl == nullptr) return expression;
    const IR::Type* type = getType(decl);
    if (type == nullptr) return expression;
    setTypes(getOriginal(), expression, type);
    return expression;
}


// ---------------------------------------------------------------------------
// Placeholders and invalid values

const IR::Node* TypeInferenceBase::postorder(const IR::Invalid* expression) {
    // The unknown type is a placeholder that later rules look for: a cast, an assignment, a
    // comparison or the other side of a conditional supplies the header type through
    // typedInvalid().
    if (done()) return expression;
    recordExpression(this, getOriginal<IR::Expression>(), expression,
                     IR::Type_Unknown::get(), true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Dots* expression) {
    if (done()) return expression;
    // Each node gets a type of its own.
    setType(getOriginal(), IR::Type_Any::get());
    setType(expression, IR::Type_Any::get());
    setConstants(getOriginal<IR::Expression>(), expression);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::DefaultExpression* expression) {
    // The constant mark is set outside the done() test, so it is renewed even where the type was
    // recorded earlier; the type itself is written once.
    const auto* original = getOriginal<IR::Expression>();
    if (!done()) {
        setTypes(original, expression, IR::Type_Dontcare::get());
    }
    setConstants(original, expression);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::InvalidHeader* expression) {
    if (done()) return expression;
    const IR::Type* type = getTypeType(expression->headerType);
    if (type == nullptr) return expression;
    // The test looks at the substituted type, since a specialization wrapper is no Type_Header
    // itself. The recorded type and the message keep the specialized form.
    const IR::Type* tested = type;
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) tested = sc->substituted;
    if (!tested->is<IR::Type_Header>()) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: invalid header expression has a non-header type `%2%`", expression, type);
        return expression;
    }
    recordExpression(this, getOriginal<IR::Expression>(), expression, type, true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::InvalidHeaderUnion* expression) {
    if (done()) return expression;
    const IR::Type* type = getTypeType(expression->headerUnionType);
    if (type == nullptr) return expression;
    // Unwrapped for the test alone, as for an invalid header; `type` is what gets recorded.
    const IR::Type* tested = type;
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) tested = sc->substituted;
    if (!tested->is<IR::Type_HeaderUnion>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: does not have a header_union type `%2%`",
              expression, type);
        return expression;
    }
    recordExpression(this, getOriginal<IR::Expression>(), expression, type, true);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::AttribLocal* local) {
    setTypes(getOriginal(), local, local->type);
    return local;
}

// Headers, header unions and arrays answer at once, and a plain struct is searched field by field
// at any depth. A field whose type cannot be found is passed over rather than taken for a header.
bool TypeInferenceBase::containsHeader(const IR::Type* type) {
    if (type->is<IR::Type_Header>() || type->is<IR::Type_Array>() ||
        type->is<IR::Type_HeaderUnion>())
        return true;
    if (const auto* st = type->to<IR::Type_Struct>()) {
        for (const auto* field : st->fields) {
            const IR::Type* ft = getTypeType(field->type);
            if (ft != nullptr && containsHeader(ft)) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Operators

namespace {

bool isFixedWidth(const IR::Type* type) { return type->is<IR::Type_Bits>(); }

/// An expression as the program writes it (empty where it cannot be
/// quoted): a converted P4_14 operation is placed at its operator alone, and
/// a string literal at its closing quote, which would cut the text.
cstring writtenExpression(const IR::Expression* expression) {
    if (QZMContext::inputIsP4_14()) return cstring::empty;
    bool holdsString = false;
    forAllMatching<IR::StringLiteral>(expression,
                                      [&](const IR::StringLiteral*) { holdsString = true; });
    if (holdsString) return cstring::empty;
    return Util::writtenText(expression->srcInfo);
}

/// An operand named in a message: its text as the program wrote it, at its
/// place; the compiler's form where that cannot be quoted, which drops the
/// widths of constants and shows folded values ("x == 1" for "x == 16w1").
Util::QuotedText quotedOperand(const IR::Expression* operand) {
    cstring text = writtenExpression(operand);
    return {operand->srcInfo, text.isNullOrEmpty() ? operand->toString() : text};
}

}  // namespace

/// The underlying type of a serializable enum, or `type` itself.
const IR::Type* TypeInferenceBase::underlyingType(const IR::Type* type) {
    // Goes one step down, from the enum to its declared type. An enum expression that has a type
    // but whose underlying type cannot be found is an internal error, so callers may use the
    // result without a null test.
    const auto* se = type->to<IR::Type_SerEnum>();
    if (se == nullptr) return type;
    const IR::Type* result = getTypeType(se->type);
    if (result == nullptr) INTERNAL_BUG("Invalid Type_SerEnum/getTypeType");
    return result;
}

/// An implicit cast of `operand` to `type`, typed; folded at once when the
/// operand is a compile-time constant and `foldConstant` is set.
const IR::Expression* TypeInferenceBase::implicitCast(const IR::Expression* operand,
                                                      const IR::Type* type, bool foldConstant,
                                                      bool markConstant) {
    // The cast gets its type before it is folded, and the constant mark goes on whichever node
    // comes out. With foldConstant unset, a constant operand stays under a visible cast node, and
    // that node is marked constant instead.
    const IR::Expression* cast = new IR::Cast(operand->srcInfo, type, operand, true);
    setType(cast, type);
    bool constant = typeMap->isCompileTimeConstant(operand);
    if (constant && foldConstant) cast = constantFold(cast);
    if (markConstant || constant) typeMap->setCompileTimeConstant(cast);
    return cast;
}

// An operand that is no constant leaves the expression alone. Otherwise the folded value replaces
// it, and both that value and the original are marked constant so that an enclosing operator can
// fold in turn: in -(-5) the inner result is a constant when the outer minus is reached.
const IR::Node* TypeInferenceBase::foldUnary(const IR::Operation_Unary* expression) {
    if (!typeMap->isCompileTimeConstant(expression->expr)) return expression;
    const IR::Expression* result = constantFold(expression);
    setConstants(result, getOriginal<IR::Expression>());
    return result;
}

const IR::Node* TypeInferenceBase::postorder(const IR::LNot* expression) {
    if (done()) return expression;
    const IR::Type* type = getType(expression->expr);
    if (type == nullptr) return expression;
    if (!type->is<IR::Type_Boolean>()) {
        error(ErrorType::ERR_TYPE_ERROR, "Cannot apply %1% to value %2% of type %3%",
              expression->getStringOp(), quotedOperand(expression->expr), type->toString());
    } else {
        setTypes(getOriginal(), expression, IR::Type_Boolean::get());
    }
    return foldUnary(expression);
}

// Serves unary minus and plus. An operand of a serializable enum counts as its underlying type, so
// minus on a member of a bit<8> enum has type bit<8> and not the enum's. `int` is accepted beside
// the fixed widths.
const IR::Node* TypeInferenceBase::unaryArith(const IR::Operation_Unary* expression) {
    if (done()) return expression;
    const IR::Type* type = getType(expression->expr);
    if (type == nullptr) return expression;
    type = underlyingType(type);
    if (!isFixedWidth(type) && !type->is<IR::Type_InfInt>()) {
        error(ErrorType::ERR_TYPE_ERROR, "Cannot apply %1% to value %2% of type %3%",
              expression->getStringOp(), quotedOperand(expression->expr), type->toString());
    } else {
        setTypes(getOriginal(), expression, type);
    }
    return foldUnary(expression);
}

const IR::Node* TypeInferenceBase::postorder(const IR::Neg* expression) {
    return unaryArith(expression);
}

const IR::Node* TypeInferenceBase::postorder(const IR::UPlus* expression) {
    return unaryArith(expression);
}

// Flipping bits needs a width: ~8w5 is 8w250, while ~5 has no highest bit to stop at and is
// refused. This is the difference from unaryArith(), which accepts `int`.
const IR::Node* TypeInferenceBase::postorder(const IR::Cmpl* expression) {
    if (done()) return expression;
    const IR::Type* type = getType(expression->expr);
    if (type == nullptr) return expression;
    type = underlyingType(type);
    if (type->is<IR::Type_InfInt>()) {
        // Placed at the operation, which the text does not quote.
        error(ErrorType::ERR_TYPE_ERROR,
              "'%1%' cannot be applied to an operand with an unknown width%2%",
              expression->getStringOp(), expression->srcInfo);
    } else if (!isFixedWidth(type)) {
        error(ErrorType::ERR_TYPE_ERROR,
              "Cannot apply operation '%1%' to expression '%2%' with type '%3%'",
              expression->getStringOp(), quotedOperand(expression->expr), type->toString());
    } else {
        setTypes(getOriginal(), expression, type);
    }
    return foldUnary(expression);
}

// Serves && and ||, whose operands must both be bool. Two constant operands make the result a
// marked constant, but the expression itself is kept rather than folded.
const IR::Node* TypeInferenceBase::binaryBool(const IR::Operation_Binary* expression) {
    if (done()) return expression;
    const IR::Type* lt = getType(expression->left);
    const IR::Type* rt = getType(expression->right);
    if (lt == nullptr || rt == nullptr) return expression;
    if (!lt->is<IR::Type_Boolean>() || !rt->is<IR::Type_Boolean>()) {
        Util::errorQuoting(ErrorType::ERR_TYPE_ERROR, "%1%%2%: not defined on %3% and %4%",
                           expression, expression->srcInfo, writtenExpression(expression),
                           lt->toString(), rt->toString());
        return expression;
    }
    bool constant = typeMap->isCompileTimeConstant(expression->left) &&
                    typeMap->isCompileTimeConstant(expression->right);
    recordExpression(this, getOriginal<IR::Expression>(), expression,
                     IR::Type_Boolean::get(), constant);
    return expression;
}

// Types arithmetic and bitwise operators; division and modulo arrive here through
// unsBinaryArith(). Two fixed widths must agree in size and sign, an `int` takes the type of a
// fixed-width partner, and two `int` operands are folded to an `int`. Needed casts are written
// into a copy of the expression.
const IR::Node* TypeInferenceBase::binaryArith(const IR::Operation_Binary* expression) {
    if (done()) return expression;
    const IR::Type* lt = getType(expression->left);
    const IR::Type* rt = getType(expression->right);
    if (lt == nullptr || rt == nullptr) return expression;
    // Tested before the general check, because adding two strings gets a message of its own that
    // points to the concatenation operator.
    if (expression->is<IR::Add>() && lt->is<IR::Type_String>() && rt->is<IR::Type_String>()) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: cannot be applied to expression '%2%' with type '%3%', did you mean to use "
              "'++'?",
              expression->getStringOp(), quotedOperand(expression->right), rt->toString());
        return expression;
    }
    // Remembered now because the next two lines replace the enum types by their underlying ones,
    // and the casts further down depend on which side was an enum.
    bool leftEnum = lt->is<IR::Type_SerEnum>(), rightEnum = rt->is<IR::Type_SerEnum>();
    lt = underlyingType(lt);
    rt = underlyingType(rt);
    if (!isFixedWidth(lt) && !lt->is<IR::Type_InfInt>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: cannot be applied to expression '%2%' with type '%3%'",
              expression->getStringOp(), quotedOperand(expression->left), lt->toString());
        return expression;
    }
    if (!isFixedWidth(rt) && !rt->is<IR::Type_InfInt>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: cannot be applied to expression '%2%' with type '%3%'",
              expression->getStringOp(), quotedOperand(expression->right), rt->toString());
        return expression;
    }
    const auto* original = getOriginal<IR::Expression>();
    // With no width on either side there is nothing to cast, so the operation is evaluated on the
    // spot: 2 + 3 becomes the `int` 5. The folded node gets a type here just when folding left it
    // without one.
    if (lt->is<IR::Type_InfInt>() && rt->is<IR::Type_InfInt>()) {
        const IR::Expression* result = constantFold(expression);
        setType(original, IR::Type_InfInt::get());
        if (typeMap->getType(result, false) == nullptr) setType(result, lt);
        setConstants(result, original);
        return result;
    }
    const IR::Type* resultType = lt;
    const auto* lb = lt->to<IR::Type_Bits>();
    const auto* rb = rt->to<IR::Type_Bits>();
    if (lb != nullptr && rb != nullptr) {
        // Quoted as written: the compiler's form drops the widths of the
        // constants ("x + 16w1" prints as "x + 1").
        if (lb->size != rb->size) {
            Util::errorQuoting(
                ErrorType::ERR_TYPE_ERROR,
                "%1%%2%: Cannot operate on values with different widths %3% and %4%", expression,
                expression->srcInfo, writtenExpression(expression), lb->size, rb->size);
            return expression;
        }
        if (lb->isSigned != rb->isSigned) {
            Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                               "%1%%2%: Cannot operate on values with different signs", expression,
                               expression->srcInfo, writtenExpression(expression));
            return expression;
        }
    }
    const IR::Expression* left = expression->left;
    const IR::Expression* right = expression->right;
    // Both sides have bits of the same size and sign here, so an enum operand is cast to the type
    // of the other side. For an enum E over bit<8>, E.a + 8w1 casts the left side and the result
    // is bit<8>.
    if (lb != nullptr && rb != nullptr) {
        if (leftEnum) left = implicitCast(left, rt, true, false);
        if (rightEnum) right = implicitCast(right, lt, true, false);
        if (leftEnum && !rightEnum) resultType = rt;
    } else if (lb == nullptr) {
        // The left side is `int`, so the right side supplies the width: in 1 + x with x of bit<8>,
        // the 1 becomes 8w1 and the result is bit<8>.
        left = implicitCast(left, rt, true, false);
        if (rightEnum) right = implicitCast(right, rt, true, false);
        resultType = rt;
    } else {
        // The mirrored case: the right side is `int` and takes the left type, so x + 1 with x of
        // bit<8> becomes x + 8w1. An enum on the left is cast to its bits first.
        if (leftEnum) left = implicitCast(left, lt, true, false);
        right = implicitCast(right, lt, true, false);
    }
    const IR::Operation_Binary* result = expression;
    // When no cast was made, the same node is returned. A read-only run depends on this, since it
    // accepts no other node.
    if (left != expression->left || right != expression->right) {
        auto* copy = cloneOf(expression);
        copy->left = left;
        copy->right = right;
        result = copy;
    }
    // Asked of the operands in `result`, since a cast node, not the operand inside it, now stands
    // in the expression.
    bool constant = typeMap->isCompileTimeConstant(result->left) &&
                    typeMap->isCompileTimeConstant(result->right);
    recordExpression(this, original, result, resultType, constant);
    return result;
}

// Serves / and %, which are defined on unsigned operands. Two tests come before the hand-over to
// binaryArith(): signed fixed widths are caught by type and negative literals by value. In -7 / 2
// both sides have type `int`, so the type test passes and the value of the folded -7 is what gets
// it refused.
const IR::Node* TypeInferenceBase::unsBinaryArith(const IR::Operation_Binary* expression) {
    if (done()) return expression;
    const IR::Type* lt = getType(expression->left);
    const IR::Type* rt = getType(expression->right);
    if (lt == nullptr || rt == nullptr) return expression;
    if (const auto* se = lt->to<IR::Type_SerEnum>()) lt = getTypeType(se->type);
    if (const auto* se = rt->to<IR::Type_SerEnum>()) rt = getTypeType(se->type);
    if (lt == nullptr || rt == nullptr) return expression;
    for (const IR::Type* t : {lt, rt}) {
        const auto* bits = t->to<IR::Type_Bits>();
        if (bits != nullptr && bits->isSigned) {
            Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                               "%1%%2%: Cannot operate on signed values", expression,
                               expression->srcInfo, writtenExpression(expression));
            return expression;
        }
    }
    for (const IR::Expression* operand : {expression->left, expression->right}) {
        const auto* constant = operand->to<IR::Constant>();
        if (constant != nullptr && constant->value < 0) {
            Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                               "%1%%2%: not defined on negative numbers", expression,
                               expression->srcInfo, writtenExpression(expression));
            return expression;
        }
    }
    // Marks the expression as given; binaryArith() then records the type and constant mark of the
    // node it returns, which may be a copy with casts.
    if (typeMap->isCompileTimeConstant(expression->left) &&
        typeMap->isCompileTimeConstant(expression->right)) {
        setConstants(expression, getOriginal<IR::Expression>());
    }
    return binaryArith(expression);
}

// Rebuilds a signed constant at the same width without a sign, so 8s3 becomes 8w3. The amount must
// not be negative, which shift() has checked before. The new node is not visited by the walk, so
// its type and constant mark are entered here.
const IR::Constant* TypeInferenceBase::unsignedShiftAmount(const IR::Constant* amount,
                                                            const IR::Type_Bits* type) {
    const auto* unsignedType = IR::Type_Bits::get(type->srcInfo, type->size, false);
    auto* result =
        new IR::Constant(amount->srcInfo, unsignedType, amount->value, amount->base, false);
    typeMap->setCompileTimeConstant(result);
    setType(result, unsignedType);
    return result;
}

// Types << and >>. The result has the type of the left operand, and the amount may have another
// width. A constant amount is checked by value first, then the amount's type, then the left
// operand; a shift of two constants is folded at the end.
const IR::Node* TypeInferenceBase::shift(const IR::Operation_Binary* expression) {
    if (done()) return expression;
    const IR::Type* lt = getType(expression->left);
    const IR::Type* rt = getType(expression->right);
    if (lt == nullptr || rt == nullptr) return expression;
    // A left operand of a serializable enum type is shifted as its underlying bits, and that is
    // also the type of the result.
    if (const auto* se = lt->to<IR::Type_SerEnum>()) {
        lt = getTypeType(se->type);
        if (lt == nullptr) return expression;
    }
    const IR::Operation_Binary* result = expression;
    if (const auto* amount = expression->right->to<IR::Constant>()) {
        // Tested before the conversion to a native integer below, which would otherwise cut off
        // the upper bits of a huge amount.
        if (!amount->fitsInt()) {
            error(ErrorType::ERR_TYPE_ERROR, "Shift amount too large: %1%", amount);
            return expression;
        }
        int value = static_cast<int>(amount->value);
        if (value < 0) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Negative shift amount %2%", expression, amount);
            return expression;
        }
        if (const auto* lb = lt->to<IR::Type_Bits>()) {
            // For a bit<8> value an amount of 7 passes without a word and 8 is warned about, as no
            // original bit is left. It is a warning, so typing goes on.
            if (value >= lb->size) {
                // Checked again after the compiler moved or inlined it, the
                // shift has had its say where it was written (or was silenced
                // there); a copy without a place came from such a one, and a
                // copy placed at a use of its value is still the written one.
                auto &reporter = BaseCompileContext::get().errorReporter();
                bool again = readOnly && (!expression->srcInfo.isValid() ||
                                          reporter.warnedAt(ErrorType::WARN_OVERFLOW,
                                                            expression->srcInfo) ||
                                          reporter.warnedOriginal(ErrorType::WARN_OVERFLOW,
                                                                  expression->clone_id));
                if (!again && warning_enabled(ErrorType::WARN_OVERFLOW))
                    Util::warningAsWrittenOnce(ErrorType::WARN_OVERFLOW,
                                               "%1%%2%: shifting value with %3% bits by %4%",
                                               expression, lb->size, value);
                reporter.noteWarnedPlace(ErrorType::WARN_OVERFLOW, expression->srcInfo);
                // A rewriting run notes the clone_id, which the test above looks up in read-only
                // runs to recognise a moved copy of this shift.
                if (!readOnly)
                    reporter.noteWarnedOriginal(ErrorType::WARN_OVERFLOW, expression->clone_id);
            }
        }
        const auto* rb = rt->to<IR::Type_Bits>();
        if (rb != nullptr && rb->isSigned) {
            // A signed constant amount is known not to be negative at this point, so it is
            // replaced by its unsigned twin and passes the type test below. A signed amount that
            // is no constant keeps its sign and is refused there.
            const IR::Constant* unsignedAmount = unsignedShiftAmount(amount, rb);
            rt = unsignedAmount->type;
            if (expression->is<IR::Shl>())
                result = new IR::Shl(expression->srcInfo, expression->left, unsignedAmount);
            else
                result = new IR::Shr(expression->srcInfo, expression->left, unsignedAmount);
        }
    }
    // An amount of a serializable enum type is judged by its underlying type; `rt` keeps the enum
    // for the later test.
    const IR::Type* amountType = rt;
    if (const auto* se = amountType->to<IR::Type_SerEnum>()) amountType = getTypeType(se->type);
    if (amountType == nullptr) return expression;
    const auto* rb = amountType->to<IR::Type_Bits>();
    if ((rb != nullptr && rb->isSigned) || (rb == nullptr && !amountType->is<IR::Type_InfInt>())) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Shift amount must be an unsigned number",
              expression->right);
        return expression;
    }
    if (!isFixedWidth(lt) && !lt->is<IR::Type_InfInt>()) {
        Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                           "%1%%2% left operand of shift must be a numeric type, not %3%",
                           expression, expression->srcInfo, writtenExpression(expression),
                           lt->toString());
        return expression;
    }
    // With an `int` on the left there is no width for a run-time result. 1 << 8w3 is fine because
    // it is folded, 1 << x with a variable x is refused.
    if (lt->is<IR::Type_InfInt>() && !rt->is<IR::Type_InfInt>() &&
        !typeMap->isCompileTimeConstant(result->right)) {
        Util::errorQuoting(
            ErrorType::ERR_TYPE_ERROR,
            "%1%%2%: shift result type is arbitrary-precision int, but right operand is not "
            "constant; width of left operand of shift needs to be specified or both operands "
            "need to be constant",
            expression, expression->srcInfo, writtenExpression(expression));
        return expression;
    }
    const auto* original = getOriginal<IR::Expression>();
    setTypes(original, result, lt);
    // The type is recorded before folding; the folded value then replaces the shift, and both it
    // and the original are marked constant.
    if (typeMap->isCompileTimeConstant(result->left) &&
        typeMap->isCompileTimeConstant(result->right)) {
        const IR::Expression* folded = constantFold(result);
        setConstants(folded, original);
        return folded;
    }
    return result;
}

// Types the mask operator &&& and the range operator .. as a set of the element type. The two
// sides have to end up with one fixed width, or both be `int`; mixed operands get a cast on the
// `int` side.
const IR::Node* TypeInferenceBase::typeSet(const IR::Operation_Binary* expression) {
    if (done()) return expression;
    const IR::Type* l0 = getType(expression->left);
    const IR::Type* rt = getType(expression->right);
    if (l0 == nullptr || rt == nullptr) return expression;
    const IR::Type* lt = underlyingType(l0);
    rt = underlyingType(rt);
    // Starts as the type of the left operand before an enum is unwrapped, so the set keeps the
    // enum as its element type. An `int` on the left replaces it by the right operand's type
    // below.
    const IR::Type* elementType = l0;
    const IR::Operation_Binary* result = expression;
    if (isFixedWidth(lt) && isFixedWidth(rt)) {
        if (!typeMap->equivalent(lt, rt)) {
            // Quoted as written: the compiler's form drops the widths of
            // the constants ("16w0x80 &&& 8w0x80" prints as "128 &&& 128").
            Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                               "%1%%2%: Cannot operate on values with different types %3% and %4%",
                               expression, expression->srcInfo, writtenExpression(expression),
                               lt->toString(), rt->toString());
            return expression;
        }
    } else if (isFixedWidth(lt) && rt->is<IR::Type_InfInt>()) {
        // For 16w0x80 &&& 0xF0 the right side is wrapped in a cast to bit<16>. The cast is not
        // folded but is marked constant, so the set as a whole can still be a constant.
        auto* copy = cloneOf(expression);
        copy->right = implicitCast(expression->right, lt, false, true);
        result = copy;
    } else if (lt->is<IR::Type_InfInt>() && isFixedWidth(rt)) {
        auto* copy = cloneOf(expression);
        copy->left = implicitCast(expression->left, rt, false, true);
        result = copy;
        // The left side was `int`, so its type is no longer that of the elements; the right side's
        // width is.
        elementType = rt;
    } else if (lt->is<IR::Type_InfInt>() && rt->is<IR::Type_InfInt>()) {
        // The right operand is cloned into a node of its own and given the left operand's type.
        // The map answers by node, so the clone's type and constant mark have to be entered for
        // it.
        auto* copy = cloneOf(expression);
        const IR::Expression* right = cloneOf(expression->right);
        if (typeMap->isCompileTimeConstant(expression->right))
            typeMap->setCompileTimeConstant(right);
        setType(right, l0);
        copy->right = right;
        result = copy;
    } else {
        // Picks the operand the message names: the left one if it is unfit, otherwise the right
        // one, which must then be the cause.
        bool leftBad = !isFixedWidth(lt) && !lt->is<IR::Type_InfInt>();
        error(ErrorType::ERR_TYPE_ERROR, "%1%: cannot be applied to expression '%2%' with type '%3%'",
              expression->getStringOp(),
              quotedOperand(leftBad ? expression->left : expression->right),
              (leftBad ? lt : rt)->toString());
        return expression;
    }
    const auto* setType_ = new IR::Type_Set(elementType->srcInfo, elementType);
    bool constant = typeMap->isCompileTimeConstant(result->left) &&
                    typeMap->isCompileTimeConstant(result->right);
    recordExpression(this, getOriginal<IR::Expression>(), result, setType_, constant);
    return result;
}

// Types c ? a : b. The alternatives are brought to one type in steps: an untyped {#} takes the
// other's header type, unification binds open types such as that of a literal, and a remaining
// `int` takes the other's width by a cast. Three constant parts are folded at the end.
const IR::Node* TypeInferenceBase::postorder(const IR::Mux* expression) {
    if (done()) return expression;
    const IR::Type* t0 = getType(expression->e0);
    const IR::Type* t1 = getType(expression->e1);
    const IR::Type* t2 = getType(expression->e2);
    if (t0 == nullptr || t1 == nullptr || t2 == nullptr) return expression;
    if (!t0->is<IR::Type_Boolean>()) {
        // The selector's position, which the text does not quote.
        error(ErrorType::ERR_TYPE_ERROR, "Selector of %1% must be bool, not %2%%3%",
              expression->getStringOp(), t0->toString(), expression->e0->srcInfo);
        return expression;
    }
    // Nothing in c ? 1 : 2 says how wide the result is, so at least one side needs a width, as in
    // c ? 8w1 : 2.
    if (t1->is<IR::Type_InfInt>() && t2->is<IR::Type_InfInt>()) {
        error(ErrorType::ERR_TYPE_ERROR, "Width must be specified for at least one of %1% or %2%",
              expression->e1, expression->e2);
        return expression;
    }
    // `{#}` takes the header type of the other alternative, as it takes that
    // of its place in an assignment.
    bool firstInvalid = isUntypedInvalid(expression->e1);
    // True when exactly one side is an untyped {#}. If both are, neither has a type to lend to the
    // other.
    if (firstInvalid != isUntypedInvalid(expression->e2)) {
        const IR::Type* known = firstInvalid ? t2 : t1;
        const IR::Expression* e1 = expression->e1;
        const IR::Expression* e2 = expression->e2;
        if (const auto* typed = typedInvalid(firstInvalid ? e1 : e2, known)) {
            (firstInvalid ? e1 : e2) = typed;
            // `expression` itself is replaced, so the comparisons and rebuilds below start from
            // the conditional with the typed value. Setting both types to the known one leaves
            // unification two equal types.
            expression = new IR::Mux(expression->srcInfo, expression->type, expression->e0, e1, e2);
            t1 = t2 = known;
        }
    }
    auto* tvs = unifyBase(false, expression, t1, t2,
                          "The expressions in a ?: conditional have different types '%1%' and "
                          "'%2%'",
                          {t1, t2});
    if (tvs == nullptr) return expression;
    const IR::Mux* result = expression;
    const IR::Type* type = t1;
    if (!tvs->isEmpty()) {
        // Unifying the two types binds no variable of an alternative whose
        // type has none, so no literal in it changes: walking it anyway would
        // cost the whole alternative at every level of a nested conditional.
        ConstantTypeSubstitution cts(tvs, typeMap, this);
        const IR::Expression* e1 = expression->e1;
        if (containsTypeVariables(t1)) e1 = cts.convert(e1, getChildContext());
        const IR::Expression* e2 = expression->e2;
        if (containsTypeVariables(t2)) e2 = cts.convert(e2, getChildContext());
        // The error count covers the whole compilation, so an earlier error elsewhere also ends
        // the rule here, without a type.
        if (errorCount() > 0) return expression;
        if (e1 != expression->e1 || e2 != expression->e2)
            result = new IR::Mux(expression->srcInfo, expression->type, expression->e0, e1, e2);
        // Read again from the converted alternative: in c ? 1 : 8w2 the first one had type `int`
        // before, and bit<8> once its literal is converted.
        type = typeMap->getType(result->e1, true);
    }
    // An alternative of type int that no literal makes (a field cast to int)
    // keeps that type through the unification: it takes the other's width
    // through an implicit cast, as the operands of arithmetic do.
    const IR::Type* u1 = typeMap->getType(result->e1, true);
    const IR::Type* u2 = typeMap->getType(result->e2, true);
    if (u1->is<IR::Type_InfInt>() != u2->is<IR::Type_InfInt>()) {
        const IR::Type* width = u1->is<IR::Type_InfInt>() ? u2 : u1;
        // A partner that is not a fixed-width type gives no width to cast to, and the conditional
        // stays as it is.
        if (width->is<IR::Type_Bits>()) {
            const IR::Expression* e1 = result->e1;
            const IR::Expression* e2 = result->e2;
            if (u1->is<IR::Type_InfInt>()) e1 = implicitCast(e1, width, true, false);
            if (u2->is<IR::Type_InfInt>()) e2 = implicitCast(e2, width, true, false);
            result = new IR::Mux(expression->srcInfo, expression->type, result->e0, e1, e2);
            type = width;
        }
    }
    const auto* original = getOriginal<IR::Expression>();
    setTypes(original, result, type);
    // All three parts must be constant for folding, the selector included, since it decides which
    // alternative is the value.
    if (typeMap->isCompileTimeConstant(result->e0) && typeMap->isCompileTimeConstant(result->e1) &&
        typeMap->isCompileTimeConstant(result->e2)) {
        const IR::Expression* folded = constantFold(result);
        setConstants(folded, original);
        return folded;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Slices and concatenation

/// A bound written as a member of a serializable enum, replaced by the
/// member's value; null after reporting when it is not such a member.
const IR::Expression* TypeInferenceBase::serEnumBound(const IR::Expression* bound) {
    // A bound of another type comes back unchanged, constant or not; the callers test that. For
    // E.low, where E is a serializable enum, the result is the value declared for `low`.
    const IR::Type* type = typeMap->getType(bound, false);
    if (type == nullptr || !type->is<IR::Type_SerEnum>()) return bound;
    const auto* member = bound->to<IR::Member>();
    const auto* se = type->to<IR::Type_SerEnum>();
    if (member != nullptr && member->expr->is<IR::TypeNameExpression>()) {
        if (const auto* decl = se->members.getDeclaration<IR::SerEnumMember>(member->member.name))
            return decl->value;
    }
    // The type is an enum but the bound is no direct tag, for instance a variable of the enum. The
    // slice rule turns this null into its message about constant indices.
    return nullptr;
}

/// The bit type a slice takes its bits from; null after reporting.
const IR::Type_Bits* TypeInferenceBase::slicedType(const IR::AbstractSlice* expression) {
    // An operand of a serializable enum type is sliced as its underlying bits. Both signed and
    // unsigned types pass, as Type_Bits stands for either.
    const IR::Type* type = getType(expression->e0);
    if (type == nullptr) return nullptr;
    if (const auto* se = type->to<IR::Type_SerEnum>()) {
        type = getTypeType(se->type);
        if (type == nullptr) return nullptr;
    }
    const auto* bits = type->to<IR::Type_Bits>();
    if (bits == nullptr)
        error(ErrorType::ERR_TYPE_ERROR, "%1%: bit extraction only defined for bit<> types",
              expression);
    return bits;
}

/// Types a checked slice of `width` bits, folding it when `foldable`.
const IR::Node* TypeInferenceBase::typeSlice(const IR::AbstractSlice* slice,
                                             const IR::Type_Bits* sliced, int width,
                                             bool foldable) {
    // The result is unsigned even where the sliced value is int<n>. The type goes through
    // canonicalize(), and a null result leaves the slice untyped.
    const IR::Type* resultType = canonicalize(IR::Type_Bits::get(sliced->srcInfo, width, false));
    if (resultType == nullptr) return slice;
    const auto* original = getOriginal<IR::Expression>();
    setTypes(original, slice, resultType);
    // A slice of something that can be assigned to can be assigned to as well, so x[3:0] = ...
    // works for a variable x.
    if (isLeftValue(slice->e0)) {
        setLeftValues(slice, original);
    }
    if (!foldable) return slice;
    const IR::Expression* folded = constantFold(slice);
    setConstants(folded, original);
    return folded;
}

// Checks x[m:l] in an order that later steps rely on: both bounds must be constants, fit a native
// integer, not be negative, lie within the width, and come with the higher one first. A failing
// bound ends the rule with the slice untyped.
const IR::Node* TypeInferenceBase::postorder(const IR::Slice* expression) {
    if (done()) return expression;
    const IR::Type_Bits* bits = slicedType(expression);
    if (bits == nullptr) return expression;
    const IR::Expression* msb = serEnumBound(expression->e1);
    if (msb == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: slice bit index values must be constants",
              expression->e1);
        return expression;
    }
    const IR::Expression* lsb = serEnumBound(expression->e2);
    if (lsb == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: slice bit index values must be constants",
              expression->e2);
        return expression;
    }
    const IR::Slice* result = expression;
    // An enum tag used as a bound is replaced by its value in the tree, so later passes see a
    // plain constant.
    if (msb != expression->e1 || lsb != expression->e2)
        result = new IR::Slice(expression->srcInfo, expression->type, expression->e0, msb, lsb);
    for (const IR::Expression* bound : {msb, lsb}) {
        if (!bound->is<IR::Constant>()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: slice bit index values must be constants",
                  bound);
            return result;
        }
    }
    const auto* mc = msb->to<IR::Constant>();
    const auto* lc = lsb->to<IR::Constant>();
    // A bound a named constant gave stands at the constant's declaration:
    // it is reported where the slice names it.
    auto written = [expression, mc](const IR::Constant* bound) {
        return Util::writtenConstantName(
            bound->srcInfo, expression->srcInfo,
            Util::writtenInBrackets(expression->srcInfo, bound == mc ? 0 : 1));
    };
    for (const IR::Constant* bound : {mc, lc}) {
        if (!bound->fitsInt()) {
            Util::errorAtConstant(ErrorType::ERR_TYPE_ERROR, "%1%%2%: bit index too large%3%",
                                  bound, written(bound));
            return result;
        }
    }
    // Both bounds passed fitsInt(), so these conversions lose nothing.
    int m = static_cast<int>(mc->value), l = static_cast<int>(lc->value);
    for (const IR::Constant* bound : {mc, lc}) {
        if (bound->value >= 0) continue;
        // The slice as written, which names the constant.
        Util::SourceInfo name = written(bound);
        cstring slice = Util::writtenText(expression->srcInfo);
        if (name.isValid() && !slice.isNullOrEmpty())
            error(ErrorType::ERR_TYPE_ERROR, "%1%%2%: negative bit index %3%%4%",
                  expression->srcInfo, slice, Util::writtenText(name), bound->srcInfo);
        else
            error(ErrorType::ERR_TYPE_ERROR, "%1%: negative bit index %2%", result, bound);
        return result;
    }
    for (const IR::Constant* bound : {mc, lc}) {
        // Indices count from 0, so for a bit<8> value 7 is the last one allowed and 8 is refused.
        if (bound->value >= bits->size) {
            Util::errorAtConstant(ErrorType::ERR_TYPE_ERROR,
                                  "Bit index %1%%2% greater than width %3%%4%", bound,
                                  written(bound), bits->size);
            return result;
        }
    }
    // x[3:5] ends here: both indices exist, but the low one is above the high one, and the width
    // computed below would be negative.
    if (l > m) {
        Util::errorAtConstant(ErrorType::ERR_TYPE_ERROR,
                              "LSB index %1%%2% greater than MSB index %3%%4%", lc, written(lc),
                              mc);
        return result;
    }
    // Both ends are included: x[7:4] has 7 - 4 + 1 = 4 bits and type bit<4>. It is folded when x
    // is a compile-time constant, as the bounds are constants already.
    return typeSlice(result, bits, m - l + 1, typeMap->isCompileTimeConstant(result->e0));
}

// Types x[base +: width], where the width must be a constant but the base may be known just at run
// time. The base is therefore checked by type in general, and by value where it is a constant.
const IR::Node* TypeInferenceBase::postorder(const IR::PlusSlice* expression) {
    if (done()) return expression;
    const IR::Type_Bits* bits = slicedType(expression);
    if (bits == nullptr) return expression;
    const IR::Expression* base = serEnumBound(expression->e1);
    // Null means an enum value that is no direct tag, such as a variable. That is allowed for a
    // base, so the written expression is kept, unlike for the width below.
    if (base == nullptr) base = expression->e1;
    // A low index known only at run time is a number the target shifts by.
    if (const IR::Type* baseType = getType(base)) {
        // New types are looked through, so a base whose type is a new type over bits is accepted
        // as a number.
        const IR::Type* number = underNewtypes(baseType);
        if (!number->is<IR::Type_Bits>() && !number->is<IR::Type_InfInt>() &&
            !number->is<IR::Type_SerEnum>()) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: a slice's low bit index must be a number, not %2%", expression->e1,
                  baseType->toString());
            return expression;
        }
    }
    const IR::Expression* width = serEnumBound(expression->e2);
    if (width == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: slice bit index values must be constants",
              expression->e2);
        return expression;
    }
    const IR::PlusSlice* result = expression;
    if (base != expression->e1 || width != expression->e2)
        result = new IR::PlusSlice(expression->srcInfo, expression->type, expression->e0, base,
                                   width);
    const auto* wc = width->to<IR::Constant>();
    if (wc == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: slice bit index values must be constants", width);
        return result;
    }
    if (!wc->fitsInt()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: width too large", wc);
        return result;
    }
    int w = static_cast<int>(wc->value);
    if (w < 0) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: negative width %2%", result, wc);
        return result;
    }
    // The width becomes the width of the result type, so it is held to the target's limit before
    // typeSlice() builds that type.
    int limit = IR::targetConfiguration().maximumWidthSupported();
    if (w > limit) {
        error(ErrorType::ERR_UNSUPPORTED, "%1%: Compiler only supports widths up to %2%",
              IR::Type_Bits::get(result->srcInfo, w, false), limit);
        return result;
    }
    // A constant base is bounded like the indices of a [h:l] slice.
    if (const auto* bc = base->to<IR::Constant>()) {
        if (!bc->fitsInt()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: bit index too large", bc);
            return result;
        }
        long low = static_cast<long>(bc->value);
        if (low < 0) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: negative bit index %2%", result, bc);
            return result;
        }
        // Compares the end of the slice with the width. On a bit<8> value, [4 +: 4] ends at 8 and
        // passes; [5 +: 4] gives 9 and is refused, and the message names 5 + 4 - 1 = 8 as the
        // index.
        if (low + w > bits->size) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Bit index %2% greater than width %3%", result,
                  low + w - 1, bits->size);
            return result;
        }
    }
    // Folding needs the base as well as the value to be constant, since the width alone does not
    // say which bits are taken.
    return typeSlice(result, bits, w,
                     typeMap->isCompileTimeConstant(result->e0) &&
                         typeMap->isCompileTimeConstant(result->e1));
}

// Types ++ on two strings or on two fixed-width values. The widths add up and the sign is taken
// from the left operand, so int<8> ++ bit<8> is int<16>. The operands need not have the same
// width.
const IR::Node* TypeInferenceBase::postorder(const IR::Concat* expression) {
    if (done()) return expression;
    const IR::Type* lt = getType(expression->left);
    const IR::Type* rt = getType(expression->right);
    if (lt == nullptr || rt == nullptr) return expression;
    const auto* original = getOriginal<IR::Expression>();
    bool constant = typeMap->isCompileTimeConstant(expression->left) &&
                    typeMap->isCompileTimeConstant(expression->right);
    if (lt->is<IR::Type_String>() && rt->is<IR::Type_String>()) {
        const IR::Type* type = canonicalize(lt);
        if (type == nullptr) return expression;
        recordExpression(this, original, expression, type, constant);
        return expression;
    }
    // Kept before the enum types are replaced by their underlying ones, to know which operands
    // need a cast.
    bool leftEnum = lt->is<IR::Type_SerEnum>(), rightEnum = rt->is<IR::Type_SerEnum>();
    lt = underlyingType(lt);
    rt = underlyingType(rt);
    const auto* lb = lt->to<IR::Type_Bits>();
    const auto* rb = rt->to<IR::Type_Bits>();
    if (lb == nullptr || rb == nullptr) {
        Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                           "%1%%2%: Concatenation not defined on %3% and %4%", expression,
                           expression->srcInfo, writtenExpression(expression), lt->toString(),
                           rt->toString());
        // A second message follows the general one when an operand is an `int`, as a literal
        // without a width is a cause that can be named. With a string on one side a width would
        // not help, so it is left out.
        if (!lt->is<IR::Type_String>() && !rt->is<IR::Type_String>()) {
            // An operand that names a constant holds the value at the
            // constant's declaration: reported where the concatenation names
            // it, with the declaration after.
            int part = lt->is<IR::Type_InfInt>() ? 0 : rt->is<IR::Type_InfInt>() ? 1 : -1;
            if (part >= 0) {
                const IR::Expression* operand = part == 0 ? expression->left : expression->right;
                Util::errorAtConstant(
                    ErrorType::ERR_TYPE_ERROR,
                    "Please specify a width for the operand %1%%2% of a concatenation%3%", operand,
                    Util::writtenConstantName(operand->srcInfo, expression->srcInfo,
                                              Util::writtenOperand(expression->srcInfo, "++",
                                                                   part)));
            }
        }
        return expression;
    }
    // Placed at the concatenation, where a width over the limit is reported.
    const IR::Type* type =
        IR::Type_Bits::get(expression->srcInfo, lb->size + rb->size, lb->isSigned);
    const IR::Concat* result = expression;
    if (leftEnum || rightEnum) {
        auto* copy = cloneOf(expression);
        // The cast is not folded but carries the constant mark of its operand, so a concatenation
        // of enum tags can still be a constant.
        if (leftEnum) copy->left = implicitCast(expression->left, lt, false, false);
        if (rightEnum) copy->right = implicitCast(expression->right, rt, false, false);
        result = copy;
    }
    type = canonicalize(type);
    if (type == nullptr) return result;
    // Asked again because the operands may now be casts.
    constant = typeMap->isCompileTimeConstant(result->left) &&
               typeMap->isCompileTimeConstant(result->right);
    recordExpression(this, original, result, type, constant);
    return result;
}

// ---------------------------------------------------------------------------
// Comparisons

namespace {

/// Whether the type has parts still to be inferred: an `int`, a type
/// variable or a struct expression's type, at any depth of a list.
bool hasOpenParts(const IR::Type* type) {
    // A type variable or an unnamed struct is open by itself, a list is open when one of its
    // components is. This tells compare() whether unification could still settle a difference
    // between two lists.
    if (type->is<IR::ITypeVar>() || type->is<IR::Type_UnknownStruct>()) return true;
    if (const auto* list = type->to<IR::Type_BaseList>()) {
        for (const IR::Type* component : list->components)
            if (hasOpenParts(component)) return true;
    }
    return false;
}

/// Whether two lists hold equivalent types, element by element, whichever
/// kind of list each is.
bool sameElements(const TypeMap* typeMap, const IR::Type* left, const IR::Type* right) {
    // Two lists are compared by position, so a list expression's type and a tuple type with the
    // same components count as the same. Anything else falls back on the map's equivalence. The
    // sizes are compared first, which keeps the index below in range for both.
    const auto* ll = left->to<IR::Type_BaseList>();
    const auto* rl = right->to<IR::Type_BaseList>();
    if (ll == nullptr || rl == nullptr) return typeMap->equivalent(left, right);
    if (ll->components.size() != rl->components.size()) return false;
    for (size_t i = 0; i < ll->components.size(); ++i)
        if (!sameElements(typeMap, ll->components.at(i), rl->components.at(i))) return false;
    return true;
}

/// The first `{#}` without a type yet in `expression`: the expression
/// itself or one in an initializer at any depth; null if there is none.
const IR::Expression* untypedInvalidIn(const IR::Expression* expression) {
    // Searches depth first and from left to right, so the one returned is the first in the order
    // of the components. Casts and other expressions are not entered.
    if (isUntypedInvalid(expression)) return expression;
    const IR::Expression* found = nullptr;
    if (const auto* list = expression->to<IR::ListExpression>()) {
        for (const auto* component : list->components)
            if ((found = untypedInvalidIn(component)) != nullptr) return found;
    } else if (const auto* se = expression->to<IR::StructExpression>()) {
        for (const auto* component : se->components)
            if ((found = untypedInvalidIn(component->expression)) != nullptr) return found;
    }
    return nullptr;
}

/// Whether `type` is that of a `{#}` without a type, or a list holding one
/// at any depth.
bool holdsUnknownType(const IR::Type* type) {
    // Works on the type alone; untypedInvalidIn() finds the expression that belongs to it when a
    // message has to point there.
    if (type->is<IR::Type_Unknown>()) return true;
    if (const auto* list = type->to<IR::Type_BaseList>())
        for (const auto* component : list->components)
            if (holdsUnknownType(component)) return true;
    return false;
}

}  // namespace

// Recognises the result of applying a table by its field `action_run`. Both the name and the type
// have to match, so a program's own struct with a field of that name but another type can still be
// compared.
bool TypeInferenceBase::containsActionEnum(const IR::Type* type) const {
    const auto* st = type->to<IR::Type_Struct>();
    if (st == nullptr) return false;
    const auto* field = st->fields.getDeclaration<IR::StructField>("action_run"_cs);
    if (field == nullptr) return false;
    const IR::Type* ft = getTypeType(field->type);
    return ft != nullptr && ft->is<IR::Type_ActionEnum>();
}

// Decides whether two operands may be compared for equality. It may replace the operands in
// `compare` by converted ones, so the caller has to take them back from there. Kinds without
// comparable values are refused first, then equivalent types accepted, then {#}, lists and unnamed
// structs fitted to the other side; what is left is reported.
bool TypeInferenceBase::compare(const IR::Node* errorPosition, const IR::Type* lt,
                                const IR::Type* rt, Comparison* compare) {
    if (lt->is<IR::Type_Action>() || rt->is<IR::Type_Action>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1% and %2% cannot be compared", compare->left,
              compare->right);
        return false;
    }
    if (lt->is<IR::Type_Table>() || rt->is<IR::Type_Table>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1% and %2%: tables cannot be compared", compare->left,
              compare->right);
        return false;
    }
    // An instance of a generic extern has the extern at its type arguments.
    auto isExtern = [](const IR::Type* type) {
        if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) type = sc->baseType;
        return type->is<IR::Type_Extern>();
    };
    if (isExtern(lt) || isExtern(rt)) {
        error(ErrorType::ERR_TYPE_ERROR, "%1% and %2%: externs cannot be compared", compare->left,
              compare->right);
        return false;
    }
    // The result of a table's apply() is a struct and would pass the equivalence test below, so it
    // is refused before that.
    if (containsActionEnum(lt) || containsActionEnum(rt)) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1% and %2%: table application results cannot be compared", compare->left,
              compare->right);
        return false;
    }
    // Neither side gives `{#}` a header type.
    if (isUntypedInvalid(compare->left) && isUntypedInvalid(compare->right)) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%Cannot infer the header type of the invalid value '{#}': give it one with "
              "a cast, as in (H){#}",
              compare->left->srcInfo);
        return false;
    }
    // A function or method named without a call is no value, whatever its
    // type; one of another type is reported below.
    if (lt->is<IR::Type_Method>() && typeMap->equivalent(lt, rt)) {
        error(ErrorType::ERR_TYPE_ERROR, "%1% and %2% cannot be compared", compare->left,
              compare->right);
        return false;
    }
    // Equivalent types settle the question without touching the operands. The three kinds excluded
    // here go on to the tests below.
    if (typeMap->equivalent(lt, rt) && !lt->is<IR::Type_Void>() && !lt->is<IR::Type_Varbits>() &&
        !lt->is<IR::Type_UnknownStruct>())
        return true;
    if (lt->is<IR::Type_Base>() && rt->is<IR::Type_Base>() && typeMap->equivalent(lt, rt))
        return true;
    // `{#}` compared with a header or a header union is an invalid one of
    // that type.
    if (isUntypedInvalid(compare->left) != isUntypedInvalid(compare->right)) {
        bool leftInvalid = isUntypedInvalid(compare->left);
        const IR::Type* known = leftInvalid ? rt : lt;
        // A reference into `compare`, so the assignment below puts the typed value where the
        // caller will read it.
        const IR::Expression*& operand = leftInvalid ? compare->left : compare->right;
        if (const auto* typed = typedInvalid(operand, known)) {
            operand = typed;
            return true;
        }
    }
    // A generic struct or header at its type arguments compares as the
    // struct or header it stands for; the unification and the conversion
    // below still get the specialised type, which keeps its arguments.
    auto concrete = [](const IR::Type* type) {
        if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) return sc->substituted;
        return type;
    };
    const IR::Type* lc = concrete(lt);
    const IR::Type* rc = concrete(rt);
    // Converts both operands with what unification has bound. When nothing was bound the operands
    // keep their nodes, and the caller then has no reason to rebuild the comparison.
    auto applySubstitution = [&](TypeVariableSubstitution* tvs) {
        if (tvs->isEmpty()) return;
        ConstantTypeSubstitution cts(tvs, typeMap, this);
        compare->left = cts.convert(compare->left, getChildContext());
        compare->right = cts.convert(compare->right, getChildContext());
    };
    // Covers two lists, and a list against a struct or header from either side. A comparison of s
    // == {1, 2} gives the literals the types of the fields of s.
    if ((lt->is<IR::Type_BaseList>() && rt->is<IR::Type_BaseList>()) ||
        (lc->is<IR::Type_StructLike>() && rt->is<IR::Type_List>()) ||
        (rc->is<IR::Type_StructLike>() && lt->is<IR::Type_List>())) {
        if (lt->is<IR::Type_BaseList>() && rt->is<IR::Type_BaseList>() && !hasOpenParts(lt) &&
            !hasOpenParts(rt) && !sameElements(typeMap, lt, rt)) {
            // Lists of settled types compare only when they hold the same
            // types: no element is cast, so a cast's failure is no news.
            error(ErrorType::ERR_TYPE_ERROR,
                  "'%1%' with type '%2%' cannot be compared to '%3%' with type '%4%'",
                  quotedOperand(compare->left), lt->toString(), quotedOperand(compare->right),
                  rt->toString());
            return false;
        }
        const IR::Type* dest = lt;
        const IR::Type* src = rt;
        // The settled type has to be the destination. In {1, 2} == s the struct is on the right,
        // so the two are swapped and the list is fitted to the struct; a struct expression without
        // a named type does not count as settled.
        if (rc->is<IR::Type_StructLike>() && !rc->is<IR::Type_UnknownStruct>()) std::swap(dest, src);
        auto* tvs = unifyBase(true, errorPosition, dest, src,
                              "'%1%' with type '%2%' cannot be compared to '%3%' with type '%4%'",
                              {compare->left, lt, compare->right, rt});
        if (tvs == nullptr) return false;
        applySubstitution(tvs);
        // A `{#}` in a list compared with a struct or a header takes its
        // type from the field it stands for, as assigning the list would
        // give it: the list becomes an expression of that type.
        if (concrete(dest)->is<IR::Type_StructLike>() &&
            !concrete(dest)->is<IR::Type_UnknownStruct>()) {
            // `dest` still equal to `lt` means no swap took place, so the list is the right
            // operand; otherwise it is the left one.
            const IR::Expression*& operand = dest == lt ? compare->right : compare->left;
            if (operand->is<IR::ListExpression>() && untypedInvalidIn(operand) != nullptr)
                operand = assignment(errorPosition, dest, operand);
        }
        return true;
    }
    if (const auto* se = rt->to<IR::Type_SerEnum>()) {
        const IR::Type* under = getTypeType(se->type);
        if (under != nullptr && typeMap->equivalent(lt, under)) return true;
    } else if (lt->is<IR::Type_UnknownStruct>() && rt->is<IR::Type_UnknownStruct>()) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: cannot compare structure-valued expressions with unknown types",
              errorPosition);
        return false;
    } else if (lt->is<IR::Type_UnknownStruct>() || rt->is<IR::Type_UnknownStruct>()) {
        // One side is a struct expression without a type name, as in s == {a = 1, b = 2}. The
        // other side's type is the one it is unified with and then converted to.
        bool leftUnknown = lt->is<IR::Type_UnknownStruct>();
        const IR::Type* known = leftUnknown ? rt : lt;
        const IR::Type* unknown = leftUnknown ? lt : rt;
        auto* tvs = unifyBase(true, errorPosition, known, unknown,
                              "'%1%' with type '%2%' cannot be compared to '%3%' with type '%4%'",
                              {compare->left, lt, compare->right, rt});
        if (tvs == nullptr) return false;
        applySubstitution(tvs);
        // The struct expression becomes one of the known type, components
        // and all.
        const IR::Expression*& operand = leftUnknown ? compare->left : compare->right;
        // An unknown struct type is expected to come from a struct expression, and to unify with
        // nothing but a struct. The two checks stop the compiler if that does not hold, before
        // assignment() is asked to convert.
        INTERNAL_CHECK(operand->is<IR::StructExpression>(), "%1%: expected a struct expression",
                       operand);
        INTERNAL_CHECK(concrete(known)->is<IR::Type_StructLike>(), "%1%: expected a struct",
                       known);
        operand = assignment(errorPosition, known, operand);
        return true;
    }
    error(ErrorType::ERR_TYPE_ERROR,
          "'%1%' with type '%2%' cannot be compared to '%3%' with type '%4%'",
          quotedOperand(compare->left), lt->toString(), quotedOperand(compare->right),
          rt->toString());
    return false;
}

// Types the six relational operators, with bool as the result. Two `int` operands are folded at
// once, an `int` next to a fixed width is cast to it, and after that the ordering operators need
// equal bit types while equality is left to compare().
const IR::Node* TypeInferenceBase::comparison(const IR::Operation_Relation* expression) {
    if (done()) return expression;
    const IR::Type* lt = getType(expression->left);
    const IR::Type* rt = getType(expression->right);
    if (lt == nullptr || rt == nullptr) return expression;
    bool equality = expression->is<IR::Equ>() || expression->is<IR::Neq>();
    lt = underlyingType(lt);
    rt = underlyingType(rt);
    const auto* original = getOriginal<IR::Expression>();
    if (lt->is<IR::Type_InfInt>() && rt->is<IR::Type_InfInt>()) {
        // Neither side has a width and both are known, so 3 < 5 becomes a literal here. The
        // original gets the type bool, and the folded node does too if folding left it untyped.
        const IR::Expression* folded = constantFold(expression);
        setType(original, IR::Type_Boolean::get());
        if (typeMap->getType(folded, false) == nullptr) setType(folded, IR::Type_Boolean::get());
        setConstants(folded, original);
        return folded;
    }
    const IR::Operation_Relation* result = expression;
    // The cast of a constant operand stays a constant, so that the comparison
    // is one too (an argument of a directionless parameter, for instance).
    if (lt->is<IR::Type_InfInt>() && rt->is<IR::Type_Bits>()) {
        // In 1 == x with x of bit<16> the literal is wrapped in a cast to bit<16>. Setting lt to
        // rt lets the tests below see two equal types.
        auto* copy = cloneOf(expression);
        copy->left = implicitCast(expression->left, rt, false, false);
        lt = rt;
        result = copy;
    } else if (rt->is<IR::Type_InfInt>() && lt->is<IR::Type_Bits>()) {
        auto* copy = cloneOf(expression);
        copy->right = implicitCast(expression->right, lt, false, false);
        rt = lt;
        result = copy;
    }
    if (!equality) {
        // Ordering is defined on two equal fixed-width types: bit<8> against bit<16>, and bool
        // against bool, end here.
        if (!lt->is<IR::Type_Bits>() || !rt->is<IR::Type_Bits>() || !typeMap->equivalent(lt, rt)) {
            Util::errorQuoting(ErrorType::ERR_TYPE_ERROR, "%1%%2%: not defined on %3% and %4%",
                               expression, expression->srcInfo, writtenExpression(expression),
                               lt->toString(), rt->toString());
            return expression;
        }
    } else {
        // Works on copies of the operand pointers, so the expression itself stays untouched and a
        // difference afterwards shows that a conversion took place.
        Comparison cmp{result->left, result->right};
        if (!compare(expression, lt, rt, &cmp)) return expression;
        if (cmp.left != result->left || cmp.right != result->right) {
            auto* copy = cloneOf(result);
            copy->left = cmp.left;
            copy->right = cmp.right;
            result = copy;
        }
    }
    bool constant = typeMap->isCompileTimeConstant(result->left) &&
                    typeMap->isCompileTimeConstant(result->right);
    recordExpression(this, original, result, IR::Type_Boolean::get(), constant);
    return result;
}

// ---------------------------------------------------------------------------
// Aggregates

const IR::Node* TypeInferenceBase::postorder(const IR::ListExpression* expression) {
    // The type of {a, b} is the list of its components' types in order. It is a constant when no
    // component lacks the constant mark, so the empty list is one. A component without a type
    // leaves the whole list without one.
    if (done()) return expression;
    bool constant = true;
    auto* components = new IR::Vector<IR::Type>();
    for (const auto* component : expression->components) {
        if (!typeMap->isCompileTimeConstant(component)) constant = false;
        const IR::Type* type = getType(component);
        if (type == nullptr) return expression;
        components->push_back(type);
    }
    const IR::Type* type = canonicalize(new IR::Type_List(expression->srcInfo, *components));
    if (type == nullptr) return expression;
    recordExpression(this, getOriginal<IR::Expression>(), expression, type, constant);
    return expression;
}

const IR::Node* TypeInferenceBase::postorder(const IR::StructExpression* expression) {
    // Works in two steps. First an unnamed struct type is built from the names and types of the
    // components; then, if the expression names a type, that type is unified with the first and
    // replaces it. Without a name the unnamed struct stays, to be fitted to whatever the
    // expression is assigned to or compared with.
    if (done()) return expression;
    bool constant = true;
    IR::IndexedVector<IR::StructField> fields;
    for (const auto* component : expression->components) {
        if (!typeMap->isCompileTimeConstant(component->expression)) constant = false;
        const IR::Type* type = getType(component->expression);
        if (type == nullptr) return expression;
        fields.push_back(new IR::StructField(component->srcInfo, component->name, type));
    }
    const IR::Type* inferred = canonicalize(
        new IR::Type_UnknownStruct(expression->srcInfo, "unknown struct"_cs, fields));
    if (inferred == nullptr) return expression;
    const IR::StructExpression* result = expression;
    const IR::Type* type = inferred;
    if (expression->structType != nullptr) {
        const IR::Type* declared = getTypeType(expression->structType);
        if (declared == nullptr) return expression;
        auto* tvs = unifyBase(true, expression, declared, inferred,
                              "Initializer type '%1%' does not match expected type '%2%'",
                              {inferred, declared});
        if (tvs == nullptr) return expression;
        // Literals take the types of the fields they initialize here. The result replaces the
        // expression just when it is still a struct expression.
        if (!tvs->isEmpty()) {
            ConstantTypeSubstitution cts(tvs, typeMap, this);
            const auto* converted = cts.convert(expression, getChildContext());
            if (const auto* se = converted->to<IR::StructExpression>()) result = se;
        }
        // Components written without a type of their own (nested braces,
        // lists) become expressions of the declared field types, so that
        // the whole initializer is typed as declared.
        const IR::Type* fieldsOf = declared;
        if (const auto* sc = declared->to<IR::Type_SpecializedCanonical>())
            fieldsOf = sc->substituted;
        // Null in a read-only run, which skips the conversion of the components: it could build
        // new nodes, and such a run has to return the node it was given.
        const auto* structLike = readOnly ? nullptr : fieldsOf->to<IR::Type_StructLike>();
        if (structLike != nullptr) {
            bool changed = false;
            IR::IndexedVector<IR::NamedExpression> components;
            for (const auto* component : result->components) {
                const auto* field =
                    structLike->fields.getDeclaration<IR::StructField>(component->name.name);
                const IR::Expression* converted = component->expression;
                // A `...` component stands for the fields not written and has no value to convert.
                // It and a name without a field are copied over unchanged.
                if (field != nullptr && !component->is<IR::NamedDots>()) {
                    const IR::Type* fieldType = getTypeType(field->type);
                    if (fieldType != nullptr)
                        converted = assignment(result, fieldType, component->expression);
                }
                if (converted != component->expression) {
                    changed = true;
                    components.push_back(new IR::NamedExpression(component->srcInfo,
                                                                 component->name, converted));
                } else {
                    components.push_back(component);
                }
            }
            // The component list is built in any case but used only when something differs, so an
            // initializer that fits already keeps its node.
            if (changed)
                result = new IR::StructExpression(result->srcInfo, result->type,
                                                  result->structType, components);
        }
        type = declared;
    }
    recordExpression(this, getOriginal<IR::Expression>(), result, type, constant);
    return result;
}

// Fits the components of a typed list to the declared element type one at a time, each with a
// unification of its own, so a binding found for one does not depend on another. The first that
// does not fit ends the rule.
const IR::Node* TypeInferenceBase::postorder(const IR::P4ListExpression* expression) {
    if (done()) return expression;
    const IR::Type* elementType = getTypeType(expression->elementType);
    if (elementType == nullptr) return expression;
    bool constant = true, changed = false;
    IR::Vector<IR::Expression> components;
    for (const auto* component : expression->components) {
        if (!typeMap->isCompileTimeConstant(component)) constant = false;
        const IR::Type* type = getType(component);
        if (type == nullptr) return expression;
        auto* tvs = unifyBase(true, expression, elementType, type,
                              "Vector element type '%1%' does not match expected type '%2%'",
                              {type, elementType});
        if (tvs == nullptr) return expression;
        const IR::Expression* converted = component;
        if (!tvs->isEmpty()) {
            ConstantTypeSubstitution cts(tvs, typeMap, this);
            converted = cts.convert(component, getChildContext());
        }
        if (converted != component) changed = true;
        components.push_back(converted);
    }
    const IR::P4ListExpression* result = expression;
    if (changed)
        result = new IR::P4ListExpression(expression->srcInfo, components,
                                          elementType->getP4Type());
    // The list type is built from the canonical element type, whether or not components were
    // converted.
    const auto* type = new IR::Type_P4List(result->srcInfo, elementType);
    recordExpression(this, getOriginal<IR::Expression>(), result, type, constant);
    return result;
}

const IR::Node* TypeInferenceBase::postorder(const IR::HeaderStackExpression* expression) {
    if (done()) return expression;
    // Without a stack type there is nothing to check the components against, and the expression is
    // left untyped.
    if (expression->headerStackType == nullptr) return expression;
    const IR::Type* type = getTypeType(expression->headerStackType);
    if (type == nullptr) return expression;
    const auto* stack = type->to<IR::Type_Array>();
    if (stack == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: header stack expression has an incorrect type `%2%`",
              expression, type);
        return expression;
    }
    // The number of components has to be exact: a stack of 2 headers takes two, not one and not
    // three. sizeKnown() comes first in the test, so the size is not asked for where it is not
    // known.
    if (!stack->sizeKnown() || expression->components.size() != stack->getSize()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: number of initializers %2% has to match stack size %3%",
              expression, expression->components.size(), stack->size);
        return expression;
    }
    bool constant = true, changed = false;
    IR::Vector<IR::Expression> components;
    for (const auto* component : expression->components) {
        if (!typeMap->isCompileTimeConstant(component)) constant = false;
        const IR::Type* componentType = getType(component);
        if (componentType == nullptr) return expression;
        // Each component is unified with the stack's element type, so a struct-like initializer in
        // it gets the types of the header's fields.
        auto* tvs = unifyBase(true, expression, stack->elementType, componentType,
                              "Stack element type '%1%' does not match expected type '%2%'",
                              {componentType, stack->elementType});
        if (tvs == nullptr) return expression;
        const IR::Expression* converted = component;
        if (!tvs->isEmpty()) {
            ConstantTypeSubstitution cts(tvs, typeMap, this);
            converted = cts.convert(component, getChildContext());
            changed = true;
        }
        components.push_back(converted);
    }
    const IR::HeaderStackExpression* result = expression;
    if (changed) {
        // A copy is changed rather than a new node built, which carries over the fields of the
        // expression that are not touched here.
        auto* copy = cloneOf(expression);
        copy->components = components;
        result = copy;
    }
    recordExpression(this, getOriginal<IR::Expression>(), result, stack, constant);
    return result;
}

// ---------------------------------------------------------------------------
// Member access and indexing

const IR::Node* TypeInferenceBase::postorder(const IR::Member* expression) {
    // The kind of type to the left of the dot decides what the name may mean, tested in this
    // order: extern methods, size queries, struct fields and header methods, apply, header stack
    // members, enum tags. A branch that recognises the name returns, so what reaches the end has
    // no such member.
    if (done()) return expression;
    const IR::Type* type = getType(expression->expr);
    if (type == nullptr) return expression;
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) type = sc->substituted;
    const auto* original = getOriginal<IR::Expression>();
    cstring name = expression->member.name;
    // The parent tells a call from a mere mention: with a call directly above, isValid is the
    // built-in method, and otherwise it is looked up as a field.
    const auto* parent = getContext() != nullptr ? getContext()->node : nullptr;
    bool calledMethod = parent != nullptr && parent->is<IR::MethodCallExpression>();
    // Gives the member the type of a built-in method with this result and these parameters.
    // Signatures without parameters come from a shared table; one with parameters is built anew
    // for the call.
    auto methodType = [&](const IR::Type* ret, IR::IndexedVector<IR::Parameter> params) {
        const IR::Type* signature =
            params.empty() && !ret->is<IR::ITypeVar>()
                ? sharedSignature(ret, name)
                : new IR::Type_Method(ret, new IR::ParameterList(std::move(params)), name);
        const IR::Type* mt = canonicalize(signature);
        if (mt == nullptr) return false;
        setTypes(original, expression, mt);
        return true;
    };

    if (const auto* ext = type->to<IR::Type_Extern>()) {
        // The arguments choose between overloads of an extern method, so the call around the
        // member has to be found first. A method that is mentioned without one cannot be resolved.
        const auto* call = findContext<IR::MethodCallExpression>();
        if (call == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Methods can only be called", expression);
            return expression;
        }
        unsigned errorsBefore = errorCount();
        const IR::Method* method = ext->lookupMethod(expression->member, call->arguments);
        if (method == nullptr) {
            // Several methods that fit are reported by the lookup, with the
            // candidates; the call does not lack one as well.
            if (errorCount() == errorsBefore)
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: extern %2% does not have method matching this call", expression,
                      ext->name);
            return expression;
        }
        const IR::Type* mt = getType(method);
        if (mt == nullptr) return expression;
        if (const auto* generic = mt->to<IR::IMayBeGenericType>())
            mt = cloneWithFreshTypeVariables(generic);
        // Naming a method is constant in itself; whether the result of the call is constant is
        // decided by the method call rule.
        recordExpression(this, original, expression, mt, true);
        return expression;
    }
    if (calledMethod && (name == IR::Type::minSizeInBits || name == IR::Type::minSizeInBytes ||
                         name == IR::Type::maxSizeInBits || name == IR::Type::maxSizeInBytes)) {
        // Tables, actions, value sets and blocks are no data: they have no
        // size, and their types are not ones a width can be asked of.
        const char* kind = nullptr;
        if (type->is<IR::Type_Table>())
            kind = "a table";
        else if (type->is<IR::Type_Action>())
            kind = "an action";
        else if (type->is<IR::Type_MethodBase>())
            kind = "a method or function";
        else if (type->is<IR::Type_Set>())
            kind = "a value set";
        else if (type->is<IR::IContainer>() || type->is<IR::Type_ArchBlock>())
            kind = "a parser, control or package";
        if (kind != nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is not defined for %3%", expression, name,
                  kind);
            return expression;
        }
        // The member becomes a method without parameters that returns `int`. The method call rule
        // later replaces the whole call by the number.
        methodType(IR::Type_InfInt::get(), {});
        return expression;
    }
    if (const auto* st = type->to<IR::Type_StructLike>()) {
        const char* kind =
            (st->is<IR::Type_Struct>() || st->is<IR::Type_UnknownStruct>()) ? "structure " : "";
        bool header = st->is<IR::Type_Header>();
        if (calledMethod && (header || st->is<IR::Type_HeaderUnion>()) &&
            name == IR::Type_Header::isValid) {
            methodType(IR::Type_Boolean::get(), {});
            return expression;
        }
        // Changing validity writes to the header, so it needs a left value. The misuse is
        // reported, but the member still gets its method type, which spares the call around it a
        // second message.
        if (calledMethod && header &&
            (name == IR::Type_Header::setValid || name == IR::Type_Header::setInvalid)) {
            if (!isLeftValue(expression->expr))
                error(ErrorType::ERR_TYPE_ERROR, "%1%: must be applied to a left-value",
                      expression);
            methodType(IR::Type_Void::get(), {});
            return expression;
        }
        const auto* field = st->fields.getDeclaration<IR::StructField>(name);
        if (field == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "Field %1% is not a member of %2%%3%",
                  expression->member, kind, st);
            return expression;
        }
        const IR::Type* fieldType = getTypeType(field->type);
        if (fieldType == nullptr) return expression;
        // The `action_run` of a table result has no ordinary value: it is accepted as the
        // expression directly under a switch and nowhere else.
        if (fieldType->is<IR::Type_ActionEnum>() &&
            (parent == nullptr || !parent->is<IR::SwitchStatement>())) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: only allowed in switch statements", expression);
            return expression;
        }
        // A field can be assigned to when the value that holds it can. The constant mark is handed
        // down in the same way below.
        if (isLeftValue(expression->expr)) {
            setLeftValues(expression, original);
        } else {
            LOG2("No left value " << expression->expr);
        }
        recordExpression(this, original, expression, fieldType,
                         typeMap->isCompileTimeConstant(expression->expr));
        return expression;
    }
    if (const auto* applier = type->to<IR::IApply>()) {
        if (name == "apply") {
            // The same signature at each call: typed at the first one.
            const IR::Type* mt = canonicalize(typeMap->applyMethodType(applier));
            if (mt == nullptr || !mt->is<IR::Type_Method>()) return expression;
            // The result's action enum holds the table's action list: an
            // element refused there would be typed, and refused, again.
            if (errorCount() > 0 && hasUntypedAction(typeMap, applier)) return expression;
            // The signature of apply brings types of its own, such as the result struct, which
            // have to be entered in the map before the member is typed with it.
            learn(mt, this, getChildContext());
            setTypes(original, expression, mt);
            return expression;
        }
    }
    if (const auto* stack = type->to<IR::Type_Array>()) {
        // The element type is unwrapped for the test, since a header with type arguments is still
        // a header. The members below use the stack's own element type.
        const IR::Type* element = stack->elementType;
        if (const auto* sc = element->to<IR::Type_SpecializedCanonical>()) element = sc->baseType;
        if (!element->is<IR::Type_Header>() && !element->is<IR::Type_HeaderUnion>()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: '%2%' can only be used on header stacks",
                  expression, name);
            return expression;
        }
        bool inParser = enclosing<IR::P4Parser>() != nullptr;
        // Both give an element of the stack and depend on how far the parser has filled it, so
        // they are confined to parsers. `next` becomes a left value when the stack is one, so that
        // a header can be extracted into it; `last` gets no such mark.
        if (name == IR::Type_Array::next || name == IR::Type_Array::last) {
            if (!inParser) {
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: 'last', and 'next' for stacks can only be used in a parser",
                      expression);
                return expression;
            }
            if (name == IR::Type_Array::next && isLeftValue(expression->expr)) {
                setLeftValues(expression, original);
            }
            setTypes(original, expression, stack->elementType);
            return expression;
        }
        if (name == IR::Type_Array::arraySize) {
            setTypes(original, expression, IR::Type_Bits::get(32));
            // The number of elements is known however the stack is reached.
            if (stack->size->is<IR::Constant>()) {
                typeMap->setCompileTimeConstant(expression);
                typeMap->setCompileTimeConstant(original);
            }
            return expression;
        }
        if (name == IR::Type_Array::lastIndex) {
            if (!inParser) {
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: 'lastIndex' for stacks can only be used in a parser", expression);
                return expression;
            }
            setTypes(original, expression, IR::Type_Bits::get(32));
            return expression;
        }
        // Shifts the elements of a stack. Neither misuse ends the rule: both can be reported for
        // one call, and the member still gets its method type.
        if (name == IR::Type_Array::push_front || name == IR::Type_Array::pop_front) {
            if (inParser)
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: '%2%' and '%3%' for stacks cannot be used in a parser", expression,
                      IR::Type_Array::push_front, IR::Type_Array::pop_front);
            if (!isLeftValue(expression->expr))
                error(ErrorType::ERR_TYPE_ERROR, "%1%: must be applied to a left-value",
                      expression);
            // The signature takes one directionless `int` named count. These nodes are built here
            // and not visited by the walk, so the types of the parameter and of its type are
            // entered by hand.
            const IR::Type* countType = IR::Type_InfInt::get();
            auto* count = new IR::Parameter(IR::ID("count"_cs), IR::Direction::None, countType);
            setType(countType, new IR::Type_Type(countType));
            setType(count, countType);
            IR::IndexedVector<IR::Parameter> params;
            params.push_back(count);
            methodType(IR::Type_Void::get(), std::move(params));
            return expression;
        }
    }
    if (const auto* tt = type->to<IR::Type_Type>()) {
        const IR::Type* base = tt->type;
        if (base->is<IR::Type_Error>() || base->is<IR::Type_Enum>() ||
            base->is<IR::Type_SerEnum>()) {
            // A tag such as E.a is a constant because the type name before the dot was marked as
            // one.
            if (typeMap->isCompileTimeConstant(expression->expr)) {
                setConstants(expression, original);
            }
            const IR::IDeclaration* decl = nullptr;
            if (const auto* ns = base->to<IR::ISimpleNamespace>()) decl = ns->getDeclByName(name);
            if (decl == nullptr) {
                // Left without a type, like an unknown field: the call or
                // assignment around it then reports nothing more.
                error(ErrorType::ERR_TYPE_ERROR, "%1%: Invalid enum tag", expression);
                return expression;
            }
            // Some declarations have a type of their own recorded; a tag without one gets the enum
            // or error type it was looked up in.
            const IR::Type* memberType = typeMap->getType(decl->getNode(), false);
            if (memberType == nullptr) memberType = base;
            setTypes(original, expression, memberType);
            return expression;
        }
    }
    // `{#}` has no type of its own to take a field of: it prints as the
    // class of its node, and its type as unknown.
    if (isUntypedInvalid(expression->expr)) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%Cannot extract field %2% from the invalid value '{#}', which has no header or "
              "header union type: give it one with a cast, as in ((H){#}).%2%",
              expression->expr->srcInfo, expression->member.name);
        return expression;
    }
    error(ErrorType::ERR_TYPE_ERROR, "Cannot extract field %1% from %2% which has type %3%",
          expression->member, expression->expr, type->toString());
    return expression;
}

// Types a[i] for header stacks and for tuples and lists. A stack takes an index known at run time
// and gives its element type; the components of a tuple can differ in type, so its index must be a
// constant for the type to be known.
const IR::Node* TypeInferenceBase::postorder(const IR::ArrayIndex* expression) {
    if (done()) return expression;
    const IR::Type* lt = getType(expression->left);
    const IR::Type* rt = getType(expression->right);
    if (lt == nullptr || rt == nullptr) return expression;
    const auto* stack = lt->to<IR::Type_Array>();
    // Stays -1 for an index that is no constant, which the tests below read as "not known here".
    long index = -1;
    const auto* indexConstant = expression->right->to<IR::Constant>();
    // An index a named constant gave stands at the constant's declaration:
    // it is reported where the expression names it. One folded or put in
    // place of what the program wrote there (a constructor parameter,
    // `(bit<32>)-1`) is quoted as written.
    auto writtenIndex = [expression, indexConstant]() {
        Util::SourceInfo brackets = Util::writtenInBrackets(expression->srcInfo);
        Util::SourceInfo name =
            Util::writtenConstantName(indexConstant->srcInfo, expression->srcInfo, brackets);
        if (name.isValid() || !Util::writtenWithin(indexConstant->srcInfo, brackets)) return name;
        return brackets;
    };
    if (const auto* constant = indexConstant) {
        if (stack != nullptr && checkArrayIndices && !constant->fitsInt()) {
            Util::errorAtConstant(ErrorType::ERR_TYPE_ERROR, "Index too large: %1%%2%%3%",
                                  constant, writtenIndex());
            return expression;
        }
        index = constant->fitsInt() ? static_cast<long>(constant->value) : 0;
        if (stack != nullptr && checkArrayIndices && index < 0) {
            Util::errorAsWrittenOnce(ErrorType::ERR_TYPE_ERROR, "%1%%2%: Negative array index %3%",
                                     expression, constant);
            return expression;
        }
    }
    // A constant index of 0 or more needs no test of its type. One computed at run time has to be
    // a fixed-width number, a serializable enum or an `int`.
    if (index < 0 && !rt->is<IR::Type_Bits>() && !rt->is<IR::Type_SerEnum>() &&
        !rt->is<IR::Type_InfInt>()) {
        error(ErrorType::ERR_TYPE_ERROR, "Array index %1% must be an integer, but it has type %2%",
              expression->right, rt->toString());
        return expression;
    }
    const IR::Type* resultType = nullptr;
    bool constant = false;
    if (stack != nullptr) {
        if (checkArrayIndices && stack->sizeKnown() && index >= 0) {
            long size = static_cast<long>(stack->getSize());
            // The last element of a stack of 4 has index 3, so 4 is refused. The test is skipped
            // when the size or the index is not known, and when index checks are turned off.
            if (index >= size) {
                Util::errorAtConstant(ErrorType::ERR_TYPE_ERROR,
                                      "Array index %1%%2% larger or equal to array size %3%%4%",
                                      indexConstant, writtenIndex(), stack->size);
                return expression;
            }
        }
        resultType = stack->elementType;
    } else if (const auto* tuple = lt->to<IR::Type_BaseList>()) {
        if (index < 0) {
            error(ErrorType::ERR_TYPE_ERROR, "Tuple index %1% must be constant", expression->right);
            return expression;
        }
        if (static_cast<size_t>(index) >= tuple->components.size()) {
            Util::errorAtConstant(ErrorType::ERR_TYPE_ERROR,
                                  "Tuple index %1%%2% larger than tuple size %3%%4%",
                                  indexConstant, writtenIndex(), tuple->components.size());
            return expression;
        }
        // The dots of `{1, ...}` stand for components that only the type the
        // list is given can tell; indexed, the list has none.
        if (TypeUnification::containsDots(tuple) &&
            static_cast<size_t>(index) + 1 >= tuple->components.size()) {
            // In {1, ...} the dots are the second of two components: index 0 passes because 0 + 1
            // is below 2, and index 1 is refused because it would be the dots.
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: the components that '...' stands for are not known here", expression);
            return expression;
        }
        resultType = tuple->components.at(index);
        // A component of a constant tuple is itself constant. An element taken from a header stack
        // is not marked so.
        constant = typeMap->isCompileTimeConstant(expression->left);
    } else {
        error(ErrorType::ERR_TYPE_ERROR, "Indexing %1% applied to non-array and non-tuple type %2%",
              expression, lt->toString());
        return expression;
    }
    const auto* original = getOriginal<IR::Expression>();
    // An element can be assigned to when the stack or tuple it belongs to can.
    if (isLeftValue(expression->left)) {
        setLeftValues(expression, original);
    }
    recordExpression(this, original, expression, resultType, constant);
    return expression;
}

// ---------------------------------------------------------------------------
// Select expressions

namespace {

// Walks nested lists down to the scalar types, which have to be bits, bool or an enum of either
// kind. The first component that does not qualify is reported and ends the walk, so a select gives
// one such message.
bool validateSelectTypes(const IR::Type* type, const IR::SelectExpression* select) {
    if (const auto* list = type->to<IR::Type_BaseList>()) {
        for (const auto* component : list->components)
            if (!validateSelectTypes(component, select)) return false;
        return true;
    }
    if (type->is<IR::Type_Bits>() || type->is<IR::Type_SerEnum>() ||
        type->is<IR::Type_Boolean>() || type->is<IR::Type_Enum>())
        return true;
    error(ErrorType::ERR_TYPE_ERROR,
          "Expression '%1%' with a component of type '%2%' cannot be used in 'select'",
          select->select, type);
    return false;
}

}  // namespace

void TypeInferenceBase::convertStructToTuple(const IR::Type_StructLike* structType,
                                             IR::Type_Tuple* tuple) {
    // Flattens the struct: the fields of nested structs are added to the same tuple, so {a, {b,
    // c}} gives three components in order. A field of an unsupported type is reported and left
    // out, and the walk goes on to the next.
    for (const auto* field : structType->fields) {
        const IR::Type* ft = getTypeType(field->type);
        if (ft == nullptr) continue;
        if (const auto* nested = ft->to<IR::Type_StructLike>())
            convertStructToTuple(nested, tuple);
        else if (ft->is<IR::Type_Bits>() || ft->is<IR::Type_InfInt>() ||
                 ft->is<IR::Type_Boolean>())
            tuple->components.push_back(ft);
        else
            error(ErrorType::ERR_TYPE_ERROR, "Type not supported %1% for struct field %2% in 'select'",
                  field->type, field);
    }
}

// Adapts the key's type to the kind of label it meets, so that integer labels can be matched
// against enum and new type keys. Lists are handled by position. The same pointer comes back when
// nothing had to change, and null when an underlying type cannot be found.
const IR::Type* TypeInferenceBase::keyTypeForLabels(const IR::Type* keyType,
                                                    const IR::Type* labelType) {
    if (const auto* se = keyType->to<IR::Type_SerEnum>()) {
        if (labelType->is<IR::Type_Bits>() || labelType->is<IR::Type_InfInt>())
            return getTypeType(se->type);
        // A label that is itself of an enum type is compared with the enum, not with its bits.
        return keyType;
    }
    // An integer label of a new type's key is a value of the underlying
    // type, as an integer assigned to it is; once typed it is one.
    if (keyType->is<IR::Type_Newtype>()) {
        if (!labelType->is<IR::Type_Bits>() && !labelType->is<IR::Type_InfInt>()) return keyType;
        return underNewtypes(keyType);
    }
    const auto* keys = keyType->to<IR::Type_BaseList>();
    // Lists of different lengths, or a list against a scalar, are left as they are; the
    // unification in matchCase() then reports the mismatch with both types.
    const auto* labels = labelType->to<IR::Type_BaseList>();
    if (keys == nullptr || labels == nullptr || keys->components.size() != labels->components.size())
        return keyType;
    IR::Vector<IR::Type> components;
    bool changed = false;
    // For keys (E, bit<8>) with E over bit<16> and labels (5, 6), the first component becomes
    // bit<16> and the second stays, so a new tuple (bit<16>, bit<8>) is returned.
    for (size_t i = 0; i < keys->components.size(); ++i) {
        const IR::Type* component =
            keyTypeForLabels(keys->components.at(i), labels->components.at(i));
        if (component == nullptr) return nullptr;
        if (component != keys->components.at(i)) changed = true;
        components.push_back(component);
    }
    if (!changed) return keyType;
    return new IR::Type_Tuple(keys->srcInfo, components);
}

// Fits one case label to the key. It returns the same case when nothing changed, a new one when
// the label was converted, and null after a refusal.
const IR::SelectCase* TypeInferenceBase::matchCase(const IR::SelectExpression* select,
                                                   const IR::Type_BaseList* selectType,
                                                   const IR::SelectCase* selectCase,
                                                   const IR::Type* caseType) {
    const IR::Type* labelType = caseType;
    // A label such as a mask or a range has a set type; what has to match the key is the type of
    // its elements.
    if (const auto* set = labelType->to<IR::Type_Set>()) labelType = set->elementType;
    // The don't-care label fits a key of whatever type and needs no conversion.
    if (labelType->is<IR::Type_Dontcare>()) return selectCase;
    // An initializer with `...` and no type name has no fields a key could
    // match: it is compared as it is, and refused.
    const auto* st = labelType->to<IR::Type_StructLike>();
    if (st != nullptr && !TypeUnification::containsDots(st)) {
        auto* tuple = new IR::Type_Tuple(st->srcInfo, IR::Vector<IR::Type>());
        convertStructToTuple(st, tuple);
        labelType = tuple;
    }
    const IR::Type* expected = selectType;
    // The key is held as a list even for select(x). A label written without parentheses is
    // compared with the single component of that list, and is refused when there are more.
    if (!labelType->is<IR::Type_BaseList>()) {
        if (selectType->components.size() != 1) {
            error(ErrorType::ERR_TYPE_ERROR, "Type mismatch %1% (%2%) vs %3% (%4%)",
                  select->select, selectType->toString(), selectCase->keyset,
                  labelType->toString());
            return nullptr;
        }
        expected = selectType->components.at(0);
    }
    if (const auto* se = expected->to<IR::Type_SerEnum>()) {
        expected = getTypeType(se->type);
        if (expected == nullptr) return nullptr;
    }
    expected = keyTypeForLabels(expected, labelType);
    if (expected == nullptr) return nullptr;
    // A label that names a constant holds the constant's value, placed at
    // its declaration: the error goes to the case, where the label stands.
    const IR::Node* at = selectCase->keyset;
    const auto& labelAt = selectCase->keyset->srcInfo;
    const auto& caseAt = selectCase->srcInfo;
    if (caseAt.isValid() && labelAt.isValid() &&
        (labelAt.getSources() != caseAt.getSources() || labelAt.getStart() < caseAt.getStart() ||
         caseAt.getEnd() < labelAt.getEnd())) {
        auto* placed = selectCase->keyset->clone();
        placed->srcInfo = caseAt;
        at = placed;
    }
    auto* tvs = unifyBase(true, at, expected, labelType,
                          "'match' case label '%1%' has type '%2%' which does not match the "
                          "expected type '%3%'",
                          {selectCase->keyset, labelType, expected});
    if (tvs == nullptr) return nullptr;
    ConstantTypeSubstitution cts(tvs, typeMap, this);
    const IR::Expression* keyset = cts.convert(selectCase->keyset, getChildContext());
    // The label is replaced when it was converted and the compilation has no errors so far;
    // otherwise the case is kept as written.
    if (errorCount() == 0 && keyset != selectCase->keyset)
        return new IR::SelectCase(selectCase->srcInfo, keyset, selectCase->state);
    return selectCase;
}

// Types a select: the key's components must be of selectable types, then the labels are fitted to
// them one case at a time. The result has the type of a parser state, because that is what a
// select yields.
const IR::Node* TypeInferenceBase::postorder(const IR::SelectExpression* expression) {
    if (done()) return expression;
    const IR::Type* keyType = getType(expression->select);
    if (keyType == nullptr) return expression;
    const auto* list = keyType->to<IR::Type_BaseList>();
    // A value set among the keys makes their list a set.
    if (const auto* set = keyType->to<IR::Type_Set>()) {
        // Looks for the first key that is itself a set, so the message about its type names that
        // key; without such a key the type of the whole list is used.
        const IR::Type* component = set;
        if (const auto* keys = expression->select->to<IR::BaseListExpression>()) {
            for (const auto* key : keys->components) {
                const IR::Type* type = getType(key);
                if (type != nullptr && type->is<IR::Type_Set>()) {
                    component = type;
                    break;
                }
            }
        }
        validateSelectTypes(component, expression);
        return expression;
    }
    if (list == nullptr)
        INTERNAL_BUG("%1%: Expected a tuple type for the select expression, got %2%", expression, keyType);
    if (!validateSelectTypes(list, expression)) return expression;
    IR::Vector<IR::SelectCase> cases;
    bool changed = false;
    for (const auto* selectCase : expression->selectCases) {
        const IR::Type* caseType = getType(selectCase->keyset);
        if (caseType == nullptr) return expression;
        const IR::SelectCase* matched = matchCase(expression, list, selectCase, caseType);
        // A refused case is kept as it was, so the remaining cases are still checked and their
        // errors appear in the same run.
        if (matched == nullptr) matched = selectCase;
        if (matched != selectCase) changed = true;
        cases.push_back(matched);
    }
    const IR::SelectExpression* result = expression;
    if (changed) result = new IR::SelectExpression(expression->srcInfo, expression->select, cases);
    setTypes(getOriginal(), result, IR::Type_State::get());
    return result;
}

// ---------------------------------------------------------------------------
// Method and action calls

namespace {

bool hasAnnotation(const IR::Vector<IR::Annotation>& annotations, cstring name) {
    for (const auto* annotation : annotations)
        if (annotation->name.name == name) return true;
    return false;
}

// Calls are later resolved through the declaration of their receiver, so an
// object method needs one: `(c ? e1 : e2).g()` names no instance, nor does
// `f().g()` when f returns an extern object (which no variable can hold).
// Header, union and stack methods apply to any expression of their type.
bool isNamedReceiver(const IR::Expression* receiver, const IR::Type* type) {
    // An extern with type arguments is judged by the extern, and a specialized header by the
    // header behind it.
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) type = sc->baseType;
    if (type->is<IR::Type_Header>() || type->is<IR::Type_HeaderUnion>() ||
        type->is<IR::Type_Array>())
        return true;
    while (const auto* index = receiver->to<IR::ArrayIndex>()) receiver = index->left;
    // Indices were stripped above, so a[1][2] is judged by a. A call as the receiver is accepted
    // unless its type is an extern, which lets t.apply().hit-like chains through while f().g() on
    // an extern object is refused.
    return receiver->is<IR::This>() || receiver->is<IR::PathExpression>() ||
           (receiver->is<IR::MethodCallExpression>() && !type->is<IR::Type_Extern>()) ||
           receiver->is<IR::ConstructorCallExpression>();
}

}  // namespace

const IR::Node* TypeInferenceBase::postorder(const IR::MethodCallExpression* expression) {
    // Calls are handled in this order: actions go to actionCall(), size queries and validity of
    // literals are replaced by their values, then the callee's type is unified with the type of
    // the call, the arguments are converted to the parameter types, and finally the places where a
    // call is forbidden are checked. A failure returns the call as it stands.
    if (done()) return expression;
    LOG2("Solving method call " << dbp(expression));
    const IR::Type* methodType = getType(expression->method);
    if (methodType == nullptr) return expression;
    const auto* original = getOriginal<IR::Expression>();
    if (!methodType->is<IR::Type_MethodBase>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1% is not a method", expression);
        return expression;
    }
    if (methodType->is<IR::Type_Action>()) {
        if (enclosing<IR::Function>() != nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Functions cannot call actions", expression);
            return expression;
        }
        const auto* property = enclosing<IR::Property>();
        // In a table's `actions` property an action may leave its directionless parameters open,
        // which actionCall() has to know.
        bool inActionList =
            property != nullptr && property->name.name == IR::TableProperties::actionsPropertyName;
        return actionCall(inActionList, expression);
    }
    const auto* parent = getContext() != nullptr ? getContext()->node : nullptr;
    if (const auto* member = expression->method->to<IR::Member>()) {
        cstring name = member->member.name;
        const IR::Type* baseType = typeMap->getType(member->expr, true);
        // The name alone is not enough: an extern may have a method called the same, and a call
        // with arguments is not the built-in query.
        if ((name == IR::Type::minSizeInBits || name == IR::Type::minSizeInBytes ||
             name == IR::Type::maxSizeInBits || name == IR::Type::maxSizeInBytes) &&
            !baseType->is<IR::Type_Extern>() && expression->typeArguments->empty() &&
            expression->arguments->empty()) {
            const IR::Type* sized = baseType;
            // The type of a value no declaration types (a literal's, a
            // comparison's) is no type the map knows: it is taken as it is.
            if (!sized->is<IR::Type_Type>() && typeMap->getType(sized, false) == nullptr)
                sized = new IR::Type_Type(sized);
            // The flag asks for the largest size when the name starts with "max", and the smallest
            // otherwise. A negative width means there is no answer, and the call is left unfolded.
            int width = typeMap->widthBits(sized, expression, name.startsWith("max"));
            LOG3("Folding " << member << " to " << width);
            if (width < 0) return expression;
            // Rounds up to whole bytes: 8 bits give 15 / 8 = 1 and 9 bits give 16 / 8 = 2.
            int value = name.endsWith("Bytes") ? (width + 7) / 8 : width;
            // A query written as a statement has no use for its value. Null removes the call, and
            // the rule for call statements then removes the empty statement.
            if (parent != nullptr && parent->is<IR::MethodCallStatement>()) return nullptr;
            const IR::Type* literalType = IR::Type_InfInt::get();
            // The literal replaces the call after its children were visited, so the walk does not
            // type it; its type, the entry for that type and the constant mark are made here.
            auto* literal = new IR::Constant(expression->srcInfo, literalType, value, 10);
            setType(literalType, new IR::Type_Type(literalType));
            setType(literal, literalType);
            typeMap->setCompileTimeConstant(literal);
            return literal;
        }
        const IR::Type* headerType = baseType;
        if (const auto* sc = baseType->to<IR::Type_SpecializedCanonical>())
            headerType = sc->substituted;
        if (name == IR::Type_Header::isValid && headerType->is<IR::Type_Header>()) {
            // The validity of a header written out as a literal is known now; for other headers
            // the optional is empty and the call stays.
            if (std::optional<bool> valid = headerLiteralValidity(member->expr)) {
                const auto* literal = new IR::BoolLiteral(expression->srcInfo, *valid);
                LOG3("Folding " << member << " to " << literal);
                if (parent != nullptr && parent->is<IR::MethodCallStatement>()) return nullptr;
                setType(literal, IR::Type_Boolean::get());
                typeMap->setCompileTimeConstant(literal);
                return literal;
            }
        }
    }
    if (const auto* member = expression->method->to<IR::Member>()) {
        if (!isNamedReceiver(member->expr, typeMap->getType(member->expr, true))) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%a method can only be called on a named instance, not on this expression",
                  member->expr->srcInfo);
            return expression;
        }
    }
    // Actions have left through actionCall() by now, so a call in an action list that gets this
    // far calls something else.
    if (parent != nullptr && parent->is<IR::ActionListElement>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1% is not invoking an action", expression);
        return expression;
    }
    const auto* callee = methodType->to<IR::Type_MethodBase>();
    // Stays true for a call without arguments. It is used below to decide whether a call may
    // return an extern and whether its result is a constant.
    bool allConstant = true;
    const IR::Type_Method* specializedType = nullptr;
    const IR::Type* returnType = nullptr;
    TypeVariableSubstitution* tvs = nullptr;
    if (isPlainCall(expression, callee)) {
        // Unifying such a call only binds its result to the return type:
        // skip the solver, and the fresh variable nothing else would see.
        learn(callee, this, getChildContext());
        // A callee the map still does not know after learn() was refused there, so the call gets
        // no type either.
        if (typeMap->getType(callee, false) == nullptr) return expression;
        specializedType = callee->checkedTo<IR::Type_Method>();
        returnType = callee->returnType != nullptr ? callee->returnType : IR::Type_Void::get();
        learn(returnType, this, getChildContext());
    } else {
        // Stands for the still unknown result. Unification binds it to the callee's return type,
        // and it is looked up again once that is solved.
        const auto* returnVar = newReturnVariable("R", "<returned type>"_cs);
        auto* args = new IR::Vector<IR::ArgumentInfo>();
        for (const auto* argument : *expression->arguments) {
            const IR::Type* argType = getType(argument->expression);
            if (argType == nullptr) return expression;
            bool constant = typeMap->isCompileTimeConstant(argument->expression);
            // Along with its type, an argument carries whether it can be written to and whether it
            // is constant, which are properties of the expression that the type does not show.
            args->push_back(new IR::ArgumentInfo(argument->srcInfo,
                                                 isLeftValue(argument->expression), constant,
                                                 argType, argument));
            if (allConstant) allConstant = constant;
        }
        auto* typeArgs = new IR::Vector<IR::Type>();
        for (const auto* typeArg : *expression->typeArguments) {
            const IR::Type* t = getTypeType(typeArg);
            if (t == nullptr) return expression;
            typeArgs->push_back(t);
        }
        auto* callType = new IR::Type_MethodCall(expression->srcInfo, typeArgs, returnVar, args);
        tvs = unifyBase(false, expression, methodType, callType,
                        "Function type '%1%' does not match invocation type '%2%'",
                        {methodType, callType});
        if (tvs == nullptr) return expression;

        // Collects type variables that nothing determines because they occur in optional
        // parameters the call may have left out. They are bound to the don't-care type, so that
        // the specialized signature has no open variable.
        auto* dontCares = new TypeVariableSubstitution();
        for (const auto* param : callee->parameters->parameters) {
            if (!hasAnnotation(param->annotations, IR::Annotation::optionalAnnotation)) continue;
            forAllMatching<IR::Type_Var>(param, [&](const IR::Type_Var* tv) {
                if (typeMap->getBindings()->lookup(tv) != nullptr) return;
                if (tvs->lookup(tv) != nullptr) return;
                // The variable must be one of the callee's own type parameters, the same node and
                // not just the same name; one that belongs to the extern around the method is left
                // alone.
                const auto* decl = callee->typeParameters->getDeclByName(tv->getVarName());
                if (decl == nullptr || decl->getNode() != tv) return;
                dontCares->setBinding(tv, IR::Type_Dontcare::get());
            });
        }
        addSubstitutions(dontCares);

        LOG2("Method type before specialization " << methodType << " with " << tvs);
        // Writes the bindings into the signature, which gives the concrete parameter types that
        // the arguments are converted to further down.
        TypeVariableSubstitutionVisitor substitution(tvs);
        substitution.setCalledBy(this);
        const IR::Node* specialized = substitution.substitute(methodType);
        LOG2("Method type after specialization " << specialized);
        if (learn(specialized, this, getChildContext())) {
            // Those errors are at the callee's declaration, perhaps in an
            // include file: the call is where its types came from.
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: the types of the arguments of this call make an invalid signature",
                  expression);
            return expression;
        }
        // No type after learn() means the signature was not accepted, and the call stays untyped.
        if (typeMap->getType(specialized, false) == nullptr) return expression;
        const auto* mtBase = specialized->to<IR::Type_MethodBase>();
        if (mtBase == nullptr) INTERNAL_BUG("Method type is %1%", specialized);
        specializedType = mtBase->to<IR::Type_Method>();
        if (specializedType == nullptr) INTERNAL_BUG("Unexpected type for function %1%", specialized);

        returnType = tvs->lookup(returnVar);
        if (returnType == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "Cannot infer a concrete return type for this call of %1%",
                  expression);
            return expression;
        }
        // The type bound to the result may itself contain variables, as in tuple<T>, so the
        // substitution is applied to it once more.
        returnType = substitution.substitute(returnType)->checkedTo<IR::Type>();
        learn(returnType, this, getChildContext());
    }
    // None of these is a value a call can hand back. An extern object is allowed when the
    // arguments are all constants, because the call can then be evaluated at compile time.
    if (returnType->is<IR::Type_Control>() || returnType->is<IR::Type_Parser>() ||
        returnType->is<IR::P4Parser>() || returnType->is<IR::P4Control>() ||
        returnType->is<IR::Type_Package>() ||
        (returnType->is<IR::Type_Extern>() && !allConstant)) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: illegal return type %2%", expression, returnType);
        return expression;
    }
    setTypes(original, expression, returnType);

    bool changed = false;
    // Null for a call without arguments. A plain call has no substitution in `tvs`, so the
    // conversion block must not be entered for it, and this is what keeps it out.
    auto* newArgs = expression->arguments->empty() ? nullptr : new IR::Vector<IR::Argument>();
    if (newArgs != nullptr) {
        ConstantTypeSubstitution cts(tvs, typeMap, this);
        const TypeVariableSubstitution* instanceArgs = instanceTypeArguments(typeMap, expression);
        size_t position = 0;
        const auto& params = specializedType->parameters->parameters;
        for (const auto* argument : *expression->arguments) {
            const IR::Parameter* param = nullptr;
            // A named argument is matched by name and a positional one by its place. `position`
            // moves on for unnamed arguments alone, as the end of the loop shows.
            if (!argument->name.name.isNullOrEmpty())
                param = params.getDeclaration<IR::Parameter>(argument->name.name);
            else if (position < params.size())
                param = params.at(position);
            if (param == nullptr) INTERNAL_BUG("%1%: no parameter for argument", argument);
            if (param->type->is<IR::Type_Dontcare>())
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: Could not infer a type for parameter %2% (inferred type is don't care '_')",
                      argument, param);
            // `{#}` takes its header type from where it goes; a type variable
            // that only it binds, alone or in a list, leaves it with none.
            if (holdsUnknownType(param->type)) {
                // One in a list is shown where it stands.
                const IR::Expression* invalid = untypedInvalidIn(argument->expression);
                bool nested = !param->type->is<IR::Type_Unknown>() && invalid != nullptr;
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%Could not infer a type for parameter %2%: the invalid value '{#}' "
                      "needs a header or header union type",
                      nested ? invalid->srcInfo : argument->srcInfo, param);
                return expression;
            }
            if (param->type->is<IR::Type_Table>() || param->type->is<IR::Type_Action>() ||
                param->type->is<IR::Type_Control>() || param->type->is<IR::Type_Package>() ||
                param->type->is<IR::Type_Parser>() || param->type->is<IR::Type_Void>() ||
                param->type->is<IR::Type_MatchKind>() || param->type->is<IR::Type_P4List>() ||
                holdsValuelessComponent(param->type))
                error(ErrorType::ERR_TYPE_ERROR, "%1%: argument cannot have type %2%", argument,
                      param->type);
            const IR::Expression* converted;
            // An `in` parameter is a copy, so its argument is converted like the right side of an
            // assignment, casts included. For other directions just the literals inside the
            // argument take the inferred types.
            if (param->direction == IR::Direction::In) {
                const IR::Type* destType = param->type;
                if (instanceArgs->size() != 0) {
                    TypeVariableSubstitutionVisitor instance(instanceArgs);
                    instance.setCalledBy(this);
                    const auto* bound = instance.substitute(param->type)->checkedTo<IR::Type>();
                    if (bound != param->type) {
                        learn(bound, this, getChildContext());
                        // The bound type is used once the map knows it; otherwise the parameter's
                        // own type remains the target.
                        if (typeMap->getType(bound, false) != nullptr) destType = bound;
                    }
                }
                converted = assignment(argument, destType, argument->expression);
            } else {
                converted = cts.convert(argument->expression, getChildContext());
            }
            if (errorCount() > 0) return expression;
            if (converted == argument->expression) {
                newArgs->push_back(argument);
            } else {
                LOG2("Changing method argument to " << converted);
                newArgs->push_back(new IR::Argument(argument->srcInfo, argument->name, converted));
                // Without a changed argument the call is not rebuilt and keeps its node, as a
                // read-only run requires.
                changed = true;
            }
            if (argument->name.name.isNullOrEmpty()) position++;
        }
    }
    const IR::MethodCallExpression* result = expression;
    if (changed)
        result = new IR::MethodCallExpression(expression->srcInfo, expression->type,
                                              expression->method, expression->typeArguments,
                                              newArgs);
    // The original was typed above, before the arguments were converted. This entry is for the
    // rebuilt call, which is a node of its own.
    setType(result, returnType);

    // What the call calls matters only for these checks; a method of an
    // object is never an extern function.
    bool inAction = enclosing<IR::P4Action>() != nullptr;
    bool inSelectCase = enclosing<IR::SelectCase>() != nullptr;
    MethodInstance* mi = nullptr;
    // Resolving the call is skipped for member calls outside actions and select cases, since none
    // of the checks below applies to them; `mi` then stays null.
    if (inAction || inSelectCase || !result->method->is<IR::Member>())
        mi = MethodInstance::resolve(result, this, typeMap, false, getChildContext(), true);
    if (mi != nullptr && mi->isApply() && inAction) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: apply cannot be called from actions", expression);
        return expression;
    }
    // A generic function (or extern function) given `int` or `string` as a
    // type argument for its result or for a parameter with a direction: the
    // value would be held in a variable, which such types cannot have (the
    // same function written out is refused at its declaration). An int
    // found for an untyped literal is not final yet.
    if (mi != nullptr && (mi->is<FunctionCall>() || mi->is<ExternFunction>()) &&
        !expression->typeArguments->empty()) {
        auto unheld = [](const IR::Type* t) {
            return t->is<IR::Type_InfInt>() || t->is<IR::Type_String>();
        };
        if (unheld(returnType)) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: illegal return type %2%", expression,
                  returnType);
            return expression;
        }
        // Applies the same rule to the parameters: f<int>(x) is refused when T is the type of an
        // `in` parameter and passes when that parameter is directionless.
        for (const auto* param : specializedType->parameters->parameters) {
            if (param->direction != IR::Direction::None && unheld(param->type)) {
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: parameter %2% would have type %3%, which only a directionless "
                      "parameter may have",
                      expression, param->name.name, param->type);
                return expression;
            }
        }
    }
    if (const auto* ef = mi != nullptr ? mi->to<ExternFunction>() : nullptr) {
        const IR::Type* rt = returnType;
        if (const auto* sc = rt->to<IR::Type_SpecializedCanonical>()) rt = sc->baseType;
        // Three kinds of extern function give a compile-time constant for constant arguments:
        // those that return an extern object, static_assert, and those annotated as pure.
        if ((rt->is<IR::Type_Extern>() || ef->method->name.name == "static_assert" ||
             hasAnnotation(ef->method->annotations, IR::Annotation::pureAnnotation)) &&
            allConstant) {
            setConstants(expression, original);
        }
    }
    if (inSelectCase) {
        // Built-in methods such as isValid may appear in a case label, but not the two that change
        // a stack. A call that was not resolved to a built-in is refused as well.
        const auto* bim = mi != nullptr ? mi->to<BuiltInMethod>() : nullptr;
        if (bim == nullptr || bim->name.name == IR::Type_Array::push_front ||
            bim->name.name == IR::Type_Array::pop_front) {
            // Quoted as written: the compiler's form drops type arguments
            // (p.lookahead<bit<8>>() read "p.lookahead()").
            Util::errorAsWritten(ErrorType::ERR_TYPE_ERROR,
                                 "%1%%2%: no function calls allowed in this context", expression);
            return expression;
        }
    }
    return result;
}

const IR::Node* TypeInferenceBase::postorder(const IR::MethodCallStatement* statement) {
    // The method call rule gives null for a folded call whose value nobody reads; the statement
    // goes with it.
    if (statement->methodCall == nullptr) return nullptr;
    return statement;
}

// Types a call of an action: arguments are matched to parameters, checked by direction and
// converted, then parameters left over are checked, and last the collected constraints are solved.
// `inActionList` is true for an entry of a table's action list, where directionless parameters are
// set by the control plane and must stay open.
const IR::Node* TypeInferenceBase::actionCall(bool inActionList,
                                              const IR::MethodCallExpression* actionCall) {
    LOG2("Processing action " << dbp(actionCall));
    if (enclosing<IR::P4Parser>() != nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Action calls are not allowed within parsers",
              actionCall);
        return actionCall;
    }
    const IR::Type* calleeType = getType(actionCall->method);
    if (calleeType == nullptr) return actionCall;
    const auto* type = calleeType->to<IR::Type_Action>();
    // A call of an action call, `a()()`, has an action's type too, but names no action.
    if (type == nullptr || !actionCall->method->is<IR::PathExpression>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: must be an action", actionCall->method);
        return actionCall;
    }
    LOG2("Action type " << type);
    // The rule for P4Action builds the type with a null return type, so anything else here is an
    // internal error.
    if (type->returnType != nullptr) INTERNAL_BUG("%1%: action with return type?", type->returnType);
    if (!type->typeParameters->parameters.empty()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Actions cannot be generic", type->typeParameters);
        return actionCall;
    }
    if (!actionCall->typeArguments->empty()) {
        // The call as written: its list of type arguments prints as its class.
        Util::errorAsWritten(ErrorType::ERR_TYPE_ERROR,
                             "%1%%2%: Cannot supply type parameters for an action invocation",
                             actionCall);
        return actionCall;
    }
    bool inTable = enclosing<IR::P4Table>() != nullptr;
    // Gathers one constraint per argument during the loop and solves them together at the end, so
    // that a variable shared by several arguments gets one answer.
    TypeConstraints constraints(typeMap->getBindings(), typeMap);
    const auto& params = type->parameters->parameters;
    // Unbound parameters in declaration order, so that reports are reproducible.
    std::vector<const IR::Parameter*> unbound(params.begin(), params.end());
    auto* newArgs = new IR::Vector<IR::Argument>();
    bool changed = false;
    size_t position = 0;
    for (const auto* argument : *actionCall->arguments) {
        const IR::Parameter* param = nullptr;
        if (!argument->name.name.isNullOrEmpty()) {
            param = params.getDeclaration<IR::Parameter>(argument->name.name);
            if (param == nullptr) {
                // The fault is the caller's: its argument comes first, the
                // parameters it was matched against (perhaps in core.p4) after.
                // An argument's own place is its name; the value belongs to it.
                error(ErrorType::ERR_TYPE_ERROR, "%1%%2%: No parameter named %3%%4%",
                      argument->srcInfo + argument->expression->srcInfo, argument->toString(),
                      argument->name.name, type->parameters->srcInfo);
                return actionCall;
            }
        } else {
            // Counts unnamed arguments alone, so the test is about the next positional one and
            // does not include arguments given by name.
            if (position >= params.size()) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%: Too many arguments for action",
                      actionCall);
                return actionCall;
            }
            param = params.at(position);
        }
        LOG2("Action parameter " << dbp(param));
        auto it = std::find(unbound.begin(), unbound.end(), param);
        if (it == unbound.end()) {
            // Two arguments for one parameter is the program's fault.
            error(ErrorType::ERR_TYPE_ERROR, "%1%: parameter %2% is bound more than once",
                  argument, param->name);
            return actionCall;
        }
        // What is still in the vector after the loop received no argument. Erasing keeps the order
        // of the rest.
        unbound.erase(it);
        const IR::Type* paramType = getType(param);
        const IR::Type* argType = getType(argument);
        if (paramType == nullptr || argType == nullptr) return actionCall;
        // `_` gives no value: the action would read what nothing wrote.
        if (argType->is<IR::Type_Dontcare>() && param->direction != IR::Direction::Out &&
            !(inActionList && param->direction == IR::Direction::None)) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: don't care argument is only allowed for out parameters", argument);
            return actionCall;
        }
        // `{#}` takes the header type of its parameter when it is converted.
        bool typedByParameter = argument->expression->is<IR::Invalid>() &&
                                (paramType->is<IR::Type_Header>() ||
                                 paramType->is<IR::Type_HeaderUnion>());
        // An untyped {#} has the unknown type, which is not constrained against a header; it is
        // converted by assignment() below instead.
        if (!typedByParameter)
            constraints.addImplicitCastConstraint(actionCall, paramType, argType);
        const IR::Expression* converted = argument->expression;
        if (param->direction == IR::Direction::None) {
            if (inActionList)
                // An argument prints as its expression's class ("?:") where
                // the program wrote an operator.
                Util::errorQuoting(
                    ErrorType::ERR_TYPE_ERROR,
                    "%1%%2%: parameter %3% cannot be bound: it is set by the control plane",
                    argument, argument->srcInfo, Util::writtenArgument(argument), param);
            else if (inTable && !typeMap->isCompileTimeConstant(argument->expression))
                Util::errorAsWritten(ErrorType::ERR_TYPE_ERROR,
                                     "%1%%2%: action argument must be a compile-time constant",
                                     argument->expression);
            // Converts the argument in runs that may rewrite. In a read-only run the expression
            // stays the node it was.
            if (!readOnly) converted = assignment(argument, paramType, argument->expression);
        } else if (param->direction == IR::Direction::Out ||
                   param->direction == IR::Direction::InOut) {
            // A named constant's value stands at its declaration: it is
            // reported at the argument that names it.
            if (!isLeftValue(argument->expression))
                Util::errorAtConstant(
                    ErrorType::ERR_TYPE_ERROR, "%1%%2%: must be a left-value%3%",
                    argument->expression,
                    Util::writtenConstantName(argument->expression->srcInfo, argument->srcInfo,
                                              argument->srcInfo));
        } else {
            // An `in` parameter: the argument is converted as the right side of an assignment
            // would be.
            converted = assignment(argument, paramType, argument->expression);
        }
        // Stops at the first argument after an error, before a call is rebuilt from half-converted
        // arguments.
        if (errorCount() > 0) return actionCall;
        if (converted == argument->expression) {
            newArgs->push_back(argument);
        } else {
            LOG2("Changing action argument to " << converted);
            newArgs->push_back(new IR::Argument(argument->srcInfo, argument->name, converted));
            changed = true;
        }
        if (argument->name.name.isNullOrEmpty()) position++;
    }
    const IR::MethodCallExpression* result = actionCall;
    if (changed)
        result = new IR::MethodCallExpression(actionCall->srcInfo, actionCall->type,
                                              actionCall->method, actionCall->typeArguments,
                                              newArgs);
    bool missing = false;
    for (const auto* param : unbound) {
        // The control plane writes a table action's own parameters as bits:
        // their types need a width.
        if (inActionList && param->direction == IR::Direction::None && !readOnly) {
            const IR::Type* paramType = getType(param);
            // Inside an action list an open directionless parameter is expected, so nothing is
            // reported about its missing argument; just a type without a width is refused, `int`
            // for example.
            if (paramType != nullptr && !hasWidth(typeMap, paramType)) {
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: parameter set by the control plane cannot have type %2%", param,
                      paramType);
                missing = true;
            }
            continue;
        }
        if (param->direction == IR::Direction::None || param->defaultValue != nullptr) continue;
        // An action named in a table's list without brackets is a call
        // only to the compiler: it is quoted as written ("a", not "a()").
        Util::errorAsWritten(ErrorType::ERR_TYPE_ERROR, "%1%%2%: Parameter %3% must be bound",
                             result, param);
        missing = true;
    }
    if (missing) return result;
    // The type of the call is an action without parameters, since they have been dealt with. This
    // is why a()() gets past the type test at the top of this method and needs the separate test
    // for a name.
    auto* resultType = new IR::Type_Action(type->srcInfo, type->typeParameters, nullptr,
                                           new IR::ParameterList());
    setTypes(getOriginal(), result, resultType);
    // Solved after the type is recorded, so the call keeps its type even when the constraints have
    // no solution.
    auto* solution = constraints.solve();
    if (solution == nullptr || errorCount() > 0) return result;
    addSubstitutions(solution);
    ConstantTypeSubstitution cts(solution, typeMap, this);
    const auto* converted = cts.convert(result, getChildContext())->checkedTo<IR::MethodCallExpression>();
    if (errorCount() > 0) return converted;
    LOG2("Converted action " << converted);
    // The conversion may have built another node, which needs its own entry; the one above was
    // made for `result`.
    setType(converted, resultType);
    return converted;
}

}  // namespace P4

namespace P4 {

// Each class of a shared rule reaches it through an overload of its own.
#define QZM_TYPEINF_FORWARD(T, rule, Base)                                 \
    const IR::Node* TypeInferenceBase::rule(const IR::T* node) {          \
        return rule(static_cast<const IR::Base*>(node));                  \
    }
// The cast to the base class selects the shared rule among the overloads. Without it, the call
// would pick the overload for the same class again and recurse without end. The compound
// assignments go to rules of their own, with shifts apart from the rest, just as << and >> are
// kept apart from arithmetic.
QZM_TYPEINF_FORWARD(Add, binaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(Sub, binaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(Mul, binaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(AddSat, binaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(SubSat, binaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(BAnd, binaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(BOr, binaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(BXor, binaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(Div, unsBinaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(Mod, unsBinaryArith, Operation_Binary)
QZM_TYPEINF_FORWARD(LAnd, binaryBool, Operation_Binary)
QZM_TYPEINF_FORWARD(LOr, binaryBool, Operation_Binary)
QZM_TYPEINF_FORWARD(Shl, shift, Operation_Binary)
QZM_TYPEINF_FORWARD(Shr, shift, Operation_Binary)
QZM_TYPEINF_FORWARD(Mask, typeSet, Operation_Binary)
QZM_TYPEINF_FORWARD(Range, typeSet, Operation_Binary)
QZM_TYPEINF_FORWARD(Equ, comparison, Operation_Relation)
QZM_TYPEINF_FORWARD(Neq, comparison, Operation_Relation)
QZM_TYPEINF_FORWARD(Lss, comparison, Operation_Relation)
QZM_TYPEINF_FORWARD(Leq, comparison, Operation_Relation)
QZM_TYPEINF_FORWARD(Grt, comparison, Operation_Relation)
QZM_TYPEINF_FORWARD(Geq, comparison, Operation_Relation)
QZM_TYPEINF_FORWARD(AddAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(SubAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(MulAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(DivAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(ModAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(AddSatAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(SubSatAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(BAndAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(BOrAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(BXorAssign, opAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(ShlAssign, shiftAssign, OpAssignmentStatement)
QZM_TYPEINF_FORWARD(ShrAssign, shiftAssign, OpAssignmentStatement)
#undef QZM_TYPEINF_FORWARD

}  // namespace P4
