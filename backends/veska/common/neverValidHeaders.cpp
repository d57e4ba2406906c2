/*
 * Edits a JSON program in place so that a packet header read by a table key or a calculation, yet
 * not extracted, added, assigned or held in a stack or union, becomes a metadata header. Each pass
 * of keepOnce gathers uses by instance name, flips the metadata flags, then rewrites what relied
 * on those headers being invalid: validity keys, deparser order, copies, removals and validity
 * tests. The entry point repeats the pass, since a copy turned into a removal can make another
 * header qualify. The small lookups at the top tolerate absent or differently shaped JSON, so
 * calls to them can be nested unchecked.
 */
#include "neverValidHeaders.h"

#include <algorithm>
#include <map>
#include <set>

namespace P4::VESKA {

using namespace Util;

namespace {

using Names = std::set<cstring>;

// Null stands for three cases alike: no JSON, JSON that is not an object, and a label that is
// absent. The result is a read-only view, which is why the code that edits a found array has to
// cast.
const IJson *member(const IJson *json, const char *label) {
    const auto *object = json ? json->to<JsonObject>() : nullptr;
    if (object == nullptr) return nullptr;
    auto it = object->find(label);
    return it == object->end() ? nullptr : it->second;
}

// Anything but a JSON string, a number or a boolean included, gives the null cstring, which
// compares unequal to the literals tested below and is false in a condition.
cstring text(const IJson *json) {
    const auto *value = json ? json->to<JsonValue>() : nullptr;
    return value && value->getKind() == JsonValue::String ? value->getString() : cstring();
}

// The shared empty array lets callers loop over the result, or ask its size, without a null test.
const JsonArray *elements(const IJson *json) {
    static const JsonArray none;
    const auto *array = json ? json->to<JsonArray>() : nullptr;
    return array ? array : &none;
}

/// The instance a {"type": "header", "value": NAME} operand names.
cstring headerOperand(const IJson *operand) {
    return text(member(operand, "type")) == "header" ? text(member(operand, "value")) : cstring();
}

/// The instance of a {"type": "field", "value": [NAME, FIELD]} operand, and
/// its field.
std::pair<cstring, cstring> fieldOperand(const IJson *operand) {
    if (text(member(operand, "type")) != "field") return {};
    const auto *path = elements(member(operand, "value"));
    // A path that is not exactly a name and a field yields a pair of null strings, so callers need
    // to test only the first.
    if (path->size() != 2) return {};
    return {text(path->at(0)), text(path->at(1))};
}

const IJson *parameter(const IJson *call, size_t index) {
    const auto *params = elements(member(call, "parameters"));
    return index < params->size() ? params->at(index) : nullptr;
}

// Matches the typed operand, such as {"type": "field", "value": ["h", "$valid$"]}. The target of a
// table key is a bare pair without that wrapper, so it does not match here and is handled apart in
// keepOnce.
bool isValidityField(const IJson *json, const Names &headers) {
    auto [header, field] = fieldOperand(json);
    return field == "$valid$" && headers.count(header);
}

/// A removal of one of `headers`, written alone or wrapped as a parser
/// operation.
bool isRemoval(const IJson *json, const Names &headers) {
    cstring op = text(member(json, "op"));
    // A parser wraps the call as the first parameter of a "primitive" operation; one step of
    // recursion reaches the inner remove_header.
    if (op == "primitive") return isRemoval(parameter(json, 0), headers);
    return op == "remove_header" && headers.count(headerOperand(parameter(json, 0)));
}

/// What the document does with each instance.
struct Uses {
    Names validated;  // made valid, or held by a stack or a union
    Names read;       // read in a table key or a calculation

    // Follows no control flow: one add_header anywhere in the walked JSON, even in an action that
    // no table uses, is enough to count the instance as made valid. That errs towards leaving a
    // header as it is.
    void collect(const IJson *json) {
        if (const auto *array = json ? json->to<JsonArray>() : nullptr) {
            for (const auto *element : *array) collect(element);
            return;
        }
        const auto *object = json ? json->to<JsonObject>() : nullptr;
        if (object == nullptr) return;
        cstring op = text(member(object, "op"));
        if (op == "extract" || op == "extract_VL") {
            const auto *target = parameter(object, 0);
            // Other kinds of target are passed over; members of stacks and unions are entered by
            // keepOnce through their ids.
            if (text(member(target, "type")) == "regular")
                validated.insert(text(member(target, "value")));
        } else if (op == "add_header" || op == "add_header_fast") {
            validated.insert(headerOperand(parameter(object, 0)));
        } else if (op == "assign_header") {
            validated.insert(headerOperand(parameter(object, 0)));
        }
        // Goes on into the object's own values even after a match, since calls sit nested inside
        // actions, parser states and "primitive" wrappers.
        for (const auto &entry : *object) collect(entry.second);
    }

    // An input may name a whole header or one field of it; both count as a read of the instance.
    void readsOf(const IJson *inputs) {
        for (const auto *input : *elements(inputs)) {
            if (cstring header = headerOperand(input)) read.insert(header);
            if (auto [header, field] = fieldOperand(input); header) read.insert(header);
        }
    }
};

// Takes the pointer by reference because a folded node is replaced, not edited: the assignment has
// to land in the parent's array slot or object entry.
void foldValidity(IJson *&json, const Names &headers) {
    if (json == nullptr) return;
    if (isValidityField(json, headers)) {
        auto *zero = new JsonObject();
        zero->emplace("type", "hexstr");
        zero->emplace("value", "0x00");
        json = zero;
        return;
    }
    if (auto *array = json->to<JsonArray>()) {
        // Removals go before the recursion, as whole elements of the array that lists them. A
        // header written as metadata has no validity left to clear.
        array->erase(std::remove_if(array->begin(), array->end(),
                                    [&](const IJson *e) { return isRemoval(e, headers); }),
                     array->end());
        for (auto &element : *array) foldValidity(element, headers);
    } else if (auto *object = json->to<JsonObject>()) {
        // `d2b` of the folded validity is the condition `false`.
        if (text(member(object, "op")) == "d2b" && isValidityField(member(object, "right"), headers)) {
            auto *no = new JsonObject();
            no->emplace("type", "bool");
            no->emplace("value", false);
            json = no;
            return;
        }
        // Reached only after the `d2b` test above. Folding the children first would turn "right"
        // into a "hexstr", and the condition could no longer be recognised.
        for (auto &entry : *object) foldValidity(entry.second, headers);
    }
}

/// A copy of one of `headers`, which are never valid, leaves its destination
/// invalid: it becomes the destination's removal, as the header written as
/// metadata would otherwise copy a validity of true.
void removeCopiesOf(IJson *json, const Names &headers) {
    if (auto *array = json ? json->to<JsonArray>() : nullptr) {
        for (auto *element : *array) removeCopiesOf(element, headers);
        return;
    }
    auto *object = json ? json->to<JsonObject>() : nullptr;
    if (object == nullptr) return;
    if (text(member(object, "op")) == "assign_header" &&
        headers.count(headerOperand(parameter(object, 1)))) {
        // With `a` never valid, assign_header(b, a) becomes remove_header(b): the operation is
        // renamed and the parameters after the destination are dropped. The entries may come in
        // either order.
        for (auto &entry : *object) {
            if (entry.first == "op") entry.second = new JsonValue("remove_header");
            auto *params = entry.first == "parameters" ? entry.second->to<JsonArray>() : nullptr;
            if (params && params->size() > 1) params->erase(params->begin() + 1, params->end());
        }
        return;
    }
    for (auto &entry : *object) removeCopiesOf(entry.second, headers);
}

/// Writes as metadata the headers never valid and read in a key or a
/// calculation; false when there were none.
bool keepOnce(JsonObjects *json) {
    Uses uses;
    uses.collect(json->parsers);
    uses.collect(json->actions);
    uses.collect(json->pipelines);
    uses.collect(json->deparsers);
    // Stacks and unions list their members by id, while the rest of this pass works by name. The
    // map is ordered, so its last key is also the highest id in use.
    std::map<int, cstring> nameOfId;
    for (const auto *header : *json->headers) {
        const auto *id = member(header, "id");
        if (const auto *value = id ? id->to<JsonValue>() : nullptr)
            nameOfId.emplace(value->getInt(), text(member(header, "name")));
    }
    for (const auto *groups : {json->header_stacks, json->header_unions}) {
        for (const auto *group : *groups) {
            for (const auto *id : *elements(member(group, "header_ids"))) {
                const auto *value = id ? id->to<JsonValue>() : nullptr;
                auto found = value ? nameOfId.find(value->getInt()) : nameOfId.end();
                if (found != nameOfId.end()) uses.validated.insert(found->second);
            }
        }
    }
    Names matchedOnValidity;
    for (const auto *pipeline : *json->pipelines) {
        for (const auto *table : *elements(member(pipeline, "tables"))) {
            for (const auto *key : *elements(member(table, "key"))) {
                const auto *target = member(key, "target");
                // This match kind has the bare header name as its target; the other keys hold a
                // pair, as in ["h", "$valid$"] or ["h", "f"].
                if (text(member(key, "match_type")) == "valid") {
                    matchedOnValidity.insert(text(target));
                    continue;
                }
                const auto *path = elements(target);
                if (path->size() != 2) continue;
                if (text(path->at(1)) == "$valid$")
                    matchedOnValidity.insert(text(path->at(0)));
                else
                    uses.read.insert(text(path->at(0)));
            }
        }
        for (const auto *profile : *elements(member(pipeline, "action_profiles")))
            uses.readsOf(member(member(profile, "selector"), "input"));
    }
    for (const auto *calculation : *json->calculations) uses.readsOf(member(calculation, "input"));

    Names never;
    for (auto *header : *json->headers) {
        auto *object = header->to<JsonObject>();
        cstring name = text(member(object, "name"));
        const auto *metadata = member(object, "metadata");
        // Qualifying takes a read, no way of becoming valid, and a metadata flag that is still
        // false. The last condition also keeps headers converted by an earlier pass from being
        // converted again.
        if (!uses.read.count(name) || uses.validated.count(name) || metadata == nullptr ||
            metadata->to<JsonValue>()->getKind() != JsonValue::False)
            continue;
        never.insert(name);
        for (auto &entry : *object)
            if (entry.first == "metadata") entry.second = new JsonValue(true);
    }
    if (never.empty()) return false;

    // Written as metadata, such a header would count as valid in a key on
    // its validity: that key moves to a packet header of the same type that
    // nothing makes valid either, and reads false as the program's does.
    std::map<cstring, cstring> standIns;
    int nextId = nameOfId.empty() ? 0 : nameOfId.rbegin()->first + 1;
    for (size_t i = 0, count = json->headers->size(); i < count; ++i) {
        const auto *header = json->headers->at(i);
        cstring name = text(member(header, "name"));
        if (!never.count(name) || !matchedOnValidity.count(name)) continue;
        cstring standIn = name + "$never_valid";
        auto *copy = new JsonObject();
        copy->emplace("name", standIn);
        copy->emplace("id", nextId++);
        copy->emplace("header_type", text(member(header, "header_type")));
        copy->emplace("metadata", false);
        copy->emplace("pi_omit", true);
        json->headers->push_back(copy);
        standIns.emplace(name, standIn);
    }
    for (const auto *pipeline : *json->pipelines) {
        for (const auto *table : *elements(member(pipeline, "tables"))) {
            for (auto *key : *elements(member(table, "key"))) {
                // Only keys on validity move. For a header `h`, ["h", "$valid$"] becomes
                // ["h$never_valid", "$valid$"], while ["h", "f"] still reads the field from `h`,
                // now metadata.
                for (auto &entry : *key->to<JsonObject>()) {
                    if (entry.first != "target") continue;
                    if (auto found = standIns.find(text(entry.second)); found != standIns.end()) {
                        entry.second = new JsonValue(found->second);
                    } else if (auto *path = entry.second->to<JsonArray>();
                               path && path->size() == 2 && text(path->at(1)) == "$valid$") {
                        found = standIns.find(text(path->at(0)));
                        if (found != standIns.end()) path->at(0) = new JsonValue(found->second);
                    }
                }
            }
        }
    }

    // A header written as metadata counts as valid, so its name must leave the deparser's order,
    // where an invalid header had no effect.
    for (auto *deparser : *json->deparsers) {
        auto *order = const_cast<IJson *>(member(deparser, "order"));
        if (auto *array = order ? order->to<JsonArray>() : nullptr)
            array->erase(std::remove_if(array->begin(), array->end(),
                                        [&](const IJson *e) { return never.count(text(e)); }),
                         array->end());
    }
    // These roots are arrays, edited in place. `part` is a copy of the pointer, so a replacement
    // of the root itself would be lost.
    for (IJson *part : std::initializer_list<IJson *>{json->parsers, json->actions, json->pipelines,
                                                      json->deparsers, json->calculations,
                                                      json->checksums, json->learn_lists,
                                                      json->field_lists}) {
        removeCopiesOf(part, never);
        foldValidity(part, never);
    }
    return true;
}

}  // namespace

void keepNeverValidHeadersAsMetadata(JsonObjects *json) {
    // A copy's destination that nothing else makes valid is never valid in
    // its turn once the copy is a removal.
    while (keepOnce(json)) {
    }
}

}  // namespace P4::VESKA
