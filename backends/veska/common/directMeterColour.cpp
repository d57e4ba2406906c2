#include "backends/veska/common/directMeterColour.h"

#include <map>
#include <set>
#include <vector>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/expression.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/exceptions.h"

namespace P4::VESKA {

using Util::IJson;
using Util::JsonArray;
using Util::JsonObject;
using Util::JsonValue;

namespace {

/// The `PNA_MeterColor_t` code of each of the target's codes GREEN 0,
/// YELLOW 1, RED 2.
constexpr unsigned colourOfCode[] = {1, 2, 0};

const IR::Constant *code(ConversionContext *ctx, const IR::Type_Bits *type, unsigned value) {
    auto *constant = new IR::Constant(type, value);
    ctx->typeMap->setType(constant, type);
    return constant;
}

const IR::Expression *holds(ConversionContext *ctx, const IR::Expression *field,
                            const IR::Type_Bits *type, unsigned value) {
    auto *test = new IR::Equ(field, code(ctx, type, value));
    ctx->typeMap->setType(test, IR::Type_Boolean::get());
    return test;
}

/// assign(F, F == 0 ? 1 : (F == 1 ? 2 : 0)) on F's width.
JsonObject *recoding(ConversionContext *ctx, const IR::Expression *field,
                     const IR::Type_Bits *type) {
    auto *inner = new IR::Mux(type, holds(ctx, field, type, 1), code(ctx, type, colourOfCode[1]),
                              code(ctx, type, colourOfCode[2]));
    ctx->typeMap->setType(inner, type);
    auto *outer = new IR::Mux(type, holds(ctx, field, type, 0), code(ctx, type, colourOfCode[0]),
                              inner);
    ctx->typeMap->setType(outer, type);
    auto *primitive = mkPrimitive("assign"_cs);
    auto *parameters = mkParameters(primitive);
    primitive->emplace_non_null("source_info"_cs, field->sourceInfoJsonObj());
    parameters->append(ctx->conv->convertLeftValue(field));
    parameters->append(ctx->conv->convert(outer, true, true, false));
    return primitive;
}

unsigned idOf(const IJson *value) {
    const auto *number = value ? value->to<JsonValue>() : nullptr;
    INTERNAL_CHECK(number != nullptr && number->getKind() == JsonValue::Number,
                   "expected an action id");
    return static_cast<unsigned>(number->getIntValue());
}

JsonObject *actionWithId(ConversionContext *ctx, unsigned id) {
    for (auto *element : *ctx->json->actions) {
        auto *action = element->to<JsonObject>();
        if (action != nullptr && idOf(action->at("id")) == id) return action;
    }
    INTERNAL_BUG("no action with id %1%", id);
}

/// The member `key` of `object` as a T; null when it is absent or no T.
template <typename T>
T *member(const JsonObject *object, const char *key) {
    auto found = object->find(key);
    return found == object->end() || found->second == nullptr ? nullptr
                                                               : found->second->to<T>();
}

/// Every place of `table` that names an action by id.
std::vector<IJson **> actionIdsOf(JsonObject *table) {
    std::vector<IJson **> places;
    auto idIn = [&places](JsonObject *object) {
        if (object == nullptr) return;
        auto found = object->find("action_id");
        if (found != object->end()) places.push_back(&found->second);
    };
    if (auto *ids = member<JsonArray>(table, "action_ids"))
        for (auto &id : *ids) places.push_back(&id);
    idIn(member<JsonObject>(table, "default_entry"));
    if (auto *entries = member<JsonArray>(table, "entries"))
        for (auto *entry : *entries)
            idIn(member<JsonObject>(entry->to<JsonObject>(), "action_entry"));
    return places;
}

}  // namespace

void recodeDirectMeterColour(ConversionContext *ctx, const IR::Expression *destination,
                             JsonObject *table, const JsonArray *tables) {
    const auto *known = ctx->typeMap->getType(destination, false);
    const auto *type = known ? known->to<IR::Type_Bits>() : nullptr;
    if (type == nullptr) return;
    std::set<unsigned> elsewhere;
    for (auto *element : *tables) {
        auto *other = element->to<JsonObject>();
        if (other == nullptr || other == table) continue;
        for (auto **place : actionIdsOf(other)) elsewhere.insert(idOf(*place));
    }
    // One recoded action per original, whatever the number of places
    // naming it.
    std::map<unsigned, unsigned> recoded;
    for (auto **place : actionIdsOf(table)) {
        unsigned id = idOf(*place);
        auto done = recoded.find(id);
        if (done != recoded.end()) {
            *place = new JsonValue(done->second);
            continue;
        }
        auto *action = actionWithId(ctx, id);
        auto *primitives = action->getAs<JsonArray>("primitives");
        auto *first = recoding(ctx, destination, type);
        if (elsewhere.count(id) == 0) {
            primitives->insert(primitives->begin(), first);
            recoded.emplace(id, id);
            continue;
        }
        auto *body = new JsonArray();
        body->append(first);
        body->insert(body->end(), primitives->begin(), primitives->end());
        auto *name = action->getAs<JsonValue>("name");
        unsigned copy = ctx->json->add_action(
            name->getString(), action->getAs<JsonArray>("runtime_data"), body);
        recoded.emplace(id, copy);
        *place = new JsonValue(copy);
    }
}

}  // namespace P4::VESKA
