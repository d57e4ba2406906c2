// Typing rules of statements, of table properties, keys, action lists and
// entries, and of select cases.

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "frontends/common/qzm_context.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/sameExpression.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

bool markedWith(const IR::ActionListElement* element, cstring annotation) {
    if (element == nullptr) return false;
    for (const auto* a : element->annotations)
        if (a->name.name == annotation) return true;
    return false;
}

/// A call with arguments as the program wrote it: checking the call gave
/// them casts and widths. Without arguments, or where the program shows no
/// text, the compiler's form (an action named alone reads as its call, a()).
cstring writtenCall(const IR::MethodCallExpression* call) {
    cstring text = call->arguments->empty() ? cstring::empty : Util::writtenText(call->srcInfo);
    return text.isNullOrEmpty() ? call->toString() : text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Assignments

bool TypeInferenceBase::requireLeftValue(const IR::Expression* target) {
    if (isLeftValue(target)) return true;
    error(ErrorType::ERR_TYPE_ERROR, "Expression %1% cannot be the target of an assignment",
          target);
    LOG2(target);
    return false;
}

const IR::Node* TypeInferenceBase::commonAssign(const IR::BaseAssignmentStatement* statement,
                                                const IR::Type* leftType) {
    if (leftType == nullptr) return statement;
    if (!requireLeftValue(statement->left)) return statement;
    // A failure quotes the statement as written: the calls in its source
    // already carry the casts of their arguments.
    const auto* original = getOriginal<IR::BaseAssignmentStatement>();
    const IR::Expression* converted =
        assignment(original, leftType, statement->right, original->right);
    if (converted == statement->right) return statement;
    auto* copy = cloneOf(statement);
    copy->right = converted;
    return copy;
}

const IR::Node* TypeInferenceBase::postorder(const IR::AssignmentStatement* statement) {
    LOG3("TI Visiting " << dbp(getOriginal()));
    return commonAssign(statement, getType(statement->left));
}

const IR::Node* TypeInferenceBase::opAssign(const IR::OpAssignmentStatement* statement) {
    LOG3("TI Visiting " << dbp(getOriginal()));
    const IR::Type* leftType = getType(statement->left);
    if (leftType != nullptr && !leftType->is<IR::Type_Bits>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%=: cannot be applied to '%2%' with type '%3%'",
              statement->getStringOp(), statement->left, leftType->toString());
        return statement;
    }
    // The statement is later expanded to `left = left op right`, whose
    // operator casts a serializable enum to its underlying type; cast it here
    // already, so that the expanded form is typed without a further change.
    const IR::Type* rightType = getType(statement->right);
    if (leftType != nullptr && rightType != nullptr && rightType->is<IR::Type_SerEnum>()) {
        auto* result = statement->clone()->checkedTo<IR::OpAssignmentStatement>();
        result->right = implicitCast(statement->right, underlyingType(rightType), true, false);
        return commonAssign(result, leftType);
    }
    return commonAssign(statement, leftType);
}

const IR::Node* TypeInferenceBase::shiftAssign(const IR::OpAssignmentStatement* statement) {
    LOG3("TI Visiting " << dbp(getOriginal()));
    const IR::Type* leftType = getType(statement->left);
    const IR::Type* rightType = getType(statement->right);
    if (leftType == nullptr) return statement;
    if (!requireLeftValue(statement->left)) return statement;
    if (!leftType->is<IR::Type_Bits>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%=: cannot be applied to '%2%' with type '%3%'",
              statement->getStringOp(), statement->left, leftType->toString());
        return statement;
    }
    if (const auto* rb = rightType != nullptr ? rightType->to<IR::Type_Bits>() : nullptr) {
        // The statement is later expanded to `left = left >> right`, which the
        // shift rule types with an unsigned amount; convert it here already,
        // so that the expanded form is typed without a further change.
        const auto* amount = statement->right->to<IR::Constant>();
        if (rb->isSigned && amount == nullptr) {
            // Refused here as the expanded form is: a later folding of the
            // amount would otherwise change the statement's type too late.
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Shift amount must be an unsigned number",
                  statement->right);
            return statement;
        }
        if (!rb->isSigned || amount->value < 0) return statement;
        auto* result = statement->clone()->checkedTo<IR::OpAssignmentStatement>();
        result->right = unsignedShiftAmount(amount, rb);
        return result;
    }
    if (rightType == nullptr || rightType->is<IR::Type_InfInt>()) return statement;
    error(ErrorType::ERR_TYPE_ERROR, "%1%=: cannot be applied with '%2%' with type '%3%'",
          statement->getStringOp(), statement->right, rightType->toString());
    return statement;
}

// ---------------------------------------------------------------------------
// Control flow

const IR::Node* TypeInferenceBase::postorder(const IR::IfStatement* statement) {
    LOG3("TI Visiting " << dbp(getOriginal()));
    const IR::Type* type = getType(statement->condition);
    if (type == nullptr || type->is<IR::Type_Boolean>()) return statement;
    error(ErrorType::ERR_TYPE_ERROR, "Condition of %1% does not evaluate to a bool but %2%",
          statement, type->toString());
    return statement;
}

const IR::Node* TypeInferenceBase::postorder(const IR::SwitchStatement* statement) {
    LOG3("TI Visiting " << dbp(getOriginal()));
    const IR::Type* type = getType(statement->expression);
    if (type == nullptr) return statement;
    if (const auto* ae = type->to<IR::Type_ActionEnum>()) {
        // Looked up once per label: a scan of the list per label would cost
        // the square of a switch over all the actions of a large table.
        absl::flat_hash_set<cstring> actions;
        for (const auto* action : ae->actionList->actionList)
            actions.insert(action->getName().name);
        // Labels written alike were reported before types were known; `a`
        // and `.a` are written apart but name the one listed action `a`.
        absl::flat_hash_map<cstring, const IR::Expression*> labelled;
        for (const auto* switchCase : statement->cases) {
            const auto* label = switchCase->label;
            if (label->is<IR::DefaultExpression>()) continue;
            if (const auto* path = label->to<IR::PathExpression>()) {
                if (!actions.contains(path->path->name.name)) {
                    error(ErrorType::ERR_TYPE_ERROR, "%1% is not a legal label (action name)",
                          label);
                    continue;
                }
                auto [earlier, fresh] = labelled.emplace(path->path->name.name, label);
                if (!fresh && !earlier->second->equiv(*label))
                    error(ErrorType::ERR_INVALID, "%1%: duplicate case label %2%", label,
                          earlier->second);
                continue;
            }
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: 'switch' label must be an action name or 'default'", label);
        }
        return statement;
    }
    // Labels are constants compared with the value, which the switch's
    // lowering holds in a variable: a header, a struct, a stack, a list, a
    // string, an extern or a match kind has no such constants or no such
    // variable, and an integer without a width has no variable to hold it.
    if (!type->is<IR::Type_Bits>() && !type->is<IR::Type_Boolean>() &&
        !type->is<IR::Type_Enum>() && !type->is<IR::Type_SerEnum>() &&
        !type->is<IR::Type_Error>() && !type->is<IR::Type_Newtype>()) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: a switch expression must be of type bit<>, int<>, bool, an enum or error, "
              "not %2%",
              statement->expression, type);
        return statement;
    }
    if (statement->cases.empty()) return statement;
    Comparison comparison{statement->expression, nullptr};
    auto* copy = cloneOf(statement);
    bool changed = false;
    for (auto& slot : copy->cases) {
        const IR::Expression* label = slot->label;
        if (!typeMap->isCompileTimeConstant(label))
            error(ErrorType::ERR_TYPE_ERROR, "%1%: must be a compile-time constant", label);
        const IR::Type* labelType = getType(label);
        if (labelType == nullptr) continue;
        if (labelType->is<IR::Type_InfInt>() && type->is<IR::Type_Bits>()) {
            auto* cast = new IR::Cast(label->srcInfo, type, label, true);
            slot = new IR::SwitchCase(slot->srcInfo, cast, slot->statement);
            setType(cast, type);
            typeMap->setCompileTimeConstant(cast);
            changed = true;
            continue;
        }
        if (label->is<IR::DefaultExpression>()) continue;
        comparison.right = label;
        if (compare(statement, type, labelType, &comparison) && comparison.right != label) {
            slot = new IR::SwitchCase(slot->srcInfo, comparison.right, slot->statement);
            typeMap->setCompileTimeConstant(comparison.right);
            changed = true;
        }
    }
    return changed ? copy : statement;
}

const IR::Node* TypeInferenceBase::postorder(const IR::ReturnStatement* statement) {
    LOG3("TI Visiting " << dbp(getOriginal()));
    const Visitor_Context* functionRecord = enclosingRecord<IR::Function>();
    const IR::Function* function =
        functionRecord != nullptr ? functionRecord->original->to<IR::Function>() : nullptr;
    if (function == nullptr) {
        if (statement->expression != nullptr)
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: return with expression can only be used in a function", statement);
        return statement;
    }
    const IR::Type* functionType = typeMap->getType(function, false);
    if (functionType == nullptr) return statement;
    const auto* mt = functionType->to<IR::Type_Method>();
    if (mt == nullptr) INTERNAL_BUG("%1%: expected a method type for function", function);
    const IR::Type* returnType = mt->returnType;
    if (returnType == nullptr) INTERNAL_BUG("Null returnType");
    if (returnType->is<IR::Type_Void>()) {
        if (statement->expression != nullptr)
            error(ErrorType::ERR_TYPE_ERROR, "%1%: return expression in function with void return",
                  statement);
        return statement;
    }
    if (statement->expression == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: return with no expression in a function returning %2%",
              statement, returnType->toString());
        return statement;
    }
    const auto* original = getOriginal<IR::ReturnStatement>();
    const IR::Expression* converted =
        assignment(original, returnType, statement->expression, original->expression);
    if (converted == statement->expression) return statement;
    return new IR::ReturnStatement(statement->srcInfo, converted);
}

const IR::Node* TypeInferenceBase::postorder(const IR::ForStatement* statement) {
    // A loop runs while its condition holds, as an if statement's branch
    // runs when it does.
    const IR::Type* type = getType(statement->condition);
    if (type == nullptr || type->is<IR::Type_Boolean>()) return statement;
    error(ErrorType::ERR_TYPE_ERROR,
          "%1%: the condition of a for loop does not evaluate to a bool but %2%",
          statement->condition, type->toString());
    return statement;
}

const IR::Node* TypeInferenceBase::postorder(const IR::ForInStatement* statement) {
    LOG3("TI Visiting " << dbp(getOriginal()));
    const IR::Type* varType = getType(statement->ref);
    const IR::Type* collectionType = getType(statement->collection);
    if (varType == nullptr || collectionType == nullptr) return statement;
    if (!isLeftValue(statement->ref)) {
        error(ErrorType::ERR_TYPE_ERROR, "Expression %1% cannot be the target of an assignment",
              statement->ref);
        LOG2(statement->ref);
        return statement;
    }
    if (const auto* range = statement->collection->to<IR::Range>()) {
        // Each bound is assigned to the loop variable; a failure is headed
        // by the range, which quotes the code, as an assignment's own text
        // heads its failure (the statement would print as its class name).
        // A bound is quoted as written: a cast of it is folded by now.
        const auto* original = getOriginal<IR::ForInStatement>()->collection->to<IR::Range>();
        const IR::Expression* left =
            assignment(range, varType, range->left, original ? original->left : nullptr,
                       Util::writtenOperand(range->srcInfo, "..", 0));
        const IR::Expression* right =
            assignment(range, varType, range->right, original ? original->right : nullptr,
                       Util::writtenOperand(range->srcInfo, "..", 1));
        if (left == range->left && right == range->right) return statement;
        auto* newRange = cloneOf(range);
        newRange->left = left;
        newRange->right = right;
        // Later passes read the type of the range from the map without
        // typing the program again.
        if (const IR::Type* rangeType = getType(range)) setType(newRange, rangeType);
        auto* copy = cloneOf(statement);
        copy->collection = newRange;
        return copy;
    }
    if (const auto* stack = collectionType->to<IR::Type_Array>()) {
        if (!canCastBetween(stack->elementType, varType))
            error(ErrorType::ERR_TYPE_ERROR, "%1% does not match header stack type %2%",
                  statement->ref, collectionType);
        return statement;
    }
    if (const auto* list = collectionType->to<IR::Type_P4List>()) {
        if (!canCastBetween(list->elementType, varType))
            error(ErrorType::ERR_TYPE_ERROR, "%1% does not match %2% element type",
                  statement->ref, collectionType);
        return statement;
    }
    error(ErrorType::ERR_UNSUPPORTED,
          "%1%Typechecking does not support iteration over this collection of type %2%",
          statement->collection->srcInfo, collectionType);
    return statement;
}

void TypeInferenceBase::checkNextState(const IR::Node* where, const IR::Expression* next) {
    const IR::Type* stateType = getType(next);
    if (stateType != nullptr && stateType != IR::Type_State::get())
        error(ErrorType::ERR_TYPE_ERROR, "%1% must be state", where);
}

const IR::Node* TypeInferenceBase::postorder(const IR::SelectCase* selectCase) {
    checkNextState(selectCase, selectCase->state);
    return selectCase;
}

const IR::Node* TypeInferenceBase::postorder(const IR::ParserState* state) {
    if (const auto* next = state->selectExpression) {
        if (next->is<IR::PathExpression>()) checkNextState(next, next);
    }
    return state;
}

// ---------------------------------------------------------------------------
// Table parts

const IR::Node* TypeInferenceBase::postorder(const IR::ActionListElement* element) {
    if (done()) return element;
    const IR::Type* type = getType(element->expression);
    if (type != nullptr) {
        setTypes(element, getOriginal(), type);
    }
    return element;
}

const IR::Node* TypeInferenceBase::postorder(const IR::ActionList* list) {
    LOG3("TI Visited " << dbp(list));
    if (currentActionList != nullptr) INTERNAL_BUG("%1%: nested action list?", list);
    currentActionList = list;
    return list;
}

// A key of a generic control's type parameter is checked again in each
// specialised copy, once the parameter stands for a real type.
static bool isScalarKeyType(const IR::Type* type) {
    return type->is<IR::Type_Var>() || type->is<IR::Type_Bits>() ||
           type->is<IR::Type_SerEnum>() || type->is<IR::Type_Boolean>() ||
           type->is<IR::Type_Enum>() || type->is<IR::Type_Error>();
}

const IR::Type* TypeInferenceBase::underNewtypes(const IR::Type* type) const {
    while (type != nullptr)
        if (const auto* nt = type->to<IR::Type_Newtype>())
            type = getTypeType(nt->type);
        else
            break;
    return type;
}

cstring writtenKey(const IR::KeyElement* element) {
    if (QZMContext::inputIsP4_14()) return cstring::empty;
    return Util::writtenText(element->srcInfo);
}

const IR::Node* TypeInferenceBase::postorder(const IR::KeyElement* element) {
    const IR::Type* keyType = underNewtypes(getType(element->expression));
    if (keyType == nullptr) return element;
    if (!isScalarKeyType(keyType))
        error(ErrorType::ERR_TYPE_ERROR, "Key %1% field type must be a scalar type; it cannot be %2%",
              element->expression, keyType->toString());
    const IR::Type* kindType = getType(element->matchType);
    if (kindType != nullptr && kindType != IR::Type_MatchKind::get())
        error(ErrorType::ERR_TYPE_ERROR, "%1% must be a %2% value", element->matchType,
              IR::Type_MatchKind::get()->toString());
    if (typeMap->isCompileTimeConstant(element->expression) && !readOnly &&
        warning_enabled(this, ErrorType::WARN_IGNORE_PROPERTY)) {
        // At the element, quoted as written (the element itself prints as
        // its class; a specialised copy holds the argument's value): once
        // for the element, however many copies and checks meet it.
        auto& reporter = BaseCompileContext::get().errorReporter();
        if (!reporter.alreadyReported(ErrorType::WARN_IGNORE_PROPERTY, element->srcInfo)) {
            cstring written = writtenKey(element);
            warning(ErrorType::WARN_IGNORE_PROPERTY, "%1%%2%: constant key element",
                    element->srcInfo,
                    written.isNullOrEmpty() ? element->expression->toString() : written);
        }
    }
    return element;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Key* key) {
    if (done()) return key;
    IR::Vector<IR::Type> components;
    bool scalar = true;
    for (const auto* element : key->keyElements) {
        const IR::Type* type = getType(element->expression);
        if (type == nullptr) return key;
        components.push_back(type);
        const IR::Type* underlying = underNewtypes(type);
        if (underlying == nullptr) return key;
        scalar &= isScalarKeyType(underlying);
    }
    // The element has said what is wrong; entries checked against a key of
    // a struct or header would only add errors about that same key.
    if (!scalar) return key;
    const IR::Type* type = canonicalize(new IR::Type_Tuple(key->srcInfo, components));
    if (type == nullptr) return key;
    setTypes(getOriginal(), key, type);
    return key;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Property* property) {
    if (property->name.name != IR::TableProperties::defaultActionPropertyName) return property;
    const auto* value = property->value->to<IR::ExpressionValue>();
    if (value == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1% table property should be an action", property);
        return property;
    }
    const IR::Type* type = getType(value->expression);
    if (type == nullptr) return property;
    const auto* at = type->to<IR::Type_Action>();
    if (at == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1% table property should be an action", property);
        return property;
    }
    if (!at->parameters->parameters.empty()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: parameter %2% does not have a corresponding argument",
              property->value, at->parameters->parameters.at(0));
        return property;
    }
    const auto* element = validateActionInitializer(value->expression);
    if (markedWith(element, IR::Annotation::tableOnlyAnnotation)) {
        // The default a table without one gets has no place of its own: the
        // listed action the program marked stands for it.
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Action marked with %2% used as default action%3%",
              property, IR::Annotation::tableOnlyAnnotation,
              property->srcInfo.isValid() ? Util::SourceInfo() : element->srcInfo);
    }
    return property;
}

const IR::ActionListElement* TypeInferenceBase::validateActionInitializer(
    const IR::Expression* actionCall) {
    if (currentActionList == nullptr) {
        if (const auto* table = enclosing<IR::P4Table>()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1% has no action list, so it cannot invoke '%2%'",
                  table, actionCall);
            return nullptr;
        }
        INTERNAL_BUG("%1%: not within a table", actionCall);
    }
    const auto* call = actionCall->to<IR::MethodCallExpression>();
    if (call == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: expected an action call", actionCall);
        return nullptr;
    }
    const auto* path = call->method->to<IR::PathExpression>();
    if (path == nullptr) INTERNAL_BUG("%1%: unexpected expression", call->method);
    const IR::IDeclaration* decl = getDeclaration(path->path, !reportUnresolved);
    if (decl == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot resolve declaration", path);
        return nullptr;
    }
    const auto* found = currentActionList->actionList.getDeclaration(decl->getName().name);
    if (found == nullptr) {
        // Quoted as written: the arguments already carry the casts that
        // checking the call gave them.
        Util::errorAsWritten(ErrorType::ERR_TYPE_ERROR, "%1%%2% not present in action list",
                             actionCall);
        return nullptr;
    }
    const auto* element = found->to<IR::ActionListElement>();
    if (element == nullptr) INTERNAL_BUG("%1%: expected an ActionListElement", found);
    const IR::Expression* listExpression = element->expression;
    const IR::PathExpression* listPath = listExpression->to<IR::PathExpression>();
    const auto* listCall = listExpression->to<IR::MethodCallExpression>();
    if (listCall != nullptr) listPath = listCall->method->to<IR::PathExpression>();
    if (listPath != nullptr && getDeclaration(listPath->path, true) != decl) {
        // The listed action is named as written: an absolute ".a" printed as
        // "a", the very name of the action it is told apart from.
        cstring listed = element->toString();
        if (listPath->path->absolute) listed = cstring("." + listed.string());
        Util::errorAsWritten(ErrorType::ERR_TYPE_ERROR,
                             "%1%%2% and %3%%4% refer to different actions", actionCall,
                             element->srcInfo, listed);
        return nullptr;
    }
    if (listCall == nullptr) return element;
    if (typeMap->getType(listCall->method, false) == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: action invocation should be after the `actions` list", actionCall);
        return nullptr;
    }
    if (listCall->arguments->size() > call->arguments->size()) {
        // The default a table without one gets is `NoAction()`, placed
        // nowhere. A listed call that failed its own check was reported
        // where it is written; the default adds nothing to that, and
        // otherwise the listed call is what it is measured against.
        bool implicit = !call->srcInfo.isValid();
        if (implicit && errorCount() > 0 && typeMap->getType(listCall, false) == nullptr)
            return nullptr;
        error(ErrorType::ERR_TYPE_ERROR, "%1%: not enough arguments%2%", call,
              implicit ? element->srcInfo : Util::SourceInfo());
        return nullptr;
    }
    SameExpression same(this, typeMap);
    auto* callInstance = MethodInstance::resolve(call, this, typeMap, false, getChildContext(), true);
    auto* listInstance =
        MethodInstance::resolve(listCall, this, typeMap, false, getChildContext(), true);
    if (callInstance == nullptr || listInstance == nullptr) return element;
    for (const auto* param : listInstance->substitution.getParametersInArgumentOrder()) {
        const IR::Argument* listArgument = listInstance->substitution.lookup(param);
        const IR::Argument* callArgument = callInstance->substitution.lookup(param);
        if (callArgument == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: parameter should be assigned in call %2%%3%",
                  param, call->srcInfo, writtenCall(call));
            return nullptr;
        }
        if (!same.sameExpression(listArgument->expression, callArgument->expression)) {
            Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                               "%1%%2%: argument does not match declaration in actions list: %3%%4%",
                               callArgument, callArgument->srcInfo,
                               Util::writtenArgument(callArgument), listArgument->srcInfo,
                               Util::writtenArgument(listArgument));
            return nullptr;
        }
    }
    for (const auto* param : callInstance->getActualParameters()->parameters) {
        // A parameter left out for its default value gets it as an argument
        // before the table is looked at again.
        if (callInstance->substitution.lookup(param) == nullptr && param->defaultValue == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: parameter should be assigned in call %2%%3%",
                  param, call->srcInfo, writtenCall(call));
            return nullptr;
        }
    }
    return element;
}

TypeInferenceBase::PreorderResult TypeInferenceBase::preorder(const IR::EntriesList* list) {
    if (done()) return {list, true};
    const auto* table = enclosing<IR::P4Table>();
    if (table == nullptr) INTERNAL_BUG("%1% entries not within a table", list);
    const auto* keyProperty = table->properties->properties.getDeclaration<IR::Property>(IR::TableProperties::keyPropertyName);
    if (keyProperty == nullptr) {
        if (!list->entries.empty())
            error(ErrorType::ERR_TYPE_ERROR, "Entries cannot be specified for a table with no key %1%",
                  table);
        return {list, true};
    }
    if (!keyProperty->value->is<IR::Key>()) {
        error(ErrorType::ERR_INVALID, "%1%: must be a key", keyProperty);
        return {list, true};
    }
    const auto* key = keyProperty->value->to<IR::Key>();
    if (typeMap->getType(key, false) != nullptr) return {list, false};
    // An untyped key written after the entries cannot type them.
    if (key->srcInfo.isValid() && list->srcInfo.isValid() &&
        !(key->srcInfo.getStart() < list->srcInfo.getStart())) {
        // Both as written: the compiler's form of either is its class name.
        const auto* entriesProperty = table->properties->properties.getDeclaration<IR::Property>(
            IR::TableProperties::entriesPropertyName);
        cstring keyText = Util::writtenText(keyProperty->srcInfo);
        if (keyText.isNullOrEmpty()) keyText = IR::TableProperties::keyPropertyName;
        const IR::Node* fallback = entriesProperty;
        if (fallback == nullptr) fallback = list;
        Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                           "%1%%2%: Entries list must be after table key %3%%4%", fallback,
                           list->srcInfo, Util::writtenText(list->srcInfo), keyProperty->srcInfo,
                           keyText);
        return {list, true};
    }
    return {list, false};
}

const IR::Node* TypeInferenceBase::postorder(const IR::Entry* entry) {
    if (done()) return entry;
    const auto* table = enclosing<IR::P4Table>();
    if (table == nullptr) return entry;
    const auto* keyProperty = table->properties->properties.getDeclaration<IR::Property>(IR::TableProperties::keyPropertyName);
    const auto* key = keyProperty != nullptr ? keyProperty->value->to<IR::Key>() : nullptr;
    if (key == nullptr) {
        if (keyProperty != nullptr)
            error(ErrorType::ERR_INVALID, "%1%: must be a key", keyProperty);
        return entry;
    }
    const IR::Type* keyType = typeMap->getType(key, false);
    if (keyType == nullptr) {
        if (errorCount() == 0) INTERNAL_BUG("%1%: key has no type", key);
        return entry;
    }
    const IR::Type* entryType = getType(entry->keys);
    if (entryType == nullptr) return entry;
    if (const auto* set = entryType->to<IR::Type_Set>()) entryType = set->elementType;
    const auto* keyTuple = keyType->to<IR::Type_BaseList>();
    const auto* entryTuple = entryType->to<IR::Type_BaseList>();
    if (entry->singleton && entryTuple != nullptr && entryTuple->components.size() == 1 &&
        entryTuple->components.at(0)->is<IR::Type_Dontcare>())
        entryType = entryTuple->components.at(0);
    if (keyTuple != nullptr && entryTuple != nullptr &&
        keyTuple->components.size() > entryTuple->components.size()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: Size of entry keyset must match the table key set size",
              entry->keys);
        return entry;
    }
    bool nonConstant = false;
    for (const auto* component : entry->keys->components) {
        if (!typeMap->isCompileTimeConstant(component)) {
            Util::errorAsWritten(ErrorType::ERR_TYPE_ERROR,
                                 "Key entry must be a compile time constant: %1%%2%", component);
            nonConstant = true;
        }
    }
    if (nonConstant) return entry;
    if (entry->priority != nullptr && !typeMap->isCompileTimeConstant(entry->priority)) {
        error(ErrorType::ERR_TYPE_ERROR, "Entry priority must be a compile time constant: %1%",
              entry->priority);
        return entry;
    }
    keyType = keyTypeForLabels(keyType, entryType);
    if (keyType == nullptr) return entry;
    auto* tvs = unifyBase(true, entry->keys, keyType, entryType,
                          "Table entry has type '%1%' which is not the expected type '%2%'",
                          {entryType, keyType});
    if (tvs == nullptr) return entry;
    ConstantTypeSubstitution cts(tvs, typeMap, this);
    const IR::Expression* keys = cts.convert(entry->keys, getChildContext());
    if (errorCount() > 0) return entry;
    const IR::Entry* result = entry;
    if (keys != entry->keys)
        result = new IR::Entry(entry->srcInfo, entry->annotations, entry->isConst, entry->priority,
                               keys->checkedTo<IR::ListExpression>(), entry->action,
                               entry->singleton);
    const auto* element = validateActionInitializer(entry->action);
    if (markedWith(element, IR::Annotation::defaultOnlyAnnotation))
        // The entry as written; the compiler's form of an entry is its class
        // name, that of its action the call.
        Util::errorQuoting(ErrorType::ERR_TYPE_ERROR, "%1%%2%: Action marked with %3% used in table",
                           entry->action, entry->srcInfo, Util::writtenText(entry->srcInfo),
                           IR::Annotation::defaultOnlyAnnotation);
    return result;
}

}  // namespace P4
