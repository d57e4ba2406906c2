/*
 * Builds the JSON pieces that the converters share and keeps the names and ids in them consistent.
 * Small makers return a node already attached to its parent, which the caller goes on filling
 * through the pointer. Field lists and calculations from both ConversionContext and
 * ExternConverter end in appendFieldList and buildCalculation, which flatten structured P4 values
 * and draw ids from nextId. Expressions made up along the way must be given a type in the type map
 * before they are converted. Other functions find the members of header unions affected by a
 * change to one of them, and the context records claimed control-plane names to report clashes.
 */
#include "backends/veska/common/helpers.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/expression.h"
#include "frontends/common/parser_options.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/sharedInstanceNames.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::VESKA {

using Util::JsonArray;
using Util::JsonObject;
using Util::JsonValue;

const cstring MatchImplementation::selectorMatchTypeName = "selector"_cs;
const cstring MatchImplementation::rangeMatchTypeName = "range"_cs;
const cstring MatchImplementation::optionalMatchTypeName = "optional"_cs;
const cstring V1ModelProperties::jsonMetadataParameterName = "standard_metadata"_cs;
// A dollar sign cannot occur in a P4 identifier, so no field of a program can have this name.
const cstring V1ModelProperties::validField = "$valid$"_cs;

// Each name has its own sequence, starting at 0 and lasting for the whole process: nothing resets
// it between conversions.
unsigned nextId(cstring name) {
    // Keyed by text (cstring's order), created on first use.
    static std::map<cstring, uint32_t> counters;
    return counters[name]++;
}

// Hexadecimal text of a value, padded to `bytes` bytes, or as short as possible when `bytes` is 0.
// For example, 255 on 2 bytes gives "0x00ff", and -5 on 1 byte gives "-0x05": the sign stands
// before the prefix and takes no room in the width.
cstring stringRepr(const big_int &value, unsigned bytes) {
    std::string sign;
    big_int magnitude = value;
    // The sign is taken off first, because the remainder of a negative number would be negative
    // and could not index the digit table.
    if (magnitude < 0) {
        sign = "-";
        magnitude = -magnitude;
    }
    std::string digits;
    // The loop below produces no digit for zero.
    if (magnitude == 0) digits = "0";
    while (magnitude > 0) {
        unsigned digit = static_cast<unsigned>(magnitude % 16);
        // Digits come lowest first, hence the insertion at the front: 44 gives "c", then "2c".
        digits.insert(digits.begin(), "0123456789abcdef"[digit]);
        magnitude /= 16;
    }
    if (bytes != 0) {
        // Signed on purpose: 0x1ff on 1 byte has three digits and gives -1, which an unsigned type
        // would turn into a huge padding.
        long pad = 2L * bytes - static_cast<long>(digits.size());
        if (pad < 0) {
            // Worked out again from `value`, since the loop has divided `magnitude` down to zero.
            big_int shown = value < 0 ? big_int(-value) : value;
            INTERNAL_BUG("Cannot represent %1% on %2% bytes", shown, bytes);
        }
        digits.insert(0, static_cast<size_t>(pad), '0');
    }
    return cstring(sign + "0x" + digits);
}

// The primitive is in the array before it has parameters. A caller that gives up halfway leaves
// the unfinished object there; the one-argument form avoids this.
JsonObject *mkPrimitive(cstring name, JsonArray *appendTo) {
    auto *result = mkPrimitive(name);
    appendTo->append(result);
    return result;
}

JsonObject *mkPrimitive(cstring name) {
    auto *result = new JsonObject();
    result->emplace("op", name);
    return result;
}

JsonArray *mkParameters(JsonObject *object) { return mkArrayField(object, "parameters"_cs); }

// A field of 8 unsigned bits named `f` becomes ["f", 8, false]; the meaning of each part lies in
// its position.
JsonArray *fieldEntry(cstring name, unsigned width, bool isSigned) {
    auto *entry = new JsonArray();
    entry->append(name);
    entry->append(new JsonValue(width));
    entry->append(new JsonValue(isSigned));
    return entry;
}

// Names a field by two parts: header `h` and field `f` give {"type": "field", "value": ["h",
// "f"]}.
JsonObject *fieldOperand(cstring header, cstring name) {
    auto *value = new JsonArray();
    value->append(header);
    value->append(name);
    auto *operand = new JsonObject();
    operand->emplace("type", "field");
    operand->emplace("value", value);
    return operand;
}

// The key takes its place in the object now, while the array is still empty, so the order of calls
// fixes the order of keys in the output.
JsonArray *mkArrayField(JsonObject *object, cstring key) {
    auto *array = new JsonArray();
    object->emplace(key, array);
    return array;
}

// Picks the primitive that copies a whole value of this type. A stack is judged by its elements:
// an array of unions gives "assign_union_stack". Null means the type is none of these and needs an
// ordinary assignment.
cstring compositeAssignment(const IR::Type *type) {
    if (type->is<IR::Type_HeaderUnion>()) return "assign_union"_cs;
    if (type->is<IR::Type_Header>() || type->is<IR::Type_Struct>()) return "assign_header"_cs;
    if (const auto *stack = type->to<IR::Type_Array>())
        return stack->elementType->is<IR::Type_HeaderUnion>() ? "assign_union_stack"_cs
                                                              : "assign_header_stack"_cs;
    return cstring();
}

const IR::Annotation *findAnnotation(const IR::IAnnotated *node, cstring name) {
    for (const auto *annotation : node->getAnnotations())
        if (annotation->name.name == name) return annotation;
    return nullptr;
}

// The values of a struct expression in the order of the type's fields, not as written: for fields
// a, b, the expression {b = 2, a = 1} gives 1, 2. Consumers match values by position, so order
// matters.
std::vector<const IR::Expression *> structValues(const IR::StructExpression *e,
                                                 TypeMap *typeMap) {
    std::vector<const IR::Expression *> values;
    const auto *type = typeMap->getType(e, false);
    // A specialised generic type holds its fields in the substituted type.
    if (const auto *specialized = type ? type->to<IR::Type_SpecializedCanonical>() : nullptr)
        type = specialized->substituted;
    const auto *structType = type ? type->to<IR::Type_StructLike>() : nullptr;
    if (structType != nullptr && structType->fields.size() == e->components.size()) {
        for (const auto *field : structType->fields) {
            const auto *component =
                e->components.getDeclaration<IR::NamedExpression>(field->name.name);
            // A field without a component leaves `values` short, so the size test after the loop
            // fails and the written order is used.
            if (component == nullptr) break;
            values.push_back(component->expression);
        }
        if (values.size() == e->components.size()) return values;
        // Drops the partial result; otherwise the fallback would add those values a second time.
        values.clear();
    }
    for (const auto *component : e->components) values.push_back(component->expression);
    return values;
}

// Returns a list unchanged, turns a struct value or a struct-typed expression into a new list of
// its fields, and gives null for any other type. Only one level is opened: a nested struct stays a
// single component.
const IR::ListExpression *convertToList(const IR::Expression *e, TypeMap *typeMap) {
    if (const auto *list = e->to<IR::ListExpression>()) return list;
    const auto *type = typeMap->getType(e, true);
    const auto *structType = type->to<IR::Type_StructLike>();
    if (structType == nullptr) return nullptr;
    auto *list = new IR::ListExpression(IR::Vector<IR::Expression>());
    if (const auto *se = e->to<IR::StructExpression>()) {
        for (const auto *value : structValues(se, typeMap)) list->components.push_back(value);
    } else {
        for (const auto *field : structType->fields) {
            auto *member = new IR::Member(e, field->name);
            // The new member is unknown to the type map, and later lookups that require a type
            // would fail on it.
            typeMap->setType(member, typeMap->getTypeType(field->type, true));
            list->components.push_back(member);
        }
    }
    // The list carries the struct's type, not a list type, so code that looks up its type finds
    // the fields.
    typeMap->setType(list, type);
    return list;
}

namespace {

// A field's declared type as the type map knows it, or the type node.
const IR::Type *fieldType(TypeMap *typeMap, const IR::StructField *field) {
    const auto *type = typeMap->getTypeType(field->type, false);
    return type ? type : field->type;
}

}  // namespace

// Gives text only for an operand whose "value" is a string. An operand from fieldOperand, whose
// value is an array, yields null, as do a null operand and one without a value.
cstring operandName(const Util::IJson *operand) {
    const auto *object = operand ? operand->to<JsonObject>() : nullptr;
    if (object == nullptr) return nullptr;
    auto value = object->find("value");
    if (value == object->end()) return nullptr;
    const auto *text = value->second->to<JsonValue>();
    return text && text->getKind() == JsonValue::String ? text->getString() : cstring();
}

// Builds the expression `unionValue.field` and converts it like one from the program. It borrows
// the union's position so that messages about it still point into the source.
Util::IJson *unionMemberOperand(ConversionContext *ctx, const IR::Expression *unionValue,
                                const IR::StructField *field) {
    auto *member = new IR::Member(unionValue->srcInfo, unionValue, field->name);
    ctx->typeMap->setType(member, ctx->typeMap->getTypeType(field->type, true));
    return ctx->conv->convert(member, true, true, false);
}

// Returns `h` when the statement is `h.setInvalid()`, and null for any other statement, so the
// result serves as both test and value.
const IR::Expression *invalidatedHeader(ConversionContext *ctx, const IR::StatOrDecl *s) {
    const auto *statement = s->to<IR::MethodCallStatement>();
    if (statement == nullptr) return nullptr;
    auto *instance = MethodInstance::resolve(statement->methodCall, ctx->refMap, ctx->typeMap);
    const auto *bim = instance ? instance->to<BuiltInMethod>() : nullptr;
    if (bim == nullptr || bim->name.name != IR::Type_Header::setInvalid) return nullptr;
    return bim->appliedTo;
}

namespace {

/// The union whose other members otherUnionMembers lists for `header`, or
/// null when it lists none.
const IR::Type_HeaderUnion *unionWithOtherMembers(ConversionContext *ctx,
                                                  const IR::Expression *header) {
    // A header in a union is reached as a member of it, as in `hdr.u.h1`. A plain variable or an
    // indexed header cannot be one.
    const auto *member = header->to<IR::Member>();
    if (member == nullptr) return nullptr;
    const auto *type = ctx->typeMap->getType(member->expr, true)->to<IR::Type_HeaderUnion>();
    if (type == nullptr) return nullptr;
    // At a run-time index the other members are expressions, as the member
    // itself is; a stack's next element has none outside the parser's
    // extract.
    if (const auto *next = member->expr->to<IR::Member>();
        next != nullptr && ctx->typeMap->getType(next->expr, true)->is<IR::Type_Array>())
        return nullptr;
    return type;
}

}  // namespace

bool hasOtherUnionMembers(ConversionContext *ctx, const IR::Expression *header) {
    // Without converting them: a union's members are many, and the callers
    // that only ask whether there are any are called for each member.
    const auto *type = unionWithOtherMembers(ctx, header);
    // A union of one member has no others. No skip set is considered here, so otherUnionMembers
    // may still return nothing when given one.
    return type != nullptr && type->fields.size() > 1;
}

// For a union of h1, h2 and h3 and the header `u.h2`, gives the operands of `u.h1` and `u.h3`, in
// declaration order. Members named in `skip` are left out, and a null `skip` leaves out nothing
// more.
std::vector<Util::IJson *> otherUnionMembers(ConversionContext *ctx, const IR::Expression *header,
                                             const std::set<cstring> *skip) {
    std::vector<Util::IJson *> result;
    const auto *type = unionWithOtherMembers(ctx, header);
    if (type == nullptr) return result;
    // Cannot be null: unionWithOtherMembers gave a type only because `header` is a member
    // expression.
    const auto *member = header->to<IR::Member>();
    for (const auto *field : type->fields) {
        if (field->name == member->member) continue;
        if (skip != nullptr && skip->count(field->name.name) != 0) continue;
        result.push_back(unionMemberOperand(ctx, member->expr, field));
    }
    return result;
}

// When the element is not known until run time, lists the same union member in each element of the
// stack. With a stack of size 3, `s[i].h1` gives the names of h1 in s[0], s[1] and s[2]. A
// constant index gives an empty result, because the element is then known.
std::vector<cstring> unionMemberInEveryElement(ConversionContext *ctx,
                                               const IR::Expression *header) {
    std::vector<cstring> result;
    const auto *member = header->to<IR::Member>();
    if (member == nullptr) return result;
    // Found in two ways: as the left side of an index that is not constant, or as the base of a
    // member such as `s.last`. The second also matches an ordinary field path, `hdr.u.h1`, which
    // the array test below sorts out.
    const IR::Expression *stack = nullptr;
    if (const auto *element = member->expr->to<IR::ArrayIndex>();
        element != nullptr && !element->right->is<IR::Constant>())
        stack = element->left;
    else if (const auto *next = member->expr->to<IR::Member>())
        stack = next->expr;
    if (stack == nullptr) return result;
    const auto *type = ctx->typeMap->getType(stack, true)->to<IR::Type_Array>();
    // The size must be known before getSize is used to bound the loop.
    if (type == nullptr || !type->sizeKnown()) return result;
    const auto *unionType =
        ctx->typeMap->getTypeType(type->elementType, true)->to<IR::Type_HeaderUnion>();
    const auto *field =
        unionType ? unionType->fields.getDeclaration<IR::StructField>(member->member.name) : nullptr;
    if (field == nullptr) return result;
    for (size_t i = 0; i < type->getSize(); ++i) {
        auto *element = new IR::ArrayIndex(stack, new IR::Constant(static_cast<int>(i)));
        ctx->typeMap->setType(element, unionType);
        // An element whose operand has no text name is left out, so the result can be shorter than
        // the stack.
        if (cstring name = operandName(unionMemberOperand(ctx, element, field)))
            result.push_back(name);
    }
    return result;
}

// Flattens an expression depth first until only single fields or values remain, and appends each
// in order. A struct with one plain field and a stack of two headers of two fields each gives 1 +
// 2 * 2 = 5 elements. `values` is handed down unchanged, so it holds for every leaf.
void appendFieldList(ConversionContext *ctx, const IR::Expression *e, JsonArray *elements,
                     bool values) {
    if (const auto *list = e->to<IR::ListExpression>()) {
        for (const auto *component : list->components)
            appendFieldList(ctx, component, elements, values);
        return;
    }
    if (const auto *se = e->to<IR::StructExpression>()) {
        // Taken in type order, so that a struct value and a variable of the same type give their
        // elements in the same order.
        for (const auto *value : structValues(se, ctx->typeMap))
            appendFieldList(ctx, value, elements, values);
        return;
    }
    const auto *type = ctx->typeMap->getType(e, true);
    if (const auto *st = type->to<IR::Type_StructLike>()) {
        for (const auto *field : st->fields) {
            auto *member = new IR::Member(e, field->name);
            // The recursive call requires a type for the new expression, so it must be set first.
            ctx->typeMap->setType(member, fieldType(ctx->typeMap, field));
            appendFieldList(ctx, member, elements, values);
        }
        return;
    }
    // A list holds fields only: a header stack stands for its elements' fields.
    if (const auto *stack = type->to<IR::Type_Array>()) {
        const auto *elementType = ctx->typeMap->getTypeType(stack->elementType, true);
        for (size_t i = 0; i < stack->getSize(); i++) {
            auto *element = new IR::ArrayIndex(e, new IR::Constant(static_cast<int>(i)));
            ctx->typeMap->setType(element, elementType);
            appendFieldList(ctx, element, elements, values);
        }
        return;
    }
    // The flag belongs to the shared expression converter. It is set for this one conversion and
    // then put back, as leaving it on would change how later expressions are converted.
    bool simple = ctx->conv->simpleExpressionsOnly;
    ctx->conv->simpleExpressionsOnly = true;
    auto *result = ctx->conv->convert(e, true, true, values);
    ctx->conv->simpleExpressionsOnly = simple;
    // An action parameter in a field list stands for its index.
    if (!values && isOperand(result, "runtime_data")) {
        // The value of a runtime_data operand is the parameter's position: index 2 becomes
        // {"type": "hexstr", "value": "0x2"}. With `values` true, as for log_msg, the operand is
        // kept and so stands for the parameter's value.
        auto *index = result->to<JsonObject>()->getAs<JsonValue>("value");
        auto *constant = new JsonObject();
        constant->emplace("type", "hexstr");
        constant->emplace("value", stringRepr(index ? index->getIntValue() : big_int(0), 0));
        result = constant;
    }
    elements->append(result);
}

// Makes a calculation over `fields` and returns its generated name, by which others refer to it.
// The callback lets each caller keep its own wording for a model mismatch.
cstring buildCalculation(ConversionContext *ctx, cstring algo, const IR::Expression *fields,
                         JsonArray *calculations, bool withPayload,
                         const IR::Node *sourcePositionNode,
                         void (*reportModelError)(const char *, const IR::Node *)) {
    cstring name = ctx->refMap->newName("calc_");
    auto *calc = new JsonObject();
    calc->emplace("name", name);
    // Drawn before the fields are checked, so a failed calculation uses up an id and leaves a gap.
    calc->emplace("id", nextId("calculations"_cs));
    if (sourcePositionNode != nullptr)
        calc->emplace_non_null("source_info"_cs, sourcePositionNode->sourceInfoJsonObj());
    calc->emplace("algo", algo);
    const auto *list = convertToList(fields, ctx->typeMap);
    if (list == nullptr) {
        reportModelError("%1%: expected a struct", fields);
        // The name comes back although no such calculation was added. The error just reported is
        // the caller's only sign of that.
        return name;
    }
    auto *input = ctx->conv->convertWithConstantWidths(list);
    if (withPayload) {
        auto *array = input ? input->to<JsonArray>() : nullptr;
        // The payload is appended to the converted list itself, which works only if the conversion
        // gave an array.
        INTERNAL_CHECK(array != nullptr, "expected a JSON array");
        auto *payload = new JsonObject();
        payload->emplace("type", "payload");
        // The cast selects the overload that takes a JSON node, giving a null value under the key.
        payload->emplace("value", static_cast<Util::IJson *>(nullptr));
        array->append(payload);
    }
    calc->emplace("input", input);
    calculations->append(calc);
    return name;
}

// Does not return null: a declaration without a block throws std::out_of_range, and a null block
// is an internal error.
const IR::CompileTimeValue *instanceBlock(const ProgramStructure *structure,
                                          const IR::Declaration *decl) {
    auto found = structure->resourceMap.find(decl);
    if (found == structure->resourceMap.end()) throw std::out_of_range("map::at");
    INTERNAL_CHECK(found->second != nullptr, "Null bl");
    return found->second;
}

// A name recorded in the structure takes precedence over the action's control-plane name.
// References to an action must use this function too, or they may name an action the output lacks.
cstring actionJsonName(const ProgramStructure *structure, const IR::P4Action *action) {
    auto found = structure->actionNames.find(action);
    return found == structure->actionNames.end() ? action->controlPlaneName() : found->second;
}

void ConversionContext::addToFieldList(const IR::Expression *e, JsonArray *elements) {
    appendFieldList(this, e, elements);
}

// `learn` switches both the array and the counter, and the two must stay paired. The numberings
// are independent, so a learn list and a field list can both have id 0.
unsigned ConversionContext::createFieldList(const IR::Expression *e, cstring name, bool learn) {
    auto *list = new JsonObject();
    (learn ? json->learn_lists : json->field_lists)->append(list);
    unsigned id = nextId(learn ? "learn_lists"_cs : "field_lists"_cs);
    list->emplace("id", id);
    list->emplace("name", name);
    list->emplace_non_null("source_info"_cs, e->sourceInfoJsonObj());
    auto *elements = mkArrayField(list, "elements"_cs);
    addToFieldList(e, elements);
    return id;
}

cstring ConversionContext::createCalculation(cstring algo, const IR::Expression *fields,
                                             JsonArray *calculations, bool withPayload,
                                             const IR::Node *sourcePositionNode) {
    return buildCalculation(this, algo, fields, calculations, withPayload, sourcePositionNode,
                            &ConversionContext::modelError);
}

// Swaps the caller's two pointers when the first lies in a system file and the second in the
// program, so that the error points at code the user wrote. Both must be non-null.
void programNodeFirst(const IR::Node *&node, const IR::Node *&other) {
    auto inSystemFile = [](const IR::Node *n) {
        return n->srcInfo.isValid() && isSystemFile(n->srcInfo.getSourceFile());
    };
    // A node without a position also counts as outside system files, so validity is tested
    // separately; otherwise the swap could put a node with no position first.
    if (inSystemFile(node) && other->srcInfo.isValid() && !inSystemFile(other))
        std::swap(node, other);
}

// Returns true when two claims on one name clash. The clash is then already reported, so callers
// need only stop.
bool ConversionContext::conflicting(cstring name, const Claim &claim, const Claim &other) {
    // A claim without a node does not clash with anything.
    if (other.node == nullptr) return false;
    bool bothInPlace = claim.table != nullptr && other.table != nullptr;
    const Util::SourceInfo &at = claim.node->srcInfo;
    // Copies of a control are different nodes with the same source range, so comparing nodes alone
    // would miss that they come from one declaration.
    bool samePlace = at.getSources() == other.node->srcInfo.getSources() &&
                     at.sameRange(other.node->srcInfo);
    if (claim.node == other.node || (bothInPlace && samePlace)) {
        // The same object claimed again for the same table, or outside any table, is harmless.
        // What remains is one declaration reached from two tables, such as those of two instances
        // of its control.
        if (!bothInPlace || claim.table == other.table) return false;
        // Instances of a control prefix the names of its tables, not the
        // name a table property gives: each copy makes one more object of
        // the same name.
        if (reportedCopies.insert(other.node).second)
            error(ErrorType::ERR_DUPLICATE,
                  "%1%: conflicting control plane name: tables %2% and %3% each make an object "
                  "named %4% here; the name of a table property is the same in every instance "
                  "of its control",
                  claim.node, other.table->controlPlaneName(), claim.table->controlPlaneName(),
                  name);
        // Still a clash when the message was held back because this node has been reported before.
        return true;
    }
    const IR::Node *node = claim.node;
    const IR::Node *first = other.node;
    programNodeFirst(node, first);
    const char *kind = node->is<IR::P4Table>()      ? "table"
                       : node->is<IR::P4Action>()   ? "action"
                       : node->is<IR::P4ValueSet>() ? "value set"
                                                    : "instance";
    cstring shown = node->toString();
    if (const auto *decl = node->to<IR::IDeclaration>()) shown = decl->controlPlaneName();
    // When this function reports the clash itself, the general message must not follow.
    if (SharedInstanceNames::report(node->srcInfo, kind, shown)) return true;
    error(ErrorType::ERR_DUPLICATE, "%1%: conflicting control plane name: %2%", node, first);
    return true;
}

// Returns true if the name is free or the claim repeats an earlier one. Names are kept apart by
// kind, so a table and an extern instance may share one.
bool ConversionContext::claimName(cstring kind, cstring name, const IR::Node *node,
                                  const IR::P4Table *table) {
    Claim claim{node, table};
    auto [entry, fresh] = claimedNames.emplace(std::make_pair(kind, name), claim);
    // emplace leaves an existing entry alone, so later claims are all compared with the first.
    if (!fresh) return !conflicting(name, claim, entry->second);
    // Extern instances must also differ from the direct names, which claimDirectName records. It
    // makes the opposite check, so a clash is found whichever claim comes first.
    if (kind == "extern_instances") {
        auto direct = directNames.find(name);
        if (direct != directNames.end()) return !conflicting(name, claim, direct->second);
    }
    return true;
}

// Claims a name in its own kind and against the extern instances as well.
bool ConversionContext::claimDirectName(cstring kind, cstring name, const IR::Node *node,
                                        const IR::P4Table *table) {
    if (!claimName(kind, name, node, table)) return false;
    Claim claim{node, table};
    auto instance = claimedNames.find(std::make_pair(cstring("extern_instances"), name));
    if (instance != claimedNames.end() && conflicting(name, claim, instance->second)) return false;
    // Recorded only once both checks have passed, so a refused claim does not cause further
    // clashes with later instances.
    directNames.emplace(name, claim);
    return true;
}

void ConversionContext::modelError(const char *format, const IR::Node *node) {
    error(ErrorType::LEGACY_ERROR, format, node);
    error(ErrorType::LEGACY_ERROR, "Are you using an up-to-date v1model.p4?");
}

// Warns once for each header type whose width is not a multiple of 8, however many headers of it
// there are.
void warnUnalignedHeader(ConversionContext *ctx, const IR::Expression *header,
                         const IR::Type_Header *type) {
    int width = ctx->typeMap->widthBits(type, header, true);
    // The insertion comes last in the condition, so only unaligned types enter the set. A negative
    // width is left alone.
    if (width < 0 || width % 8 == 0 || !ctx->unalignedHeaders.insert(type->name.name).second)
        return;
    // Between 1 and 7, as aligned widths have returned: 13 bits leave a remainder of 5 and need 3
    // more.
    int padding = 8 - width % 8;
    // Quoted as written: a header of a nested struct has the flattened name.
    warningAsWritten(ErrorType::WARN_UNSUPPORTED,
                     "%1%%2%: header type %3% is %4% bits long, not a whole number of bytes: "
                     "this target reads and writes %5% more bits with it, so what follows it in "
                     "the packet moves",
                     header, type->name.name, width, padding);
}

// Matches the shape `s.last.h.f`, where s is a stack of header unions. The three nested members
// are read from the outside in: field, union member, then `last`.
bool isUnionStackLastField(const IR::Expression *e, const TypeMap *typeMap) {
    const auto *field = e->to<IR::Member>();
    const auto *member = field ? field->expr->to<IR::Member>() : nullptr;
    const auto *last = member ? member->expr->to<IR::Member>() : nullptr;
    if (last == nullptr || last->member.name != IR::Type_Array::last) return false;
    // Types are looked up without being required, here and below, so an expression the type map
    // does not know gives false.
    const auto *stack = typeMap->getType(last->expr, false);
    const auto *array = stack ? stack->to<IR::Type_Array>() : nullptr;
    if (array == nullptr) return false;
    const auto *element = typeMap->getTypeType(array->elementType, false);
    return element != nullptr && element->is<IR::Type_HeaderUnion>();
}

// Matches a boolean field of that shape cast to bit<1>, as in `(bit<1>) s.last.h.f`. A signed or
// wider target type does not match.
bool isUnionStackLastBoolKey(const IR::Expression *e, const TypeMap *typeMap) {
    const auto *cast = e->to<IR::Cast>();
    if (cast == nullptr) return false;
    const auto *to = typeMap->getType(cast, false);
    const auto *from = typeMap->getType(cast->expr, false);
    const auto *bits = to ? to->to<IR::Type_Bits>() : nullptr;
    return bits != nullptr && bits->width_bits() == 1 && !bits->isSigned && from != nullptr &&
           from->is<IR::Type_Boolean>() && isUnionStackLastField(cast->expr, typeMap);
}

Util::SourceInfo writtenRange(const IR::StatOrDecl *s) {
    if (const auto *assign = s->to<IR::AssignmentStatement>()) {
        // Looks for the whole assignment in the source, starting from its left side; the
        // statement's own position serves when that finds nothing.
        Util::SourceInfo written = Util::writtenAssignment(assign->left->srcInfo);
        if (written.isValid()) return written;
    }
    return s->srcInfo;
}

// Returns true if the copy was refused and reported. Nothing here checks that the assignment is of
// a variable-length field, so the caller must know that already.
bool refusesVarbitCopy(const IR::AssignmentStatement *assign, const Util::IJson *destination,
                       const Util::IJson *source) {
    bool fields = true;
    for (const auto *operand : {destination, source}) {
        const auto *value = operand ? operand->to<Util::JsonValue>() : nullptr;
        // A missing or null operand, or a union_stack_field on either side, means this check does
        // not apply, even if the other operand would be refused.
        if (operand == nullptr || (value && value->getKind() == Util::JsonValue::Null) ||
            isOperand(operand, "union_stack_field"))
            return false;
        if (!isOperand(operand, "field")) fields = false;
    }
    // Two operands of type "field" name their headers directly and can be copied. One of any other
    // type is enough to refuse.
    if (fields) return false;
    Util::SourceInfo written = writtenRange(assign);
    errorQuoting(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                 "%1%%2%: copying a variable-length field to or from a header stack element "
                 "that is not at a constant index is not supported on this target; the target "
                 "copies such a field only between headers and elements it names",
                 assign, written, Util::writtenText(written));
    return true;
}

// Only the annotation's presence counts; its arguments are not looked at.
bool isHidden(const IR::IAnnotated *node) {
    for (const auto *annotation : node->getAnnotations())
        if (annotation->name.name == IR::Annotation::hiddenAnnotation) return true;
    return false;
}

}  // namespace P4::VESKA
