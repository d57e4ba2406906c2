#include "backends/veska/pna_nic/pnaExterns.h"

#include <algorithm>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/portable_common/portable.h"
#include "backends/veska/portable_common/portableExterns.h"
#include "frontends/p4/methodInstance.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::VESKA {

using Util::IJson;
using Util::JsonArray;
using Util::JsonObject;

namespace {

/// The member `key` of the operand `json` as a value, or null.
const Util::JsonValue *operandMember(const IJson *json, const char *key) {
    const auto *object = json->to<JsonObject>();
    if (object == nullptr || !object->contains(key)) return nullptr;
    return object->getAs<Util::JsonValue>(key);
}

/// The name of the header instance that `json` refers to as a whole, or null.
const Util::JsonValue *headerName(const IJson *json) {
    if (!isOperand(json, "header")) return nullptr;
    const auto *name = operandMember(json, "value");
    return name != nullptr && name->getKind() == Util::JsonValue::String ? name : nullptr;
}

/// A boolean read as a value converts to `d2b` of its one-bit field; a
/// field list holds the field itself.
IJson *listedField(IJson *converted) {
    if (!isOperand(converted, "expression")) return converted;
    const auto *value = converted->to<JsonObject>()->getAs<JsonObject>("value");
    if (value == nullptr || !value->contains("op") || !value->contains("right")) return converted;
    const auto *op = value->getAs<Util::JsonValue>("op");
    IJson *right = value->at("right");
    if (op == nullptr || *op != "d2b" || !isOperand(right, "field")) return converted;
    return right;
}

/// The components of a list or structure expression, in layout order; none
/// for any other expression.
std::vector<const IR::Expression *> listComponents(ConversionContext *ctx,
                                                   const IR::Expression *e) {
    std::vector<const IR::Expression *> components;
    if (const auto *list = e->to<IR::ListExpression>())
        components.assign(list->components.begin(), list->components.end());
    else if (const auto *structure = e->to<IR::StructExpression>())
        components = structValues(structure, ctx->typeMap);
    return components;
}

/// Reports `e`, which has no fields the NIC can list; `noComponents` when
/// it is no list or structure with components.
void refuseListed(ConversionContext *ctx, const IR::Expression *e, bool noComponents) {
    // A stack's next or last element as a whole: converting it said why.
    if (const auto *member = e->to<IR::Member>()) {
        if ((member->member == IR::Type_Array::next || member->member == IR::Type_Array::last) &&
            ctx->typeMap->getType(member->expr, true)->is<IR::Type_Array>())
            return;
    }
    const auto *type = ctx->typeMap->getType(e, true);
    const char *whole = type->is<IR::Type_HeaderUnion>() ? "a header union"
                        : type->is<IR::Type_Array>()     ? "a header stack"
                                                         : nullptr;
    if (whole != nullptr) {
        errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                       "%1%%2%: %3% cannot be hashed or summed as a whole on this target; list "
                       "the fields of its headers",
                       e, whole);
    } else if (noComponents && (e->is<IR::ListExpression>() || e->is<IR::StructExpression>())) {
        errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                       "%1%%2%: an empty list cannot be hashed or summed on this target", e);
    } else {
        errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                       "%1%%2%: only header and metadata fields can be hashed or summed on "
                       "this target",
                       e);
    }
}

/// Whether `type` is a struct of plain fields only, so that its instance's
/// fields are exactly its own.
bool flatStruct(ConversionContext *ctx, const IR::Type_StructLike *type) {
    if (!type->is<IR::Type_Struct>()) return false;
    for (const auto *field : type->fields) {
        const auto *ft = ctx->typeMap->getType(field, true);
        if (!ft->is<IR::Type_Bits>() && !ft->is<IR::Type_Boolean>()) return false;
    }
    return true;
}

/// The NIC reads a field list as a flat array of fields and nothing else:
/// it would take a lone field for an empty list and refuses a header or a
/// nested list in it. So the fields of `e` (`converted` is its conversion)
/// are appended one by one: nested lists and structures are flattened, and
/// a header stands for its fields.
void appendFields(ConversionContext *ctx, const IR::Expression *e, IJson *converted,
                  JsonArray *fields) {
    std::vector<const IR::Expression *> components = listComponents(ctx, e);
    const auto *elements = converted->to<JsonArray>();
    if (elements != nullptr && !components.empty() && elements->size() == components.size()) {
        for (size_t i = 0; i < components.size(); ++i)
            appendFields(ctx, components[i], elements->at(i), fields);
        return;
    }
    // A struct parameter of the block (the user's metadata, the input or
    // output metadata) has no instance of its own: its fields are scalars
    // or fields of the target's metadata, listed one by one.
    if (ctx->typeMap->getType(e, true)->is<IR::Type_Struct>() &&
        ctx->conv->enclosingParamReference(e) != nullptr) {
        for (const auto *member : convertToList(e, ctx->typeMap)->components)
            appendFields(ctx, member, ctx->conv->convert(member, true, false, false), fields);
        return;
    }
    const auto *name = headerName(converted);
    // A header, or a struct local that stays whole (it has an instance of
    // its own, laid out field by field like a header).
    const auto *header =
        name ? ctx->typeMap->getType(e, true)->to<IR::Type_StructLike>() : nullptr;
    if (header != nullptr && !header->is<IR::Type_Header>() && !flatStruct(ctx, header))
        header = nullptr;
    if (header == nullptr) {
        converted = listedField(converted);
        // A constant or a computed value has no place in the NIC's list.
        // Quoted as written: an index may be in a temporary by now.
        // A header of a union stack's last element: the parser's statement
        // says why it cannot be read here.
        if (!isOperand(converted, "field") && !isOperand(converted, "union_stack_field"))
            refuseListed(ctx, e, components.empty());
        fields->append(converted);
        return;
    }
    for (const auto *field : header->fields) {
        auto *reference = new JsonArray();
        reference->append(name->getString());
        // By its control-plane name, as the header type declares it.
        reference->append(field->controlPlaneName());
        auto *json = new JsonObject();
        json->emplace("type", "field");
        json->emplace("value", reference);
        fields->append(json);
    }
}

/// The number of bits that `e` gives a checksum, or -1 when that is not
/// known before the packet is seen (a varbit field) or not a plain value.
int checksumDataWidth(ConversionContext *ctx, const IR::Expression *e) {
    std::vector<const IR::Expression *> components = listComponents(ctx, e);
    if (components.empty()) {
        const auto *type = ctx->typeMap->getType(e, true);
        if (const auto *serEnum = type->to<IR::Type_SerEnum>()) type = serEnum->type;
        if (const auto *bits = type->to<IR::Type_Bits>()) return bits->width_bits();
        if (type->is<IR::Type_Boolean>()) return 1;
        if (!type->is<IR::Type_Header>() && !type->is<IR::Type_Struct>()) return -1;
        int least = ctx->typeMap->widthBits(type, e, false);
        return least == ctx->typeMap->widthBits(type, e, true) ? least : -1;
    }
    int total = 0;
    for (const auto *component : components) {
        int width = checksumDataWidth(ctx, component);
        if (width < 0) return -1;
        total += width;
    }
    return total;
}

/// {"type": "field_list", "value": the fields of `e`, converted without wrapping}.
JsonObject *fieldList(ConversionContext *ctx, const IR::Expression *e) {
    auto *list = new JsonObject();
    list->emplace("type", "field_list");
    auto *fields = new JsonArray();
    appendFields(ctx, e, ctx->conv->convert(e, true, false, false), fields);
    list->emplace("value", fields);
    return list;
}

/// Finds the first call of a method of `instance` outside the main parser
/// and the main deparser.
class CallsOutside : public Inspector {
    ConversionContext *ctx;
    const IR::Declaration_Instance *instance;
    const IR::P4Parser *mainParser;
    const IR::P4Control *mainDeparser;

 public:
    const IR::MethodCallExpression *first = nullptr;

    CallsOutside(ConversionContext *ctx, const IR::Declaration_Instance *instance,
                 const IR::P4Parser *mainParser, const IR::P4Control *mainDeparser)
        : ctx(ctx), instance(instance), mainParser(mainParser), mainDeparser(mainDeparser) {
        setName("CallsOutside");
    }
    bool preorder(const IR::MethodCallExpression *call) override {
        if (first != nullptr) return false;
        const auto *method = MethodInstance::resolve(call, ctx->refMap, ctx->typeMap);
        const auto *externMethod = method != nullptr ? method->to<ExternMethod>() : nullptr;
        if (externMethod == nullptr || externMethod->object != instance) return true;
        const auto *parser = findContext<IR::P4Parser>();
        const auto *control = findContext<IR::P4Control>();
        bool inMain = (parser != nullptr && parser == mainParser) ||
                      (control != nullptr && control == mainDeparser);
        if (!inMain) first = call;
        return true;
    }
};

/// The extern type with its arguments as `type` writes them, through
/// typedefs; null when it is written otherwise.
const IR::Type_Specialized *writtenSpecialization(ConversionContext *ctx, const IR::Type *type) {
    for (int depth = 0; depth < 64; ++depth) {
        const auto *name = type->to<IR::Type_Name>();
        const auto *found = name ? ctx->refMap->getDeclaration(name->path, false) : nullptr;
        const auto *alias = found ? found->to<IR::Type_Typedef>() : nullptr;
        if (alias == nullptr) break;
        type = alias->type;
    }
    return type->to<IR::Type_Specialized>();
}

/// Appends {"name", "id", "type", "source_info"} of an instance to
/// "extern_instances".
JsonObject *addExternInstance(ConversionContext *ctx, const IR::Declaration_Instance *instance,
                              const IR::ExternBlock *eb) {
    ctx->claimName("extern_instances"_cs, instance->controlPlaneName(), instance);
    auto *entry = new JsonObject();
    entry->emplace("name", instance->controlPlaneName());
    entry->emplace("id", nextId("extern_instances"_cs));
    entry->emplace("type", eb->getName().name);
    entry->emplace_non_null("source_info"_cs, instance->sourceInfoJsonObj());
    ctx->json->extern_instances->append(entry);
    return entry;
}

}  // namespace

IJson *ExternConverter_Hash::convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                                 const IR::MethodCallExpression *mc,
                                                 const IR::StatOrDecl *s, const bool &) {
    // A hash nobody takes need not be computed.
    if (!rewrittenCall(mc, s)) return nullptr;
    const auto *arguments = mc->arguments;
    bool withMod = arguments->size() == 4;
    if (arguments->size() != 2 && !withMod) {
        // The source form has one argument fewer: the destination is ours.
        modelError("Expected 1 or 3 arguments for %1%", mc);
        return nullptr;
    }
    // The target adds the base and takes the modulo as numbers: a boolean,
    // a header or a structure there is no operand it can load.
    if (withMod) {
        bool numbers = true;
        for (size_t i : {size_t(1), size_t(3)}) {
            const auto *argument = arguments->at(i)->expression;
            const auto *type = ctx->typeMap->getType(argument, true);
            if (type->is<IR::Type_Bits>() || type->is<IR::Type_InfInt>()) continue;
            // At the argument as written: a structure is a list of its
            // fields by now.
            const IR::Node *at = argument;
            if (arguments->at(i)->srcInfo.isValid()) at = arguments->at(i);
            errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                           "%1%%2%: the %3% of get_hash must be a bit<> or int<> value on this "
                           "target",
                           at, i == 1 ? "base" : "maximum");
            numbers = false;
        }
        if (!numbers) return nullptr;
    }
    // The target takes the hash modulo the maximum: 0 would divide by zero.
    const auto *maximum = withMod ? arguments->at(3)->expression->to<IR::Constant>() : nullptr;
    if (maximum != nullptr && maximum->value == 0) {
        // At the argument as written, which may name a constant.
        const IR::Node *at = maximum;
        if (arguments->at(3)->srcInfo.isValid()) at = arguments->at(3);
        errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                       "%1%%2%: the maximum of get_hash must not be 0: the target takes the hash "
                       "modulo it",
                       at);
        return nullptr;
    }
    JsonArray *parameters = nullptr;
    auto *primitive = startPrimitive(
        methodOp(em, withMod ? "get_hash_mod" : em->method->name.name.string()), s, &parameters);
    parameters->append(externReference(em));
    parameters->append(resultDestination(ctx, arguments->at(0)->expression, mc, s));
    if (withMod) parameters->append(valueMode(ctx, arguments->at(1)->expression));
    parameters->append(fieldList(ctx, arguments->at(withMod ? 2 : 1)->expression));
    if (withMod) parameters->append(valueMode(ctx, arguments->at(3)->expression));
    return primitive;
}

void ExternConverter_Hash::convertExternInstance(ConversionContext *ctx,
                                                 const IR::Declaration *decl,
                                                 const IR::ExternBlock *eb, const bool &) {
    const auto *instance = decl->to<IR::Declaration_Instance>();
    INTERNAL_CHECK_NULL(instance);
    auto *entry = addExternInstance(ctx, instance, eb);
    if (eb->getConstructorParameters()->parameters.size() != 1) {
        modelError("%1%: expected one parameter", eb);
        return;
    }
    auto *attributes = JsonObjects::insert_array_field(entry, "attribute_values"_cs);
    const auto *algo = constructorArgument(eb, "algo"_cs);
    if (algo == nullptr) return;
    const auto *member = algo->to<IR::Declaration_ID>();
    if (member == nullptr) {
        modelError("%1%: expected a declaration", algo->getNode());
        return;
    }
    cstring name = PortableCodeGenerator::convertHashAlgorithm(member->name.name);
    if (name.isNullOrEmpty()) {
        // The target has no such hash: an "algo" it cannot run is worse
        // than none.
        // At the program's instance: the member's own position is in pna.p4.
        const IR::Node *at = instance;
        if (instance->arguments->size() == 1 && instance->arguments->at(0)->srcInfo.isValid())
            at = instance->arguments->at(0);
        error(ErrorType::ERR_UNSUPPORTED, "%1%%2%: unsupported hash algorithm for Hash",
              at->srcInfo, member->name.name);
        return;
    }
    auto *attribute = new JsonObject();
    attribute->emplace("name", "algo");
    attribute->emplace("type", "string");
    attribute->emplace("value", name);
    attributes->append(attribute);
}

IJson *ExternConverter_InternetChecksum::convertExternObject(ConversionContext *ctx,
                                                             const ExternMethod *em,
                                                             const IR::MethodCallExpression *mc,
                                                             const IR::StatOrDecl *s,
                                                             const bool &) {
    cstring method = em->method->name.name;
    size_t count = mc->arguments->size();
    std::string suffix = method.string();
    // A sum nobody takes changes nothing.
    if ((method == "get" || method == "get_state") && count == 0 && !rewrittenCall(mc, s))
        return nullptr;
    if (method == "add" || method == "subtract" || method == "get_state" ||
        method == "set_state") {
        if (count != 1) {
            modelError("Expected 1 argument for %1%", mc);
            return nullptr;
        }
    } else if (method == "get") {
        if (count != 1 && count != 2) {
            modelError("Unexpected number of arguments for %1%", mc);
            return nullptr;
        }
        if (count == 2) suffix = "get_verify";
    } else if (method == "clear") {
        if (count != 0) {
            modelError("Expected 0 argument for %1%", mc);
            return nullptr;
        }
    } else {
        modelError("Unsupported InternetChecksum method %1%", mc);
        return nullptr;
    }
    JsonArray *parameters = nullptr;
    auto *primitive = startPrimitive(methodOp(em, suffix), s, &parameters);
    parameters->append(externReference(em));
    if (count == 0) return primitive;
    const auto *first = mc->arguments->at(0)->expression;
    if (method == "add" || method == "subtract") {
        // The target sums 16-bit words and aborts on data that does not
        // fill them.
        int width = checksumDataWidth(ctx, first);
        // Quoted as written: the data of a parser's call is in temporaries
        // by now.
        if (width >= 0 && width % 16 != 0)
            errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                           "%1%%2%: the data of an InternetChecksum must be a multiple of 16 "
                           "bits on this target, not %3% bits",
                           writtenCall(mc, s), width);
        parameters->append(fieldList(ctx, first));
    } else if (count == 2) {
        // The target reads the expected sum from a field only.
        const auto *expected = mc->arguments->at(1)->expression;
        auto *value = valueMode(ctx, expected);
        if (!isOperand(value, "field")) {
            errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                           "%1%%2%: only a header or metadata field can be compared with the sum "
                           "of an InternetChecksum on this target",
                           expected);
            return nullptr;
        }
        parameters->append(resultDestination(ctx, first, mc, s));
        parameters->append(value);
    } else if (method == "set_state") {
        parameters->append(valueMode(ctx, first));
    } else {
        // The destination of get() or get_state().
        if (ExpressionConverter::isArrayIndexRuntime(first))
            parameters->append(resultDestination(ctx, first, mc, s));
        else
            parameters->append(valueMode(ctx, first));
    }
    return primitive;
}

void ExternConverter_InternetChecksum::convertExternInstance(ConversionContext *ctx,
                                                             const IR::Declaration *decl,
                                                             const IR::ExternBlock *eb,
                                                             const bool &) {
    const auto *instance = decl->to<IR::Declaration_Instance>();
    INTERNAL_CHECK_NULL(instance);
    // The target computes checksums in its parser and deparser only. The
    // block that declares the instance decides: a name annotation may give
    // the instance, or the block, any control-plane name.
    auto declares = [instance](const IR::IndexedVector<IR::Declaration> &locals) {
        return locals.getDeclaration<IR::Declaration_Instance>(instance->name.name) == instance;
    };
    bool supported = false;
    const IR::P4Parser *mainParser = nullptr;
    const IR::P4Control *mainDeparser = nullptr;
    auto parser = ctx->structure->parsers.find("main_parser"_cs);
    if (parser != ctx->structure->parsers.end()) {
        mainParser = parser->second;
        if (declares(mainParser->parserLocals)) supported = true;
    }
    auto deparser = ctx->structure->deparsers.find("main_deparser"_cs);
    if (deparser != ctx->structure->deparsers.end()) {
        mainDeparser = deparser->second;
        if (declares(mainDeparser->controlLocals)) supported = true;
    }
    // One declared at the top level belongs to no block: the blocks that
    // call it decide.
    const IR::Node *refused = eb;
    const auto *program = ctx->toplevel->getProgram();
    if (!supported &&
        std::find(program->objects.begin(), program->objects.end(), instance) !=
            program->objects.end()) {
        CallsOutside calls(ctx, instance, mainParser, mainDeparser);
        program->apply(calls);
        supported = calls.first == nullptr;
        if (!supported) refused = calls.first;
    }
    if (refused != eb)
        // The call is quoted as written: its arguments are the compiler's
        // temporaries by now.
        errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                       "%1%%2%: not supported in pipeline on this target", refused);
    else if (!supported)
        error(ErrorType::ERR_UNSUPPORTED, "%1%: not supported in pipeline on this target",
              refused);
    addExternInstance(ctx, instance, eb);
}

IJson *ExternConverter_Register::convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                                     const IR::MethodCallExpression *mc,
                                                     const IR::StatOrDecl *s, const bool &) {
    cstring method = em->method->name.name;
    size_t count = mc->arguments->size();
    if (method == "write") {
        if (count != 2) {
            modelError("Expected 2 arguments for %1%", mc);
            return nullptr;
        }
    } else if (method == "read") {
        // A read whose result nobody takes changes nothing.
        if (count == 1 && !rewrittenCall(mc, s)) return nullptr;
        if (count != 2) {
            modelError("qzm-pna internally requires 2 arguments for %1%", mc);
            return nullptr;
        }
    } else {
        modelError("Unsupported register method %1%", mc);
        return nullptr;
    }
    // The target has no register primitives: a cell is an operand of
    // "assign", [array, index].
    const auto *first = mc->arguments->at(0)->expression;
    const auto *second = mc->arguments->at(1)->expression;
    const auto *index = method == "read" ? second : first;
    checkConstantIndex(writtenCall(mc, s), em, index);
    auto *cell = new JsonObject();
    cell->emplace("type", "register");
    auto *location = mkArrayField(cell, "value"_cs);
    location->append(em->object->controlPlaneName());
    // The index is an expression of the operand: an action parameter there is "local".
    location->append(ctx->conv->fixLocal(indexMode(ctx, index)));
    JsonArray *parameters = nullptr;
    auto *primitive = startPrimitive("assign"_cs, s, &parameters);
    if (method == "read") {
        // The "assign" primitive writes an expression too.
        parameters->append(ctx->conv->convertWriteTarget(first));
        parameters->append(cell);
    } else {
        parameters->append(cell);
        parameters->append(valueMode(ctx, second));
    }
    return primitive;
}

void ExternConverter_Register::convertExternInstance(ConversionContext *ctx,
                                                     const IR::Declaration *decl,
                                                     const IR::ExternBlock *eb, const bool &) {
    // The NIC's register arrays have no initial contents to load.
    if (eb->getConstructorParameters()->parameters.size() == 2)
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: a register with an initial value is not supported on this target", decl);
    const auto *instance = decl->to<IR::Declaration_Instance>();
    INTERNAL_CHECK_NULL(instance);
    if (!indexableType(instance, eb, 1)) return;
    ctx->claimName("register_arrays"_cs, instance->controlPlaneName(), instance);
    auto *entry = new JsonObject();
    entry->emplace("name", instance->controlPlaneName());
    entry->emplace("id", nextId("register_arrays"_cs));
    entry->emplace_non_null("source_info"_cs, eb->sourceInfoJsonObj());
    const auto *sz = constructorArgument(eb, "size"_cs);
    if (sz == nullptr) return;
    const auto *size = sz->to<IR::Constant>();
    if (size == nullptr) {
        modelError("%1%: expected a constant", sz->getNode());
        return;
    }
    if (size->value == 0)
        error(ErrorType::ERR_UNSUPPORTED, "%1%: direct registers are not supported", decl);
    entry->emplace("size", new Util::JsonValue(size->value));
    const auto *st = eb->instanceType->to<IR::Type_SpecializedCanonical>();
    if (st == nullptr) {
        modelError("%1%: Expected a generic specialized type", eb->instanceType);
        return;
    }
    if (st->arguments->size() != 2) {
        modelError("%1%: expected 2 type argument", st);
        return;
    }
    const auto *element = st->arguments->at(0)->to<IR::Type_Bits>();
    if (element == nullptr) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: registers with types other than bit<> or int<> are not suppoted", eb);
        return;
    }
    int width = element->width_bits();
    if (width == 0) {
        // At the type as the declaration writes it, or as the typedef the
        // declaration names writes it: the canonical one has no place.
        const IR::Node *at = element;
        if (const auto *written = writtenSpecialization(ctx, instance->type);
            written != nullptr && !written->arguments->empty() &&
            written->arguments->at(0)->srcInfo.isValid())
            at = written->arguments->at(0);
        error(ErrorType::ERR_UNKNOWN, "%1%: unknown width", at);
        return;
    }
    entry->emplace("bitwidth", width);
    ctx->json->register_arrays->append(entry);
}

IJson *ExternConverter_Conditional::convertExternFunction(ConversionContext *,
                                                          const ExternFunction *ef,
                                                          const IR::MethodCallExpression *mc,
                                                          const IR::StatOrDecl *, bool) {
    // The generic primitive of the same name would give a file the NIC
    // refuses to load. Quoted as written: the arguments are in temporaries
    // by now.
    errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                   "%1%%2%: %3% is not supported on this target", mc, ef->method->name.name);
    return nullptr;
}

ExternConverter_Hash ExternConverter_Hash::singleton;
ExternConverter_InternetChecksum ExternConverter_InternetChecksum::singleton;
ExternConverter_Register ExternConverter_Register::singleton;
ExternConverter_Conditional ExternConverter_Conditional::singleton;

namespace {
struct RegisterPnaExterns {
    RegisterPnaExterns() {
        ExternConverter::registerExternConverter("Hash"_cs, &ExternConverter_Hash::singleton);
        ExternConverter::registerExternConverter("InternetChecksum"_cs,
                                                 &ExternConverter_InternetChecksum::singleton);
        ExternConverter::registerExternConverter("Register"_cs,
                                                 &ExternConverter_Register::singleton);
        for (const char *name : {"add_entry_if", "set_entry_expire_time_if", "update_expire_info",
                                 "allocate_flow_id", "is_net_port", "is_host_port"})
            ExternConverter::registerExternConverter(cstring(name),
                                                     &ExternConverter_Conditional::singleton);
    }
} registerPnaExterns;
}  // namespace

}  // namespace P4::VESKA
