/*
 * Turns P4_14 primitive calls and extern declarations into P4_16 through converters that register
 * themselves by name. Primitive converters form a list per name, tried from the highest priority
 * down until one yields a statement; extern converters are one per type, with a default for the
 * rest. Both registries are reached through pointers that stay null until the first registration,
 * so lookups test for null. Checks on operands report misuse in terms of the P4_14 source, before
 * the P4_16 type check would describe it in terms of generated code.
 */
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"

#include <map>
#include <set>
#include <string>

#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4::P4V1 {

const cstring parserValueSetSizeAnnotation = "parser_value_set_size"_cs;
const cstring modeAnnotation = "mode"_cs;
const cstring typeAnnotation = "type"_cs;
const cstring saturatingAnnotation = "saturating"_cs;

// A null constant is set before any constructor runs at startup, so this initialisation cannot
// wipe out a registry that a converter in another file has already made.
std::map<cstring, std::vector<PrimitiveConverter *>> *PrimitiveConverter::all_converters =
    nullptr;

PrimitiveConverter::PrimitiveConverter(std::string_view name, int priority)
    : primitiveName(cstring(std::string(name))), priority(priority) {
    // Converters are made before main, in no order across files: the
    // registry is made by whichever comes first.
    static std::map<cstring, std::vector<PrimitiveConverter *>> converters;
    all_converters = &converters;
    // The list is kept in descending priority. With 5 and 1 present, a converter of priority 3
    // passes the 5 and is inserted before the 1. Equal priorities would leave the choice to the
    // order of construction, so they are refused.
    auto &list = converters[primitiveName];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->priority > priority) continue;
        if ((*it)->priority == priority)
            INTERNAL_BUG("duplicate primitive converter for %s at priority %d", primitiveName,
                         priority);
        list.insert(it, this);
        return;
    }
    list.push_back(this);
}

// Takes the converter out of its list, so that no dangling pointer is left; an emptied list stays
// under its name. The map was completed inside the first converter's constructor, so it outlives
// converters with static storage and can still be used here at exit.
PrimitiveConverter::~PrimitiveConverter() {
    auto &list = all_converters->at(primitiveName);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == this) {
            list.erase(it);
            break;
        }
    }
}

// Before any registration there is no map to refer to, so an empty one is returned.
const std::map<cstring, std::vector<PrimitiveConverter *>> &PrimitiveConverter::registry() {
    static const std::map<cstring, std::vector<PrimitiveConverter *>> none;
    return all_converters ? *all_converters : none;
}

// Reports an operand that is a whole header or metadata instance where a field is needed, and
// returns true once the error is out.
bool PrimitiveConverter::refusedInstance(const IR::Primitive *primitive,
                                         const IR::Expression *operand) {
    // The P4_16 check would quote the cast the conversion made of it and
    // point at the header type's declaration.
    if (const auto *cast = operand->to<IR::Cast>()) operand = cast->expr;
    // A constant takes its type from the operand beside it, which is the
    // one to report.
    if (operand->is<IR::Constant>()) return false;
    // An operand whose type is unknown is let through, as nothing can be said about it here.
    if (operand->type == nullptr || !operand->type->is<IR::Type_StructLike>()) return false;
    error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is %3%, not a field", primitive, operand,
          operand->type->is<IR::Type_Header>() ? "a header" : "a metadata instance");
    return true;
}

// Converts the operands in order, one result for each, even after an error: a caller may index the
// result by operand position. With instances set, headers and metadata instances pass without the
// check, but field lists are still reported.
safe_vector<const IR::Expression *> PrimitiveConverter::convertArgs(
    ProgramStructure *structure, const IR::Primitive *primitive, bool instances) {
    safe_vector<const IR::Expression *> result;
    ExpressionConverter converter(structure);
    for (const auto *operand : primitive->operands) {
        // These primitives take fields and values only; the P4_16 check of
        // a list would point at the list's declaration.
        const auto *written = operand;
        // The cast is set aside for the checks only; the conversion below works on the operand
        // with its cast.
        if (const auto *cast = written->to<IR::Cast>()) written = cast->expr;
        if (const auto *path = written->to<IR::PathExpression>();
            path && structure->fieldLists.get(path->path->name.name) != nullptr)
            error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is a field list, not a field", primitive,
                  written);
        else if (!instances)
            refusedInstance(primitive, written);
        result.push_back(converter.convert(operand));
    }
    return result;
}

// Null means that no converter took the primitive: none is registered, the name is unknown, or
// each one on its list declined. A converter declines by returning null, which passes the
// primitive on to the next lower priority.
const IR::Statement *PrimitiveConverter::cvtPrimitive(ProgramStructure *structure,
                                                      const IR::Primitive *primitive) {
    if (all_converters == nullptr) return nullptr;
    auto it = all_converters->find(primitive->name);
    if (it == all_converters->end()) return nullptr;
    for (auto *converter : it->second)
        if (const auto *result = converter->convert(structure, primitive)) return result;
    return nullptr;
}

// Reports a condition used as a value. With a bit<8> destination f, modify_field(f, a == b) is
// refused; with a bit<1> destination it is accepted, because the condition fits as a single bit.
bool PrimitiveConverter::refusedCondition(const IR::Primitive *primitive,
                                          const IR::Expression *operand) {
    // Primitives whose operands are cast to the type of the field they
    // write, their first operand: a condition becomes a bit<1> value.
    static const std::set<cstring> castToDestination = {
        "modify_field"_cs, "set_metadata"_cs, "add_to_field"_cs, "subtract_from_field"_cs,
        "add"_cs,          "subtract"_cs,     "bit_and"_cs,      "bit_or"_cs,
        "bit_xor"_cs,      "min"_cs,          "max"_cs};
    // The destination is recognised by address, so the operand has to be the very node held by the
    // primitive, before a cast is stripped from it.
    if (castToDestination.count(primitive->name) == 0 || primitive->operands.empty() ||
        operand == primitive->operands.at(0))
        return false;
    const auto *destination = primitive->operands.at(0)->type;
    const auto *bits = destination ? destination->to<IR::Type_Bits>() : nullptr;
    // Only bit types other than an unsigned single bit go on to the check; a destination of
    // unknown type is left alone.
    if (bits == nullptr || (bits->size == 1 && !bits->isSigned)) return false;
    if (const auto *cast = operand->to<IR::Cast>()) operand = cast->expr;
    // In P4_14 a validity test is itself written as a primitive, so it has to be recognised by
    // name beside the relations and logical operators.
    const auto *valid = operand->to<IR::Primitive>();
    bool isValid = valid != nullptr && valid->name == "valid";
    if (!isValid && !operand->is<IR::Operation_Relation>() && !operand->is<IR::LAnd>() &&
        !operand->is<IR::LOr>() && !operand->is<IR::LNot>())
        return false;
    // A primitive prints as its name alone; an operation as the program's
    // names and operators.
    cstring text = isValid ? Util::writtenText(valid->srcInfo) : operand->toString();
    // The source text may be empty, and the printed form then has to do.
    if (text.isNullOrEmpty()) text = operand->toString();
    error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is a condition, not a value", primitive, text);
    return true;
}

// Goes through all operands without stopping at the first bad one, so a call with two wrong
// operands gets two messages. A primitive without a registered converter is not judged here.
bool PrimitiveConverter::refusedOperands(const IR::Primitive *primitive) {
    if (all_converters == nullptr || all_converters->count(primitive->name) == 0) return false;
    // The operands that take an instance (a register with a layout reads
    // and writes one), a stateful object or a field list, which the
    // primitive's converter checks itself.
    static const std::map<cstring, std::set<size_t>> checkedApart = {
        {"modify_field"_cs, {0, 1}},
        {"add_header"_cs, {0}},
        {"remove_header"_cs, {0}},
        {"copy_header"_cs, {0, 1}},
        {"push"_cs, {0, 1}},
        {"pop"_cs, {0, 1}},
        {"count"_cs, {0}},
        {"execute_meter"_cs, {0, 2}},
        {"register_read"_cs, {0, 1}},
        {"register_write"_cs, {0, 2}},
        {"modify_field_with_hash_based_offset"_cs, {2}},
        {"clone_ingress_pkt_to_egress"_cs, {1}},
        {"clone_i2e"_cs, {1}},
        {"clone_egress_pkt_to_egress"_cs, {1}},
        {"clone_e2e"_cs, {1}},
        {"resubmit"_cs, {0}},
        {"recirculate"_cs, {0}},
        {"generate_digest"_cs, {1}},
    };
    auto apart = checkedApart.find(primitive->name);
    bool refused = false;
    for (size_t at = 0; at < primitive->operands.size(); ++at) {
        const auto *operand = primitive->operands.at(at);
        // Positions count from 0. For count, operand 0 is exempt from the instance check while
        // operand 1 is not. The exemption covers that check alone: the condition test below still
        // sees the operand.
        bool instanceChecked = apart != checkedApart.end() && apart->second.count(at) != 0;
        if (!instanceChecked && refusedInstance(primitive, operand))
            refused = true;
        else if (refusedCondition(primitive, operand))
            refused = true;
    }
    return refused;
}

std::map<cstring, ExternConverter *> *ExternConverter::cvtForType = nullptr;

// A type without a converter of its own, or a lookup before any registration, gets the shared
// default, so callers need no separate path for unknown externs.
ExternConverter *ExternConverter::get(cstring type) {
    static ExternConverter default_cvt;
    if (cvtForType == nullptr) return &default_cvt;
    auto it = cvtForType->find(type);
    return it == cvtForType->end() ? &default_cvt : it->second;
}

// The table is made on the first call, which lets converters register while static objects are
// still being built. A second registration for a type replaces the first, unlike primitive
// converters, where a clash is a bug.
void ExternConverter::addConverter(cstring type, ExternConverter *cvt) {
    static std::map<cstring, ExternConverter *> tbl;
    cvtForType = &tbl;
    tbl[type] = cvt;
}

const IR::Type_Extern *ExternConverter::convertExternType(ProgramStructure *structure,
                                                          const IR::Type_Extern *type,
                                                          cstring name) {
    // Attributes cost a warning only, and the type is converted all the same.
    if (!type->attributes.empty())
        warning(ErrorType::WARN_UNSUPPORTED, "%s: P4_14 extern type not fully supported", type);
    FixupExtern fixup(structure, name);
    return type->apply(fixup)->checkedTo<IR::Type_Extern>();
}

namespace {

/// What makes a property's value one no P4_16 expression can have the type
/// of (a table, a control, a parser state, a local of the attribute or
/// another attribute of the extern), or null when there is none.
const char *untypableProperty(const ProgramStructure *structure, const IR::Property *property) {
    struct Finder : public Inspector {
        const ProgramStructure *structure;
        const char *found = nullptr;
        explicit Finder(const ProgramStructure *structure) : structure(structure) {}
        void note(const char *what) {
            // Keeps the first finding, so one property leads to one warning even if its value
            // holds several such names.
            if (found == nullptr) found = what;
        }
        // Does not descend into the referenced object: names inside a table or control are not
        // part of the property's value.
        bool preorder(const IR::GlobalRef *reference) override {
            if (reference->obj->is<IR::V1Table>())
                note("table-typed property");
            else if (reference->obj->is<IR::V1Control>())
                note("block-typed property");
            return false;
        }
        void postorder(const IR::AttribLocal *) override {
            note("property using an expression local");
        }
        void postorder(const IR::AttributeRef *) override {
            note("property using an extern attribute");
        }
        // A name that is still a plain path, not yet a reference to an object, is looked up among
        // the tables, then the controls, then the parser states.
        void postorder(const IR::PathExpression *path) override {
            cstring name = path->path->name.name;
            if (structure->tables.get(name) != nullptr)
                note("table-typed property");
            else if (structure->controls.get(name) != nullptr)
                note("block-typed property");
            else if (structure->parserStates.get(name) != nullptr)
                note("property naming a parser state");
        }
    } finder(structure);
    property->value->apply(finder);
    return finder.found;
}

/// The value of a property whose attribute is a string, its names made the
/// text they stand for: they name nothing in the P4_16 program.
const IR::PropertyValue *namesAsText(const IR::PropertyValue *value) {
    struct NamesAsText : public Transform {
        const IR::Node *preorder(IR::PathExpression *path) override {
            // The path is replaced as a whole, so its parts need no visit of their own.
            prune();
            return new IR::StringLiteral(path->srcInfo, path->path->name.name);
        }
        // Runs after its base has been converted, so dotted names grow from the left: a.b.c
        // becomes the text a, then a.b, then a.b.c. A member on any other base is kept.
        const IR::Node *postorder(IR::Member *member) override {
            const auto *base = member->expr->to<IR::StringLiteral>();
            if (base == nullptr) return member;
            return new IR::StringLiteral(member->srcInfo,
                                         cstring(base->value + "." + member->member.name));
        }
    } namesAsText;
    return value->apply(namesAsText)->checkedTo<IR::PropertyValue>();
}

}  // namespace

// Converts a copy in a fixed order: the properties first, against the extern type as declared,
// then the name and type, and finally all types inside the instance. Properties dropped on the way
// therefore never reach the type converter.
const IR::Declaration_Instance *ExternConverter::convertExternInstance(
    ProgramStructure *structure, const IR::Declaration_Instance *ext, cstring name,
    IR::IndexedVector<IR::Declaration> *) {
    auto *copy = ext->clone();
    const auto *type = copy->type->to<IR::Type_Extern>();
    if (type == nullptr)
        INTERNAL_BUG("Extern %s is not extern type, but %s", ext, ext->type);
    if (!copy->properties.empty())
        warning(ErrorType::WARN_UNSUPPORTED, "%s: P4_14 extern not fully supported", ext);
    // A P4_16 instance holds no table, control, state or attribute local:
    // such a property would name what no expression can have the type of.
    // A string attribute's names are its text.
    for (auto it = copy->properties.symbols.begin(); it != copy->properties.symbols.end();) {
        auto attribute = type->attributes.symbols.find(it->first);
        if (attribute != type->attributes.symbols.end() && attribute->second != nullptr &&
            attribute->second->type != nullptr && attribute->second->type->is<IR::Type_String>()) {
            // The copied instance still shares its property nodes with the original, so the
            // property is cloned before its value is changed.
            auto *property = it->second->clone();
            property->value = namesAsText(property->value);
            it->second = property;
            ++it;
        } else if (const char *what = untypableProperty(structure, it->second)) {
            warning(ErrorType::WARN_UNSUPPORTED, "%1%: %2% not converted", it->second->name,
                    what);
            // Erasing invalidates the iterator, so the loop continues from the one returned; this
            // is why each branch advances by itself.
            it = copy->properties.symbols.erase(it);
        } else {
            ++it;
        }
    }
    // The substitution comes after the attribute lookups, and before the name lookup, which is
    // done with the replacement type if there is one.
    auto remapped = structure->externRemap.find(type);
    if (remapped != structure->externRemap.end()) type = remapped->second;
    copy->name = IR::ID(name);
    cstring typeName = structure->externTypes.get(type);
    copy->type = new IR::Type_Name(ext->srcInfo, new IR::Path(ext->srcInfo, IR::ID(typeName)));
    TypeConverter converter(structure);
    // Conversion of the whole instance also reaches the types inside the properties that were
    // kept.
    return copy->apply(converter)->checkedTo<IR::Declaration_Instance>();
}

// Operand 0 is the extern instance and becomes the object of the call, so it is left out of the
// arguments: a primitive m with operands e, a and b becomes e.m(a, b), with e under the name
// recorded for the converted instance.
const IR::Statement *ExternConverter::convertExternCall(ProgramStructure *structure,
                                                        const IR::Declaration_Instance *ext,
                                                        const IR::Primitive *primitive) {
    cstring instanceName = structure->externs.get(ext);
    auto *instance = new IR::PathExpression(
        primitive->srcInfo, new IR::Path(primitive->srcInfo, IR::ID(instanceName)));
    auto *method =
        new IR::Member(primitive->srcInfo, instance, IR::ID(primitive->srcInfo, primitive->name));
    ExpressionConverter converter(structure);
    auto *args = new IR::Vector<IR::Argument>();
    bool first = true;
    for (const auto *operand : primitive->operands) {
        if (first) {
            first = false;
            continue;
        }
        // The argument takes the position of the converted operand, so that messages about it
        // point there and not at the whole call.
        const auto *value = converter.convert(operand);
        args->push_back(new IR::Argument(value->srcInfo, value));
    }
    return new IR::MethodCallStatement(
        primitive->srcInfo, new IR::MethodCallExpression(primitive->srcInfo, method, args));
}

// This converter answers no for any instance, without looking at it.
bool ExternConverter::convertAsGlobal(ProgramStructure *, const IR::Declaration_Instance *) {
    return false;
}

}  // namespace P4::P4V1
