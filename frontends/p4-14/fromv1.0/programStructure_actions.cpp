// Actions, the dispatch of their primitive calls, and the helpers the
// primitive converters share.

#include <set>

#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/logAs.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/reservedWords.h"
#include "ir/annotations.h"
#include "lib/big_int.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::P4V1 {

namespace {

/// Whether the P4_14 type check left `arg` with no width: such a parameter
/// is bit<8>.
bool hasNoType(const IR::ActionArg *arg) {
    return arg->type == nullptr || arg->type->is<IR::Type_Unknown>() ||
           arg->type->is<IR::Type_InfInt>();
}

const IR::Type *parameterType(const IR::ActionArg *arg) {
    return hasNoType(arg) ? IR::Type_Bits::get(8, false) : arg->type;
}

}  // namespace

const IR::P4Action *ProgramStructure::convertAction(const IR::ActionFunction *action,
                                                    cstring newName,
                                                    const IR::Meter *meterToAccess,
                                                    cstring counterToAccess) {
    LOG_PROGRAM_STRUCTURE(3, "Converting action " << action->name.name);
    auto *body = new IR::BlockStatement();
    auto *params = new IR::ParameterList();
    // Only an action called by another one passes values back to its caller.
    const auto *callers = calledActions.getCallers(action->name.name);
    bool isCalled = callers != nullptr && !callers->empty();
    // A parameter named by a P4_16 keyword, like a parameter of the control
    // the action is converted into (which it would shadow), or like a type
    // declared so far (`counter` of v1model.p4: the printed program would
    // read as a type there) takes a name free among the action's
    // parameters; @name keeps the P4_14 one for the control plane.
    actionArgNames.clear();
    const auto &controlModel = v1model.ingress;
    const std::set<cstring> controlParameters = {controlModel.headers.name,
                                                 controlModel.metadata.name,
                                                 controlModel.standardMetadata.name};
    auto namesType = [this](cstring name) {
        for (const auto *declaration : *declarations)
            if (const auto *type = declaration->to<IR::Type_Declaration>();
                type != nullptr && type->name.name == name)
                return true;
        return false;
    };
    for (const auto *arg : action->args) {
        cstring name = arg->name.name;
        if (reservedWords.count(name) == 0 && controlParameters.count(name) == 0 &&
            !namesType(name))
            continue;
        cstring newName;
        for (int n = 0; newName.isNull() || action->arg(newName) != nullptr; ++n)
            newName = cstring(name.string() + "_" + std::to_string(n));
        actionArgNames.emplace(name, newName);
    }
    // P4_16 takes directionless parameters only after all others: a read
    // parameter before a written one of a called action is `in`.
    size_t lastWritten = 0;
    if (isCalled)
        for (size_t i = 0; i < action->args.size(); ++i)
            if (action->args.at(i)->write) lastWritten = i + 1;
    size_t index = 0;
    for (const auto *arg : action->args) {
        auto direction = isCalled && arg->write ? IR::Direction::InOut
                         : index < lastWritten  ? IR::Direction::In
                                                : IR::Direction::None;
        ++index;
        const IR::Type *type = parameterType(arg);
        // A parameter fed only integer literals has no width either, and P4_16
        // actions take no `int` parameters.
        if (hasNoType(arg)) {
            warning(ErrorType::WARN_TYPE_INFERENCE, "Could not infer type for %1%, using bit<8>",
                    arg);
        } else if (const auto *structLike = type->to<IR::Type_StructLike>()) {
            IR::ID name(structLike->name.srcInfo, types.get(structLike));
            type = new IR::Type_Name(name.srcInfo, new IR::Path(name.srcInfo, name));
        }
        IR::Parameter *param;
        auto renamed = actionArgNames.find(arg->name.name);
        if (renamed == actionArgNames.end()) {
            param = new IR::Parameter(arg->srcInfo, arg->name, direction, type);
        } else {
            auto annotations = IR::Annotations::maybeAddNameAnnotation({}, arg->name.name);
            param = new IR::Parameter(arg->srcInfo, IR::ID(arg->name.srcInfo, renamed->second),
                                      annotations, direction, type);
        }
        LOG_PROGRAM_STRUCTURE(2, "  " << arg << " is "
                  << (direction == IR::Direction::None ? cstring::empty
                                                       : IR::directionToString(direction))
                  << " " << param);
        params->parameters.push_back(param);
        actionParameterNames.insert(param->name.name);
    }
    if (meterToAccess != nullptr) body->components.push_back(convertMeterCall(meterToAccess));
    if (!counterToAccess.isNullOrEmpty())
        body->components.push_back(convertCounterCall(counterToAccess));
    // The packet current() looks at exists only in the parser.
    struct FindCurrent : public Inspector {
        bool preorder(const IR::Primitive *primitive) override {
            if (primitive->name == "current") {
                error(ErrorType::ERR_INVALID, "%1%: current() is only allowed in a parser",
                      primitive);
                return false;
            }
            return true;
        }
    } findCurrent;
    for (const auto *primitive : action->action)
        for (const auto *operand : primitive->operands) operand->apply(findCurrent);
    for (const auto *primitive : action->action)
        if (const auto *statement = convertPrimitive(primitive))
            body->components.push_back(statement);
    actionArgNames.clear();
    actionParameterNames.clear();
    auto annotations = addGlobalNameAnnotation(action->name.name, action->annotations);
    return new IR::P4Action(action->srcInfo, IR::ID(newName), annotations, params, body);
}

const IR::Statement *ProgramStructure::convertPrimitive(const IR::Primitive *primitive) {
    ExpressionConverter converter(this);
    // A method of an extern instance is the extern converter's alone, even
    // when a primitive of that name exists.
    if (!primitive->operands.empty()) {
        if (const auto *reference = primitive->operands.at(0)->to<IR::GlobalRef>()) {
            if (const auto *instance = reference->obj->to<IR::Declaration_Instance>()) {
                const auto *type = instance->type->checkedTo<IR::Type_Extern>();
                return ExternConverter::get(type->name.name)
                    ->convertExternCall(this, instance, primitive);
            }
        }
    }
    // A whole instance or a condition where a field or a value goes: the
    // P4_16 check would quote the cast or the operation the conversion made
    // of it.
    if (PrimitiveConverter::refusedOperands(primitive))
        return new IR::EmptyStatement(primitive->srcInfo);
    if (const auto *result = PrimitiveConverter::cvtPrimitive(this, primitive)) return result;
    if (const auto *action = actions.get(primitive->name)) {
        auto *args = new IR::Vector<IR::Argument>();
        auto parameter = action->args.begin();
        for (const auto *operand : primitive->operands) {
            const auto *value = converter.convert(operand);
            if (parameter != action->args.end())
                value = widthOfPlace(parameterType(*parameter++), value);
            args->push_back(new IR::Argument(value->srcInfo, value));
        }
        auto *method = new IR::PathExpression(IR::ID(primitive->srcInfo, actions.get(action)));
        return new IR::MethodCallStatement(
            primitive->srcInfo, new IR::MethodCallExpression(primitive->srcInfo, method, args));
    }
    error(ErrorType::ERR_UNSUPPORTED, "Unsupported primitive %1%", primitive);
    return nullptr;
}

namespace {

bool isShift(const IR::Expression *e) { return e->is<IR::Shl>() || e->is<IR::Shr>(); }

/// Whether `e` is a number of no width: a literal, or arithmetic on such
/// numbers, a shift amount aside. `byField` is set where one is shifted by
/// a value that is no constant.
bool hasNoWidth(const IR::Expression *e, bool *byField) {
    if (const auto *constant = e->to<IR::Constant>())
        return constant->type != nullptr && constant->type->is<IR::Type_InfInt>();
    if (e->is<IR::Neg>() || e->is<IR::Cmpl>())
        return hasNoWidth(e->to<IR::Operation_Unary>()->expr, byField);
    if (isShift(e)) {
        const auto *shift = e->to<IR::Operation_Binary>();
        if (!hasNoWidth(shift->left, byField)) return false;
        if (!shift->right->is<IR::Constant>()) *byField = true;
        return true;
    }
    if (e->is<IR::Add>() || e->is<IR::Sub>() || e->is<IR::Mul>() || e->is<IR::BAnd>() ||
        e->is<IR::BOr>() || e->is<IR::BXor>()) {
        const auto *binary = e->to<IR::Operation_Binary>();
        return hasNoWidth(binary->left, byField) && hasNoWidth(binary->right, byField);
    }
    return false;
}

/// `e`, which has no width, with its numbers typed `type`.
const IR::Expression *typedNumbers(const IR::Type_Bits *type, const IR::Expression *e) {
    if (const auto *constant = e->to<IR::Constant>())
        return new IR::Constant(constant->srcInfo, type, constant->value, constant->base);
    if (const auto *unary = e->to<IR::Operation_Unary>()) {
        auto *copy = static_cast<IR::Operation_Unary *>(unary->clone());
        copy->expr = typedNumbers(type, unary->expr);
        copy->type = type;
        return copy;
    }
    const auto *binary = e->checkedTo<IR::Operation_Binary>();
    auto *copy = static_cast<IR::Operation_Binary *>(binary->clone());
    copy->left = typedNumbers(type, binary->left);
    if (!isShift(binary)) copy->right = typedNumbers(type, binary->right);
    copy->type = type;
    return copy;
}

}  // namespace

const IR::Expression *ProgramStructure::widthOfPlace(const IR::Type *type,
                                                     const IR::Expression *value) {
    const auto *bits = type != nullptr ? type->to<IR::Type_Bits>() : nullptr;
    bool byField = false;
    if (bits == nullptr || !hasNoWidth(value, &byField) || !byField) return value;
    return typedNumbers(IR::Type_Bits::get(bits->size, bits->isSigned), value);
}

const IR::Expression *ProgramStructure::castTo(const IR::Type *type, const IR::Expression *value,
                                              Util::SourceInfo srcInfo) {
    value = widthOfPlace(type, value);
    const auto *from = value->type ? value->type->to<IR::Type_Bits>() : nullptr;
    const auto *to = type->to<IR::Type_Bits>();
    if (from != nullptr && to != nullptr && from->size != to->size &&
        from->isSigned != to->isSigned) {
        // Where the target type is written, so is the width between.
        const auto *width = to->srcInfo.isValid()
                                ? IR::Type_Bits::get(to->srcInfo, to->size, from->isSigned)
                                : IR::Type_Bits::get(to->size, from->isSigned);
        value = new IR::Cast(srcInfo, width, value);
    }
    return new IR::Cast(srcInfo, type, value);
}

const IR::AssignmentStatement *ProgramStructure::assign(Util::SourceInfo srcInfo,
                                                        const IR::Expression *left,
                                                        const IR::Expression *right,
                                                        const IR::Type *type) {
    const IR::Expression *value = right;
    // No cast to a type the P4_14 type check could not infer: the front end
    // reports the mismatch at the user's source.
    if (type != nullptr && type != right->type && !type->is<IR::Type_Unknown>())
        value = castTo(type, value);
    return new IR::AssignmentStatement(srcInfo, left, value);
}

const IR::AssignmentStatement *ProgramStructure::sliceAssign(const IR::Primitive *primitive,
                                                             const IR::Expression *left,
                                                             const IR::Expression *right,
                                                             const IR::Expression *mask) {
    if (const auto *constant = mask->to<IR::Constant>()) {
        // Only a mask typed after a signed field counts as that field's bits.
        const auto *bitsType = constant->type ? constant->type->to<IR::Type_Bits>() : nullptr;
        big_int bits = maskBits(constant->value,
                                bitsType != nullptr && bitsType->isSigned ? bitsType->size : 0);
        if (bits < 0) {
            error(ErrorType::ERR_INVALID, "%1%: Negative mask not supported", mask);
            return nullptr;
        }
        if (bits != 0) {
            auto run = Util::findOnes(bits);
            if (run.runMask == bits) {
                auto slice = [&run](const IR::Expression *expression) {
                    return new IR::Slice(expression->srcInfo, expression,
                                         new IR::Constant(run.lastBit),
                                         new IR::Constant(run.firstBit));
                };
                // A value narrower than the bits taken is widened to the
                // field first, as the whole assignment would widen it.
                const auto *rightBits = right->type ? right->type->to<IR::Type_Bits>() : nullptr;
                if (rightBits != nullptr && rightBits->size <= run.lastBit &&
                    left->type != nullptr && left->type->is<IR::Type_Bits>())
                    right = castTo(left->type, right);
                return assign(primitive->srcInfo, slice(left), slice(right), nullptr);
            }
        }
    }
    const auto *type = left->type;
    bool castable = type != nullptr && !type->is<IR::Type_Unknown>();
    if (!sameBitsType(primitive, mask->type, type) && castable) mask = castTo(type, mask);
    if (!sameBitsType(primitive, right->type, type) && castable) right = castTo(type, right);
    auto *kept = new IR::BAnd(left->srcInfo, left, new IR::Cmpl(mask));
    auto *taken = new IR::BAnd(right->srcInfo, right, mask);
    auto *value = new IR::BOr(mask->srcInfo, kept, taken);
    return assign(primitive->srcInfo, left, value, type);
}

bool ProgramStructure::sameBitsType(const IR::Node *errorPosition, const IR::Type *left,
                                    const IR::Type *right) {
    if (left == nullptr || right == nullptr) return false;
    if (left->node_type_name() != right->node_type_name()) return false;
    if (const auto *leftBits = left->to<IR::Type_Bits>()) {
        const auto *rightBits = right->to<IR::Type_Bits>();
        return leftBits->size == rightBits->size && leftBits->isSigned == rightBits->isSigned;
    }
    error(ErrorType::ERR_TYPE_ERROR, "%1%: operation only defined for bit/int types",
          errorPosition);
    return true;
}

bool ProgramStructure::isSaturatedField(const IR::Expression *expression) {
    const auto *member = expression->to<IR::Member>();
    if (member == nullptr || member->expr->type == nullptr) return false;
    const auto *type = member->expr->type->to<IR::Type_StructLike>();
    if (type == nullptr) return false;
    const auto *declaration = type->fields.getDeclaration(member->member.name);
    const auto *field = declaration ? declaration->to<IR::StructField>() : nullptr;
    if (field == nullptr) return false;
    for (const auto *annotation : field->annotations)
        if (annotation->name.name == saturatingAnnotation) return true;
    return false;
}

const IR::PathExpression *ProgramStructure::paramReference(const IR::Parameter *param) {
    auto *result = new IR::PathExpression(param->name);
    const auto *typeName = param->type->checkedTo<IR::Type_Name>();
    const auto *p414Type = types.get(typeName->path->name.name);
    result->type = p414Type ? static_cast<const IR::Type *>(p414Type) : param->type;
    return result;
}

namespace {

// The member of the field-list enum that names a preserved list.
const IR::Member *fieldListMember(cstring enumName, const IR::ID &list) {
    auto *enumType = new IR::TypeNameExpression(new IR::Type_Name(new IR::Path(IR::ID(enumName))));
    return new IR::Member(enumType, list);
}

// `open` holds the lists being searched, so that a list that contains
// itself ends the search instead of repeating it.
bool fieldInList(const ProgramStructure &structure, cstring typeName, cstring fieldName,
                 const IR::FieldList *list, std::set<const IR::FieldList *> &open) {
    LOG_PROGRAM_STRUCTURE(3, "Checking " << typeName << "." << fieldName << " in " << list);
    if (!open.insert(list).second) return false;
    bool found = false;
    for (const auto *element : list->fields) {
        if (const auto *member = element->to<IR::Member>()) {
            if (member->member.name != fieldName) continue;
            const auto *baseType = member->expr->type;
            INTERNAL_CHECK(baseType != nullptr, "%1%: field without a type", member);
            const auto *structLike = baseType->to<IR::Type_StructLike>();
            found = structLike != nullptr && structLike->name.name == typeName;
        } else if (const auto *instance = element->to<IR::ConcreteHeaderRef>()) {
            const auto *type = instance->ref->type;
            INTERNAL_CHECK(type != nullptr, "%1%: instance without a type", instance);
            found = type->name.name == typeName && type->fields.getDeclaration(fieldName) != nullptr;
        } else if (const auto *item = element->to<IR::HeaderStackItemRef>()) {
            // One element of a stack: the whole header of the stack's type.
            const auto *type = item->type ? item->type->to<IR::Type_StructLike>() : nullptr;
            found = type != nullptr && type->name.name == typeName &&
                    type->fields.getDeclaration(fieldName) != nullptr;
        } else if (const auto *path = element->to<IR::PathExpression>()) {
            const auto *nested = structure.fieldLists.get(path->path->name.name);
            if (nested == nullptr)
                INTERNAL_BUG("%1%: unexpected expression in field list", element);
            // A nested list without the field leaves the later elements to look at.
            found = fieldInList(structure, typeName, fieldName, nested, open);
        } else if (element->is<IR::Constant>()) {
            continue;
        } else {
            INTERNAL_BUG("%1%: unexpected expression in field list", element);
        }
        if (found) break;
    }
    open.erase(list);
    return found;
}

}  // namespace

bool ProgramStructure::isFieldInList(cstring typeName, cstring fieldName,
                                     const IR::FieldList *list) const {
    std::set<const IR::FieldList *> open;
    return fieldInList(*this, typeName, fieldName, list, open);
}

const IR::Vector<IR::Expression> *ProgramStructure::listIndexes(cstring typeName,
                                                                cstring fieldName) const {
    IR::Vector<IR::Expression> *result = nullptr;
    for (const auto *list : preservedFieldLists) {
        if (!isFieldInList(typeName, fieldName, list)) continue;
        if (result == nullptr) result = new IR::Vector<IR::Expression>();
        result->push_back(fieldListMember(fieldListsEnum, list->name));
    }
    return result;
}

const IR::Expression *ProgramStructure::listIndex(const IR::Expression *fieldList) const {
    if (const auto *path = fieldList->to<IR::PathExpression>())
        return new IR::Cast(IR::Type_Bits::get(8, false),
                            fieldListMember(fieldListsEnum, path->path->name));
    error(ErrorType::ERR_EXPECTED, "%1%: Expected a field list", fieldList);
    return nullptr;
}

const IR::Expression *ProgramStructure::convertFieldList(const IR::Expression *expression) {
    const auto *path = expression->to<IR::PathExpression>();
    if (path == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected a field list",
              namedInMessage(expression));
        return expression;
    }
    const auto *list = fieldLists.get(path->path->name.name);
    if (list == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: Expected a field list", expression);
        return expression;
    }
    ExpressionConverter converter(this);
    return converter.convert(list);
}

}  // namespace P4::P4V1
