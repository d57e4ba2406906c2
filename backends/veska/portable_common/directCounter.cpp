/*
 * Writes the JSON for counters attached to tables, after registering one shared converter under
 * the name "DirectCounter" during static initialization. For an instance it looks up the owning
 * table in `directCounterTables` by control-plane name, so that map must be filled before
 * instances are converted. A counter found there yields an entry in `counter_arrays` that names
 * its table, and one in `extern_instances` that carries its counter type. Calls on the counter
 * yield no primitive.
 */
#include "backends/veska/portable_common/directCounter.h"

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/common/helpers.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4::VESKA {

ExternConverter_DirectCounter ExternConverter_DirectCounter::singleton;

namespace {
struct RegisterDirectCounter {
    RegisterDirectCounter() {
        ExternConverter::registerExternConverter("DirectCounter"_cs,
                                                 &ExternConverter_DirectCounter::singleton);
    }
} registerDirectCounter;
}  // namespace

// An empty body is enough: the reference to this symbol makes the linker take the object file, and
// the static registrar above comes with it.
void linkPortableExternConverters() {}

Util::IJson *ExternConverter_DirectCounter::convertExternObject(ConversionContext *,
                                                               const ExternMethod *,
                                                               const IR::MethodCallExpression *mc,
                                                               const IR::StatOrDecl *,
                                                               const bool &) {
    // The table's entries count; a call writes nothing.
    if (!mc->arguments->empty()) modelError("Expected 0 argument for %1%", mc);
    return nullptr;
}

void ExternConverter_DirectCounter::convertExternInstance(ConversionContext *ctx,
                                                          const IR::Declaration *decl,
                                                          const IR::ExternBlock *eb,
                                                          const bool &) {
    const auto *instance = decl->to<IR::Declaration_Instance>();
    cstring name = instance->controlPlaneName();
    // A counter that no table claims gets a warning and no JSON at all, because there would be no
    // table to put in "binding".
    auto found = ctx->structure->directCounterTables.find(name);
    if (found == ctx->structure->directCounterTables.end()) {
        warning(ErrorType::WARN_UNUSED, "%1%: Direct counter not used; ignoring", instance);
        return;
    }
    auto *counter = new Util::JsonObject();
    counter->emplace("name", name);
    counter->emplace("id", nextId("counter_arrays"_cs));
    counter->emplace_non_null("source_info"_cs, eb->sourceInfoJsonObj());
    counter->emplace("is_direct", true);
    counter->emplace("binding", found->second->controlPlaneName());
    ctx->json->counter_arrays->append(counter);

    auto *object = new Util::JsonObject();
    object->emplace("name", name);
    object->emplace("id", nextId("extern_instances"_cs));
    object->emplace("type", eb->getName().name);
    Util::IJson *source = instance->sourceInfoJsonObj();
    // The key is present even without a source position, holding a JSON null, whereas
    // `emplace_non_null` above leaves the key out.
    object->emplace("source_info", source ? source : new Util::JsonValue());
    auto *attributes = JsonObjects::insert_array_field(object, "attribute_values"_cs);
    // Appended before its attributes are known; `attributes` points into this object, so what is
    // added below still appears in the output.
    ctx->json->extern_instances->append(object);

    const auto *type = eb->findParameterValue("type"_cs);
    // The constructor argument has to resolve to an enum member, since its name, not a number, is
    // what `convertParam` receives below.
    const auto *member = type ? type->to<IR::Declaration_ID>() : nullptr;
    if (member == nullptr) {
        modelError("%1%: expected a declaration_id", type ? type->getNode() : eb->getNode());
        return;
    }
    const auto &parameters = eb->getConstructorParameters()->parameters;
    if (parameters.empty()) {
        modelError("%1%: expected 1 parameter", eb);
        return;
    }
    LOG5("In convertParam with param " << parameters.at(0) << " and mem " << member->name.name);
    // A null result adds nothing, which leaves "attribute_values" an empty array.
    if (auto *code = ctx->conv->convertParam(parameters.at(0), member->name.name))
        attributes->append(code);
}

}  // namespace P4::VESKA
