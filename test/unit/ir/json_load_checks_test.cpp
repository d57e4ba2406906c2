// The IR JSON form as outside input: node ids as files carry them, dumps of
// trees whose ids repeat, trees the rest of the compiler can walk, deep and
// hostile documents, and the source-position object of the back end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ir/ir.h"
#include "ir/json_generator.h"
#include "ir/json_loader.h"
#include "ir/json_parser.h"
#include "lib/json.h"
#include "lib/source_file.h"
#include "test/unit/ir/diagnostics_capture.h"
#include "test/unit/ir/json_text.h"

namespace P4 {
namespace {

using P4::Test::read;
using P4::Test::write;

// The message of the load's error; empty when it loads.
std::string loadError(const std::string& text, JSONLoader::NodeFactory factory = nullptr) {
    try {
        read(text, factory);
    } catch (const JsonData::error& e) {
        return e.what();
    }
    return "";
}

const char* const kPath = R"("Node_Type": "Path", "name": "x", "absolute": true)";

TEST(IRJsonIds, MissingOrNegativeIdGetsAFreshOne) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"missing", std::string("{") + kPath + "}"},
        {"negative", std::string(R"({"Node_ID": -7, )") + kPath + "}"},
        {"far below", std::string(R"({"Node_ID": -99999999999999999999, )") + kPath + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int before = IR::Node::currentId;
        const IR::Node* node = read(c.text);
        ASSERT_NE(node, nullptr);
        EXPECT_GE(node->id, before);
        EXPECT_EQ(node->clone_id, node->id);
        EXPECT_GT(IR::Node::currentId, node->id);
    }
    // The callback hears of a missing one; strict mode refuses it.
    std::istringstream in(std::string("{") + kPath + "}");
    JSONLoader loader(in, "test.json");
    std::vector<std::string> told;
    loader.errorCallback = [&told](const JSONLoader&, std::string_view m) {
        told.emplace_back(m);
        return true;
    };
    EXPECT_NE(loader.get_node(), nullptr);
    EXPECT_EQ(told, std::vector<std::string>{"missing field Node_Id"});
    JsonData::strict = true;
    std::string strict = loadError(std::string("{") + kPath + "}");
    JsonData::strict = false;
    EXPECT_NE(strict.find("test.json"), std::string::npos) << strict;
    EXPECT_NE(strict.find("missing field Node_Id"), std::string::npos) << strict;
    // The cap on ids stays.
    EXPECT_NE(loadError(std::string(R"({"Node_ID": 2000000000, )") + kPath + "}").find("out of range"),
              std::string::npos);
}

TEST(IRJsonIds, NodesMadeWhileLoadingNeverTakeALaterId) {
    // The first path has no id and gets a fresh one, before the second,
    // which holds the id the counter stands at, is read.
    IR::Node::currentId = 100;
    std::string text = std::string(R"({"Node_ID": 1, "Node_Type": "Vector<Node>", "vec": [{)") +
                       kPath + R"(}, {"Node_ID": 100, )" + kPath + "}]}";
    const auto* loaded = read(text, &IR::Vector<IR::Node>::fromJSON)->to<IR::Vector<IR::Node>>();
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ(loaded->at(1)->id, 100);
    EXPECT_NE(loaded->at(0)->id, 100);
    EXPECT_NE(loaded->at(0)->id, loaded->id);
    EXPECT_GT(IR::Node::currentId, 100);
}

TEST(IRJsonDump, NodesWithTheSameIdStayApart) {
    auto* a = new IR::Path(IR::ID("a"));
    auto* b = new IR::Path(IR::ID("b"));
    b->id = a->id;  // as after loading a file whose ids the counter had passed
    IR::Vector<IR::Node> vec;
    vec.push_back(a);
    vec.push_back(b);
    vec.push_back(a);
    std::string text = write(&vec);
    EXPECT_NE(text.find(R"("name" : "b")"), std::string::npos) << text;
    const auto* loaded = read(text, &IR::Vector<IR::Node>::fromJSON)->to<IR::Vector<IR::Node>>();
    ASSERT_EQ(loaded->size(), 3u);
    EXPECT_EQ(loaded->at(0)->to<IR::Path>()->name.name, "a");
    EXPECT_EQ(loaded->at(1)->to<IR::Path>()->name.name, "b");
    EXPECT_NE(loaded->at(0), loaded->at(1));
    EXPECT_EQ(loaded->at(2), loaded->at(0)) << "still shared";
    EXPECT_TRUE(loaded->equiv(vec));
}

TEST(IRJsonDump, AVectorInAVectorOfNodes) {
    IR::Vector<IR::Node> outer;
    auto* inner = new IR::Vector<IR::Expression>();
    inner->push_back(new IR::BoolLiteral(true));
    outer.push_back(inner);
    outer.push_back(new IR::IndexedVector<IR::Node>());
    const auto* loaded = read(write(&outer), &IR::Vector<IR::Node>::fromJSON);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->equiv(outer));
    EXPECT_TRUE(loaded->to<IR::Vector<IR::Node>>()->at(0)->is<IR::Vector<IR::Expression>>());
}

// A document of one node whose member `field` is replaced by `value`.
std::string withMember(const IR::Node* node, const std::string& field, const std::string& value) {
    std::string text = write(node);
    std::string key = "\"" + field + "\" : ";
    auto at = text.find(key);
    EXPECT_NE(at, std::string::npos) << field << " in " << text;
    if (at == std::string::npos) return text;
    at += key.size();
    // The member's value ends at the first comma or brace at its own level.
    int depth = 0;
    std::size_t end = at;
    for (; end < text.size(); ++end) {
        char c = text[end];
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') {
            if (depth == 0) break;
            --depth;
        }
        if (c == ',' && depth == 0) break;
    }
    return text.substr(0, at) + value + text.substr(end);
}

TEST(IRJsonLoad, TreesOthersCannotWalkAreRefused) {
    auto* decl = new IR::Declaration_Constant(IR::ID("k"), IR::Type_Boolean::get(),
                                              new IR::BoolLiteral(true));
    auto* list = new IR::ListExpression(IR::Vector<IR::Expression>());
    auto* block = new IR::BlockStatement(IR::IndexedVector<IR::StatOrDecl>());
    auto* map = new IR::NameMap<IR::Node, std::multimap>();
    map->symbols.emplace("n"_cs, new IR::BoolLiteral(false));
    auto* indexed = new IR::IndexedVector<IR::Declaration>();
    indexed->push_back(decl);
    const auto* constant = new IR::Constant(new IR::Type_InfInt(), 5, 10);
    const auto* bits = new IR::Type_Bits(8, nullptr, false);
    const std::string element = R"({"Node_ID" : 1, "Node_Type" : "BoolLiteral", "type" : )"
                                R"({"Node_ID" : 2, "Node_Type" : "Type_Boolean"}, "value" : true})";
    struct Case {
        const char* what;
        std::string text;
        JSONLoader::NodeFactory factory;
        const char* message;
    };
    const Case cases[] = {
        {"declaration without a name", withMember(decl, "name", "null"), nullptr,
         "a declaration without a name"},
        {"null container held by value", withMember(list, "components", "null"), nullptr,
         "expected a node object, not null"},
        {"null element of a vector", withMember(list->components.clone(), "vec", "[null]"),
         &IR::Vector<IR::Expression>::fromJSON, "vec: null element 0"},
        {"null element after one",
         withMember(list->components.clone(), "vec", "[" + element + ", null]"),
         &IR::Vector<IR::Expression>::fromJSON, "vec: null element 1"},
        {"null element of an indexed vector", withMember(block, "vec", "[null]"), nullptr,
         "vec: null element 0"},
        {"null in an index", withMember(indexed, "declarations", R"({"k" : null})"),
         &IR::IndexedVector<IR::Declaration>::fromJSON, "null declaration for the name \"k\""},
        {"null value of a name map", withMember(map, "symbols", R"({"n" : null})"),
         &IR::NameMap<IR::Node, std::multimap>::fromJSON, "null value for the name \"n\""},
        {"constant in base 7", withMember(constant, "base", "7"), nullptr, "base"},
        {"constant in base 0", withMember(constant, "base", "0"), nullptr, "base"},
        {"negative unsigned", withMember(constant, "base", "-10"), nullptr,
         "expected a number not below 0"},
        {"two objects, one id",
         R"({"Node_ID" : 7, "Node_Type" : "Type_Name", "path" : )"
         R"({"Node_ID" : 7, "Node_Type" : "Path", "name" : "x", "absolute" : false}})",
         nullptr, "Node_ID 7 is already the id of the node at test.json line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        P4::Test::Diagnostics d;
        std::string message = loadError(c.text, c.factory);
        EXPECT_EQ(message.rfind("test.json", 0), 0u) << message << "\n" << c.text;
        EXPECT_NE(message.find(c.message), std::string::npos) << message << "\n" << c.text;
    }
    // The documents as written load.
    for (const IR::Node* node : std::vector<const IR::Node*>{decl, constant, bits}) {
        EXPECT_EQ(loadError(write(node)), "") << write(node);
    }
}

// A chain of `depth` negations; every level is one object deeper.
const IR::Expression* chain(int depth) {
    const IR::Expression* e = new IR::BoolLiteral(true);
    const IR::Type* type = IR::Type_Boolean::get();
    for (int i = 0; i < depth; ++i) e = new IR::LNot(type, e);
    return e;
}

int negations(const IR::Node* loaded) {
    int levels = 0;
    for (const IR::Node* n = loaded; n->is<IR::LNot>(); n = n->to<IR::LNot>()->expr) ++levels;
    return levels;
}

// The same chain without the writer's indentation, which grows with the
// square of the depth.
std::string compactChain(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"Node_ID":)" + std::to_string(i + 10) +
                (i == 0 ? R"(,"Node_Type":"LNot","type":{"Node_ID":1,"Node_Type":"Type_Boolean"},"expr":)"
                        : R"(,"Node_Type":"LNot","type":{"Node_ID":1},"expr":)");
    text += R"({"Node_ID":2,"Node_Type":"BoolLiteral","type":{"Node_ID":1},"value":true})";
    return text + std::string(depth, '}');
}

TEST(IRJsonLoad, DeepTreesLoadUpToTheLimit) {
    // What the writer writes past the old limit of 2500 levels reads back.
    const int written = 2600;
    EXPECT_EQ(negations(read(write(chain(written)))), written);
#if !QZM_ADDRESS_SANITIZER
    EXPECT_GE(JsonData::maxNesting(), 10000);
#endif
    // Each object level of the text is one level of the loader's recursion.
    const int depth = JsonData::maxNesting() - 2;
    EXPECT_EQ(negations(read(compactChain(depth))), depth);

    // Beyond it, either reader refuses the text rather than overflow its stack.
    const int beyond = JsonData::maxNesting() + 1;
    std::string deep = std::string(beyond, '[') + std::string(beyond, ']');
    std::string message = loadError(deep);
    EXPECT_NE(message.find("values nested more than"), std::string::npos) << message;
    std::istringstream lenient(std::string(50000, '['));
    std::unique_ptr<JsonData> value;
    EXPECT_THROW(lenient >> value, JsonData::error);
    // At the limit, the lenient reader still reads.
    std::istringstream atLimit(std::string(JsonData::maxNesting(), '[') +
                               std::string(JsonData::maxNesting(), ']'));
    atLimit >> value;
    EXPECT_NE(value, nullptr);
}

TEST(IRJsonLoad, HugeNumbersAreCutShort) {
    std::string digits(1 << 20, '7');
    for (const std::string& text : {R"({"Node_ID": )" + digits + ", " + kPath + "}",
                                    "[" + digits + "]"}) {
        std::string message = loadError(text);
        EXPECT_NE(message.find("too long: 77777777777777777777..."), std::string::npos)
            << message.substr(0, 200);
        EXPECT_LT(message.size(), 200u);
    }
    std::istringstream lenient(digits);
    std::unique_ptr<JsonData> value;
    EXPECT_THROW(lenient >> value, JsonData::error);
    // Long numbers that are still numbers: a wide constant's value.
    std::string wide(3000, '9');
    const auto* loaded = read(R"({"Node_ID": 1, "Node_Type": "Constant", "type": )"
                              R"({"Node_ID": 2, "Node_Type": "Type_InfInt", "declid": 0}, "value": )" +
                              wide + R"(, "base": 10})");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->to<IR::Constant>()->value, big_int(wide));
}

TEST(SourceInfoJsonObj, QuotesInTheLineAndTheFileName) {
    auto* sources = new Util::InputSources();
    sources->mapLine("dir/\"q\".p4", 4);
    sources->appendText("# 4 \"dir/\\\"q\\\".p4\"\n");
    sources->appendText("@name(\"a\") table t {}\n");
    sources->seal();
    IR::Path node(Util::SourceInfo(sources, Util::SourcePosition(2, 0), Util::SourcePosition(2, 10)),
                  IR::ID("t"));
    Util::JsonObject* obj = node.sourceInfoJsonObj();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->getAs<Util::JsonValue>("filename")->getString(), "dir/\"q\".p4");
    EXPECT_EQ(obj->getAs<Util::JsonValue>("source_fragment")->getString(),
              "@name(\"a\") table t {}");
    // The printer escapes each once, so the text decodes to the source.
    std::string printed(obj->toString().string_view());
    EXPECT_NE(printed.find(R"("dir/\"q\".p4")"), std::string::npos) << printed;
    EXPECT_NE(printed.find(R"("@name(\"a\") table t {}")"), std::string::npos) << printed;
    std::istringstream in(printed);
    std::unique_ptr<JsonData> back;
    readStrictJson(in, back);
    ASSERT_NE(back, nullptr);
    const auto* fragment = back->to<JsonObject>()->get("source_fragment"_cs);
    EXPECT_EQ(*fragment->to<JsonString>(), "@name(\"a\") table t {}");

    // A node read back from IR JSON reports what it restored, the same way.
    IR::Path restored(Util::SourceInfo("f.p4"_cs, 3, 1, "@name(\\\"b\\\")"_cs), IR::ID("u"));
    Util::JsonObject* again = restored.sourceInfoJsonObj();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getAs<Util::JsonValue>("source_fragment")->getString(), "@name(\"b\")");
    // Other users keep the escaped brief fragment.
    EXPECT_EQ(node.srcInfo.toBriefSourceFragment(), "@name(\\\"a\\\") table t {}");
}

}  // namespace
}  // namespace P4
