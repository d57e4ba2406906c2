/*
 * Tests the JSON tree: how values, arrays and objects are built, queried, compared and printed.
 * Most tests build a small tree through the chained append and emplace calls, serialize it to a
 * string stream and compare the exact text, including line breaks and indentation. Misuse is
 * expected to throw std::logic_error, and the full message is compared. Printing depends on state
 * kept in the output stream, namely its indentation level, fill character and number format, so
 * some tests set that state first and check it afterwards.
 */
#include "lib/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "lib/indent.h"

namespace P4::Util {
namespace {

std::string print(const IJson *json) {
    std::ostringstream out;
    json->serialize(out);
    return out.str();
}

// Runs `f` and checks that it throws std::logic_error with `message`.
template <typename F>
void expectLogicError(F f, const std::string &message) {
    try {
        f();
        ADD_FAILURE() << "no exception; expected " << message;
    } catch (const std::logic_error &e) {
        EXPECT_EQ(e.what(), message);
    }
}

// Shared sample with one scalar and one array member. Both builders return their own object, which
// is what allows the chaining.
JsonObject *objectAB() {
    auto *obj = new JsonObject();
    obj->emplace("a", 1);
    obj->emplace("b", (new JsonArray())->append(new JsonValue(1))->append(new JsonValue(2)));
    return obj;
}

TEST(Json, Layout) {
    // An array stays on one line as long as it holds only scalars or nulls. One nested array or
    // object puts each element on its own line, even when the nested array is empty.
    auto *nested = new JsonArray();
    nested->append((new JsonArray())->append(new JsonValue(1)));
    nested->append(new JsonArray());
    auto *withObject = (new JsonArray())->append((new JsonObject())->emplace("a", 1));
    auto *emptyMember = (new JsonObject())->emplace("e", new JsonObject());
    // A null pointer and the shared JsonValue::null must print alike.
    auto *nulls = (new JsonObject())->emplace("n", JsonValue::null)->emplace("m", nullptr);

    // The integer cases lie on both sides of the int64_t limits, 2^63 - 1 and -2^63, so a value
    // must print the same way however wide it is. The floating-point case shows the stream's
    // default of six significant digits, and a null C string prints as a quoted placeholder
    // instead of being dereferenced.
    struct Case {
        const char *name;
        const IJson *json;
        const char *text;
    } cases[] = {
        {"empty array", new JsonArray(), "[]"},
        {"scalar array",
         (new JsonArray())->append(new JsonValue(1))->append(new JsonValue(2))->append(new JsonValue(3)),
         "[1, 2, 3]"},
        {"nulls stay flat",
         (new JsonArray())->append(new JsonValue(1))->append(nullptr)->append(new JsonValue(true))
             ->append(cstring("x")),
         "[1, null, true, \"x\"]"},
        {"array of object", withObject, "[\n  {\n    \"a\" : 1\n  }\n]"},
        {"array of arrays", nested, "[\n  [1],\n  []\n]"},
        {"empty object", new JsonObject(), "{\n}"},
        {"object", objectAB(), "{\n  \"a\" : 1,\n  \"b\" : [1, 2]\n}"},
        {"empty object member", emptyMember, "{\n  \"e\" : {\n  }\n}"},
        {"null members", nulls, "{\n  \"n\" : null,\n  \"m\" : null\n}"},
        {"wide number", new JsonValue(big_int(1) << 100), "1267650600228229401496703205376"},
        {"negative number", new JsonValue(-5), "-5"},
        {"unsigned long long", new JsonValue(18446744073709551615ULL), "18446744073709551615"},
        {"largest inline", new JsonValue(std::numeric_limits<int64_t>::max()),
         "9223372036854775807"},
        {"smallest inline", new JsonValue(std::numeric_limits<int64_t>::min()),
         "-9223372036854775808"},
        {"just past inline", new JsonValue(9223372036854775808ULL), "9223372036854775808"},
        {"wide negative", new JsonValue(-(big_int(1) << 63) - 1), "-9223372036854775809"},
        {"float", new JsonValue(1.5), "1.5"},
        {"float precision", new JsonValue(2.0 / 3.0), "0.666667"},
        {"true", new JsonValue(true), "true"},
        {"false", new JsonValue(false), "false"},
        {"null", JsonValue::null, "null"},
        {"string", new JsonValue("text"), "\"text\""},
        {"null string", new JsonValue(static_cast<const char *>(nullptr)), "\"<null>\""},
    };
    for (const auto &c : cases) EXPECT_EQ(print(c.json), c.text) << c.name;
}

// Texts are stored raw and escaped once, when printed.
TEST(Json, EscapesLabelsAndStrings) {
    const char *raw = "say \"hi\"\\path\nnext\ttab\x01";
    const char *escaped = "say \\\"hi\\\"\\\\path\\nnext\\ttab\\u0001";
    auto *obj = new JsonObject();
    obj->emplace(raw, new JsonValue(raw));
    obj->emplace("plain", new JsonValue(cstring(raw)));
    obj->emplace("list", (new JsonArray())->append(cstring(raw)));
    EXPECT_EQ(print(obj), std::string("{\n  \"") + escaped + "\" : \"" + escaped +
                              "\",\n  \"plain\" : \"" + escaped + "\",\n  \"list\" : [\"" +
                              escaped + "\"]\n}");
    // The stored text is untouched.
    EXPECT_EQ(obj->getAs<JsonValue>(raw)->getString(), raw);
    EXPECT_EQ(obj->begin()->first, raw);
    // Already-escaped text is escaped again: producers must store raw text.
    EXPECT_EQ(print(new JsonValue("a\\\"b")), "\"a\\\\\\\"b\"");
}

TEST(Json, PrintsAtStreamLevelAndRestoresIt) {
    std::ostringstream out;
    // The opening brace is not indented, since the caller has already placed the cursor. Members
    // go one level deeper, at 4 spaces, and the closing brace returns to the stream's level, at 2.
    indent_t::getindent(out) = indent_t(1);
    objectAB()->serialize(out);
    EXPECT_EQ(out.str(), "{\n    \"a\" : 1,\n    \"b\" : [1, 2]\n  }");
    EXPECT_EQ(indent_t::getindent(out).level(), 1);

    std::ostringstream dotted;
    // Indentation is written as padding, so it uses the stream's fill character: two dots per
    // level here.
    dotted.fill('.');
    (new JsonArray())->append((new JsonObject())->emplace("a", 1))->serialize(dotted);
    EXPECT_EQ(dotted.str(), "[\n..{\n....\"a\" : 1\n..}\n]");
    EXPECT_EQ(indent_t::getindent(dotted).level(), 0);
}

TEST(Json, NumbersFollowStreamFormat) {
    // A number obeys the base, adjustment, fill and width set on the stream. The width applies
    // only to the next output, so the number must be the first thing written. Left adjustment pads
    // behind the digits, so "42000" is 42 followed by three fill characters.
    struct Case {
        std::ios_base &(*base)(std::ios_base &);
        std::ios_base &(*adjust)(std::ios_base &);
        int width;
        const char *text;
    } cases[] = {
        {std::dec, std::right, 5, "00042"},
        {std::dec, std::left, 5, "42000"},
        {std::hex, std::right, 0, "2a"},
        {std::oct, std::right, 0, "52"},
    };
    for (const auto &c : cases) {
        std::ostringstream out;
        out << c.base << c.adjust << std::setfill('0') << std::setw(c.width);
        JsonValue(42).serialize(out);
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST(Json, ToStringAndDump) {
    auto *obj = objectAB();
    cstring text = obj->toString();
    EXPECT_EQ(text, "{\n  \"a\" : 1,\n  \"b\" : [1, 2]\n}");
    EXPECT_EQ(text, cstring::get_cached(print(obj)));  // interned
    testing::internal::CaptureStdout();
    obj->dump();
    // The equality also shows that dump() adds no trailing newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text.string());
}

TEST(Json, EmplaceRules) {
    auto *obj = new JsonObject();
    // Null and empty labels are refused for each accepted string type. The object must still be
    // empty afterwards, so a refused call leaves no member behind.
    for (auto f : std::initializer_list<std::function<void()>>{
             [&] { obj->emplace(cstring(), new JsonValue(1)); },
             [&] { obj->emplace(cstring::empty, new JsonValue(1)); },
             [&] { obj->emplace(std::string_view(), new JsonValue(1)); },
             [&] { obj->emplace(static_cast<const char *>(nullptr), new JsonValue(1)); },
             [&] { obj->emplace("", 1); },
         })
        expectLogicError(f, "Empty label");
    EXPECT_TRUE(obj->empty());

    obj->emplace("a", 1)->emplace(std::string_view("b"), new JsonValue("x"))->emplace("n", nullptr);
    // The message ends with the label and the JSON text of the refused new value, not of the value
    // already stored.
    expectLogicError([&] { obj->emplace("a", new JsonValue("y")); },
                     "Attempt to add to json object a value for a label which already exists a "
                     "\"y\"");
    expectLogicError([&] { obj->emplace(cstring("b"), (new JsonArray())->append(cstring("z"))); },
                     "Attempt to add to json object a value for a label which already exists b "
                     "[\"z\"]");
    // A label holding null keeps it and its place.
    obj->emplace("n", 5);
    // Only a null pointer is skipped, so "c" leaves no member at all. The value false is a real
    // value and is kept.
    obj->emplace_non_null("c", nullptr);
    obj->emplace_non_null("d", new JsonValue(false));
    EXPECT_EQ(print(obj), "{\n  \"a\" : 1,\n  \"b\" : \"x\",\n  \"n\" : null,\n  \"d\" : false\n}");
}

TEST(Json, Getters) {
    JsonValue number(7), text("t"), yes(true), no(false), flt(0.25), null;
    EXPECT_EQ(number.getInt(), 7);
    EXPECT_EQ(number.getIntValue(), 7);
    EXPECT_EQ(text.getString(), "t");
    EXPECT_TRUE(yes.getBool());
    EXPECT_FALSE(no.getBool());
    EXPECT_EQ(flt.getFloatValue(), 0.25);
    EXPECT_EQ(JsonValue(std::numeric_limits<int>::min()).getInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(JsonValue(std::numeric_limits<int>::max()).getInt(), std::numeric_limits<int>::max());

    // A getter never converts between kinds: it throws when the kind differs, as with getInt() on
    // 0.25. The range cases are 2^31 and -2^31 - 1, each one step outside int, while the two
    // limits themselves are accepted above. 2^70 exceeds even 64 bits and must throw rather than
    // be cut off.
    struct Case {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[&] { number.getString(); }, "Incorrect json value kind"},
        {[&] { null.getString(); }, "Incorrect json value kind"},
        {[&] { text.getBool(); }, "Incorrect json value kind"},
        {[&] { text.getIntValue(); }, "Not an integer"},
        {[&] { flt.getInt(); }, "Not an integer"},
        {[&] { number.getFloatValue(); }, "Not a float"},
        {[&] { JsonValue(2147483648LL).getInt(); }, "Value too large for int"},
        {[&] { JsonValue(-2147483649LL).getInt(); }, "Value too large for int"},
        {[&] { JsonValue(big_int(1) << 70).getInt(); }, "Value too large for int"},
    };
    for (const auto &c : cases) expectLogicError(c.call, c.message);
}

TEST(Json, Comparisons) {
    JsonValue five(5), fiveF(5.0), a("a"), nullText(static_cast<const char *>(nullptr));
    const double nan = std::nan("");
    EXPECT_TRUE(five == big_int(5));
    EXPECT_TRUE(five == 5);
    // An integer value equals a C++ double or float of the same amount, but two JsonValues of
    // different kinds are never equal, as five and fiveF show below.
    EXPECT_TRUE(five == 5.0);
    EXPECT_TRUE(five == 5.0f);
    EXPECT_TRUE(fiveF == 5.0);
    EXPECT_FALSE(fiveF == big_int(5));
    EXPECT_FALSE(five == fiveF);
    EXPECT_TRUE(five == JsonValue(5ULL));
    EXPECT_TRUE(JsonValue(big_int(1) << 80) == JsonValue(big_int(1) << 80));
    // Equality depends on the number, not on the type it was constructed from: 2^63 from a big_int
    // and from an unsigned long long must match.
    EXPECT_TRUE(JsonValue(big_int(1) << 63) == JsonValue(9223372036854775808ULL));
    EXPECT_TRUE(JsonValue(big_int(1) << 63) == (big_int(1) << 63));
    // These differ by one. Compared as doubles both would round to 2^63 and seem equal, so the
    // comparison has to be exact.
    EXPECT_FALSE(JsonValue(big_int(1) << 63) == JsonValue(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(JsonValue(big_int(-7)).getInt(), -7);
    EXPECT_EQ(JsonValue(9223372036854775808ULL).getIntValue(), big_int(1) << 63);
    // NaN follows the floating-point rule and is unequal even to itself.
    EXPECT_FALSE(JsonValue(nan) == JsonValue(nan));
    EXPECT_FALSE(JsonValue(nan) == nan);
    EXPECT_TRUE(JsonValue() == *JsonValue::null);
    EXPECT_TRUE(JsonValue(true) == JsonValue(true));
    EXPECT_FALSE(JsonValue(true) == JsonValue(false));

    EXPECT_TRUE(a == JsonValue("a"));
    EXPECT_TRUE(a == cstring("a"));
    EXPECT_TRUE(a == "a");
    EXPECT_TRUE(a == std::string("a"));
    EXPECT_FALSE(a == "b");
    EXPECT_FALSE(a == static_cast<const char *>(nullptr));
    EXPECT_FALSE(five == "5");
    // A value built from a null C string equals null strings but not the empty one, so the two
    // stay distinct although both are strings.
    EXPECT_TRUE(nullText == static_cast<const char *>(nullptr));
    EXPECT_FALSE(nullText == "");
    EXPECT_FALSE(nullText == std::string());
    EXPECT_TRUE(nullText == cstring());
}

TEST(Json, CastsAndContainers) {
    auto *obj = objectAB();
    const IJson *asJson = obj;
    EXPECT_TRUE(asJson->is<IJson>());
    EXPECT_TRUE(asJson->is<JsonObject>());
    EXPECT_EQ(asJson->to<JsonObject>(), obj);
    EXPECT_EQ(asJson->to<JsonArray>(), nullptr);
    EXPECT_EQ(asJson->to<JsonValue>(), nullptr);

    auto *list = obj->getAs<JsonArray>("b");
    ASSERT_NE(list, nullptr);
    // A member of another kind gives a null pointer, while an absent label throws, so callers can
    // tell the two apart.
    EXPECT_EQ(obj->getAs<JsonValue>("b"), nullptr);
    EXPECT_EQ(*obj->getAs<JsonValue>(cstring("a")), 1);
    EXPECT_THROW(obj->getAs<JsonValue>("absent"), std::out_of_range);

    // The clone has its own element list but points to the same elements: appending to it leaves
    // the original at two, while a change to a shared element would be seen through both.
    auto *copy = list->clone();
    EXPECT_NE(copy, list);
    ASSERT_EQ(copy->size(), 2u);
    EXPECT_EQ(copy->at(0), list->at(0));  // elements are shared
    copy->append(cstring("more"));
    EXPECT_EQ(list->size(), 2u);

    EXPECT_EQ(JsonValue::null->getKind(), JsonValue::Null);
}

// Past a few members an object finds labels through an index; small and
// large objects must answer alike.
TEST(Json, ObjectsOfAnySizeFindEveryLabel) {
    // Each size goes through the same steps with labels m0, m1 and so on; m1 starts as null so
    // that the null rule is tested at each size.
    for (int size : {3, 8, 9, 40}) {
        auto *obj = new JsonObject();
        std::string expected = "{";
        for (int i = 0; i < size; ++i) {
            std::string label = "m" + std::to_string(i);
            if (i == 1)
                obj->emplace(label, nullptr);
            else
                obj->emplace(label.c_str(), i);
            expected += std::string(i ? "," : "") + "\n  \"" + label + "\" : " +
                        (i == 1 ? "null" : std::to_string(i));
        }
        expected += "\n}";
        // A label holding null keeps its place; a taken one refuses.
        obj->emplace("m1", 100);
        expectLogicError([&] { obj->emplace("m0", 7); },
                         "Attempt to add to json object a value for a label which already exists "
                         "m0 7");
        EXPECT_EQ(print(obj), expected) << size;
        ASSERT_EQ(obj->size(), size_t(size));
        for (int i = 0; i < size; ++i) {
            std::string label = "m" + std::to_string(i);
            auto found = obj->find(label);
            ASSERT_NE(found, obj->end()) << size << " " << label;
            // The position must equal the insertion order, so a lookup that found the wrong member
            // would be noticed even if the label exists.
            EXPECT_EQ(found - obj->begin(), i);
            // m1 holds null, so it has no number to compare.
            if (i != 1) {
                EXPECT_EQ(*obj->getAs<JsonValue>(cstring(label)), i);
            }
        }
        // A lookup with text that was not stored as a label before must simply report absence.
        EXPECT_EQ(obj->find("absent-label-never-interned"), obj->end());
        // Labels run from m0 to m(size - 1), so this is the first one past the end.
        EXPECT_EQ(obj->count("m" + std::to_string(size)), 0u);

        // A copy is a separate object: what is added to it is not found in
        // the original, and clearing the original leaves the copy whole.
        auto *copy = new JsonObject(*obj);
        copy->emplace("extra", 1);
        EXPECT_FALSE(obj->contains("extra"));
        EXPECT_TRUE(copy->contains("extra"));
        obj->clear();
        EXPECT_TRUE(obj->empty());
        EXPECT_FALSE(obj->contains("m0"));
        // Adding m0 again after the clear must succeed. If the lookup still remembered the old
        // member, this would be refused as a duplicate or lead to a wrong position.
        obj->emplace("m0", 5);
        EXPECT_EQ(*obj->getAs<JsonValue>("m0"), 5);
        EXPECT_EQ(copy->size(), size_t(size) + 1);
        // Still the original value for i = 0, not the 5 just stored in the cleared object.
        EXPECT_EQ(*copy->getAs<JsonValue>("m0"), 0);
    }
}

}  // namespace
}  // namespace P4::Util
