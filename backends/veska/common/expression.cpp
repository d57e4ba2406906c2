#include "backends/veska/common/expression.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "backends/veska/common/helpers.h"
#include "frontends/p4/methodInstance.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::VESKA {

using Util::IJson;
using Util::JsonArray;
using Util::JsonObject;
using Util::JsonValue;

// ---------------------------------------------------------------- fix-up

ArithmeticFixup::ArithmeticFixup(TypeMap *typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("ArithmeticFixup");
}

const IR::Expression *ArithmeticFixup::fix(const IR::Expression *e, const IR::Type_Bits *type) {
    // An operation left as it was goes in as the input node itself, so that
    // what was recorded for it stays valid.
    const auto *original = getOriginal()->to<IR::Expression>();
    if (original != nullptr && *e == *original) e = original;
    unsigned width = static_cast<unsigned>(type->width_bits());
    const IR::Expression *result;
    if (type->isSigned) {
        result = new IR::IntMod(e->srcInfo, type, e, width);
    } else {
        auto *mask = new IR::Constant(type, Util::mask(width), 16);
        typeMap->setType(mask, type);
        result = new IR::BAnd(e->srcInfo, type, e, mask);
    }
    typeMap->setType(result, type);
    return result;
}

const IR::Expression *ArithmeticFixup::updateType(const IR::Expression *e) {
    const auto *original = getOriginal();
    if (*e == *original) return e;
    typeMap->setType(e, typeMap->getType(original, true));
    return e;
}

namespace {

bool keepsWidth(const IR::Operation_Binary *e) {
    return e->is<IR::BAnd>() || e->is<IR::BOr>() || e->is<IR::BXor>() || e->is<IR::AddSat>() ||
           e->is<IR::SubSat>();
}

/// A name, a literal or a field of one holds no operation that the fix-up
/// could change: most operands are such, and need no walk of their own.
bool holdsNoArithmetic(const IR::Expression *e) {
    while (const auto *member = e->to<IR::Member>()) e = member->expr;
    return e->is<IR::PathExpression>() || e->is<IR::Constant>() || e->is<IR::BoolLiteral>() ||
           e->is<IR::TypeNameExpression>();
}

}  // namespace

const IR::Node *ArithmeticFixup::postorder(IR::Expression *e) { return updateType(e); }

const IR::Node *ArithmeticFixup::postorder(IR::Operation_Binary *e) {
    const auto *type = typeMap->getType(getOriginal(), true);
    if (keepsWidth(e)) return updateType(e);
    if (const auto *bits = type->to<IR::Type_Bits>()) return fix(updateType(e), bits);
    return updateType(e);
}

// Negation, complement and casts share one rule.
#define FIX_UNARY(CLASS)                                                      \
    const IR::Node *ArithmeticFixup::postorder(CLASS *e) {                    \
        const auto *type = typeMap->getType(getOriginal(), true);             \
        if (const auto *bits = type->to<IR::Type_Bits>()) return fix(updateType(e), bits); \
        return updateType(e);                                                 \
    }
FIX_UNARY(IR::Neg)
FIX_UNARY(IR::Cmpl)
FIX_UNARY(IR::Cast)
#undef FIX_UNARY

// ---------------------------------------------------------------- helpers

namespace {

JsonObject *operand(const char *type, IJson *value) {
    auto *result = new JsonObject();
    result->emplace("type", type);
    result->emplace("value", value);
    return result;
}

JsonObject *hexstr(const big_int &value, unsigned bytes) {
    return operand("hexstr", new JsonValue(stringRepr(value, bytes)));
}

JsonArray *pair(IJson *first, cstring second) {
    auto *array = new JsonArray();
    array->append(first);
    array->append(second);
    return array;
}

JsonObject *field(cstring header, cstring name) { return fieldOperand(header, name); }

// {"op": op, "left": null, "right": right} as an expression.
JsonObject *unaryOp(const char *op, IJson *right) {
    auto *value = new JsonObject();
    value->emplace("op", op);
    value->emplace("left", static_cast<IJson *>(nullptr));
    value->emplace("right", right);
    return operand("expression", value);
}

JsonObject *d2b(IJson *right) { return unaryOp("d2b", right); }

// The "value" member of an object, or the JSON itself.
IJson *valueOf(IJson *json) {
    if (auto *object = json ? json->to<JsonObject>() : nullptr) {
        auto found = object->find("value");
        return found == object->end() ? nullptr : found->second;
    }
    return json;
}

bool isStructLike(const IR::Type *type) { return type && type->is<IR::Type_StructLike>(); }

const char *stackKind(const IR::Type_Array *stack) {
    return stack->elementType->is<IR::Type_HeaderUnion>() ? "header_union_stack"
                                                          : "header_stack";
}

unsigned byteWidth(const IR::Type *type) {
    int width = type ? type->width_bits() : 0;
    return width <= 0 ? 0 : static_cast<unsigned>((width + 7) / 8);
}

int asInt(const IR::Constant *constant) {
    if (constant->fitsInt()) return static_cast<int>(constant->value);
    error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
    return constant->value < 0 ? INT_MIN : INT_MAX;
}

}  // namespace

// ---------------------------------------------------------------- converter

ExpressionConverter::ExpressionConverter(ReferenceMap *refMap, TypeMap *typeMap,
                                         PortableProgramStructure *structure, cstring scalarsName,
                                         cstring scalarsTypeName)
    : refMap(refMap),
      typeMap(typeMap),
      structure(structure),
      corelib(P4CoreLibrary::instance()),
      scalarsName(scalarsName),
      scalarsTypeName(scalarsTypeName) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("ExpressionConverter");
}

void ExpressionConverter::dumpRecorded() const {
    if (!LOGGING(3)) return;
    std::vector<std::pair<const IR::Expression *, IJson *>> recorded(resultMap.begin(),
                                                                     resultMap.end());
    std::sort(recorded.begin(), recorded.end(),
              [](const auto &a, const auto &b) { return a.first->id < b.first->id; });
    for (const auto &entry : recorded)
        LOG3(" " << entry.first << " " << static_cast<const void *>(entry.second));
}

IJson *ExpressionConverter::get(const IR::Expression *e) const {
    auto found = resultMap.find(e);
    if (found != resultMap.end()) return found->second;
    LOG3("Looking up " << e);
    dumpRecorded();
    error(ErrorType::ERR_UNSUPPORTED, "%1%: could not convert expression to Json", e);
    return nullptr;
}

void ExpressionConverter::mapExpression(const IR::Expression *e, IJson *json) {
    if (resultMap.count(e)) return;
    LOG3("Mapping " << e << " to " << (json ? json->toString() : cstring("null"_cs)));
    resultMap.emplace(e, json);
}

bool isOperand(const IJson *json, const char *type) {
    const auto *object = json != nullptr ? json->to<JsonObject>() : nullptr;
    if (object == nullptr || !object->contains("type")) return false;
    const auto *kind = object->getAs<JsonValue>("type");
    return kind != nullptr && *kind == type;
}

IJson *ExpressionConverter::fixLocal(IJson *json) const {
    if (json == nullptr) return new JsonValue();
    auto *object = json->to<JsonObject>();
    if (object == nullptr) return json;
    if (!isOperand(object, "runtime_data")) return json;
    auto found = object->find("value");
    IJson *local = operand("local", found == object->end() ? nullptr : found->second);
    auto isSigned = signedParams.find(json);
    if (isSigned == signedParams.end()) return local;
    // A negative value arrives as its two's-complement bits.
    auto *value = new JsonObject();
    value->emplace("op", "two_comp_mod");
    value->emplace("left", local);
    value->emplace("right", hexstr(isSigned->second, 0));
    return operand("expression", value);
}

bool ExpressionConverter::isArrayIndexRuntime(const IR::Expression *e) {
    const auto *member = e->to<IR::Member>();
    if (member == nullptr) return false;
    const auto *base = member->expr;
    // A field of a member header of a union element: the element is indexed.
    if (const auto *unionMember = base->to<IR::Member>();
        unionMember && unionMember->expr->is<IR::ArrayIndex>())
        base = unionMember->expr;
    const auto *index = base->to<IR::ArrayIndex>();
    return index != nullptr && !index->right->is<IR::Constant>();
}

bool ExpressionConverter::isRuntimeTarget(const IR::Expression *e) {
    const auto *element = e->to<IR::ArrayIndex>();
    return isArrayIndexRuntime(e) || (element != nullptr && !element->right->is<IR::Constant>());
}

const IR::Parameter *ExpressionConverter::enclosingParamReference(const IR::Expression *e) {
    INTERNAL_CHECK(e != nullptr, "Null expression");
    const auto *path = e->to<IR::PathExpression>();
    if (path == nullptr) return nullptr;
    const auto *decl = refMap->getDeclaration(path->path, false);
    const auto *param = decl ? decl->to<IR::Parameter>() : nullptr;
    if (param == nullptr || structure == nullptr) return nullptr;
    return structure->nonActionParameters.count(param) ? param : nullptr;
}

IJson *ExpressionConverter::convert(const IR::Expression *e, bool doFixup, bool wrap,
                                    bool convertBool) {
    const IR::Expression *expression = e;
    if (doFixup && !holdsNoArithmetic(e)) {
        ArithmeticFixup fixup(typeMap);
        const auto *fixed = e->apply(fixup);
        INTERNAL_CHECK(fixed != nullptr, "%1%: fix-up gave no expression", e);
        expression = fixed->to<IR::Expression>();
        INTERNAL_CHECK(expression != nullptr, "%1%: fix-up gave no expression", e);
    }
    expression->apply(*this);
    auto found = resultMap.find(expression);
    IJson *result = found == resultMap.end() ? nullptr : found->second;
    if (result == nullptr) {
        error(ErrorType::ERR_UNSUPPORTED_ON_TARGET, "%1%: Could not generate code for expression",
              e);
        return new JsonValue();
    }
    // A lookahead gives the packet's bits, already the value a boolean field
    // holds; the NIC takes a lookahead only as a whole source.
    if (convertBool && typeMap->getType(e, true)->is<IR::Type_Boolean>() &&
        !isOperand(result, "lookahead"))
        result = unaryOp("b2d", result);
    // An operation refused above left an object without a type.
    if (wrap && (isOperand(result, "expression") || isOperand(result, "stack_field")))
        result = operand("expression", result);
    return result;
}

IJson *ExpressionConverter::convertSelectorInput(const IR::Expression *e) {
    bool simple = simpleExpressionsOnly;
    simpleExpressionsOnly = true;
    IJson *result = convert(e, true, true, false);
    simpleExpressionsOnly = simple;
    // The target hashes whole fields only (a slice converts to a masked
    // field): the mid end reads any other input into a variable first.
    if (!isOperand(result, "field"))
        error(ErrorType::ERR_UNSUPPORTED_ON_TARGET, "%1%: expression too complex for this target",
              e);
    return result;
}

IJson *ExpressionConverter::convertLeftValue(const IR::Expression *e) {
    leftValue = true;
    ArithmeticFixup fixup(typeMap);
    const auto *fixed = e->apply(fixup);
    const auto *expression = fixed ? fixed->to<IR::Expression>() : nullptr;
    INTERNAL_CHECK(expression != nullptr, "%1%: fix-up gave no expression", e);
    expression->apply(*this);
    auto found = resultMap.find(expression);
    if (found == resultMap.end() || found->second == nullptr) {
        leftValue = false;
        INTERNAL_BUG("%1%: Could not convert expression", e);
    }
    leftValue = false;
    return found->second;
}

IJson *ExpressionConverter::convertRuntimeTarget(const IR::Expression *e) {
    leftValue = true;
    auto *result = convert(e, true, true, false);
    leftValue = false;
    return result;
}

IJson *ExpressionConverter::convertWriteTarget(const IR::Expression *e) {
    return isRuntimeTarget(e) ? convertRuntimeTarget(e) : convertLeftValue(e);
}

IJson *ExpressionConverter::convertWithConstantWidths(const IR::Expression *e) {
    withConstantWidths = true;
    auto *result = convert(e, true, true, false);
    withConstantWidths = false;
    return result;
}

void ExpressionConverter::postorder(const IR::Expression *e) {
    // A stack written out in place, indexed at run time or passed whole: the
    // target names stacks of instances only.
    if (e->is<IR::HeaderStackExpression>()) {
        errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                       "%1%%2%: a header stack written out as a value is not supported on this "
                       "target",
                       e);
        mapExpression(e, new JsonValue());
        return;
    }
    INTERNAL_BUG("%1%: Unhandled case", e);
}

void ExpressionConverter::postorder(const IR::Constant *e) { mapExpression(e, literal(e)); }

JsonObject *ExpressionConverter::literal(const IR::Constant *e) const {
    const auto *bits = e->type->to<IR::Type_Bits>();
    auto *result = hexstr(e->value, byteWidth(bits));
    if (withConstantWidths) result->emplace("bitwidth", bits ? bits->width_bits() : 0);
    return result;
}

void ExpressionConverter::postorder(const IR::BoolLiteral *e) {
    mapExpression(e, operand("bool", new JsonValue(e->value)));
}

void ExpressionConverter::postorder(const IR::StringLiteral *e) {
    mapExpression(e, operand("string", new JsonValue(e->value)));
}

void ExpressionConverter::postorder(const IR::Cast *e) {
    // The fix-up has made width changes explicit.
    IJson *inner = get(e->expr);
    const auto *type = typeMap->getType(e, false);
    const auto *bits = type ? type->to<IR::Type_Bits>() : nullptr;
    if (signedParams.count(inner) && (bits == nullptr || !bits->isSigned)) {
        // The same bits, read as unsigned from here on.
        auto *object = inner->to<JsonObject>();
        auto found = object->find("value");
        inner = operand("runtime_data", found == object->end() ? nullptr : found->second);
    }
    mapExpression(e, inner);
}

void ExpressionConverter::postorder(const IR::PathExpression *e) {
    const auto *decl = refMap->getDeclaration(e->path, true);
    if (const auto *param = decl->to<IR::Parameter>()) {
        if (structure && structure->nonActionParameters.count(param)) {
            const auto *type = typeMap->getType(param, true);
            if (isStructLike(type)) {
                IJson *result = convertParam(param, cstring::empty);
                if (result == nullptr) result = operand("header", new JsonValue(param->name.name));
                mapExpression(e, result);
            } else {
                mapExpression(e, new JsonValue(param->name.name));
            }
            return;
        }
        unsigned index = 0;
        if (structure) {
            auto found = structure->parameterIndex.find(param);
            if (found != structure->parameterIndex.end()) index = found->second;
        }
        auto *data = operand("runtime_data", new JsonValue(index));
        const auto *type = typeMap->getType(param, true);
        if (const auto *bits = type->to<IR::Type_Bits>(); bits && bits->isSigned)
            signedParams.emplace(data, static_cast<unsigned>(bits->width_bits()));
        mapExpression(e, data);
        return;
    }
    // A block annotated disable_optimization leaves the name of a constant
    // unfolded: it stands for its value.
    if (const auto *named = decl->to<IR::Declaration_Constant>()) {
        if (const auto *value = named->initializer->to<IR::Constant>())
            mapExpression(e, literal(value));
        return;
    }
    const auto *var = decl->to<IR::Declaration_Variable>();
    if (var == nullptr) return;
    LOG3("Variable to json " << var);
    cstring name = var->name.name;
    const auto *type = typeMap->getType(var, true);
    IJson *result;
    if (type->is<IR::Type_HeaderUnion>()) {
        result = operand("header_union", new JsonValue(name));
    } else if (isStructLike(type)) {
        result = operand("header", new JsonValue(name));
    } else if (type->is<IR::Type_Bits>() ||
               (type->is<IR::Type_Boolean>() && (leftValue || simpleExpressionsOnly))) {
        result = field(scalarsName, name);
    } else if (type->is<IR::Type_Varbits>()) {
        result = field(name, "field"_cs);
    } else if (type->is<IR::Type_Boolean>()) {
        result = d2b(field(scalarsName, name));
    } else if (const auto *stack = type->to<IR::Type_Array>()) {
        result = operand(stackKind(stack), new JsonValue(name));
    } else if (type->is<IR::Type_Error>()) {
        result = field(scalarsName, name);
    } else {
        INTERNAL_BUG("%1%: type not yet handled", type);
    }
    mapExpression(e, result);
}

void ExpressionConverter::postorder(const IR::Operation_Binary *e) { binary(e); }

JsonObject *ExpressionConverter::startOperation(const IR::Expression *e, cstring op) {
    // Recorded at once, so that a failure below still leaves a result.
    auto *result = new JsonObject();
    mapExpression(e, result);
    if (simpleExpressionsOnly) {
        error(ErrorType::ERR_UNSUPPORTED_ON_TARGET, "%1%: expression too complex for this target",
              e);
        return nullptr;
    }
    auto *value = new JsonObject();
    result->emplace("type", "expression");
    result->emplace("value", value);
    value->emplace("op", op);
    return value;
}

void ExpressionConverter::binary(const IR::Operation_Binary *e) {
    cstring op = e->getStringOp();
    if (op == "&&") op = "and"_cs;
    if (op == "||") op = "or"_cs;
    auto *value = startOperation(e, op);
    if (value == nullptr) return;
    // The target compares values only, not headers, structs or stacks: the
    // mid end's comparison of them field by field may have been excluded.
    if (e->is<IR::Equ>() || e->is<IR::Neq>()) {
        const auto *type = typeMap->getType(e->left, true);
        if (type->is<IR::Type_StructLike>() || type->is<IR::Type_Array>() ||
            type->is<IR::Type_BaseList>() || type->is<IR::Type_SpecializedCanonical>()) {
            // Quoted as written: the mid end may have put the values in.
            errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                           "%1%%2%: headers, structs, stacks and lists are compared field by "
                           "field only by SimplifyComparisons, which cannot be excluded here",
                           e);
            return;
        }
    }
    // The target compares variable-length fields as numbers, blind to their
    // lengths: a field holding one zero byte would equal an empty one.
    if ((e->is<IR::Equ>() || e->is<IR::Neq>()) &&
        typeMap->getType(e->left, true)->is<IR::Type_Varbits>()) {
        // Quoted by place: a comparison of whole headers reaches here field by
        // field, under the compiler's names of the headers.
        error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
              "%1%comparing variable-length fields is not supported on this target: it compares "
              "their bits only, not their lengths",
              e->srcInfo);
        return;
    }
    auto *left = get(e->left);
    if (left == nullptr) return;
    value->emplace("left", fixLocal(left));
    auto *right = get(e->right);
    if (right == nullptr) return;
    value->emplace("right", fixLocal(right));
}

void ExpressionConverter::postorder(const IR::Operation_Unary *e) {
    cstring op = e->getStringOp();
    if (op == "!") op = "not"_cs;
    auto *value = startOperation(e, op);
    if (value == nullptr) return;
    value->emplace("left", static_cast<IJson *>(nullptr));
    auto *right = get(e->expr);
    if (right == nullptr) return;
    value->emplace("right", fixLocal(right));
}

void ExpressionConverter::postorder(const IR::Mux *e) {
    auto *value = startOperation(e, "?"_cs);
    if (value == nullptr) return;
    auto *left = get(e->e1);
    if (left == nullptr) return;
    value->emplace("left", fixLocal(left));
    auto *right = get(e->e2);
    if (right == nullptr) return;
    value->emplace("right", fixLocal(right));
    auto *cond = get(e->e0);
    if (cond == nullptr) return;
    value->emplace("cond", fixLocal(cond));
}

void ExpressionConverter::saturated_binary(const IR::Operation_Binary *e) {
    const auto *type = typeMap->getType(e, true)->to<IR::Type_Bits>();
    INTERNAL_CHECK(type != nullptr, "saturated arithmetic requires bit types");
    auto *result = new JsonObject();
    mapExpression(e, result);
    auto *sum = new JsonObject();
    sum->emplace("op", e->getStringOp() == "|+|" ? "+" : "-");
    sum->emplace("left", fixLocal(get(e->left)));
    sum->emplace("right", fixLocal(get(e->right)));
    auto *value = new JsonObject();
    value->emplace("op", type->isSigned ? "sat_cast" : "usat_cast");
    value->emplace("left", operand("expression", sum));
    value->emplace("right", hexstr(type->width_bits(), 0));
    result->emplace("type", "expression");
    result->emplace("value", value);
}

void ExpressionConverter::postorder(const IR::IntMod *e) {
    auto *result = new JsonObject();
    mapExpression(e, result);
    auto *value = new JsonObject();
    result->emplace("type", "expression");
    result->emplace("value", value);
    value->emplace("op", "two_comp_mod");
    auto *left = get(e->expr);
    if (left == nullptr) return;
    value->emplace("left", fixLocal(left));
    value->emplace("right", hexstr(e->width, 0));
}

void ExpressionConverter::postorder(const IR::Slice *e) {
    auto *sliced = get(e->e0);
    if (sliced == nullptr) return;
    unsigned high = e->getH(), low = e->getL();
    unsigned bytes = byteWidth(typeMap->getType(e, false) ? typeMap->getType(e, false) : e->type);
    IJson *left = sliced;
    if (low != 0) {
        // The slice's bits are shifted down first, so that the mask of its
        // own width applies.
        auto *shift = new JsonObject();
        shift->emplace("op", ">>");
        shift->emplace("left", sliced);
        shift->emplace("right", hexstr(low, 0));
        left = operand("expression", shift);
    }
    auto *value = new JsonObject();
    value->emplace("op", "&");
    value->emplace("left", left);
    value->emplace("right", hexstr(Util::mask(high - low + 1), bytes));
    mapExpression(e, operand("expression", value));
}

void ExpressionConverter::listOf(const IR::Expression *e,
                                 const std::vector<const IR::Expression *> &elements) {
    auto *result = new JsonArray();
    mapExpression(e, result);
    if (simpleExpressionsOnly) {
        error(ErrorType::ERR_UNSUPPORTED_ON_TARGET, "%1%: expression too complex for this target",
              e);
        return;
    }
    for (const auto *element : elements) {
        auto *json = get(element);
        if (json == nullptr) return;
        result->append(json);
    }
}

void ExpressionConverter::postorder(const IR::ListExpression *e) {
    listOf(e, std::vector<const IR::Expression *>(e->components.begin(), e->components.end()));
}

void ExpressionConverter::postorder(const IR::StructExpression *e) {
    listOf(e, structValues(e, typeMap));
}

void ExpressionConverter::postorder(const IR::MethodCallExpression *e) {
    auto *instance = MethodInstance::resolve(e, refMap, typeMap);
    if (const auto *em = instance ? instance->to<ExternMethod>() : nullptr) {
        if (em->originalExternType->name.name == corelib.packetIn.name &&
            em->method->name.name == corelib.packetIn.lookahead.name) {
            if (e->typeArguments->size() != 1) {
                error(ErrorType::ERR_INVALID, "Expected 1 type parameter for %1%", em->method);
                if (e->typeArguments->empty()) return;
            }
            const auto *type = typeMap->getTypeType(e->typeArguments->at(0), true);
            int width = type->width_bits();
            INTERNAL_CHECK(width >= 1, "%1%: unknown width", e);
            bool first = resultMap.count(e) == 0;
            auto *value = new JsonArray();
            value->append(new JsonValue(0));
            value->append(new JsonValue(width));
            mapExpression(e, operand("lookahead", value));
            // The target reads a lookahead only whole, as a source or a key,
            // not as the operand of an operation (quoted as written: a slice
            // of it is a cast or a shift by now).
            const auto *context = getContext();
            const IR::Node *parent = context != nullptr ? context->node : nullptr;
            if (first && parent != nullptr && parent->is<IR::Operation>())
                errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                               "%1%%2%: expression too complex for this target", parent);
            return;
        }
    } else if (const auto *bim = instance ? instance->to<BuiltInMethod>() : nullptr) {
        if (bim->name.name == IR::Type_Header::isValid) {
            auto *l = get(bim->appliedTo);
            if (l == nullptr) return;
            if (typeMap->getType(bim->appliedTo, true)->is<IR::Type_HeaderUnion>()) {
                mapExpression(e, unaryOp("valid_union", l));
                return;
            }
            // The target names a member of a union stack's last element by
            // its fields only.
            if (isOperand(l, "union_stack_field")) {
                // Quoted as written: a stack of a nested struct has the
                // flattened name.
                errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                               "%1%%2%: the validity of a member of the \"last\" element of a "
                               "header union stack is not supported on this target; only its "
                               "fields can be read",
                               e);
                mapExpression(e, new JsonValue());
                return;
            }
            // An element of a stack at a run-time index is an expression,
            // which has no fields to name: its validity is asked with "valid".
            if (valueOf(l)->is<JsonObject>()) {
                mapExpression(e, unaryOp("valid", l));
                return;
            }
            IJson *result = operand("field", pair(valueOf(l), V1ModelProperties::validField));
            if (!simpleExpressionsOnly && !leftValue) result = d2b(result);
            mapExpression(e, result);
            return;
        }
    }
    // Quoted as written: the arguments are in temporaries by now. The
    // empty result keeps the conversion from failing a second time.
    errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET, "%1%%2%: not supported", e);
    mapExpression(e, new JsonValue());
}

bool ExpressionConverter::preorder(const IR::ArrayIndex *e) {
    if (!leftValue) return true;
    // The index of a written element is a value: a boolean in it is read
    // as one, as anywhere else.
    visit(e->left, "left");
    leftValue = false;
    visit(e->right, "right");
    leftValue = true;
    postorder(e);
    return false;
}

void ExpressionConverter::postorder(const IR::ArrayIndex *e) {
    LOG2("left: " << e->left << " right: " << e->right);
    cstring name;
    if (const auto *member = e->left->to<IR::Member>()) {
        const auto *type = typeMap->getType(member->expr, true);
        const auto *st = type->to<IR::Type_StructLike>();
        INTERNAL_CHECK(st != nullptr, "%1%: expected a struct", type);
        const auto *f = st->fields.getDeclaration<IR::StructField>(member->member.name);
        INTERNAL_CHECK(f != nullptr, "%1%: no field %2%", st, member->member);
        name = f->controlPlaneName();
    } else if (const auto *path = e->left->to<IR::PathExpression>()) {
        name = path->path->name.name;
    } else if (e->left->is<IR::HeaderStackExpression>()) {
        // Refused as it was converted; a value stands in, said nothing of.
        mapExpression(e, new JsonValue());
        return;
    } else {
        INTERNAL_BUG("%1%: unexpected header stack expression", e->left);
    }
    if (const auto *index = e->right->to<IR::Constant>()) {
        // An element of a stack of unions is a union: "header" would name
        // an instance that does not exist.
        bool unions = typeMap->getType(e, true)->is<IR::Type_HeaderUnion>();
        mapExpression(e, operand(unions ? "header_union" : "header",
                                 new JsonValue(cstring(name.string() + "[" +
                                                       std::to_string(asInt(index)) + "]"))));
        return;
    }
    auto found = resultMap.find(e->right);
    if (found == resultMap.end() || found->second == nullptr) {
        LOG2("Looking up " << e->right);
        dumpRecorded();
        INTERNAL_BUG("%1%: Runtime array index json generation failed", e->right);
    }
    bool unions = typeMap->getType(e, true)->is<IR::Type_HeaderUnion>();
    auto *value = new JsonObject();
    value->emplace("op", unions ? "dereference_union_stack" : "dereference_header_stack");
    value->emplace("left",
                   operand(unions ? "header_union_stack" : "header_stack", new JsonValue(name)));
    // An action parameter inside an expression is a "local" operand.
    value->emplace("right", fixLocal(found->second));
    mapExpression(e, operand("expression", value));
}

std::optional<unsigned> errorConstantCode(const IR::Member *member, TypeMap *typeMap,
                                          const ProgramStructure *structure) {
    if (!member->expr->is<IR::TypeNameExpression>()) return std::nullopt;
    const auto *errorType = typeMap->getTypeType(member->expr, true)->to<IR::Type_Error>();
    const auto *decl = errorType ? errorType->members.getDeclaration(member->member.name) : nullptr;
    if (decl == nullptr) return std::nullopt;
    auto found = structure->errorCodes.find(decl);
    INTERNAL_CHECK(found != structure->errorCodes.end(), "%1%: error without a code", member);
    return found->second;
}

bool ExpressionConverter::namesElementField(const IR::Member *element) const {
    const auto *context = getContext();
    const auto *parent = context ? context->node->to<IR::Member>() : nullptr;
    if (parent == nullptr || parent->expr != element) return false;
    const auto *stack = typeMap->getType(element->expr, true)->to<IR::Type_Array>();
    const auto *elementType = stack ? stack->elementType : nullptr;
    if (elementType != nullptr && !elementType->is<IR::Type_StructLike>())
        elementType = typeMap->getTypeType(elementType, true);
    const auto *fields = elementType ? elementType->to<IR::Type_StructLike>() : nullptr;
    return fields != nullptr &&
           fields->fields.getDeclaration<IR::StructField>(parent->member.name) != nullptr;
}

void ExpressionConverter::postorder(const IR::Member *e) {
    const auto *parentType = typeMap->getType(e->expr, true);
    const auto *type = typeMap->getType(e, true);
    cstring fieldName = e->member.name;
    const auto *st = parentType->to<IR::Type_StructLike>();
    const IR::StructField *structField = nullptr;
    if (st != nullptr) {
        structField = st->fields.getDeclaration<IR::StructField>(e->member.name);
        if (structField != nullptr) fieldName = structField->controlPlaneName();
    }
    // The position of the field, -1 when none has its control-plane name;
    // only a run-time index needs it, so the fields are not scanned
    // otherwise (a struct may have thousands).
    auto fieldIndex = [&]() {
        if (structField == nullptr) return 0;
        int position = 0;
        for (const auto *candidate : st->fields) {
            if (candidate->controlPlaneName() == fieldName) return position;
            position++;
        }
        return -1;
    };

    // A method of an extern instance: the call is what gets reported, as
    // not supported where it stands.
    if (type->is<IR::Type_Method>() &&
        (parentType->is<IR::Type_Extern>() || parentType->is<IR::Type_SpecializedCanonical>()))
        return;

    // error.X
    if (type->is<IR::Type_Error>() && e->expr->is<IR::TypeNameExpression>()) {
        auto code = errorConstantCode(e, typeMap, structure);
        INTERNAL_CHECK(code.has_value(), "%1%: error without a code", e);
        mapExpression(e, hexstr(*code, 0));
        return;
    }

    // A stack's size left unfolded (in a @disable_optimization block) is
    // its type's.
    if (const auto *stack = parentType->to<IR::Type_Array>();
        stack != nullptr && e->member.name == IR::Type_Array::arraySize && stack->sizeKnown()) {
        mapExpression(e, literal(new IR::Constant(type, stack->getSize())));
        return;
    }

    if (const auto *param = enclosingParamReference(e->expr)) {
        if (auto *special = convertParam(param, fieldName)) {
            // A flag of the standard metadata, such as "recirculated", is a
            // one-bit field: a condition needs it as a boolean.
            if (type->is<IR::Type_Boolean>() && !leftValue && !simpleExpressionsOnly)
                special = d2b(special);
            mapExpression(e, special);
            return;
        }
        IJson *result;
        if (const auto *stack = type->to<IR::Type_Array>()) {
            result = operand(stackKind(stack), new JsonValue(fieldName));
        } else if (type->is<IR::Type_HeaderUnion>()) {
            result = operand("header_union", new JsonValue(fieldName));
        } else if (parentType->is<IR::Type_HeaderUnion>()) {
            auto *l = get(e->expr);
            if (l == nullptr) return;
            cstring name = fieldName;
            auto *v = valueOf(l);
            if (l->is<JsonObject>() && v && v->is<JsonValue>() &&
                v->to<JsonValue>()->getKind() == JsonValue::String)
                name = cstring(v->to<JsonValue>()->getString().string() + "." + fieldName.string());
            result = operand("header", new JsonValue(name));
        } else if (st != nullptr && (type->is<IR::Type_Bits>() || type->is<IR::Type_Error>() ||
                                     type->is<IR::Type_Boolean>())) {
            LOG3("looking up field " << e->member.name);
            const auto *f = st->fields.getDeclaration<IR::StructField>(e->member.name);
            INTERNAL_CHECK(f != nullptr, "%1%: no field %2%", st, e->member);
            auto found = structure->scalarMetadataFields.find(f);
            INTERNAL_CHECK(found != structure->scalarMetadataFields.end(), "NULL name: %1%",
                           f->name);
            result = field(scalarsName, found->second);
            if (type->is<IR::Type_Boolean>() && !leftValue && !simpleExpressionsOnly)
                result = d2b(result);
        } else {
            result = operand("header", new JsonValue(fieldName));
        }
        mapExpression(e, result);
        return;
    }

    if (const auto *stackMember = e->expr->to<IR::Member>()) {
        if (typeMap->getType(stackMember->expr, true)->is<IR::Type_Array>()) {
            if (stackMember->member.name == IR::Type_Array::next) {
                // A method of the element (`next.isValid()`) is no field: the
                // element used as a whole is refused at its use.
                const cstring name = e->member.name;
                if (name != IR::Type_Header::isValid && name != IR::Type_Header::setValid &&
                    name != IR::Type_Header::setInvalid)
                    errorAsWritten(ErrorType::ERR_UNINITIALIZED,
                                   "%1%%2% uninitialized: next field read", stackMember);
            } else if (stackMember->member.name == IR::Type_Array::last) {
                auto *l = get(stackMember->expr);
                if (l == nullptr) return;
                // Of a union stack, this names a member header: its fields
                // are union stack fields.
                const auto *stack =
                    typeMap->getType(stackMember->expr, true)->to<IR::Type_Array>();
                const bool unions = stack->elementType->is<IR::Type_HeaderUnion>();
                // A union stack's member by the name "header_union_types"
                // lists and an extract into it gives, not a name annotation's.
                IJson *result = operand(unions ? "union_stack_field" : "stack_field",
                                        pair(valueOf(l), unions ? e->member.name : fieldName));
                // A boolean field holds a value, as any header's does.
                if (!unions && type->is<IR::Type_Boolean>() && !leftValue &&
                    !simpleExpressionsOnly)
                    result = d2b(result);
                mapExpression(e, result);
                return;
            }
        }
    }

    auto *l = get(e->expr);
    if (l == nullptr) return;
    // Of a value refused as it was converted (a lookahead is read only
    // whole, and was refused as this member's operand): a value stands in.
    if (const auto *value = l->to<JsonValue>();
        (value && value->getKind() == JsonValue::Null) || isOperand(l, "lookahead")) {
        mapExpression(e, new JsonValue());
        return;
    }

    if (parentType->is<IR::Type_HeaderUnion>()) {
        auto *object = l->to<JsonObject>();
        INTERNAL_CHECK(object != nullptr, "Not a JsonObject");
        auto *v = valueOf(object);
        INTERNAL_CHECK(v != nullptr, "%1%: no value", e->expr);
        if (auto *text = v->to<JsonValue>(); text && text->getKind() == JsonValue::String) {
            mapExpression(e, operand("header", new JsonValue(cstring(
                                                   text->getString().string() + "." +
                                                   fieldName.string()))));
            return;
        }
        if (v->is<JsonObject>()) {
            // A union element picked at run time: its member by position.
            auto *access = new JsonObject();
            access->emplace("op", "access_union_header");
            access->emplace("left", l);
            access->emplace("right", new JsonValue(fieldIndex()));
            mapExpression(e, operand("expression", access));
            return;
        }
        auto *array = v->to<JsonArray>();
        INTERNAL_CHECK(array != nullptr, "%1%: expected an array", e->expr);
        // A member of a union stack's element: by its own name, as
        // "header_union_types" lists it.
        auto *copy = array->clone();
        copy->append(e->member.name);
        mapExpression(e, operand("union_stack_field", copy));
        return;
    }

    if (parentType->is<IR::Type_Array>() && e->member.name == IR::Type_Array::lastIndex) {
        mapExpression(e, unaryOp("last_stack_index", l));
        return;
    }

    if (parentType->is<IR::Type_Array>() &&
        (e->member.name == IR::Type_Array::next || e->member.name == IR::Type_Array::last) &&
        !namesElementField(e))
        // The target fills a stack's next element by extracting into it and
        // reads fields of its last one, and has no name for either element
        // as a whole (to copy, test or change it).
        // Quoted as written: a stack of a nested struct has the flattened
        // name.
        errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                       "%1%%2%: the \"%3%\" element of a header stack as a whole is not "
                       "supported on this target; only an extract fills the next element, and "
                       "only the fields of the last one can be read",
                       e, e->member.name);

    const char *kind = parentType->is<IR::Type_Array>() ? "stack_field" : "field";
    bool runtime = isArrayIndexRuntime(e);
    auto *result = new JsonObject();
    JsonArray *fields = nullptr;
    if (!runtime) {
        fields = new JsonArray();
        result->emplace("type", kind);
        result->emplace("value", fields);
    }
    if (auto *object = l->to<JsonObject>()) {
        auto found = object->find("value");
        INTERNAL_CHECK(found != object->end(), "%1%: no value", e->expr);
        auto *v = found->second;
        if (auto *array = v ? v->to<JsonArray>() : nullptr) {
            INTERNAL_CHECK(array->size() == 2, "expected 2 elements");
            auto *second = array->at(1) ? array->at(1)->to<JsonValue>() : nullptr;
            INTERNAL_CHECK(second && second->getKind() == JsonValue::String, "expected a value");
            INTERNAL_CHECK(fields != nullptr, "%1%: missing field array", e);
            const auto *kind =
                object->contains("type"_cs) ? object->getAs<JsonValue>("type"_cs) : nullptr;
            if (kind != nullptr && *kind == "union_stack_field") {
                // A field of a member of the last element of a union stack:
                // the stack, the member and the field, with no instance name.
                auto *copy = array->clone();
                copy->append(fieldName);
                mapExpression(e, operand("union_stack_field", copy));
                return;
            }
            fields->append(array->at(0));
            fields->append(cstring(second->getString().string() + "." + fieldName.string()));
        } else if (auto *text = v ? v->to<JsonValue>() : nullptr;
                   text && text->getKind() == JsonValue::String) {
            INTERNAL_CHECK(fields != nullptr, "%1%: missing field array", e);
            fields->append(text);
            fields->append(fieldName);
        } else if (v && v->is<JsonObject>() && runtime) {
            int index = fieldIndex();
            if (index == -1)
                error(ErrorType::ERR_INVALID,
                      "VESKA: Struct has no field for runtime index computation %1%", e);
            auto *access = new JsonObject();
            access->emplace("op", "access_field");
            access->emplace("left", l);
            access->emplace("right", new JsonValue(index));
            result->emplace("type", "expression");
            result->emplace("value", access);
        } else {
            INTERNAL_CHECK(!runtime, "%1%: missing field array", e);
            // The value names no instance (a conditional header, say): the
            // target has no form for its field, and an empty one would only
            // be refused by the loader. Quoted as written: the compiler's
            // form of a literal drops its types and folds its constants.
            Util::errorAsWrittenOnce(
                ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                "%1%%2%: a field of a computed value is not supported on this target", e);
            return;
        }
    } else if (l->is<JsonArray>()) {
        // A field of a literal the lowering left (one whose other
        // components call something): no instance holds it.
        Util::errorAsWrittenOnce(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                                 "%1%%2%: a field of a computed value is not supported on this "
                                 "target",
                                 e);
        mapExpression(e, new JsonValue());
        return;
    } else {
        INTERNAL_CHECK(fields != nullptr, "%1%: missing field array", e);
        fields->append(l);
        fields->append(fieldName);
    }
    IJson *converted = result;
    if (!simpleExpressionsOnly && !leftValue && type->is<IR::Type_Boolean>())
        converted = d2b(result);
    mapExpression(e, converted);
}

}  // namespace P4::VESKA
