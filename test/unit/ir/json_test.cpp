// The IR JSON form: writer, text reader, loader and node-type table.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ir/ir-test-samples.h"
#include "ir/ir.h"
#include "ir/json_generator.h"
#include "ir/json_loader.h"
#include "ir/json_parser.h"
#include "test/unit/ir/json_text.h"

namespace P4 {
namespace {

using Test::read;
using Test::write;

// Checks that IR nodes survive being written as JSON and loaded again, and that faulty documents
// are reported. Many tests build a node, pass it through write() and read(), and compare a second
// write with the first text, so a field lost on the way shows up as a difference. Others feed
// hand-written text to the loader or the text reader and look at the errors, the rendering or the
// positions. Node ids come from the shared counter IR::Node::currentId, so a test that expects
// exact new ids has to set it first.
TEST(IRJson, WriterLayout) {
    IR::Node::currentId = 11;
    auto* path = new IR::Path(IR::ID("packet_in"));
    auto* type = new IR::Type_Name(path);
    ASSERT_EQ(type->id, 12);
    EXPECT_EQ(write(type),
              "{\n"
              "  \"Node_ID\" : 12,\n"
              "  \"Node_Type\" : \"Type_Name\",\n"
              "  \"path\" : {\n"
              "    \"Node_ID\" : 11,\n"
              "    \"Node_Type\" : \"Path\",\n"
              "    \"name\" : \"packet_in\",\n"
              "    \"absolute\" : false\n"
              "  }\n"
              "}\n");
}

TEST(IRJson, EveryConcreteClassRoundTrips) {
    const auto& samples = IR::TestSamples::all();
    // The literal pins the size of the table and the next check ties it to the samples, so a class
    // added to the table needs both this number and the sample list updated.
    EXPECT_EQ(IR::unpacker_table.size(), 207u);
    EXPECT_EQ(IR::unpacker_table.size(), samples.size());
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        const IR::Node* node = sample.make();
        std::string first = write(node);
        const IR::Node* loaded = nullptr;
        // A class that fails to load is recorded and skipped, so that the remaining samples still
        // run.
        try {
            loaded = read(first);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->node_type_name(), node->node_type_name());
        // The loaded node takes the id from the document, not a new one from the counter; the text
        // comparison below depends on this because the ids are part of the text.
        EXPECT_EQ(loaded->id, node->id);
        EXPECT_EQ(write(loaded), first);
        EXPECT_TRUE(loaded->equiv(*node));
    }
}

TEST(IRJson, TableNamesItsOwnClasses) {
    // The table is looked up by the "Node_Type" of a document, so a null factory would otherwise
    // show up only when a document names that class.
    for (const auto& [name, factory] : IR::unpacker_table) ASSERT_NE(factory, nullptr) << name;
    EXPECT_EQ(IR::unpacker_table.count(cstring("Expression")), 0u);
    EXPECT_EQ(IR::unpacker_table.count(cstring("Vector<Expression>")), 0u);
    EXPECT_EQ(IR::unpacker_table.count(cstring("type_bits")), 0u);
    EXPECT_EQ(IR::unpacker_table.count(cstring("v1HeaderType")), 1u);
}

// A node reached twice is written in full the first time and as a bare "Node_ID" afterwards. The
// loader must turn that reference back into the same object, not a copy.
TEST(IRJson, SharedNodeWrittenOnceAndRestored) {
    auto* path = new IR::Path(IR::ID("p"));
    IR::Vector<IR::Node> vec;
    vec.push_back(path);
    vec.push_back(path);
    std::string text = write(&vec);
    // The short form closes right after the id, whereas a full node goes on with a comma and its
    // "Node_Type". The spaces match the depth of an element inside the "vec" of the outer object.
    std::string ref = "{\n      \"Node_ID\" : " + std::to_string(path->id) + "\n    }";
    EXPECT_NE(text.find(ref), std::string::npos) << text;
    // The searches run from opposite ends of the text, so they meet at one index only if the type
    // name is not repeated.
    EXPECT_EQ(text.find("\"Path\""), text.rfind("\"Path\"")) << "written twice in full";

    // read() gets the factory of the vector here instead of choosing one by "Node_Type".
    const auto* loaded = read(text, &IR::Vector<IR::Node>::fromJSON)->to<IR::Vector<IR::Node>>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->size(), 2u);
    // This compares pointers: both elements must be one object.
    EXPECT_EQ(loaded->at(0), loaded->at(1));
    EXPECT_EQ(write(loaded), text);
}

TEST(IRJson, LoadedIdsRaiseTheCounter) {
    // The counter starts well below the 500 in the document, so a value above 500 afterwards can
    // only come from the load.
    IR::Node::currentId = 20;
    const IR::Node* node =
        read(R"({"Node_ID": 500, "Node_Type": "Path", "name": "x", "absolute": true})");
    EXPECT_EQ(node->id, 500);
    EXPECT_EQ(node->clone_id, 500);
    EXPECT_GE(IR::Node::currentId, 501);
    // A node created after the load must not reuse an id that the document brought in.
    EXPECT_GT(IR::Path(IR::ID("y")).id, 500);
}

TEST(IRJson, SourceInfoIsRestored) {
    const IR::Node* node = read(
        R"({"Node_ID": 3, "Node_Type": "Path", "name": "x", "absolute": false,)"
        R"( "Source_Info": {"filename": "a.p4", "line": 4, "column": 2,)"
        R"( "source_fragment": "x"}})");
    EXPECT_EQ(node->srcInfo.getFilename(), cstring("a.p4"));
    EXPECT_EQ(node->srcInfo.getLine(), 4);
    EXPECT_EQ(node->srcInfo.getColumn(), 2);
    // File, line and column are known, but there is no range into an input text, and isValid()
    // asks for the latter.
    EXPECT_FALSE(node->srcInfo.isValid());
}

// A document written with its input text gives its nodes back the ranges
// they had: the same fragments, lines and merges. A malformed text or range
// leaves the restored form.
TEST(IRJson, RangesComeBackWithTheirInputText) {
    auto* sources = new Util::InputSources();
    sources->mapLine("prog.p4", 4);
    sources->appendText("# 4 \"prog.p4\"\n  x = y;\n  z = 1;\n");
    sources->seal();
    auto* first = new IR::Path(IR::ID("x"));
    // Positions count buffer lines from 1 and columns from 0, and the end is exclusive: columns 2
    // to 3 of "  x = y;" cover just the "x".
    first->srcInfo =
        Util::SourceInfo(sources, Util::SourcePosition(2, 2), Util::SourcePosition(2, 3));
    auto* second = new IR::Path(IR::ID("z"));
    second->srcInfo =
        Util::SourceInfo(sources, Util::SourcePosition(3, 2), Util::SourcePosition(3, 3));
    IR::Vector<IR::Node> vec({first, second});
    const std::string text = write(&vec, true);

    // `from` replaced by `to`; a `from` that opens a vector, through its end.
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        bool live;
    };
    const Case cases[] = {
        {"as written", "", "", true},
        {"a range past the text", "\"range\" : [", "\"range\" : [9, 0, 9, 1]", false},
        {"a column past its line", "\"range\" : [", "\"range\" : [2, 40, 2, 50]", false},
        {"a range ending before it starts", "\"range\" : [", "\"range\" : [2, 5, 2, 4]", false},
        {"lines that are no strings", "\"lines\" : [", "\"lines\" : [1]", false},
        {"no input text", "\"Input_Sources\"", "\"Other\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string doc = text;
        // The first case leaves the document as it is, and back() below may not be called on an
        // empty string.
        if (!c.from.empty()) {
            size_t at = doc.find(c.from);
            ASSERT_NE(at, std::string::npos) << text;
            size_t length = c.from.size();
            // The length runs from the start of the key through the closing bracket: with the key
            // at 100 and the bracket at 130 it is 31.
            if (c.from.back() == '[') length = doc.find(']', at) + 1 - at;
            doc.replace(at, length, c.to);
        }
        std::istringstream in(doc);
        JSONLoader loader(in, "test.json");
        const auto* loaded = loader.load_root<IR::Vector<IR::Node>>();
        ASSERT_EQ(loaded->size(), 2u);
        Util::SourceInfo a = loaded->at(0)->srcInfo;
        Util::SourceInfo b = loaded->at(1)->srcInfo;
        EXPECT_EQ(a.isValid(), c.live);
        // A bad range or text does not stop the load. The node keeps its file name and line, but
        // has no live range.
        if (!c.live) {
            EXPECT_EQ(a.getFilename(), cstring("prog.p4"));
            EXPECT_EQ(a.getLine(), 4);
            continue;
        }
        EXPECT_EQ(a.toPositionString(), cstring("prog.p4(4)"));
        EXPECT_EQ(a.toBriefSourceFragment(), cstring("x"));
        // The merged range starts at x and ends on the next line, so the brief fragment shows the
        // rest of the first line and then dots.
        EXPECT_EQ((a + b).toBriefSourceFragment(), cstring("x = y; ..."));
        EXPECT_EQ(b.toPositionString(), cstring("prog.p4(5)"));
        EXPECT_EQ(write(loaded, true), text);
    }
}

// A path object with the given members after "Node_ID" and "Node_Type".
std::string path(const std::string& members, const std::string& id = "1") {
    // The members are pasted in unchanged, so they have to begin with their own comma. For
    // example, named below gives {"Node_ID": 1, "Node_Type": "Path", "name": "x"}.
    return R"({"Node_ID": )" + id + R"(, "Node_Type": "Path")" + members + "}";
}

TEST(IRJson, FaultsOfTheFileAreReported) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // The first string lacks the required "absolute" and the second is a complete path, so a case
    // built on them differs from a good document by a single fault.
    const std::string named = R"(, "name": "x")";
    const std::string whole = named + R"(, "absolute": true)";
    // The largest 32-bit int is 2147483647. The id 2147483000 would still fit, but it is refused
    // too, so ids stop some way before the limit.
    const Case cases[] = {
        {"malformed text", path(named + R"( "absolute": true)"), "missing ',' in object"},
        {"cut off", R"({"Node_ID": 1, "Node_Type": "Path", "name": )", "end of input"},
        {"bad literal", path(named + R"(, "absolute": tru)"), "Unexpected token tru"},
        {"text after the value", path(whole) + " x", "text after the JSON value"},
        {"missing field", path(named), "Path: missing field absolute"},
        {"mistyped field", path(named + R"(, "absolute": 1)"), "expected true or false"},
        {"mistyped name", path(R"(, "name": 7, "absolute": true)"), "expected a string"},
        {"unknown Node_Type", R"({"Node_ID": 1, "Node_Type": "Nope"})",
         "unknown Node_Type \"Nope\""},
        {"missing Node_Type", R"({"Node_ID": 1, "name": "x"})", "missing field Node_Type"},
        {"reference to nothing",
         R"({"Node_ID": 2, "Node_Type": "Type_Name", "path": {"Node_ID": 9}})",
         "Node_ID 9 refers to no node read before"},
        {"id at the limit", path(whole, "2147483647"), "out of range"},
        {"id above the limit", path(whole, "3000000000"), "out of range"},
        {"id near the limit", path(whole, "2147483000"), "out of range"},
        {"wrong class",
         R"({"Node_ID": 2, "Node_Type": "Type_Name", "path": {"Node_ID": 3, "Node_Type": "Type_Void"}})",
         "is a Type_Void, not a Path"},
        {"null required field", R"({"Node_ID": 2, "Node_Type": "Type_Name", "path": null})",
         "fails its checks"},
        {"not an object", "[1, 2]", "expected a node object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const JsonData::error& e) {
            std::string text = e.what();
            // With a start position of 0, rfind can match only at the beginning, so this demands
            // that the message opens with the document name.
            EXPECT_EQ(text.rfind("test.json", 0), 0u) << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        }
    }
}

TEST(IRJson, RootIsBuiltAndChecked) {
    std::istringstream good(R"({"Node_ID": 4, "Node_Type": "P4Program",)"
                            R"( "objects": {"Node_ID": 5, "vec": []}})");
    // The loader is a temporary that is gone after this statement, while the program is used
    // below, so the nodes do not depend on the loader that built them.
    const auto* program = JSONLoader(good, "prog.json").load_root<IR::P4Program>();
    EXPECT_EQ(program->id, 4);
    EXPECT_EQ(program->objects.id, 5);

    // The text is well formed, but the loaded node breaks a rule of its own class. This must
    // surface as an error of the document that carries the message of the failed check.
    std::istringstream bad(R"({"Node_ID": 4, "Node_Type": "Type_Name", "path": null})");
    JSONLoader loader(bad, "prog.json");
    try {
        loader.load_root<IR::Type_Name>();
        ADD_FAILURE() << "a null path passed";
    } catch (const JsonData::error& e) {
        EXPECT_NE(std::string(e.what()).find("fails its checks: Null path"), std::string::npos)
            << e.what();
    }
    // Blank input is no error for the constructor; it leaves no current value.
    std::istringstream empty("  ");
    JSONLoader none(empty, "empty.json");
    EXPECT_EQ(none.current, nullptr);
}

TEST(IRJson, WriterRejectsCallsOutOfOrder) {
    std::ostringstream out;
    JSONGenerator json(out);
    auto object = json.begin_object();
    // A tag must be followed by its value, so a second tag straight after it is refused.
    json.emit_tag("a");
    EXPECT_THROW(json.emit_tag("b"), Util::CompilerBug);
    JSONGenerator other(out);
    auto vector = other.begin_vector();
    // The refused call leaves the generator usable: the same vector is then closed with the
    // matching call.
    EXPECT_THROW(other.end_object(vector), Util::CompilerBug);
    other.end_vector(vector);
    // The object still waits for the value of "a". The value is written and the state set by hand
    // to that of an object with a member before it is closed.
    json.generate(1);
    json.state = JSONGenerator::OBJECT_HAS_MEMBER;
    json.end_object(object);
}

TEST(IRJson, StringsRoundTripAndNullElementsAreRefused) {
    IR::Vector<IR::Node> vec;
    // Quote, backslash, newline, tab and the control character must come out escaped, while the
    // slash and the two-byte UTF-8 letter pass unchanged. The slash also ends the \x01 escape,
    // which would otherwise take in any hex digits after it.
    vec.push_back(new IR::Path(IR::ID(cstring("q\"b\\c\nd\te\x01/\xc3\xa9"))));
    std::string text = write(&vec);
    EXPECT_NE(text.find("\"q\\\"b\\\\c\\nd\\te\\u0001/\xc3\xa9\""), std::string::npos) << text;
    const auto* loaded = read(text, &IR::Vector<IR::Node>::fromJSON)->to<IR::Vector<IR::Node>>();
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ(loaded->at(0)->to<IR::Path>()->name.name, vec.at(0)->to<IR::Path>()->name.name);
    EXPECT_EQ(write(loaded), text);
    // A visitor or a print of the loaded tree would follow a null element.
    vec.push_back(static_cast<const IR::Node*>(nullptr));
    // The writer accepts the null element; it is the reading that throws.
    EXPECT_THROW(read(write(&vec), &IR::Vector<IR::Node>::fromJSON), JsonData::error);
}

TEST(IRJson, RepeatedNamesOfAMultimapSurvive) {
    IR::NameMap<IR::Node, std::multimap> map;
    map.symbols.emplace(cstring("a"), new IR::Path(IR::ID("x")));
    map.symbols.emplace(cstring("a"), new IR::Path(IR::ID("y")));
    std::string text = write(&map);
    const auto* loaded = read(text, &IR::NameMap<IR::Node, std::multimap>::fromJSON)
                             ->to<IR::NameMap<IR::Node, std::multimap>>();
    ASSERT_NE(loaded, nullptr);
    // Both entries must survive under the one key. The equal text below also shows that x and y
    // kept their order.
    EXPECT_EQ(loaded->symbols.count(cstring("a")), 2u);
    EXPECT_EQ(write(loaded), text);
}

TEST(IRJson, EnumerationsReadByName) {
    std::string text =
        write(new IR::Parameter(IR::ID("p"), IR::Direction::InOut, new IR::Type_Boolean()));
    EXPECT_NE(text.find(R"("direction" : "inout")"), std::string::npos) << text;
    EXPECT_EQ(read(text)->to<IR::Parameter>()->direction, IR::Direction::InOut);
    auto at = text.find("\"inout\"");
    // The quoted word "inout" is 7 characters long, so at + 7 is the first character after it. The
    // name put in its place belongs to no direction and must be refused.
    std::string bad = text.substr(0, at) + "\"sideways\"" + text.substr(at + 7);
    EXPECT_THROW(read(bad), JsonData::error);
}

TEST(JsonReader, LenientReading) {
    struct Case {
        const char* text;
        const char* rendering;  // null: nothing read
    };
    // The stream operator forgives much: a trailing comma, a semicolon as separator, capitals in a
    // literal. A leading zero means octal, so 010 is 8; blanks inside a number are dropped; the
    // last of two equal member names wins. The rendering puts a comma after every element.
    const Case cases[] = {
        {"[1,]", "[\n    1,\n]"},
        {"[1;2]", "[\n    1,\n    2,\n]"},
        {"010", "8"},
        {"12 34", "1234"},
        {"-x", "0"},
        {"True", "true"},
        {"\"a\\\"b\\\\\"", "\"a\\\"b\\\\\""},
        {"  ", nullptr},
        {"{\"a\": 1, \"a\": 2}", "{\n    a : 2,\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        std::unique_ptr<JsonData> value;
        in >> value;
        if (c.rendering == nullptr) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        std::ostringstream out;
        out << value.get();
        EXPECT_EQ(out.str(), c.rendering);
    }
}

TEST(JsonReader, StrictReadingRejects) {
    for (const char* text : {"[1,]", "[1 true]", "FALSE", "=", "{\"a\" 1}", "[1,", "\"ab",
                             "{1: 2}", "09", "07", "-", "- 3", "[1 2]", "True", "Null", "2.0",
                             "7e0", "12ab", "\"a\\u0000b\"", "{\"a\\u0000\": 1}",
                             "{\"a\": 1, \"a\": 2}"}) {
        std::istringstream in(text);
        std::unique_ptr<JsonData> value;
        EXPECT_THROW(readStrictJson(in, value), JsonData::error) << text;
    }
}

TEST(JsonReader, Positions) {
    std::istringstream in("  [1]\n [2,\n 3]");
    std::unique_ptr<JsonData> value;
    in >> value;
    ASSERT_NE(value, nullptr);
    // Offsets count from 0 and the end is inclusive: after two blanks the bracket opens at 2 and
    // closes at 4. The description counts from 1, hence columns 3 to 5.
    EXPECT_EQ(value->startPos, 2);
    EXPECT_EQ(value->endPos, 4);
    JsonData::LocationInfo where("f", in);
    EXPECT_EQ(where.desc(*value), "f line 1 cols 3 to 5:");
    EXPECT_EQ(where.loc(7), (std::pair<int, int>(2, 2)));
    EXPECT_EQ(where.desc(-1), "");
}

TEST(IRJson, CalculatedFieldSpecsRoundTrip) {
    auto* calc = new IR::CalculatedField(IR::Vector<IR::Annotation>());
    calc->field = new IR::Dots(new IR::Type_Unknown());
    IR::CalculatedField::update_or_verify spec;
    spec.update = true;
    spec.name = IR::ID("csum");
    spec.cond = new IR::Dots(new IR::Type_Unknown());
    calc->specs.push_back(spec);
    // The vector holds a copy of the first entry, so changing spec here leaves that one alone. The
    // name carries over to the second entry.
    spec.update = false;
    spec.cond = nullptr;
    calc->specs.push_back(spec);
    std::string text = write(calc);
    // A missing condition is legal here and is written as an explicit null, which must load as
    // null again.
    EXPECT_NE(text.find(R"("cond" : null)"), std::string::npos) << text;
    const auto* loaded = read(text)->to<IR::CalculatedField>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->specs.size(), 2u);
    EXPECT_TRUE(loaded->specs[0].update);
    EXPECT_EQ(loaded->specs[0].name.name, cstring("csum"));
    EXPECT_NE(loaded->specs[0].cond, nullptr);
    EXPECT_FALSE(loaded->specs[1].update);
    EXPECT_EQ(loaded->specs[1].cond, nullptr);
    EXPECT_EQ(write(loaded), text);
}

TEST(IRJson, NamedCondDrawsAFreshNameWhenLoaded) {
    auto* cond = new IR::NamedCond(IR::If(new IR::Type_Unknown(),
                                          new IR::Dots(new IR::Type_Unknown()), nullptr, nullptr));
    // This replaces the name drawn on construction, so the loaded name can be told from a
    // generated one.
    cond->name = "kept"_cs;
    std::string text = write(cond);
    std::string member = R"("name" : "kept")";
    auto at = text.find(member);
    ASSERT_NE(at, std::string::npos) << text;
    auto load = [](const std::string& t, std::vector<std::string>& errors) {
        std::istringstream in(t);
        JSONLoader loader(in);
        // The callback collects the message and returns false, after which the loader carries on
        // instead of throwing, so the node can still be looked at.
        loader.errorCallback = [&errors](const JSONLoader&, std::string_view m) {
            errors.emplace_back(m);
            return false;
        };
        return IR::NamedCond(loader).name;
    };
    std::vector<std::string> errors;
    cstring before = IR::NamedCond::unique_name();
    EXPECT_EQ(load(text, errors), cstring("kept"));
    EXPECT_TRUE(errors.empty());
    // Removing the member, the last one, and the comma before it.
    auto comma = text.rfind(',', at);
    std::string without = text.substr(0, comma) + text.substr(at + member.size());
    cstring fresh = load(without, errors);
    // The list is shared by both loads and was empty after the first, so this one message comes
    // from the second.
    EXPECT_EQ(errors, std::vector<std::string>{"missing field name"});
    EXPECT_EQ(fresh.string_view().substr(0, 5), "cond-");
    cstring after = IR::NamedCond::unique_name();
    auto number = [](cstring n) { return std::stoi(std::string(n.string_view().substr(5))); };
    // If before is cond-7, fresh is cond-9 and after is cond-10. The number skipped in between
    // fits a load drawing a name even when the document then supplies "kept".
    EXPECT_EQ(number(fresh), number(before) + 2);
    EXPECT_EQ(number(after), number(before) + 3);
}

}  // namespace
}  // namespace P4
