// The hand-written operations of P4_14 objects that the grammar calls while
// it fills a declaration in: a counter's unit, a renamed copy, a table's
// further properties.

#include <gtest/gtest.h>

#include "ir/ir.h"
#include "lib/exceptions.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::IR {
namespace {

// Checks setting a counter's or meter's unit from a word, copying an attached object under a
// suffixed name, and adding properties to a table. Where errors are counted, a Diagnostics object
// is created first, and each loop round makes a new one, so its count covers that round alone.
// Refused words and null properties must leave the object unchanged, while a duplicate property is
// reported but still stored.
TEST(CounterOrMeter, SetTypeIgnoresLetterCase) {
    struct Case {
        const char* word;
        CounterOrMeter::CountUnit expected;
    };
    const Case cases[] = {
        {"packets", CounterOrMeter::PACKETS},
        {"PACKETS", CounterOrMeter::PACKETS},
        {"Packets", CounterOrMeter::PACKETS},
        {"bytes", CounterOrMeter::BYTES},
        {"ByTeS", CounterOrMeter::BYTES},
        {"packets_and_bytes", CounterOrMeter::BOTH},
        {"PACKETS_AND_BYTES", CounterOrMeter::BOTH},
        {"PacketAndBytes", CounterOrMeter::BOTH},
        {"packetandbytes", CounterOrMeter::BOTH},
    };
    for (const auto& c : cases) {
        P4::Test::Diagnostics d;
        Counter counter{Vector<Annotation>()};
        counter.settype(cstring(c.word));
        EXPECT_EQ(counter.type, c.expected) << c.word;
        EXPECT_EQ(d.errors(), 0u) << c.word << d.text();
    }
}

TEST(CounterOrMeter, SetTypeRefusesOtherWords) {
    // "PacketsAndBytes" is close to an accepted word: without underscores only the singular
    // "PacketAndBytes" is known.
    for (const char* word : {"packet", "", "packets bytes", "PacketsAndBytes"}) {
        P4::Test::Diagnostics d;
        Meter meter{Vector<Annotation>()};
        meter.srcInfo = P4::Test::position(2);
        // The unit is set beforehand so that the test can tell "left alone" from "reset".
        meter.type = CounterOrMeter::BYTES;
        meter.settype(cstring(word));
        EXPECT_EQ(meter.type, CounterOrMeter::BYTES) << word;
        EXPECT_EQ(d.errors(), 1u) << word;
        EXPECT_TRUE(d.says(std::string(": Unknown type ") + word)) << d.text();
    }
}

TEST(Attached, CloneRenameCopiesUnderANewName) {
    auto* counter = new Counter(Vector<Annotation>());
    counter->name = ID(P4::Test::position(1), "c"_cs);
    counter->instance_count = 4;
    // The suffix is appended to the name, so c becomes c_1. The copy keeps its dynamic class and
    // its other fields, but its ID is new: the original name is c_1 too, and the source position
    // is dropped.
    Attached* copy = counter->clone_rename("_1");
    ASSERT_NE(copy, counter);
    ASSERT_TRUE(copy->is<Counter>());
    EXPECT_EQ(copy->name.name, "c_1");
    EXPECT_EQ(copy->name.originalName, "c_1");
    EXPECT_FALSE(copy->name.srcInfo.isValid());
    EXPECT_EQ(copy->to<Counter>()->instance_count, 4);
    EXPECT_EQ(counter->name.name, "c");
    // Nothing to name it with.
    Register nameless{Vector<Annotation>()};
    // An unset name plus an empty suffix leaves no text for the new ID, so the call throws.
    EXPECT_THROW(nameless.clone_rename(""), Util::CompilerBug);
}

TEST(V1Table, AddPropertyAppendsAndIndexes) {
    P4::Test::Diagnostics d;
    V1Table table{Vector<Annotation>()};
    auto* first = new Property(ID("support_timeout"), new ExpressionValue(new BoolLiteral(true)),
                               false);
    auto* again = new Property(ID("support_timeout"), new ExpressionValue(new BoolLiteral(false)),
                               false);
    table.addProperty(first);
    EXPECT_EQ(d.errors(), 0u);
    // The vector keeps both properties in order, while the name index goes on returning the first.
    // Code that walks the vector therefore sees the duplicate.
    table.addProperty(again);
    EXPECT_EQ(d.errors(), 1u) << "the index reports the duplicate";
    ASSERT_EQ(table.properties.properties.size(), 2u);
    EXPECT_EQ(table.properties.properties.at(0), first);
    EXPECT_EQ(table.properties.properties.at(1), again);
    EXPECT_EQ(table.properties.getDeclByName("support_timeout"_cs), first);
    // The null is refused before anything is appended, so the size stays at 2.
    EXPECT_THROW(table.addProperty(nullptr), Util::CompilerBug);
    EXPECT_EQ(table.properties.properties.size(), 2u);
}

}  // namespace
}  // namespace P4::IR
