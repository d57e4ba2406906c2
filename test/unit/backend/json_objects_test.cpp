/*
 * Checks the builder of the output document by calling its add methods directly and comparing
 * either the returned ids or the printed JSON. Ids come from counters that outlive a single
 * document, so a test first draws a probe id with peek and expects the following ones; the probe
 * therefore has to come before the calls it predicts. Printed text is compared literally, so key
 * order and indentation count. Broken preconditions must end in an internal error, which expectBug
 * catches and matches by its message. Several tests compare pointers, because the document adopts
 * the arrays and objects handed to it, and converters go on filling them afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/helpers.h"
#include "lib/exceptions.h"

namespace P4::VESKA {
namespace {

using Util::JsonArray;
using Util::JsonObject;
using Util::JsonValue;

// Uses the indented form of the serializer; the expected strings below spell out its line breaks
// and spaces.
std::string print(const Util::IJson *json) {
    std::ostringstream out;
    json->serialize(out);
    return out.str();
}

// Ids come from process-wide counters shared with the other tests of this
// executable, so the tests compare ids relative to a probe.
unsigned peek(const char *counter) { return nextId(counter) + 1; }

// The message ends the exception's text, after the heading of the check.
void expectBug(const std::function<void()> &f, const std::string &message) {
    try {
        f();
        // Reached only if the call returned normally. The failure is not fatal, so the remaining
        // cases of a table still run.
        ADD_FAILURE() << "no internal error; expected " << message;
    } catch (const Util::CompilerBug &bug) {
        std::string text = bug.what();
        // Includes the separator before the message and the newline after it, so a message that
        // merely ends in the expected words does not match.
        std::string tail = ": " + message + "\n";
        // The length is compared first because the subtraction below is unsigned: with a text
        // shorter than the tail it would wrap to a huge position and compare would throw.
        EXPECT_TRUE(text.size() >= tail.size() &&
                    text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            << text;
    }
}

TEST(JsonObjects, EmptyDocument) {
    JsonObjects doc;
    // The program name and the meta object are not part of a new document; these calls add them,
    // in this order, behind the arrays.
    doc.add_program_info("prog.p4");
    doc.add_meta_info();
    EXPECT_EQ(print(doc.toplevel_object),
              "{\n"
              "  \"header_types\" : [],\n"
              "  \"headers\" : [],\n"
              "  \"header_stacks\" : [],\n"
              "  \"header_union_types\" : [],\n"
              "  \"header_unions\" : [],\n"
              "  \"header_union_stacks\" : [],\n"
              "  \"field_lists\" : [],\n"
              "  \"errors\" : [],\n"
              "  \"enums\" : [],\n"
              "  \"parsers\" : [],\n"
              "  \"parse_vsets\" : [],\n"
              "  \"deparsers\" : [],\n"
              "  \"meter_arrays\" : [],\n"
              "  \"counter_arrays\" : [],\n"
              "  \"register_arrays\" : [],\n"
              "  \"calculations\" : [],\n"
              "  \"learn_lists\" : [],\n"
              "  \"actions\" : [],\n"
              "  \"pipelines\" : [],\n"
              "  \"checksums\" : [],\n"
              "  \"force_arith\" : [],\n"
              "  \"extern_instances\" : [],\n"
              "  \"field_aliases\" : [],\n"
              "  \"program\" : \"prog.p4\",\n"
              "  \"__meta__\" : {\n"
              "    \"version\" : [2, 23],\n"
              "    \"compiler\" : \"qzm-pna\"\n"
              "  }\n"
              "}");
}

TEST(JsonObjects, ArrayFieldsPointIntoTheDocument) {
    JsonObjects doc;
    EXPECT_EQ(doc.toplevel_object->getAs<JsonArray>("actions"), doc.actions);
    EXPECT_EQ(doc.toplevel_object->getAs<JsonArray>("field_aliases"), doc.field_aliases);
    // The 23 arrays are the whole of a new document. Neither "program" nor "__meta__" is counted,
    // since both are added by later calls.
    EXPECT_EQ(doc.toplevel_object->size(), 23u);
    EXPECT_TRUE(doc.meta_object->empty());
}

TEST(JsonObjects, HeaderTypesOncePerName) {
    JsonObjects doc;
    // peek uses up an id itself: if the probe draws 6, it returns 7, the id the next header type
    // gets.
    unsigned next = peek("header_types");
    // A field is an array of its name and its width in bits, here ["f", 8].
    auto *fields =
        (new JsonArray())->append((new JsonArray())->append("f")->append(new JsonValue(8)));
    EXPECT_EQ(doc.add_header_type("h_t", fields, 12), next);
    // The second call's fields and maximum length are dropped.
    EXPECT_EQ(doc.add_header_type("h_t", new JsonArray(), 0), next);
    // The name alone decides, so a call without fields or length finds the existing type too.
    EXPECT_EQ(doc.add_header_type("h_t"), next);
    // A union type has its own registry and counter.
    unsigned union_id = peek("header_union_types");
    // A null member list is stored as an empty array, as the printed union below shows.
    EXPECT_EQ(doc.add_union_type("h_t", nullptr), union_id);
    EXPECT_EQ(doc.add_union_type("h_t", new JsonArray()), union_id);
    // next + 1 proves that the repeated h_t calls drew no ids, and that the union type of the same
    // name drew from another counter.
    EXPECT_EQ(doc.add_header_type("g_t"), next + 1);
    EXPECT_EQ(doc.add_header_type("z_t", nullptr, 0), next + 2);

    ASSERT_EQ(doc.header_types->size(), 3u);
    EXPECT_EQ(print(doc.header_types->at(0)),
              "{\n  \"name\" : \"h_t\",\n  \"id\" : " + std::to_string(next) +
                  ",\n  \"fields\" : [\n    [\"f\", 8]\n  ],\n  \"max_length\" : 12\n}");
    // A maximum length of 0 means none: the key is left out entirely, and null fields become an
    // empty array.
    EXPECT_EQ(print(doc.header_types->at(2)),
              "{\n  \"name\" : \"z_t\",\n  \"id\" : " + std::to_string(next + 2) +
                  ",\n  \"fields\" : []\n}");
    EXPECT_EQ(print(doc.header_union_types),
              "[\n  {\n    \"name\" : \"h_t\",\n    \"id\" : " + std::to_string(union_id) +
                  ",\n    \"headers\" : []\n  }\n]");
    EXPECT_EQ(doc.header_type_ids.size(), 3u);
    EXPECT_EQ(doc.union_type_ids.size(), 1u);
}

TEST(JsonObjects, HeaderFields) {
    JsonObjects doc;
    // Added without fields, yet the type has an empty array to append to; add_header_field relies
    // on it.
    doc.add_header_type("scalars_t");
    auto *f1 = (new JsonArray())->append("a")->append(new JsonValue(1));
    auto *f2 = (new JsonArray())->append("b")->append(new JsonValue(7));
    doc.add_header_field("scalars_t", f1);
    doc.add_header_field("scalars_t", f2);
    auto *fields = doc.header_types->at(0)->to<JsonObject>()->getAs<JsonArray>("fields");
    ASSERT_EQ(fields->size(), 2u);
    // The field arrays are stored themselves, in the order of the calls, which is the order the
    // fields have in the header.
    EXPECT_EQ(fields->at(0), f1);
    EXPECT_EQ(fields->at(1), f2);

    expectBug([&] { doc.add_header_field("scalars_t", nullptr); }, "Null field");
    expectBug([&] { doc.add_header_field("nothing_t", f1); }, "header 'nothing_t' not found");
    // Only a header type counts, not a union type of that name.
    doc.add_union_type("u_t", nullptr);
    expectBug([&] { doc.add_header_field("u_t", f1); }, "header 'u_t' not found");
}

TEST(JsonObjects, InstanceIds) {
    JsonObjects doc;
    unsigned header = peek("headers");
    unsigned header_union = peek("header_unions");
    EXPECT_EQ(doc.add_header("h_t", "h"), header);
    // Metadata instances draw from the same counter as headers, so the id continues at header + 1,
    // while the union starts at its own probe.
    EXPECT_EQ(doc.add_metadata("m_t", "m"), header + 1);
    EXPECT_EQ(doc.add_union("u_t", nullptr, "u"), header_union);
    auto *ids = (new JsonArray())->append(new JsonValue(header));
    doc.add_union("u_t", ids, "v");
    // Compared with a plain header, metadata is marked as such and also carries "pi_omit".
    EXPECT_EQ(print(doc.headers->at(1)),
              "{\n  \"name\" : \"m\",\n  \"id\" : " + std::to_string(header + 1) +
                  ",\n  \"header_type\" : \"m_t\",\n  \"metadata\" : true,\n"
                  "  \"pi_omit\" : true\n}");
    // Absent member ids print as null; given ones are adopted, not copied.
    ids->append(new JsonValue(99));
    // The second union shows the 99 that was appended to ids after the call. A caller may thus
    // complete the list later, but must not reuse the array for something else.
    EXPECT_EQ(print(doc.header_unions),
              "[\n  {\n    \"name\" : \"u\",\n    \"id\" : " + std::to_string(header_union) +
                  ",\n    \"union_type\" : \"u_t\",\n    \"header_ids\" : null,\n"
                  "    \"pi_omit\" : true\n  },\n  {\n    \"name\" : \"v\",\n    \"id\" : " +
                  std::to_string(header_union + 1) +
                  ",\n    \"union_type\" : \"u_t\",\n    \"header_ids\" : [" +
                  std::to_string(header) + ", 99],\n    \"pi_omit\" : true\n  }\n]");
}

TEST(JsonObjects, StacksErrorsAndValueSets) {
    JsonObjects doc;
    // These two counters are not named after the arrays they serve: "stack" belongs to
    // header_stacks and "union_stack" to header_union_stacks. A probe of the wrong name would
    // predict nothing.
    unsigned stack = peek("stack");
    unsigned union_stack = peek("union_stack");
    unsigned vset = peek("parse_vsets");
    // The member ids are written as given. No headers 3 and 4 exist in this document, so the stack
    // does not look them up.
    doc.add_header_stack("h_t", "hs", 2, {3, 4});
    doc.add_header_union_stack("u_t", "us", 1, {});
    doc.add_error("NoError", 0);
    // 2^40 does not fit 32 bits; the size has to reach the output in full, as 1099511627776.
    doc.add_parse_vset("pvs", 16, big_int(1) << 40);
    EXPECT_EQ(print(doc.header_stacks->at(0)),
              "{\n  \"name\" : \"hs\",\n  \"id\" : " + std::to_string(stack) +
                  ",\n  \"header_type\" : \"h_t\",\n  \"size\" : 2,\n"
                  "  \"header_ids\" : [3, 4]\n}");
    EXPECT_EQ(print(doc.header_union_stacks->at(0)),
              "{\n  \"name\" : \"us\",\n  \"id\" : " + std::to_string(union_stack) +
                  ",\n  \"union_type\" : \"u_t\",\n  \"size\" : 1,\n"
                  "  \"header_union_ids\" : []\n}");
    // An error is a pair of name and number, with no id of its own.
    EXPECT_EQ(print(doc.errors), "[\n  [\"NoError\", 0]\n]");
    EXPECT_EQ(print(doc.parse_vsets->at(0)),
              "{\n  \"name\" : \"pvs\",\n  \"id\" : " + std::to_string(vset) +
                  ",\n  \"compressed_bitwidth\" : 16,\n  \"max_size\" : 1099511627776\n}");
}

TEST(JsonObjects, EnumsGroupMembers) {
    JsonObjects doc;
    doc.add_enum("E", "A", 0);
    doc.add_enum("F", "X", 5);
    // E is added again after F on purpose: the member must join the first entry for E instead of
    // opening a second one or going to the latest enum.
    doc.add_enum("E", "B", 1);
    EXPECT_EQ(print(doc.enums),
              "[\n  {\n    \"name\" : \"E\",\n    \"entries\" : [\n      [\"A\", 0],\n"
              "      [\"B\", 1]\n    ]\n  },\n  {\n    \"name\" : \"F\",\n"
              "    \"entries\" : [\n      [\"X\", 5]\n    ]\n  }\n]");
}

TEST(JsonObjects, ParsersAndStates) {
    JsonObjects doc;
    unsigned parser_id = peek("parser");
    unsigned state_id = peek("parse_states");
    EXPECT_EQ(doc.add_parser("main_parser"), parser_id);
    // States are attached to a parser by its id, and operations and transitions to a state by the
    // id returned here, so the parser has to be added first.
    EXPECT_EQ(doc.add_parser_state(parser_id, "start"), state_id);
    auto *op = new JsonObject();
    // The empty operation object prints as an opening and a closing brace on separate lines,
    // unlike an empty array, which prints as [].
    doc.add_parser_op(state_id, op);
    auto *transition = (new JsonObject())->emplace("type", "default");
    doc.add_parser_transition(state_id, transition);
    auto *k1 = new JsonValue(1);
    auto *k2 = new JsonValue(2);
    auto *k3 = new JsonValue(3);
    doc.add_parser_transition_key(state_id, (new JsonArray())->append(k1));
    // The elements of each key array are appended to the state's single list, not the arrays
    // themselves: [1] and then [2, 3] give [1, 2, 3].
    doc.add_parser_transition_key(state_id, (new JsonArray())->append(k2)->append(k3));
    // A state that was never added is ignored.
    doc.add_parser_transition_key(state_id + 1000, (new JsonArray())->append(k1));

    // Adding operations, transitions and keys, even for the unknown state, creates no registry
    // entries.
    EXPECT_EQ(doc.parsers_by_id.size(), 1u);
    EXPECT_EQ(doc.states_by_id.size(), 1u);
    EXPECT_EQ(print(doc.parsers),
              "[\n  {\n    \"name\" : \"main_parser\",\n    \"id\" : " + std::to_string(parser_id) +
                  ",\n    \"init_state\" : \"start\",\n    \"parse_states\" : [\n      {\n"
                  "        \"name\" : \"start\",\n        \"id\" : " +
                  std::to_string(state_id) +
                  ",\n        \"parser_ops\" : [\n          {\n          }\n        ],\n"
                  "        \"transitions\" : [\n          {\n"
                  "            \"type\" : \"default\"\n          }\n        ],\n"
                  "        \"transition_key\" : [1, 2, 3]\n      }\n    ]\n  }\n]");
}

TEST(JsonObjects, ParserRegistryInternalErrors) {
    JsonObjects doc;
    unsigned parser_id = doc.add_parser("p");
    unsigned state_id = doc.add_parser_state(parser_id, "start");
    // A state whose arrays were taken away by some other writer.
    unsigned bare_id = doc.add_parser_state(parser_id, "bare");
    // Removes the arrays but leaves the state registered, so the calls below get past the lookup
    // by id and reach the checks for missing arrays.
    doc.states_by_id.at(bare_id)->clear();
    // Lies above the last id drawn for a state, so no state of this document can have it.
    unsigned missing = state_id + 1000;
    auto *op = new JsonObject();

    // Each row holds a name for the failure trace, the call, and the exact message expected. Keys
    // for an unknown state are missing from the table because that call is ignored rather than
    // refused.
    struct Case {
        const char *name;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"unknown parser", [&] { doc.add_parser_state(parser_id + 1000, "s"); },
         "parser " + std::to_string(parser_id + 1000) + " not found."},
        {"op, unknown state", [&] { doc.add_parser_op(missing, op); },
         "parser state " + std::to_string(missing) + " not found."},
        {"op, no parser_ops", [&] { doc.add_parser_op(bare_id, op); }, "Null statements"},
        {"transition, unknown state", [&] { doc.add_parser_transition(missing, op); },
         "parser state " + std::to_string(missing) + " not found."},
        {"transition, no transitions", [&] { doc.add_parser_transition(bare_id, op); },
         "Null transitions"},
        {"transition is an array", [&] { doc.add_parser_transition(state_id, new JsonArray()); },
         "Null trans"},
        {"transition is null", [&] { doc.add_parser_transition(state_id, nullptr); }, "Null trans"},
        {"keys, no transition_key",
         [&] { doc.add_parser_transition_key(bare_id, new JsonArray()); }, "Null keys"},
        {"keys are null", [&] { doc.add_parser_transition_key(state_id, nullptr); }, "Null keys"},
    };
    for (auto &c : cases) {
        // Adds the row's name to any failure reported inside expectBug, which otherwise would not
        // tell which call went wrong.
        SCOPED_TRACE(c.name);
        expectBug(c.call, c.message);
    }
    // Nothing was written by the failing calls.
    auto *start = doc.states_by_id.at(state_id);
    // The start state was the target of the refused null and array transitions and of the null
    // keys; each check has to come before anything is appended.
    EXPECT_TRUE(start->getAs<JsonArray>("parser_ops")->empty());
    EXPECT_TRUE(start->getAs<JsonArray>("transitions")->empty());
    EXPECT_TRUE(start->getAs<JsonArray>("transition_key")->empty());
    EXPECT_EQ(doc.parsers_by_id.size(), 1u);
}

TEST(JsonObjects, Actions) {
    JsonObjects doc;
    unsigned next = peek("actions");
    auto *params = new JsonArray();
    auto *body = new JsonArray();
    // Both arrays are checked before an id is drawn.
    expectBug([&] { doc.add_action("a", nullptr, body); }, "Null params");
    // The other argument is valid in each of the two calls, so each message can only come from its
    // own check.
    expectBug([&] { doc.add_action("a", params, nullptr); }, "Null body");
    // Getting exactly next shows that neither failed call used up an id.
    EXPECT_EQ(doc.add_action("a", params, body), next);
    EXPECT_EQ(doc.actions->size(), 1u);
    // The body is adopted: what the converter appends later is printed.
    auto *inner = JsonObjects::append_array(body);
    // append_array returns the very array it placed in the body, which is how a caller fills a
    // nested list after adding it.
    EXPECT_EQ(body->at(0), inner);
    EXPECT_EQ(print(doc.actions->at(0)),
              "{\n  \"name\" : \"a\",\n  \"id\" : " + std::to_string(next) +
                  ",\n  \"runtime_data\" : [],\n  \"primitives\" : [\n    []\n  ]\n}");
}

TEST(JsonObjects, Externs) {
    JsonObjects doc;
    unsigned next = peek("extern_instances");
    auto *attributes = new JsonArray();
    // Attributes are collected in the caller's array without a document, then handed over as a
    // whole. Type and value are strings and are written as they are, so the caller formats the
    // number.
    JsonObjects::add_extern_attribute("size", "hexstr", "0x10", attributes);
    doc.add_extern("ext", "MyExtern", attributes);
    EXPECT_EQ(print(doc.extern_instances->at(0)),
              "{\n  \"name\" : \"ext\",\n  \"id\" : " + std::to_string(next) +
                  ",\n  \"type\" : \"MyExtern\",\n  \"attribute_values\" : [\n    {\n"
                  "      \"name\" : \"size\",\n      \"type\" : \"hexstr\",\n"
                  "      \"value\" : \"0x10\"\n    }\n  ]\n}");
}

TEST(JsonObjects, ObjectHelpers) {
    auto *object = new JsonObject();
    // Returns the array stored under the fixed key "parameters", while insert_array_field takes
    // the key from the caller; both results are live parts of the object.
    auto *params = JsonObjects::create_parameters(object);
    auto *other = JsonObjects::insert_array_field(object, "other");
    EXPECT_EQ(object->getAs<JsonArray>("parameters"), params);
    EXPECT_EQ(object->getAs<JsonArray>("other"), other);
    EXPECT_EQ(print(object), "{\n  \"parameters\" : [],\n  \"other\" : []\n}");

    auto *array = new JsonArray();
    // The first two entries must be passed over without an error: one is no object at all, the
    // other has a name that is a number.
    array->append(new JsonValue(1));
    array->append((new JsonObject())->emplace("name", new JsonValue(7)));
    auto *first = (new JsonObject())->emplace("name", "n");
    auto *second = (new JsonObject())->emplace("name", "n");
    array->append(first)->append(second);
    // Of two objects with the same name the earlier one wins; a name that is not there gives null.
    EXPECT_EQ(JsonObjects::find_object_by_name(array, "n"), first);
    EXPECT_EQ(JsonObjects::find_object_by_name(array, "m"), nullptr);
}

TEST(JsonObjects, FieldListContents) {
    JsonObjects doc;
    auto *elements = new JsonArray();
    // The entries are written by hand so that the first one lacks "elements". Asking for id 4 then
    // gives null, just as asking for id 6, which does not exist: a caller cannot tell the two
    // apart.
    doc.field_lists->append((new JsonObject())->emplace("id", 4)->emplace("name", "fl"));
    doc.field_lists->append((new JsonObject())->emplace("id", 5)->emplace("elements", elements));
    // The stored array itself is returned, so changes to it change the document.
    EXPECT_EQ(doc.get_field_list_contents(5), elements);
    EXPECT_EQ(doc.get_field_list_contents(4), nullptr);
    EXPECT_EQ(doc.get_field_list_contents(6), nullptr);
}

}  // namespace
}  // namespace P4::VESKA
