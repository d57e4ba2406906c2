#include "backends/veska/portable_common/portableExterns.h"

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/portable_common/portable.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::VESKA {

using Util::IJson;
using Util::JsonArray;
using Util::JsonObject;

JsonObject *externReference(const ExternMethod *em) {
    auto *reference = new JsonObject();
    reference->emplace("type", "extern");
    reference->emplace("value", em->object->controlPlaneName());
    return reference;
}

IJson *valueMode(ConversionContext *ctx, const IR::Expression *e) {
    return ctx->conv->convert(e, true, true, false);
}

IJson *indexMode(ConversionContext *ctx, const IR::Expression *e) {
    return ctx->conv->convert(e, true, true, true);
}

cstring sizedHex(const IR::Constant *value) {
    // An unsized literal has no width to pad to.
    const auto *bits = value->type->to<IR::Type_Bits>();
    unsigned bytes = bits ? static_cast<unsigned>(bits->width_bits() + 7) / 8 : 0;
    return stringRepr(value->value, bytes);
}

JsonObject *startPrimitive(cstring op, const IR::Node *position, JsonArray **parameters) {
    auto *primitive = mkPrimitive(op);
    *parameters = mkParameters(primitive);
    if (position != nullptr)
        primitive->emplace_non_null("source_info"_cs, position->sourceInfoJsonObj());
    return primitive;
}

bool rewrittenCall(const IR::MethodCallExpression *mc, const IR::StatOrDecl *s) {
    const auto *statement = s ? s->to<IR::MethodCallStatement>() : nullptr;
    return statement != nullptr && statement->methodCall != mc;
}

cstring methodOp(const ExternMethod *em, const std::string &suffix) {
    return cstring("_" + em->originalExternType->name.name.string() + "_" + suffix);
}

bool indexableType(const IR::Declaration_Instance *instance, const IR::ExternBlock *eb,
                   size_t position) {
    const auto *canonical = eb->instanceType->to<IR::Type_SpecializedCanonical>();
    if (canonical == nullptr || canonical->arguments->size() <= position) return true;
    const auto *type = canonical->arguments->at(position);
    // A value of these kinds is written as a whole instance or a list,
    // which the target does not take as an index.
    if (!type->is<IR::Type_StructLike>() && !type->is<IR::Type_BaseList>() &&
        !type->is<IR::Type_Array>() && !type->is<IR::Type_Varbits>())
        return true;
    // At the type as the declaration writes it, else where the type the
    // compiler made for it (a tuple's struct) was written.
    const IR::Node *at = type;
    if (const auto *written = instance->type->to<IR::Type_Specialized>();
        written != nullptr && written->arguments->size() > position &&
        written->arguments->at(position)->srcInfo.isValid())
        at = written->arguments->at(position);
    if (at->srcInfo.isValid())
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: not supported as the index type of %2% on this target; index it by a bit<> "
              "or int<> value",
              at, instance->controlPlaneName());
    else
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: its index type is not supported on this target; index it by a bit<> or "
              "int<> value",
              instance);
    return false;
}

void checkConstantIndex(const IR::Node *call, const ExternMethod *em,
                        const IR::Expression *index) {
    // A Boolean index is cell 0 or 1.
    big_int value;
    if (const auto *constant = index->to<IR::Constant>())
        value = constant->value;
    else if (const auto *literal = index->to<IR::BoolLiteral>())
        value = literal->value ? 1 : 0;
    else
        return;
    const auto *instance = em->object ? em->object->to<IR::Declaration_Instance>() : nullptr;
    if (instance == nullptr || instance->arguments->empty()) return;
    const auto *size = instance->arguments->at(0)->expression->to<IR::Constant>();
    if (size == nullptr || (value >= 0 && value < size->value)) return;
    errorAsWritten(ErrorType::ERR_INVALID, "%1%%2%: index %3% is out of range: %4% has %5% cells",
                   call, value, instance->controlPlaneName(), size->value);
}

const IR::MethodCallExpression *writtenCall(const IR::MethodCallExpression *mc,
                                            const IR::StatOrDecl *s) {
    const auto *statement = s ? s->to<IR::MethodCallStatement>() : nullptr;
    return statement ? statement->methodCall : mc;
}

Util::IJson *resultDestination(ConversionContext *ctx, const IR::Expression *destination,
                               const IR::MethodCallExpression *mc, const IR::StatOrDecl *s) {
    if (ExpressionConverter::isArrayIndexRuntime(destination)) {
        // Quoted as written: the arguments are in temporaries by now.
        const auto *call = writtenCall(mc, s);
        cstring text = Util::writtenText(call->srcInfo);
        errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                       "%1%%2%: the result of %3% cannot be stored in a header stack element "
                       "picked at run time on this target; store it in a variable first",
                       destination, text.isNullOrEmpty() ? call->toString() : text);
        return new Util::JsonValue();
    }
    return ctx->conv->convertLeftValue(destination);
}

namespace {

/// Whether a "noWarn" of "unused" on the control or parser that declares
/// `decl` silences warnings about it: a program read from IR JSON had no
/// front end to have silenced its warning there.
bool silencedByContainer(ConversionContext *ctx, const IR::Declaration *decl) {
    if (ctx->toplevel == nullptr || ctx->toplevel->getProgram() == nullptr) return false;
    for (const auto *object : ctx->toplevel->getProgram()->objects) {
        const IR::IndexedVector<IR::Declaration> *locals = nullptr;
        if (const auto *control = object->to<IR::P4Control>())
            locals = &control->controlLocals;
        else if (const auto *parser = object->to<IR::P4Parser>())
            locals = &parser->parserLocals;
        if (locals == nullptr) continue;
        for (const auto *local : *locals)
            if (local == decl) return Visitor::silences(object, ErrorType::WARN_UNUSED);
    }
    return false;
}

/// Whether the warning that an instance is left out, unused, may be given:
/// a "noWarn" of "unused" on the instance or on its control (also in a
/// program read from IR JSON), or one around it that silenced the front
/// end's warning about it, silences this one too.
bool unusedWarningEnabled(ConversionContext *ctx, const IR::Declaration *decl) {
    return !Visitor::silences(decl, ErrorType::WARN_UNUSED) &&
           !BaseCompileContext::get().errorReporter().warnedAt(ErrorType::WARN_UNUSED,
                                                               decl->srcInfo) &&
           !silencedByContainer(ctx, decl);
}

/// Appends {"name", "id", "type"} of `decl` to "extern_instances".
JsonObject *startExternInstance(ConversionContext *ctx, const IR::Declaration *decl, cstring type) {
    cstring name = decl->controlPlaneName();
    ctx->claimName("extern_instances"_cs, name, decl);
    auto *instance = new JsonObject();
    instance->emplace("name", name);
    instance->emplace("id", nextId("extern_instances"_cs));
    instance->emplace("type", type);
    ctx->json->extern_instances->append(instance);
    return instance;
}

JsonObject *hexAttribute(cstring name, IJson *value) {
    auto *attribute = new JsonObject();
    attribute->emplace("name", name);
    attribute->emplace("type", "hexstr");
    attribute->emplace("value", value);
    return attribute;
}

/// The target's meters, direct or not, take no colour in: refuses a
/// colour-aware execute.
void colourAwareExecute(const char *kind, const IR::MethodCallExpression *mc,
                        const IR::StatOrDecl *s) {
    // Quoted as written: its colour, an enum member, is a number by now.
    errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                   "%1%%2%: the target's %3% are colour-blind; a colour-aware execute is not "
                   "supported",
                   writtenCall(mc, s), kind);
}

/// Whether an instance's number of cells is positive; reports it when not:
/// the target would make an array without cells, and every call would
/// write past it. Reported at the instance's argument as written, which
/// may name a constant declared elsewhere.
bool hasCells(const IR::Constant *size, const IR::Declaration_Instance *instance) {
    if (size->value > 0) return true;
    const IR::Node *at = size;
    if (instance != nullptr && !instance->arguments->empty() &&
        instance->arguments->at(0)->srcInfo.isValid())
        at = instance->arguments->at(0);
    errorAsWritten(ErrorType::ERR_INVALID, "%1%%2%: the number of cells of %3% must be positive",
                   at, instance != nullptr ? instance->controlPlaneName() : cstring());
    return false;
}

JsonObject *sizeAttribute(const IR::ExternBlock *eb, const IR::Constant *size) {
    cstring name = eb->getConstructorParameters()->parameters.at(0)->name.name;
    return hexAttribute(name, new Util::JsonValue(sizedHex(size)));
}

/// The counter-type attribute of a counter's second constructor parameter,
/// as the target's expression converter encodes it.
void counterTypeAttribute(ConversionContext *ctx, const IR::ExternBlock *eb,
                          JsonArray *attributes) {
    const auto *type = eb->findParameterValue("type"_cs);
    const auto *member = type ? type->to<IR::Declaration_ID>() : nullptr;
    if (member == nullptr) {
        ExternConverter::modelError("%1%: expected a declaration_id",
                                    type ? type->getNode() : eb);
        return;
    }
    const auto *param = eb->getConstructorParameters()->parameters.at(1);
    LOG5("In convertParam with p2 " << param << " and mem " << member->name.name);
    attributes->append(ctx->conv->convertParam(param, member->name.name));
}

/// "packets" or "bytes" of a meter's type; null after a report.
const IR::Declaration_ID *meterTypeMember(const IR::ExternBlock *eb) {
    const auto *mkind = ExternConverter::constructorArgument(eb, "type"_cs);
    if (mkind == nullptr) return nullptr;
    const auto *member = mkind->to<IR::Declaration_ID>();
    if (member == nullptr) ExternConverter::modelError("%1%: expected a member", mkind->getNode());
    return member;
}

cstring meterTypeName(const IR::Declaration_ID *member) {
    if (member->name.name == "PACKETS") return "packets"_cs;
    if (member->name.name == "BYTES") return "bytes"_cs;
    return cstring();
}

/// The profile object of an action profile or selector, up to "max_size";
/// null when the pipeline already has it, the size is not a constant, or
/// no pipeline is being converted.
JsonObject *startActionProfile(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb) {
    const auto *instance = decl->to<IR::Declaration_Instance>();
    INTERNAL_CHECK_NULL(instance);
    // Declared in a parser or deparser: no table can use it, and it
    // belongs to no pipeline's "action_profiles".
    if (ctx->actionProfiles == nullptr) return nullptr;
    cstring name = instance->controlPlaneName();
    // A profile that several tables share is written once.
    if (!ctx->claimName("action_profiles"_cs, name, instance) ||
        JsonObjects::find_object_by_name(ctx->actionProfiles, name) != nullptr)
        return nullptr;
    auto *profile = new JsonObject();
    profile->emplace("name", name);
    profile->emplace("id", nextId("action_profiles"_cs));
    profile->emplace_non_null("source_info"_cs, eb->sourceInfoJsonObj());
    // An architecture file of the program's own may name it otherwise.
    const auto *size = ExternConverter::constructorArgument(eb, "size"_cs);
    if (size == nullptr) return nullptr;
    const auto *constant = size->to<IR::Constant>();
    if (constant == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected a constant", size->getNode());
        return nullptr;
    }
    profile->emplace("max_size", new Util::JsonValue(constant->value));
    return profile;
}

}  // namespace

IJson *ExternConverter_Checksum::convertExternObject(ConversionContext *, const ExternMethod *,
                                                     const IR::MethodCallExpression *mc,
                                                     const IR::StatOrDecl *s, const bool &) {
    // The target computes no checksum of this kind (only InternetChecksum):
    // a primitive for it would make a file that the target refuses to load.
    // Quoted as written: its data are in temporaries by now.
    errorAsWritten(ErrorType::ERR_UNSUPPORTED, "%1%%2%: Checksum is not supported on this target",
                   writtenCall(mc, s));
    return nullptr;
}

void ExternConverter_Checksum::convertExternInstance(ConversionContext *, const IR::Declaration *,
                                                     const IR::ExternBlock *, const bool &) {}

IJson *ExternConverter_Counter::convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                                    const IR::MethodCallExpression *mc,
                                                    const IR::StatOrDecl *s, const bool &) {
    if (mc->arguments->size() != 1) {
        modelError("Expected 1 argument for %1%", mc);
        return nullptr;
    }
    JsonArray *parameters = nullptr;
    checkConstantIndex(writtenCall(mc, s), em, mc->arguments->at(0)->expression);
    auto *primitive = startPrimitive(methodOp(em, em->method->name.name.string()), s, &parameters);
    parameters->append(externReference(em));
    parameters->append(indexMode(ctx, mc->arguments->at(0)->expression));
    return primitive;
}

void ExternConverter_Counter::convertExternInstance(ConversionContext *ctx,
                                                    const IR::Declaration *decl,
                                                    const IR::ExternBlock *eb, const bool &) {
    const auto *instance = decl->to<IR::Declaration_Instance>();
    INTERNAL_CHECK_NULL(instance);
    cstring name = instance->controlPlaneName();
    const auto *sz = constructorArgument(eb, "n_counters"_cs);
    if (sz == nullptr) return;
    const auto *size = sz->to<IR::Constant>();
    if (size == nullptr) {
        modelError("%1%: expected a constant", sz->getNode());
        return;
    }
    if (!hasCells(size, instance) || !indexableType(instance, eb, 1)) return;
    ctx->claimName("counter_arrays"_cs, name, decl);
    auto *counter = new JsonObject();
    counter->emplace("name", name);
    counter->emplace("id", nextId("counter_arrays"_cs));
    counter->emplace_non_null("source_info"_cs, eb->sourceInfoJsonObj());
    counter->emplace("size", new Util::JsonValue(size->value));
    counter->emplace("is_direct", false);
    ctx->json->counter_arrays->append(counter);

    auto *entry = startExternInstance(ctx, decl, eb->getName().name);
    entry->emplace("source_info", decl->sourceInfoJsonObj());
    auto *attributes = JsonObjects::insert_array_field(entry, "attribute_values"_cs);
    const auto &params = eb->getConstructorParameters()->parameters;
    if (params.size() != 2) {
        modelError("%1%: expected two parameters", eb);
        return;
    }
    attributes->append(sizeAttribute(eb, size));
    counterTypeAttribute(ctx, eb, attributes);
}

IJson *ExternConverter_DirectCounter::convertExternObject(ConversionContext *, const ExternMethod *,
                                                          const IR::MethodCallExpression *mc,
                                                          const IR::StatOrDecl *, const bool &) {
    // The table that names the counter counts; a call writes nothing.
    if (mc->arguments->size() != 0) modelError("Expected 0 argument for %1%", mc);
    return nullptr;
}

void ExternConverter_DirectCounter::convertExternInstance(ConversionContext *ctx,
                                                          const IR::Declaration *decl,
                                                          const IR::ExternBlock *eb,
                                                          const bool &) {
    const auto *instance = decl->to<IR::Declaration_Instance>();
    INTERNAL_CHECK_NULL(instance);
    cstring name = instance->controlPlaneName();
    auto found = ctx->structure->directCounterTables.find(name);
    if (found == ctx->structure->directCounterTables.end()) {
        if (unusedWarningEnabled(ctx, decl))
            warning(ErrorType::WARN_UNUSED, "%1%: Direct counter not used; ignoring", decl);
        return;
    }
    ctx->claimDirectName("counter_arrays"_cs, name, decl);
    auto *counter = new JsonObject();
    counter->emplace("name", name);
    counter->emplace("id", nextId("counter_arrays"_cs));
    counter->emplace_non_null("source_info"_cs, eb->sourceInfoJsonObj());
    counter->emplace("is_direct", true);
    counter->emplace("binding", found->second->controlPlaneName());
    // The target counts a bound table's hits itself and knows no extern
    // of this type: the array entry is all there is.
    ctx->json->counter_arrays->append(counter);
}

IJson *ExternConverter_Meter::convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                                  const IR::MethodCallExpression *mc,
                                                  const IR::StatOrDecl *s, const bool &) {
    const auto *arguments = mc->arguments;
    // A call written as a statement has its own arguments only; an assigned
    // one arrives with the destination in front. Either way the target
    // meters colour-blind: a colour argument would be taken for the index.
    size_t written = arguments->size() - (rewrittenCall(mc, s) ? 1 : 0);
    if (written == 2) {
        colourAwareExecute("meters", mc, s);
        return nullptr;
    }
    if (arguments->empty() || written != 1) {
        modelError("Expected 2 arguments for %1%", mc);
        return nullptr;
    }
    // The index, then the destination. A constant index is checked even
    // when the call is left out, as a counter's or register's is.
    const auto *index = arguments->back()->expression;
    checkConstantIndex(writtenCall(mc, s), em, index);
    // The target's execute needs a destination, and its meters keep no
    // state that a later call could see (no rates can be set): a colour
    // nobody takes need not be drawn.
    if (arguments->size() != 2) return nullptr;
    JsonArray *parameters = nullptr;
    auto *primitive = startPrimitive(methodOp(em, em->method->name.name.string()), s, &parameters);
    parameters->append(externReference(em));
    parameters->append(indexMode(ctx, index));
    parameters->append(valueMode(ctx, arguments->at(0)->expression));
    return primitive;
}

void ExternConverter_Meter::convertExternInstance(ConversionContext *ctx,
                                                  const IR::Declaration *decl,
                                                  const IR::ExternBlock *eb, const bool &) {
    if (eb->getConstructorParameters()->parameters.size() != 2) {
        modelError("%1%: expected two parameters", eb);
        return;
    }
    const auto *instance = decl->to<IR::Declaration_Instance>();
    if (instance != nullptr && !indexableType(instance, eb, 0)) return;
    auto *entry = startExternInstance(ctx, decl, "Meter"_cs);
    entry->emplace_non_null("source_info"_cs, eb->sourceInfoJsonObj());
    auto *attributes = JsonObjects::insert_array_field(entry, "attribute_values"_cs);
    attributes->append(hexAttribute("is_direct"_cs, new Util::JsonValue(stringRepr(0, 0))));
    const auto *sz = constructorArgument(eb, "n_meters"_cs);
    if (sz == nullptr) return;
    const auto *size = sz->to<IR::Constant>();
    if (size == nullptr) {
        modelError("%1%: expected a constant", sz->getNode());
        return;
    }
    if (!hasCells(size, instance)) return;
    attributes->append(sizeAttribute(eb, size));
    attributes->append(hexAttribute("rate_count"_cs, new Util::JsonValue(stringRepr(2, 0))));
    const auto *member = meterTypeMember(eb);
    if (member == nullptr) return;
    cstring type = meterTypeName(member);
    if (!type) error(ErrorType::ERR_UNEXPECTED, "%1%: unexpected meter type", member);
    auto *attribute = new JsonObject();
    attribute->emplace("name", "type");
    attribute->emplace("type", "string");
    attribute->emplace("value", type ? static_cast<IJson *>(new Util::JsonValue(type)) : nullptr);
    attributes->append(attribute);
}

IJson *ExternConverter_DirectMeter::convertExternObject(ConversionContext *ctx,
                                                        const ExternMethod *em,
                                                        const IR::MethodCallExpression *mc,
                                                        const IR::StatOrDecl *s, const bool &) {
    // The table runs the meter on every hit; a call only says where the
    // colour goes, and one whose colour nobody takes says nothing.
    bool assigned = rewrittenCall(mc, s);
    size_t written = mc->arguments->size() - (assigned ? 1 : 0);
    if (written != 0) {
        colourAwareExecute("direct meters", mc, s);
        return nullptr;
    }
    if (assigned)
        ctx->structure->directMeterMap.setDestination(em->object, mc->arguments->at(0)->expression,
                                                      writtenCall(mc, s));
    return nullptr;
}

void ExternConverter_DirectMeter::convertExternInstance(ConversionContext *ctx,
                                                        const IR::Declaration *decl,
                                                        const IR::ExternBlock *eb, const bool &) {
    const auto *instance = decl->to<IR::Declaration_Instance>();
    INTERNAL_CHECK_NULL(instance);
    cstring name = instance->controlPlaneName();
    auto *info = ctx->structure->directMeterMap.getInfo(instance);
    // Without a table there is nothing to measure; without a read, nowhere
    // for the colour to go.
    if (info == nullptr || info->table == nullptr) {
        if (unusedWarningEnabled(ctx, decl))
            warning(ErrorType::WARN_UNUSED, "%1%: Direct meter not used; ignoring", decl);
        return;
    }
    // The table converter has reported a meter whose colour no action takes.
    if (info->destinationField == nullptr) return;
    ctx->claimDirectName("meter_arrays"_cs, name, decl);
    auto *meter = new JsonObject();
    meter->emplace("name", name);
    meter->emplace("id", nextId("meter_arrays"_cs));
    meter->emplace_non_null("source_info"_cs, eb->sourceInfoJsonObj());
    meter->emplace("is_direct", true);
    meter->emplace("rate_count", 2);
    const auto *member = meterTypeMember(eb);
    if (member == nullptr) return;
    cstring type = meterTypeName(member);
    if (!type) {
        modelError("%1%: unexpected meter type", member);
        return;
    }
    meter->emplace("type", type);
    meter->emplace("size", info->size);
    meter->emplace("binding", info->table->controlPlaneName());
    const auto *destination = valueMode(ctx, info->destinationField);
    const auto *object = destination ? destination->to<JsonObject>() : nullptr;
    IJson *target = nullptr;
    if (object != nullptr) {
        auto found = object->find("value");
        if (found != object->end()) target = found->second;
    }
    meter->emplace("result_target", target);
    ctx->json->meter_arrays->append(meter);
}

IJson *ExternConverter_Random::convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                                   const IR::MethodCallExpression *mc,
                                                   const IR::StatOrDecl *s, const bool &) {
    // A value nobody takes need not be drawn.
    if (mc->arguments->empty() && !rewrittenCall(mc, s)) return nullptr;
    if (mc->arguments->size() != 1) {
        modelError("Expected 1 argument for %1%", mc);
        return nullptr;
    }
    JsonArray *parameters = nullptr;
    auto *primitive = startPrimitive("_Random_read"_cs, s, &parameters);
    parameters->append(externReference(em));
    parameters->append(resultDestination(ctx, mc->arguments->at(0)->expression, mc, s));
    return primitive;
}

void ExternConverter_Random::convertExternInstance(ConversionContext *ctx,
                                                   const IR::Declaration *decl,
                                                   const IR::ExternBlock *eb, const bool &) {
    const auto *instance = decl->to<IR::Declaration_Instance>();
    INTERNAL_CHECK_NULL(instance);
    const IR::Constant *bounds[2] = {nullptr, nullptr};
    const char *names[2] = {"min", "max"};
    for (size_t i = 0; i < 2; i++) {
        const auto *value = constructorArgument(eb, cstring(names[i]));
        if (value == nullptr) return;
        bounds[i] = value->to<IR::Constant>();
        if (bounds[i] == nullptr) {
            // A bound that type checking accepted but that is no number (a
            // bool): there is no range of integers to draw from.
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: the target draws random values only from a range of integers",
                  value->getNode());
            return;
        }
    }
    // The target refuses to load a range it cannot draw from.
    if (bounds[1]->value <= bounds[0]->value) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: the target draws random values only from a range whose max is above its min",
              decl);
        return;
    }
    auto *entry = startExternInstance(ctx, instance, "Random"_cs);
    entry->emplace_non_null("source_info"_cs, decl->sourceInfoJsonObj());
    auto *attributes = JsonObjects::insert_array_field(entry, "attribute_values"_cs);
    for (size_t i = 0; i < 2; i++)
        attributes->append(
            hexAttribute(cstring(names[i]), new Util::JsonValue(sizedHex(bounds[i]))));
}

void ExternConverter_ActionProfile::convertExternInstance(ConversionContext *ctx,
                                                          const IR::Declaration *decl,
                                                          const IR::ExternBlock *eb,
                                                          const bool &) {
    auto *profile = startActionProfile(ctx, decl, eb);
    if (profile != nullptr) ctx->actionProfiles->append(profile);
}

void ExternConverter_ActionSelector::convertExternInstance(ConversionContext *ctx,
                                                           const IR::Declaration *decl,
                                                           const IR::ExternBlock *eb,
                                                           const bool &) {
    auto *selector = startActionProfile(ctx, decl, eb);
    if (selector == nullptr) return;
    const auto *algo = eb->findParameterValue("algo"_cs);
    const auto *member = algo ? algo->to<IR::Declaration_ID>() : nullptr;
    if (member == nullptr) {
        modelError("%1%: expected a member", algo ? algo->getNode() : eb);
        return;
    }
    cstring name = PortableCodeGenerator::convertHashAlgorithm(member->name.name);
    if (name.isNullOrEmpty()) {
        // At the argument as written: the member's own position is in pna.p4.
        const auto *instance = decl->to<IR::Declaration_Instance>();
        const IR::Argument *argument = nullptr;
        if (instance != nullptr && !instance->arguments->empty() &&
            instance->arguments->at(0)->srcInfo.isValid())
            argument = instance->arguments->at(0);
        if (argument != nullptr)
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%%2%: unsupported hash algorithm for action selector", argument->srcInfo,
                  argument->expression->toString());
        else
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: unsupported hash algorithm for action selector", member);
        return;
    }
    const auto *instance = decl->to<IR::Declaration_Instance>();
    auto found = ctx->selectorInputs.find(instance);
    if (found == ctx->selectorInputs.end()) {
        if (unusedWarningEnabled(ctx, decl))
            warning(ErrorType::WARN_UNUSED,
                    "Action selector '%1%' is never referenced by a table and cannot be included "
                    "in veska JSON",
                    decl);
        return;
    }
    auto *json = new JsonObject();
    json->emplace("algo", ExternConverter::convertHashAlgorithm(name));
    auto *input = mkArrayField(json, "input"_cs);
    for (const auto *key : found->second) input->append(ctx->conv->convertSelectorInput(key));
    selector->emplace("selector", json);
    ctx->actionProfiles->append(selector);
}

IJson *ExternConverter_Digest::convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                                   const IR::MethodCallExpression *mc,
                                                   const IR::StatOrDecl *s, const bool &) {
    if (mc->arguments->size() != 1) {
        modelError("Expected 1 arguments for %1%", mc);
        return nullptr;
    }
    JsonArray *parameters = nullptr;
    auto *primitive = startPrimitive("generate_digest"_cs, s, &parameters);
    cstring listName = "digest"_cs;
    if (mc->typeArguments->size() == 1) {
        if (const auto *named = mc->typeArguments->at(0)->to<IR::Type_Name>()) {
            const auto *decl = ctx->refMap->getDeclaration(named->path, true);
            const auto *st = decl->to<IR::Type_Struct>();
            if (st == nullptr) {
                modelError("%1%: expected a struct type", decl->getNode());
                return nullptr;
            }
            listName = st->controlPlaneName();
        }
    }
    unsigned id = ctx->createFieldList(mc->arguments->at(0)->expression, listName, true);
    const auto *bit32 = IR::Type_Bits::get(32);
    auto *constant = new IR::Constant(bit32, id);
    ctx->typeMap->setType(constant, bit32);
    parameters->append(valueMode(ctx, constant));
    return primitive;
}

void ExternConverter_Digest::convertExternInstance(ConversionContext *, const IR::Declaration *,
                                                   const IR::ExternBlock *, const bool &) {}

// The portable externs, registered before main; the object library they
// live in is linked whole, so this runs in every program that links it.
ExternConverter_Checksum ExternConverter_Checksum::singleton;
ExternConverter_Counter ExternConverter_Counter::singleton;
ExternConverter_DirectCounter ExternConverter_DirectCounter::singleton;
ExternConverter_Meter ExternConverter_Meter::singleton;
ExternConverter_DirectMeter ExternConverter_DirectMeter::singleton;
ExternConverter_Random ExternConverter_Random::singleton;
ExternConverter_ActionProfile ExternConverter_ActionProfile::singleton;
ExternConverter_ActionSelector ExternConverter_ActionSelector::singleton;
ExternConverter_Digest ExternConverter_Digest::singleton;

namespace {
struct RegisterPortableExterns {
    RegisterPortableExterns() {
        ExternConverter::registerExternConverter("Checksum"_cs,
                                                 &ExternConverter_Checksum::singleton);
        ExternConverter::registerExternConverter("Counter"_cs, &ExternConverter_Counter::singleton);
        ExternConverter::registerExternConverter("DirectCounter"_cs,
                                                 &ExternConverter_DirectCounter::singleton);
        ExternConverter::registerExternConverter("Meter"_cs, &ExternConverter_Meter::singleton);
        ExternConverter::registerExternConverter("DirectMeter"_cs,
                                                 &ExternConverter_DirectMeter::singleton);
        ExternConverter::registerExternConverter("Random"_cs, &ExternConverter_Random::singleton);
        ExternConverter::registerExternConverter("ActionProfile"_cs,
                                                 &ExternConverter_ActionProfile::singleton);
        ExternConverter::registerExternConverter("ActionSelector"_cs,
                                                 &ExternConverter_ActionSelector::singleton);
        ExternConverter::registerExternConverter("Digest"_cs, &ExternConverter_Digest::singleton);
    }
} registerPortableExterns;
}  // namespace

}  // namespace P4::VESKA
