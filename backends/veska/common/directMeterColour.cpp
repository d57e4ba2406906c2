#include "backends/veska/common/directMeterColour.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/common/helpers.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/error.h"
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
/// The target's codes, in the same order.
constexpr unsigned targetCodes[] = {0, 1, 2};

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

/// assign(to, from), at the source position of `destination`.
JsonObject *copy(IJson *to, IJson *from, const IR::Expression *destination) {
    auto *primitive = mkPrimitive("assign"_cs);
    auto *parameters = mkParameters(primitive);
    primitive->emplace_non_null("source_info"_cs, destination->sourceInfoJsonObj());
    parameters->append(to);
    parameters->append(from);
    return primitive;
}

/// assign(F, F == from[0] ? to[0] : (F == from[1] ? to[1] : to[2])) on F's
/// width.
JsonObject *recoding(ConversionContext *ctx, const IR::Expression *field,
                     const IR::Type_Bits *type, const unsigned (&from)[3],
                     const unsigned (&to)[3]) {
    auto *inner = new IR::Mux(type, holds(ctx, field, type, from[1]), code(ctx, type, to[1]),
                              code(ctx, type, to[2]));
    ctx->typeMap->setType(inner, type);
    auto *outer =
        new IR::Mux(type, holds(ctx, field, type, from[0]), code(ctx, type, to[0]), inner);
    ctx->typeMap->setType(outer, type);
    return copy(ctx->conv->convertLeftValue(field), ctx->conv->convert(outer, true, true, false),
                field);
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

/// Points `place` at `to` when it names the node `from`.
void retarget(IJson *&place, cstring from, cstring to) {
    const auto *value = place ? place->to<JsonValue>() : nullptr;
    if (value != nullptr && value->getKind() == JsonValue::String && value->getString() == from)
        place = new JsonValue(to);
}

void retargetMember(JsonObject *object, const char *key, cstring from, cstring to) {
    auto found = object->find(key);
    if (found != object->end()) retarget(found->second, from, to);
}

/// Makes every edge of `pipeline` that leads to the node `from` lead to
/// `to`.
void redirectEdges(JsonObject *pipeline, cstring from, cstring to) {
    retargetMember(pipeline, "init_table", from, to);
    for (auto *element : *pipeline->getAs<JsonArray>("tables")) {
        auto *table = element->to<JsonObject>();
        if (table == nullptr) continue;
        retargetMember(table, "base_default_next", from, to);
        if (auto *next = member<JsonObject>(table, "next_tables"))
            for (auto &edge : *next) retarget(edge.second, from, to);
    }
    for (auto *element : *pipeline->getAs<JsonArray>("conditionals")) {
        auto *conditional = element->to<JsonObject>();
        if (conditional == nullptr) continue;
        retargetMember(conditional, "true_next", from, to);
        retargetMember(conditional, "false_next", from, to);
    }
}

/// Whether `json` holds the field operand whose "value" is `field`.
bool mentions(const IJson *json, const IJson *field) {
    if (const auto *object = json ? json->to<JsonObject>() : nullptr) {
        const auto *type = member<JsonValue>(object, "type");
        if (type != nullptr && type->getKind() == JsonValue::String &&
            type->getString() == "field") {
            const auto *value = member<IJson>(object, "value");
            if (value != nullptr && value->toString() == field->toString()) return true;
        }
        for (const auto &[label, child] : *object)
            if (mentions(child, field)) return true;
    } else if (const auto *array = json ? json->to<JsonArray>() : nullptr) {
        for (const auto *child : *array)
            if (mentions(child, field)) return true;
    }
    return false;
}

/// The position a jump primitive jumps to; null for any other primitive.
JsonObject *jumpTarget(const IJson *primitive) {
    const auto *object = primitive ? primitive->to<JsonObject>() : nullptr;
    const auto *op = object ? member<JsonValue>(object, "op") : nullptr;
    if (op == nullptr || op->getKind() != JsonValue::String ||
        (op->getString() != "_jump" && op->getString() != "_jump_if_zero"))
        return nullptr;
    const auto *parameters = member<JsonArray>(object, "parameters");
    if (parameters == nullptr || parameters->empty()) return nullptr;
    return parameters->back()->to<JsonObject>();
}

/// Puts `inserted` into `primitives` at `at`; a jump past that place gets
/// its target moved on, in a primitive of its own, as the original may be
/// shared with another action.
void insertPrimitives(JsonArray *primitives, size_t at, const std::vector<IJson *> &inserted) {
    for (auto &primitive : *primitives) {
        const auto *target = jumpTarget(primitive);
        const auto *position = target ? member<JsonValue>(target, "value") : nullptr;
        if (position == nullptr || position->getKind() != JsonValue::String) continue;
        auto old = std::stoul(position->getString().string().substr(2), nullptr, 16);
        if (old <= at) continue;
        auto *moved = new JsonObject();
        moved->emplace("type", "hexstr");
        moved->emplace("value", stringRepr(old + inserted.size(), 0));
        auto *clone = new JsonObject();
        for (const auto &[label, value] : *primitive->to<JsonObject>()) {
            if (label != "parameters") {
                clone->emplace(label, value);
                continue;
            }
            auto *parameters = value->to<JsonArray>()->clone();
            parameters->back() = moved;
            clone->emplace(label, parameters);
        }
        primitive = clone;
    }
    primitives->insert(primitives->begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(),
                       inserted.end());
}

/// Whether `action` takes the meter's colour into `destination`
/// unconditionally.
bool takesColour(const IR::P4Action *action, const IR::Expression *destination) {
    for (const auto *statement : action->body->components) {
        const auto *assign = statement->to<IR::AssignmentStatement>();
        const auto *execute = assign ? assign->right->to<IR::MethodCallExpression>() : nullptr;
        const auto *method = execute ? execute->method->to<IR::Member>() : nullptr;
        if (method != nullptr && method->member.name == "execute" &&
            checkSame(assign->left, destination))
            return true;
    }
    return false;
}

/// Whether every action `source` can run takes the meter's colour into
/// `destination` unconditionally. Then the program's value before the table
/// is dead, and the front end may have removed the store that set it.
bool everyActionMeters(ConversionContext *ctx, const IR::P4Table *source,
                       const IR::Expression *destination) {
    const auto *list = source->getActionList();
    if (list == nullptr || list->actionList.empty()) return false;
    for (const auto *element : list->actionList) {
        const auto *call = element->expression->to<IR::MethodCallExpression>();
        const auto *path = (call ? call->method : element->expression)->to<IR::PathExpression>();
        const auto *declaration =
            path ? ctx->refMap->getDeclaration(path->path, false) : nullptr;
        const auto *action = declaration ? declaration->to<IR::P4Action>() : nullptr;
        if (action == nullptr || !takesColour(action, destination)) return false;
    }
    return true;
}

/// A new field of the scalars, of `type`'s width, where the program's
/// value of the colour field is kept over the table; null when the
/// program has no scalars. Padded to whole bytes, as the scalars are.
JsonObject *keptValueField(ConversionContext *ctx, const IR::Type_Bits *type,
                           const IR::P4Table *source, const char *suffix = "_colour_before") {
    if (ctx->structure->scalars.empty() && ctx->structure->scalarMetadataFields.empty())
        return nullptr;
    const cstring typeName = ctx->conv->scalarsType();
    cstring name = ctx->refMap->newName(source->name.name.string() + suffix);
    ctx->json->add_header_field(typeName, fieldEntry(name, type->size, false));
    if (unsigned rest = type->size % 8)
        ctx->json->add_header_field(
            typeName, fieldEntry(ctx->refMap->newName("_padding"), 8 - rest, false));
    return fieldOperand(ctx->conv->scalarsInstance(), name);
}

/// The names of the objects in `array` (JSON objects with a "name").
void addNames(const JsonArray *array, std::set<cstring> &names) {
    if (array == nullptr) return;
    for (const auto *element : *array) {
        const auto *object = element->to<JsonObject>();
        const auto *name = object ? object->getAs<JsonValue>("name") : nullptr;
        if (name != nullptr && name->getKind() == JsonValue::String) names.insert(name->getString());
    }
}


/// Puts in front of `table` a keyless table whose constant default action
/// turns `destination` from the program's code into the target's: a hit
/// overwrites it with the meter's colour anyway, and on a miss the recoding
/// that starts every action of `table` turns it back into the program's
/// value. When every action takes the meter's colour, that value may be
/// gone (its store was dead): the field gets the target's GREEN instead,
/// the colour of a meter nobody configured, which a miss then recodes.
void codeBefore(ConversionContext *ctx, const IR::Expression *destination,
                const IR::Type_Bits *type, const IR::P4Table *source, JsonObject *table,
                JsonObject *pipeline, JsonObject *kept) {
    cstring metered = table->getAs<JsonValue>("name")->getString();
    // The target's control client finds an action by its name in the whole
    // file, and the file's tables and conditionals share one namespace.
    std::set<cstring> actionNames, nodeNames;
    addNames(ctx->json->actions, actionNames);
    for (const auto *each : {pipeline->getAs<JsonArray>("tables"),
                             pipeline->getAs<JsonArray>("conditionals")})
        addNames(each, nodeNames);
    cstring actionName =
        ctx->refMap->newNameNotIn(source->name.name.string() + "_target_colour", actionNames);
    auto *body = new JsonArray();
    if (kept != nullptr)
        body->append(copy(kept, ctx->conv->convertLeftValue(destination), destination));
    if (everyActionMeters(ctx, source, destination)) {
        body->append(copy(ctx->conv->convertLeftValue(destination),
                          ctx->conv->convert(code(ctx, type, targetCodes[0]), true, true, false),
                          destination));
    } else {
        body->append(recoding(ctx, destination, type, colourOfCode, targetCodes));
    }
    unsigned action = ctx->json->add_action(actionName, new JsonArray(), body);
    cstring name = ctx->refMap->newNameNotIn("tbl_" + actionName.string(), nodeNames);
    redirectEdges(pipeline, metered, name);

    auto *result = new JsonObject();
    result->emplace("name", name);
    result->emplace("id", nextId("tables"_cs));
    result->emplace_non_null("source_info"_cs, source->sourceInfoJsonObj());
    mkArrayField(result, "key"_cs);
    result->emplace("match_type", "exact");
    result->emplace("type", "simple");
    result->emplace("max_size", TableAttributes::defaultTableSize);
    result->emplace("with_counters", false);
    result->emplace("support_timeout", false);
    result->emplace("direct_meters", static_cast<IJson *>(nullptr));
    mkArrayField(result, "action_ids"_cs)->append(new JsonValue(action));
    mkArrayField(result, "actions"_cs)->append(actionName);
    result->emplace("base_default_next", metered);
    auto *next = new JsonObject();
    next->emplace(actionName, new JsonValue(metered));
    result->emplace("next_tables", next);
    auto *entry = new JsonObject();
    entry->emplace("action_id", action);
    entry->emplace("action_const", true);
    mkArrayField(entry, "action_data"_cs);
    entry->emplace("action_entry_const", true);
    result->emplace("default_entry", entry);

    auto *tables = pipeline->getAs<JsonArray>("tables");
    auto at = std::find(tables->begin(), tables->end(), table);
    INTERNAL_CHECK(at != tables->end(), "%1%: not a table of its pipeline", metered);
    tables->insert(at, result);
}

/// Whether a key element of `source` reads `destination`: the new table in
/// front would change what the lookup sees.
bool keyReads(ConversionContext *ctx, const IR::P4Table *source,
              const IR::Expression *destination) {
    const auto *key = source->getKey();
    if (key == nullptr) return false;
    cstring field = ctx->conv->convertLeftValue(destination)->toString();
    for (const auto *element : key->keyElements) {
        const IR::Expression *read = element->expression;
        if (const auto *band = read->to<IR::BAnd>())
            read = band->right->is<IR::Constant>() ? band->left : band->right;
        else if (const auto *slice = read->to<IR::Slice>())
            read = slice->e0;
        auto *converted = ctx->conv->convert(read, true, true, false);
        if (converted != nullptr && converted->toString() == field) {
            // Quoted as written: a field of a nested struct has the
            // flattened name.
            errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                           "%1%%2%: table %3% cannot match on the field where its own direct "
                           "meter writes its colour on this target",
                           element->expression, source->controlPlaneName());
            return true;
        }
    }
    return false;
}

}  // namespace

void recodeDirectMeterColour(ConversionContext *ctx, const IR::Expression *destination,
                             const IR::P4Table *source, JsonObject *table, JsonObject *pipeline) {
    const auto *known = ctx->typeMap->getType(destination, false);
    const auto *type = known ? known->to<IR::Type_Bits>() : nullptr;
    if (type == nullptr || keyReads(ctx, source, destination)) return;
    const auto *tables = pipeline->getAs<JsonArray>("tables");
    std::set<unsigned> elsewhere;
    for (auto *element : *tables) {
        auto *other = element->to<JsonObject>();
        if (other == nullptr || other == table) continue;
        for (auto **place : actionIdsOf(other)) elsewhere.insert(idOf(*place));
    }
    // The NIC writes the colour on every hit: an action that does not take
    // it gets the program's value back, kept in a field of its own.
    std::map<unsigned, const IR::P4Action *> actionOfId;
    for (const auto &[action, id] : ctx->structure->actionIds) actionOfId.emplace(id, action);
    auto leavesColour = [&](unsigned id) {
        auto found = actionOfId.find(id);
        return found != actionOfId.end() && !takesColour(found->second, destination);
    };
    // An action that reads the field before it takes the colour sees the
    // program's value there, while the NIC has written the colour already:
    // the action puts the program's value back until the place of the
    // call. The place, or -1 when there is no such read.
    const auto *operand = ctx->conv->convertLeftValue(destination)->to<JsonObject>();
    const IJson *field = operand ? member<IJson>(operand, "value") : nullptr;
    auto readsBefore = [&](unsigned id) -> int {
        auto taken = ctx->colourTakenAt.find(id);
        if (field == nullptr) return -1;
        if (taken == ctx->colourTakenAt.end()) return -1;
        const auto *primitives = actionWithId(ctx, id)->getAs<JsonArray>("primitives");
        for (size_t i = 0; i < taken->second && i < primitives->size(); i++)
            if (mentions(primitives->at(i), field)) return static_cast<int>(taken->second);
        return -1;
    };
    auto places = actionIdsOf(table);
    std::map<unsigned, int> restoredAt;
    for (auto **place : places) restoredAt.emplace(idOf(*place), readsBefore(idOf(*place)));
    bool restores = std::any_of(restoredAt.begin(), restoredAt.end(),
                                [](const auto &entry) { return entry.second >= 0; });
    JsonObject *kept =
        restores || std::any_of(places.begin(), places.end(),
                                [&](IJson **place) { return leavesColour(idOf(*place)); })
            ? keptValueField(ctx, type, source)
            : nullptr;
    JsonObject *taken =
        restores && kept != nullptr ? keptValueField(ctx, type, source, "_colour_taken") : nullptr;
    // One recoded action per original, whatever the number of places
    // naming it.
    std::map<unsigned, unsigned> recoded;
    for (auto **place : places) {
        unsigned id = idOf(*place);
        auto done = recoded.find(id);
        if (done != recoded.end()) {
            *place = new JsonValue(done->second);
            continue;
        }
        auto *action = actionWithId(ctx, id);
        auto *primitives = action->getAs<JsonArray>("primitives");
        // Every action starts with the recoding, which is what the NIC's
        // tools look for; one that leaves the colour alone then puts the
        // program's value back.
        std::vector<IJson *> prefix = {
            recoding(ctx, destination, type, targetCodes, colourOfCode)};
        if (kept != nullptr && leavesColour(id))
            prefix.push_back(copy(ctx->conv->convertLeftValue(destination), kept, destination));
        int restoreAt = restoredAt.at(id);
        auto *body = elsewhere.count(id) == 0 ? primitives : primitives->clone();
        if (taken != nullptr && restoreAt >= 0) {
            prefix.push_back(copy(taken, ctx->conv->convertLeftValue(destination), destination));
            prefix.push_back(copy(ctx->conv->convertLeftValue(destination), kept, destination));
            insertPrimitives(body, static_cast<size_t>(restoreAt),
                             {copy(ctx->conv->convertLeftValue(destination), taken, destination)});
        }
        insertPrimitives(body, 0, prefix);
        if (body == primitives) {
            recoded.emplace(id, id);
            continue;
        }
        auto *name = action->getAs<JsonValue>("name");
        unsigned copy = ctx->json->add_action(
            name->getString(), action->getAs<JsonArray>("runtime_data"), body);
        recoded.emplace(id, copy);
        *place = new JsonValue(copy);
    }
    codeBefore(ctx, destination, type, source, table, pipeline, kept);
}

}  // namespace P4::VESKA
