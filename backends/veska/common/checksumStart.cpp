#include "backends/veska/common/checksumStart.h"

#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "backends/veska/common/JsonObjects.h"
#include "frontends/p4/methodInstance.h"

namespace P4::VESKA {

using Util::IJson;
using Util::JsonArray;
using Util::JsonObject;
using Util::JsonValue;

namespace {

constexpr std::string_view checksumOp = "_InternetChecksum_";

/// The InternetChecksum instances that `locals` declare.
std::vector<const IR::Declaration_Instance *> localChecksums(
    ConversionContext *ctx, const IR::IndexedVector<IR::Declaration> &locals) {
    std::vector<const IR::Declaration_Instance *> checksums;
    for (const auto *local : locals) {
        const auto *instance = local->to<IR::Declaration_Instance>();
        if (instance == nullptr) continue;
        const auto *block = instanceBlock(ctx->structure, instance)->to<IR::ExternBlock>();
        if (block != nullptr && block->type->name.name == "InternetChecksum")
            checksums.push_back(instance);
    }
    return checksums;
}

/// The InternetChecksum instances declared at the top level, which the
/// parser and the deparser share.
std::vector<const IR::Declaration_Instance *> topLevelChecksums(ConversionContext *ctx) {
    std::vector<const IR::Declaration_Instance *> checksums;
    for (const auto &entry : ctx->toplevel->constantValue) {
        const auto *instance = entry.first->to<IR::Declaration_Instance>();
        const auto *block = entry.second ? entry.second->to<IR::ExternBlock>() : nullptr;
        if (instance != nullptr && block != nullptr && block->type->name.name == "InternetChecksum")
            checksums.push_back(instance);
    }
    return checksums;
}

/// Finds the method of the first call on `instance`.
class FirstCall : public Inspector {
    ConversionContext *ctx;
    const IR::Declaration_Instance *instance;

 public:
    cstring method;

    FirstCall(ConversionContext *ctx, const IR::Declaration_Instance *instance)
        : ctx(ctx), instance(instance) {
        setName("FirstCall");
    }
    bool preorder(const IR::MethodCallExpression *call) override {
        if (!method.isNull()) return false;
        const auto *resolved = MethodInstance::resolve(call, ctx->refMap, ctx->typeMap);
        const auto *em = resolved ? resolved->to<ExternMethod>() : nullptr;
        if (em != nullptr && em->object == instance) method = em->method->name.name;
        return true;
    }
};

/// The text member `key` of `json`, or null.
cstring textMember(const IJson *json, const char *key) {
    const auto *object = json ? json->to<JsonObject>() : nullptr;
    if (object == nullptr || !object->contains(key)) return cstring();
    const auto *value = object->at(key)->to<JsonValue>();
    return value != nullptr && value->getKind() == JsonValue::String ? value->getString()
                                                                     : cstring();
}

/// The method ("add", "clear", "get_verify", ...) of `primitive` when it is
/// a call on the checksum `name`; null for any other primitive.
cstring checksumMethod(const IJson *primitive, cstring name) {
    cstring op = textMember(primitive, "op");
    if (op.isNull() || op.string_view().substr(0, checksumOp.size()) != checksumOp)
        return cstring();
    const auto *parameters = primitive->to<JsonObject>()->getAs<JsonArray>("parameters");
    if (parameters == nullptr || parameters->empty() ||
        textMember(parameters->at(0), "value") != name)
        return cstring();
    return cstring(op.string_view().substr(checksumOp.size()));
}

/// Whether `method` gives the checksum a state without reading the one it had.
bool startsSum(cstring method) { return method == "clear" || method == "set_state"; }

/// A call of clear() on `instance`, placed at its declaration.
JsonObject *clearOf(const IR::Declaration_Instance *instance) {
    auto *clear = mkPrimitive(cstring(std::string(checksumOp) + "clear"));
    auto *reference = new JsonObject();
    reference->emplace("type", "extern");
    reference->emplace("value", instance->controlPlaneName());
    mkParameters(clear)->append(reference);
    clear->emplace_non_null("source_info"_cs, instance->sourceInfoJsonObj());
    return clear;
}

/// The checksum call that a parser operation makes, or null.
const IJson *parserPrimitive(const IJson *op) {
    if (textMember(op, "op") != "primitive") return nullptr;
    const auto *parameters = op->to<JsonObject>()->getAs<JsonArray>("parameters");
    return parameters != nullptr && parameters->size() == 1 ? parameters->at(0) : nullptr;
}

/// Whether a state of the parser `json` calls the checksum `name`.
bool parserCalls(const JsonObject *json, cstring name) {
    for (const auto *state : *json->getAs<JsonArray>("parse_states"))
        for (const auto *op : *state->to<JsonObject>()->getAs<JsonArray>("parser_ops"))
            if (!checksumMethod(parserPrimitive(op), name).isNull()) return true;
    return false;
}

/// The "parsers" entry of the main parser, or null.
const JsonObject *mainParser(ConversionContext *ctx) {
    for (const auto *parser : *ctx->json->parsers)
        if (textMember(parser, "name") == "main_parser") return parser->to<JsonObject>();
    return nullptr;
}

/// Whether some path from the state `init` calls the checksum `name` before
/// clearing it or setting its state.
bool usedBeforeStart(const std::map<cstring, JsonObject *> &states, cstring init,
                     cstring name) {
    std::set<cstring> seen;
    std::vector<cstring> todo{init};
    while (!todo.empty()) {
        cstring stateName = todo.back();
        todo.pop_back();
        auto found = states.find(stateName);
        if (!seen.insert(stateName).second || found == states.end()) continue;
        cstring method;
        for (const auto *op : *found->second->getAs<JsonArray>("parser_ops")) {
            method = checksumMethod(parserPrimitive(op), name);
            if (!method.isNull()) break;
        }
        if (!method.isNull()) {
            if (startsSum(method)) continue;
            return true;
        }
        for (const auto *transition : *found->second->getAs<JsonArray>("transitions"))
            if (cstring next = textMember(transition, "next_state")) todo.push_back(next);
    }
    return false;
}

}  // namespace

void clearDeparserChecksums(ConversionContext *ctx, const IR::P4Control *control,
                            JsonArray *primitives) {
    auto checksums = localChecksums(ctx, control->controlLocals);
    // A top-level one that the parser calls carries the parser's sum here,
    // and is cleared there.
    const auto *parser = mainParser(ctx);
    for (const auto *instance : topLevelChecksums(ctx))
        if (parser == nullptr || !parserCalls(parser, instance->controlPlaneName()))
            checksums.push_back(instance);
    for (const auto *instance : checksums) {
        cstring name = instance->controlPlaneName();
        for (auto at = primitives->begin(); at != primitives->end(); ++at) {
            cstring method = checksumMethod(*at, name);
            if (method.isNull()) continue;
            if (!startsSum(method)) primitives->insert(at, clearOf(instance));
            break;
        }
    }
}

void clearParserChecksums(ConversionContext *ctx, const IR::P4Parser *parser, JsonObject *json,
                          cstring freshName) {
    auto *states = json->getAs<JsonArray>("parse_states");
    cstring init = textMember(json, "init_state");
    std::map<cstring, JsonObject *> byName;
    for (auto *state : *states) byName.emplace(textMember(state, "name"), state->to<JsonObject>());
    auto checksums = localChecksums(ctx, parser->parserLocals);
    // A top-level one that the parser calls is cleared as the packet
    // starts also when the deparser may use it first: a path of the parser
    // that leaves it alone would hand the deparser an earlier packet's sum.
    const IR::P4Control *deparser = nullptr;
    auto found = ctx->structure->deparsers.find("main_deparser"_cs);
    if (found != ctx->structure->deparsers.end()) deparser = found->second;
    std::set<const IR::Declaration_Instance *> usedByDeparser;
    for (const auto *instance : topLevelChecksums(ctx)) {
        if (!parserCalls(json, instance->controlPlaneName())) continue;
        checksums.push_back(instance);
        if (deparser == nullptr) continue;
        FirstCall first(ctx, instance);
        deparser->body->apply(first);
        if (!first.method.isNull() && !startsSum(first.method)) usedByDeparser.insert(instance);
    }
    std::vector<IJson *> clears;
    for (const auto *instance : checksums) {
        if (usedByDeparser.count(instance) == 0 &&
            !usedBeforeStart(byName, init, instance->controlPlaneName()))
            continue;
        auto *op = new JsonObject();
        mkParameters(op)->append(clearOf(instance));
        op->emplace("op", "primitive");
        clears.push_back(op);
    }
    auto initState = byName.find(init);
    if (clears.empty() || initState == byName.end()) return;
    bool reentered = false;
    for (const auto &state : byName)
        for (const auto *transition : *state.second->getAs<JsonArray>("transitions"))
            reentered = reentered || textMember(transition, "next_state") == init;
    JsonObject *start = initState->second;
    if (reentered) {
        // Once per packet: in a state of their own, which leads to the old
        // init state.
        start = new JsonObject();
        start->emplace("name", freshName);
        start->emplace("id", nextId("parse_states"_cs));
        start->emplace("parser_ops", new JsonArray());
        auto *always = new JsonObject();
        always->emplace("type", "default");
        always->emplace("value", static_cast<IJson *>(nullptr));
        always->emplace("mask", static_cast<IJson *>(nullptr));
        always->emplace("next_state", init);
        mkArrayField(start, "transitions"_cs)->append(always);
        start->emplace("transition_key", new JsonArray());
        states->insert(states->begin(), start);
        json->find("init_state")->second = new JsonValue(freshName);
    }
    auto *ops = start->getAs<JsonArray>("parser_ops");
    ops->insert(ops->begin(), clears.begin(), clears.end());
}

}  // namespace P4::VESKA
