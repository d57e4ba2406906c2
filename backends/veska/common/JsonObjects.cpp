/*
 * Builds the target's JSON document as a tree under toplevel_object. A typical add_ call creates
 * an object, gives it an id and appends it to its top-level array, so entries appear in call
 * order. The maps by id or name point at the very objects in the tree, which is how later calls
 * extend a header type, enum, parser or state. Containers therefore come first: header types
 * before their fields, parsers before their states, states before their operations and
 * transitions.
 */
#include "backends/veska/common/JsonObjects.h"

#include "backends/veska/common/helpers.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::VESKA {

using Util::IJson;
using Util::JsonArray;
using Util::JsonObject;
using Util::JsonValue;

namespace {

// The array member `key` of `object`, or null.
JsonArray *arrayMember(const JsonObject *object, const char *key) {
    // An absent key, a null value and a value of another kind all give null, so callers need a
    // single check before appending.
    auto found = object->find(key);
    if (found == object->end() || found->second == nullptr) return nullptr;
    return found->second->to<JsonArray>();
}

JsonArray *numbers(const std::vector<unsigned> &values) {
    auto *array = new JsonArray();
    for (unsigned value : values) array->append(new JsonValue(value));
    return array;
}

}  // namespace

// The arrays are made in declaration order, which is the document's order.
JsonObjects::JsonObjects()
    : toplevel_object(new JsonObject()),
      meta_object(new JsonObject()),
      header_types(topArray("header_types")),
      headers(topArray("headers")),
      header_stacks(topArray("header_stacks")),
      header_union_types(topArray("header_union_types")),
      header_unions(topArray("header_unions")),
      header_union_stacks(topArray("header_union_stacks")),
      field_lists(topArray("field_lists")),
      errors(topArray("errors")),
      enums(topArray("enums")),
      parsers(topArray("parsers")),
      parse_vsets(topArray("parse_vsets")),
      deparsers(topArray("deparsers")),
      meter_arrays(topArray("meter_arrays")),
      counter_arrays(topArray("counter_arrays")),
      register_arrays(topArray("register_arrays")),
      calculations(topArray("calculations")),
      learn_lists(topArray("learn_lists")),
      actions(topArray("actions")),
      pipelines(topArray("pipelines")),
      checksums(topArray("checksums")),
      force_arith(topArray("force_arith")),
      extern_instances(topArray("extern_instances")),
      field_aliases(topArray("field_aliases")) {}

// The constructor's initializer list calls this for each array, so toplevel_object has to stay
// declared ahead of the arrays in the class: members are initialized in declaration order, and an
// array declared earlier would be inserted through an unset pointer.
JsonArray *JsonObjects::topArray(const char *key) {
    return insert_array_field(toplevel_object, key);
}

JsonArray *JsonObjects::insert_array_field(JsonObject *object, cstring key) {
    auto *array = new JsonArray();
    object->emplace(key, array);
    return array;
}

JsonArray *JsonObjects::append_array(JsonArray *array) {
    auto *inner = new JsonArray();
    array->append(inner);
    return inner;
}

JsonArray *JsonObjects::create_parameters(JsonObject *object) {
    return insert_array_field(object, "parameters");
}

void JsonObjects::add_program_info(cstring name) { toplevel_object->emplace("program", name); }

// The version is written as two numbers, [2, 23]. The block joins the document only when this is
// called, so it comes after the arrays made by the constructor.
void JsonObjects::add_meta_info() {
    auto *version = new JsonArray();
    version->append(new JsonValue(2));
    version->append(new JsonValue(23));
    meta_object->emplace("version", version);
    meta_object->emplace("compiler", "qzm-pna");
    toplevel_object->emplace("__meta__", meta_object);
}

unsigned JsonObjects::add_header_type(cstring name, JsonArray *fields, unsigned max_length) {
    auto known = header_type_ids.find(name);
    if (known != header_type_ids.end()) return known->second;
    unsigned id = nextId("header_types");
    header_type_ids.emplace(name, id);
    auto *type = new JsonObject();
    type->emplace("name", name);
    type->emplace("id", id);
    type->emplace("fields", fields ? fields : new JsonArray());
    // Zero stands for no maximum, and the key is then left out rather than written as 0.
    if (max_length != 0) type->emplace("max_length", max_length);
    header_types->append(type);
    // This is the same object that was just appended, so fields added through the index show up in
    // the document.
    header_type_objects.emplace(name, type);
    return id;
}

unsigned JsonObjects::add_header_type(cstring name) {
    // The same as the full form: only a non-zero maximum length is written.
    return add_header_type(name, nullptr, 0);
}

void JsonObjects::add_header_field(cstring type_name, JsonArray *field) {
    INTERNAL_CHECK(field != nullptr, "Null field");
    auto found = header_type_objects.find(type_name);
    auto *array =
        found == header_type_objects.end() ? nullptr : arrayMember(found->second, "fields");
    // Fails both for a name that add_header_type has not registered and for a type whose "fields"
    // is not an array.
    INTERNAL_CHECK(array != nullptr, "header '%1%' not found", type_name);
    array->append(field);
}

unsigned JsonObjects::add_union_type(cstring name, JsonArray *members) {
    // Union types have a name index of their own, so a header type and a union type may share a
    // name.
    auto known = union_type_ids.find(name);
    if (known != union_type_ids.end()) return known->second;
    unsigned id = nextId("header_union_types");
    union_type_ids.emplace(name, id);
    auto *type = new JsonObject();
    type->emplace("name", name);
    type->emplace("id", id);
    type->emplace("headers", members ? members : new JsonArray());
    header_union_types->append(type);
    return id;
}

// Headers and metadata share one array and one id group and differ in the "metadata" flag. Names
// are not checked for repeats: two calls with the same name append two instances.
unsigned JsonObjects::addInstance(cstring type, cstring name, bool metadata) {
    unsigned id = nextId("headers");
    auto *header = new JsonObject();
    header->emplace("name", name);
    header->emplace("id", id);
    header->emplace("header_type", type);
    header->emplace("metadata", metadata);
    header->emplace("pi_omit", true);
    headers->append(header);
    return id;
}

unsigned JsonObjects::add_header(cstring type, cstring name) {
    unsigned id = addInstance(type, name, false);
    LOG1("add header id " << id);
    return id;
}

unsigned JsonObjects::add_metadata(cstring type, cstring name) {
    unsigned id = addInstance(type, name, true);
    LOG3("add metadata header id " << id);
    return id;
}

unsigned JsonObjects::add_union(cstring type, JsonArray *header_ids, cstring name) {
    unsigned id = nextId("header_unions");
    LOG3("add header_union id " << id);
    auto *instance = new JsonObject();
    instance->emplace("name", name);
    instance->emplace("id", id);
    instance->emplace("union_type", type);
    // Null prints as null: the caller decides what the member ids are.
    instance->emplace("header_ids", static_cast<IJson *>(header_ids));
    instance->emplace("pi_omit", true);
    header_unions->append(instance);
    return id;
}

namespace {

// Header stacks and header union stacks differ only in their key names.
JsonObject *stackObject(cstring name, unsigned id, const char *typeKey, cstring type, unsigned size,
                        const char *idsKey, const std::vector<unsigned> &ids) {
    // Size and ids are written as given and not compared, so the caller keeps them in step: a
    // stack of depth 2 over headers 4 and 5 is passed size 2 and ids {4, 5}, and its id list
    // prints as [4, 5].
    auto *stack = new JsonObject();
    stack->emplace("name", name);
    stack->emplace("id", id);
    stack->emplace(typeKey, type);
    stack->emplace("size", size);
    stack->emplace(idsKey, numbers(ids));
    return stack;
}

}  // namespace

void JsonObjects::add_header_stack(cstring type, cstring name, unsigned size,
                                   const std::vector<unsigned> &ids) {
    header_stacks->append(
        stackObject(name, nextId("stack"), "header_type", type, size, "header_ids", ids));
}

void JsonObjects::add_header_union_stack(cstring type, cstring name, unsigned size,
                                         const std::vector<unsigned> &ids) {
    header_union_stacks->append(stackObject(name, nextId("union_stack"), "union_type", type, size,
                                            "header_union_ids", ids));
}

void JsonObjects::add_error(cstring name, unsigned value) {
    auto *pair = new JsonArray();
    pair->append(name);
    pair->append(new JsonValue(value));
    errors->append(pair);
}

void JsonObjects::add_enum(cstring enum_name, cstring member_name, unsigned value) {
    // The first member of an enum creates its object and later ones join it: E with A = 0 and then
    // B = 1 gives one object whose entries are [["A", 0], ["B", 1]]. An enum without members is
    // therefore not written.
    auto *entry = new JsonArray();
    entry->append(member_name);
    entry->append(new JsonValue(value));
    auto found = enum_objects.find(enum_name);
    if (found != enum_objects.end()) {
        found->second->getAs<JsonArray>("entries")->append(entry);
        LOG3("new enum entry: " << enum_name << " " << member_name << " " << value);
        return;
    }
    auto *object = new JsonObject();
    object->emplace("name", enum_name);
    object->emplace("entries", (new JsonArray())->append(entry));
    enums->append(object);
    enum_objects.emplace(enum_name, object);
    LOG3("new enum object: " << enum_name << " " << member_name << " " << value);
}

unsigned JsonObjects::add_parser(cstring name) {
    unsigned id = nextId("parser");
    auto *parser = new JsonObject();
    parser->emplace("name", name);
    parser->emplace("id", id);
    // The initial state is named before any state exists; the caller has to add one called "start"
    // for this to refer to something.
    parser->emplace("init_state", "start");
    parser->emplace("parse_states", new JsonArray());
    parsers->append(parser);
    parsers_by_id.emplace(id, parser);
    return id;
}

unsigned JsonObjects::add_parser_state(unsigned parser_id, cstring name) {
    auto parser = parsers_by_id.find(parser_id);
    if (parser == parsers_by_id.end()) INTERNAL_BUG("parser %1% not found.", parser_id);
    // State ids are drawn from one group for all parsers, which lets states_by_id find a state
    // without knowing its parser.
    unsigned id = nextId("parse_states");
    auto *state = new JsonObject();
    state->emplace("name", name);
    state->emplace("id", id);
    state->emplace("parser_ops", new JsonArray());
    state->emplace("transitions", new JsonArray());
    parser->second->getAs<JsonArray>("parse_states")->append(state);
    // The state is already in the parser's list, but the list holds a pointer, so this key is
    // still printed.
    state->emplace("transition_key", new JsonArray());
    states_by_id.emplace(id, state);
    return id;
}

// Null for an unknown id leaves the response to the caller: add_parser_op and
// add_parser_transition stop with an internal error, add_parser_transition_key does nothing.
JsonObject *JsonObjects::state(unsigned state_id) const {
    auto found = states_by_id.find(state_id);
    return found == states_by_id.end() ? nullptr : found->second;
}

void JsonObjects::add_parser_op(unsigned state_id, IJson *op) {
    auto *st = state(state_id);
    INTERNAL_CHECK(st != nullptr, "parser state %1% not found.", state_id);
    auto *ops = arrayMember(st, "parser_ops");
    INTERNAL_CHECK(ops != nullptr, "Null statements");
    ops->append(op);
}

void JsonObjects::add_parser_transition(unsigned state_id, IJson *transition) {
    auto *st = state(state_id);
    INTERNAL_CHECK(st != nullptr, "parser state %1% not found.", state_id);
    auto *transitions = arrayMember(st, "transitions");
    INTERNAL_CHECK(transitions != nullptr, "Null transitions");
    INTERNAL_CHECK(transition != nullptr && transition->is<JsonObject>(), "Null trans");
    transitions->append(transition);
}

void JsonObjects::add_parser_transition_key(unsigned state_id, JsonArray *keys) {
    auto *st = state(state_id);
    if (st == nullptr) return;
    auto *key = arrayMember(st, "transition_key");
    INTERNAL_CHECK(key != nullptr && keys != nullptr, "Null keys");
    // The elements are spliced in, not the array itself: a key of [a] extended by [b, c] becomes
    // [a, b, c], where append would give [a, [b, c]]. So keys is not adopted, and what the caller
    // adds to it later is not printed.
    key->insert(key->end(), keys->begin(), keys->end());
}

void JsonObjects::add_parse_vset(cstring name, unsigned bitwidth, const big_int &size) {
    auto *vset = new JsonObject();
    vset->emplace("name", name);
    vset->emplace("id", nextId("parse_vsets"));
    vset->emplace("compressed_bitwidth", bitwidth);
    vset->emplace("max_size", size);
    parse_vsets->append(vset);
}

unsigned JsonObjects::add_action(cstring name, JsonArray *params, JsonArray *body) {
    // An action without parameters or statements passes empty arrays; null is refused here, while
    // add_header_type accepts it for its fields.
    INTERNAL_CHECK(params != nullptr, "Null params");
    INTERNAL_CHECK(body != nullptr, "Null body");
    unsigned id = nextId("actions");
    auto *action = new JsonObject();
    action->emplace("name", name);
    action->emplace("id", id);
    action->emplace("runtime_data", params);
    action->emplace("primitives", body);
    actions->append(action);
    return id;
}

void JsonObjects::add_extern_attribute(cstring name, cstring type, cstring value,
                                       JsonArray *attributes) {
    // Touches only the caller's array, which is then handed to add_extern and linked into the
    // instance. The value is written as a string whatever the type says.
    auto *attribute = new JsonObject();
    attribute->emplace("name", name);
    attribute->emplace("type", type);
    attribute->emplace("value", value);
    attributes->append(attribute);
}

void JsonObjects::add_extern(cstring name, cstring type, JsonArray *attributes) {
    auto *instance = new JsonObject();
    instance->emplace("name", name);
    instance->emplace("id", nextId("extern_instances"));
    instance->emplace("type", type);
    instance->emplace("attribute_values", attributes);
    extern_instances->append(instance);
}

JsonObject *JsonObjects::find_object_by_name(const JsonArray *array, cstring name) {
    for (IJson *element : *array) {
        auto *object = element ? element->to<JsonObject>() : nullptr;
        // Null elements, non-objects and objects without a string "name" are passed over, so an
        // odd entry does not end the search.
        if (object == nullptr) continue;
        auto found = object->find("name");
        if (found == object->end() || found->second == nullptr) continue;
        auto *value = found->second->to<JsonValue>();
        if (value && value->getKind() == JsonValue::String && value->getString() == name)
            return object;
    }
    return nullptr;
}

// The scan ends at the first object with this numeric id. Null has two meanings: no list has the
// id, or the one found has no "elements" array.
JsonArray *JsonObjects::get_field_list_contents(unsigned id) const {
    for (IJson *element : *field_lists) {
        auto *object = element ? element->to<JsonObject>() : nullptr;
        if (object == nullptr) continue;
        auto found = object->find("id");
        if (found == object->end() || found->second == nullptr) continue;
        auto *value = found->second->to<JsonValue>();
        if (value && value->getKind() == JsonValue::Number && *value == id)
            return arrayMember(object, "elements");
    }
    return nullptr;
}

}  // namespace P4::VESKA
