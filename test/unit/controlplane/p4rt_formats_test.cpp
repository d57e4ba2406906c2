// Encodings of our P4Runtime messages: reference bytes and JSON of the
// published schema, round trips through binary, text and JSON, and
// deterministic binary output.

#include <gtest/gtest.h>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>

#include <functional>
#include <string>

#include "p4/config/v1/p4info.pb.h"
#include "p4/v1/p4runtime.pb.h"

namespace {

namespace cfg = p4::config::v1;
using google::protobuf::Message;
using google::protobuf::TextFormat;
using google::protobuf::util::MessageDifferencer;

// Two upper-case digits per byte with single blanks between them, the form in which the expected
// bytes are written below.
std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned so that bytes from 0x80 up do not turn negative and index
  // outside the digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Serializes with map entries in a fixed order, so that the bytes of two messages can be compared.
// A plain serialization gives no such promise.
std::string deterministic(const Message &m) {
  std::string out;
  {
    // The streams live in an inner block because the string is complete only after they are
    // destroyed. They go in reverse order: the coded stream first gives its unused buffer back to
    // the raw one, which trims the string.
    google::protobuf::io::StringOutputStream raw(&out);
    google::protobuf::io::CodedOutputStream coded(&raw);
    coded.SetSerializationDeterministic(true);
    EXPECT_TRUE(m.SerializeToCodedStream(&coded));
  }
  return out;
}

std::string json(const Message &m) {
  std::string out;
  EXPECT_TRUE(google::protobuf::util::MessageToJsonString(m, &out).ok());
  return out;
}

// Reads `m` back from binary, text and JSON into fresh messages and expects
// each to equal it.
void expectRoundTrips(const Message &m) {
  // New() creates an empty message of the same concrete type as m and leaves ownership to the
  // caller.
  std::unique_ptr<Message> back(m.New());
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_TRUE(back->ParseFromString(deterministic(m)));
  EXPECT_TRUE(MessageDifferencer::Equals(m, *back)) << "binary";

  std::string text;
  ASSERT_TRUE(TextFormat::PrintToString(m, &text));
  // Emptied before the next format is read, so a field lost there cannot be hidden by what the
  // previous one left behind.
  back->Clear();
  ASSERT_TRUE(TextFormat::ParseFromString(text, back.get())) << text;
  EXPECT_TRUE(MessageDifferencer::Equals(m, *back)) << text;

  auto js = json(m);
  back->Clear();
  ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(js, back.get()).ok()) << js;
  EXPECT_TRUE(MessageDifferencer::Equals(m, *back)) << js;
}

// One update inserting a constant entry: table 0x02000001, exact key 1 =
// 0x0A, action 0x01000002 with parameter 1 = 0x05.
p4::v1::WriteRequest referenceWrite() {
  // The mutable_ calls create the nested messages on the way down and select the matching oneof
  // member, so no separate step is needed to attach them.
  p4::v1::WriteRequest w;
  auto *u = w.add_updates();
  u->set_type(p4::v1::Update::INSERT);
  auto *e = u->mutable_entity()->mutable_table_entry();
  e->set_table_id(0x02000001);
  auto *m = e->add_match();
  m->set_field_id(1);
  m->mutable_exact()->set_value("\x0a");
  auto *a = e->mutable_action()->mutable_action();
  a->set_action_id(0x01000002);
  auto *p = a->add_params();
  p->set_param_id(1);
  p->set_value("\x05");
  e->set_is_const(true);
  return w;
}

// Checks one request against fixed bytes and fixed JSON. JSON shows the ids in decimal, 0x02000001
// as 33554433, and byte strings in base64, the single byte 0A as Cg==.
TEST(P4RuntimeFormats, ReferenceWriteRequestBytesAndJson) {
  const char *bytes =
      "22 26 08 01 12 22 12 20 08 81 80 80 10 12 07 08 01 12 03 0A 01 0A 1A 0E "
      "0A 0C 08 82 80 80 08 22 05 10 01 1A 01 05 68 01";
  auto built = referenceWrite();
  EXPECT_EQ(hex(deterministic(built)), bytes);
  EXPECT_EQ(json(built),
            R"({"updates":[{"type":"INSERT","entity":{"tableEntry":{"tableId":33554433,)"
            R"("match":[{"fieldId":1,"exact":{"value":"Cg=="}}],"action":{"action":)"
            R"({"actionId":16777218,"params":[{"paramId":1,"value":"BQ=="}]}},)"
            R"("isConst":true}}}]})");
  expectRoundTrips(built);
}

// Single fields with known encodings, and the presence rules: empty
// sub-messages and oneof members are written, default scalars are not.
TEST(P4RuntimeFormats, FieldEncodingsAndPresence) {
  // One row of the table: make creates an empty message, set changes one field, and the rest is
  // the expected output. Both work through the base class, so rows for different message types fit
  // in one array.
  struct Case {
    const char *what;
    std::function<void(Message &)> set;
    Message *(*make)();
    const char *bytes;
    const char *text;  // nullptr: not checked
  };
  // These lambdas capture nothing, so they convert to the plain function pointer that a row holds.
  auto table = [] () -> Message * { return new cfg::Table; };
  auto info = [] () -> Message * { return new cfg::P4Info; };
  auto entry = [] () -> Message * { return new p4::v1::TableEntry; };
  const Case cases[] = {
      {"Update.type", [](Message &m) {
         // The cast is unchecked, so a row's setter must name the same type that its make function
         // creates.
         static_cast<p4::v1::Update &>(m).set_type(p4::v1::Update::INSERT); },
       [] () -> Message * { return new p4::v1::Update; }, "08 01", "type: INSERT\n"},
      {"TableEntry.is_const", [](Message &m) {
         // The first byte is the field number times 8 plus the wire type: 13 * 8 + 0 is 0x68,
         // followed by the value 1.
         static_cast<p4::v1::TableEntry &>(m).set_is_const(true); },
       entry, "68 01", "is_const: true\n"},
      {"TableEntry.priority", [](Message &m) {
         static_cast<p4::v1::TableEntry &>(m).set_priority(3); },
       entry, "20 03", nullptr},
      {"Table.size", [](Message &m) { static_cast<cfg::Table &>(m).set_size(1024); },
       table, "40 80 08", nullptr},
      {"Table.direct_resource_ids packed", [](Message &m) {
         // Packed numbers share one tag and a length: 3A for field 7, 02 for two bytes, then both
         // ids. Unpacked, each id would carry a tag of its own.
         auto &t = static_cast<cfg::Table &>(m);
         t.add_direct_resource_ids(1);
         t.add_direct_resource_ids(2); },
       table, "3A 02 01 02", nullptr},
      {"Table.other_properties empty", [](Message &m) {
         // Calling the accessor is enough to make the sub-message present, so a tag and the length
         // 00 are written. Field 100 needs a two-byte tag: 100 * 8 + 2 is 802, which splits into
         // A2 06.
         static_cast<cfg::Table &>(m).mutable_other_properties(); },
       table, "A2 06 00", nullptr},
      {"Table.idle_timeout_behavior default", [](Message &m) {
         // NO_TIMEOUT is the zero value of its enum, so setting it looks the same as never setting
         // it: no bytes and no text.
         static_cast<cfg::Table &>(m).set_idle_timeout_behavior(cfg::Table::NO_TIMEOUT); },
       table, "", ""},
      {"P4Info.type_info empty", [](Message &m) {
         static_cast<cfg::P4Info &>(m).mutable_type_info(); },
       info, "C2 0C 00", "type_info {\n}\n"},
      {"P4Info.externs", [](Message &m) { static_cast<cfg::P4Info &>(m).add_externs(); },
       info, "A2 06 00", nullptr},
      {"Expression.int64_value zero", [](Message &m) {
         // A oneof records which member is set, so even a zero is written, unlike the default enum
         // value above.
         static_cast<cfg::Expression &>(m).set_int64_value(0); },
       [] () -> Message * { return new cfg::Expression; }, "10 00", "int64_value: 0\n"},
      {"FieldMatch.exact empty", [](Message &m) {
         static_cast<p4::v1::FieldMatch &>(m).mutable_exact(); },
       [] () -> Message * { return new p4::v1::FieldMatch; }, "12 00", "exact {\n}\n"},
      {"MatchField.match_type", [](Message &m) {
         static_cast<cfg::MatchField &>(m).set_match_type(cfg::MatchField::EXACT); },
       [] () -> Message * { return new cfg::MatchField; }, "28 02", "match_type: EXACT\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The row hands over a raw pointer; the smart pointer frees it at the end of the round.
    std::unique_ptr<Message> m(c.make());
    c.set(*m);
    EXPECT_EQ(hex(deterministic(*m)), c.bytes);
    // Rows without an expected text still go through the text form in the round trip below.
    if (c.text) {
      std::string text;
      ASSERT_TRUE(TextFormat::PrintToString(*m, &text));
      EXPECT_EQ(text, c.text);
    }
    expectRoundTrips(*m);
  }
  // JSON writes 64-bit integers as strings, hence the quotes around 1024.
  cfg::Table sized;
  sized.set_size(1024);
  EXPECT_EQ(json(sized), R"({"size":"1024"})");
}

// A small but complete P4Info: non-zero members of the enums, oneofs, maps
// and nested messages.
cfg::P4Info sampleP4Info() {
  // Sets values that differ from the defaults wherever a field could otherwise vanish from the
  // output. The tests below search for these values, so a change here has to be made there too.
  cfg::P4Info p;
  auto *pkg = p.mutable_pkg_info();
  pkg->set_arch("pna");
  pkg->mutable_doc()->set_brief("sample");
  // The bare call makes the empty message present; without it the text and JSON would not mention
  // the platform properties.
  pkg->mutable_platform_properties();

  auto *t = p.add_tables();
  t->mutable_preamble()->set_id(0x02000005);
  t->mutable_preamble()->set_name("MainControl.fwd");
  t->mutable_preamble()->set_alias("fwd");
  auto *k = t->add_match_fields();
  k->set_id(1);
  k->set_name("hdr.ipv4.dst");
  k->set_bitwidth(32);
  k->set_match_type(cfg::MatchField::LPM);
  k->mutable_type_name()->set_name("Addr_t");
  auto *ref = t->add_action_refs();
  // The same id appears in the reference, in the initial default action and in the action added
  // further down. Protobuf does not check such links, so they have to be kept in step by hand.
  ref->set_id(0x012e9442);
  ref->set_scope(cfg::ActionRef::DEFAULT_ONLY);
  auto *init = t->mutable_initial_default_action();
  init->set_action_id(0x012e9442);
  auto *arg = init->add_arguments();
  arg->set_param_id(1);
  // The explicit length keeps the leading zero byte. The two bytes show up as \000\005 in text and
  // as AAU= in JSON.
  arg->set_value(std::string("\x00\x05", 2));
  t->set_size(1024);
  t->set_idle_timeout_behavior(cfg::Table::NOTIFY_CONTROL);
  t->set_has_initial_entries(true);

  auto *a = p.add_actions();
  a->mutable_preamble()->set_id(0x012e9442);
  a->mutable_preamble()->set_name("a");
  auto *ap = a->add_params();
  ap->set_id(1);
  ap->set_name("port");
  ap->set_bitwidth(16);
  auto *sa = a->mutable_preamble()->add_structured_annotations();
  sa->set_name("brief");
  sa->mutable_expression_list()->add_expressions()->set_string_value("b");

  auto *prof = p.add_action_profiles();
  prof->set_with_selector(true);
  prof->mutable_sum_of_members()->set_max_member_weight(4);
  auto *ctr = p.add_direct_counters();
  ctr->mutable_spec()->set_unit(cfg::CounterSpec::BOTH);
  auto *mtr = p.add_meters();
  mtr->mutable_spec()->set_unit(cfg::MeterSpec::PACKETS);
  mtr->mutable_spec()->set_type(cfg::MeterSpec::SINGLE_RATE_TWO_COLOR);

  auto *types = p.mutable_type_info();
  // Indexing a map field adds a default entry when the key is new and returns a reference to it.
  auto &h = (*types->mutable_headers())["ethernet_t"];
  auto *mem = h.add_members();
  mem->set_name("dst");
  mem->mutable_type_spec()->mutable_bit()->set_bitwidth(48);
  auto &nt = (*types->mutable_new_types())["Addr_t"];
  nt.mutable_translated_type()->set_uri("p4.org/addr");
  // Selects the string member of the oneof without giving it content, so its mere presence has to
  // survive the round trips.
  nt.mutable_translated_type()->mutable_sdn_string();
  (*types->mutable_new_types())["Port_t"].mutable_original_type()
      ->mutable_bitstring()->mutable_bit()->set_bitwidth(16);
  types->mutable_error()->add_members("NoError");
  return p;
}

// Equality after a round trip would not notice a wrongly named field, as writer and reader share
// the schema. The fragments searched for below therefore fix the names: snake case in text, camel
// case in JSON.
TEST(P4RuntimeFormats, P4InfoRoundTripsWithNamesOfTheSchema) {
  auto p = sampleP4Info();
  expectRoundTrips(p);

  std::string text;
  ASSERT_TRUE(TextFormat::PrintToString(p, &text));
  for (const char *want :
       {"match_type: LPM\n", "scope: DEFAULT_ONLY\n", "idle_timeout_behavior: NOTIFY_CONTROL\n",
        "unit: BOTH\n", "type: SINGLE_RATE_TWO_COLOR\n", "sdn_string {\n",
        "platform_properties {\n", "key: \"Addr_t\"\n", "value: \"\\000\\005\"\n"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

  auto js = json(p);
  for (const char *want :
       {"\"pkgInfo\":", "\"platformProperties\":{}", "\"matchType\":\"LPM\"",
        "\"scope\":\"DEFAULT_ONLY\"", "\"initialDefaultAction\":", "\"value\":\"AAU=\"",
        "\"size\":\"1024\"", "\"hasInitialEntries\":true", "\"sumOfMembers\":{\"maxMemberWeight\":4}",
        "\"typeInfo\":", "\"newTypes\":{", "\"Addr_t\":", "\"sdnString\":{}",
        "\"structuredAnnotations\":[{\"name\":\"brief\",\"expressionList\":"})
    EXPECT_NE(js.find(want), std::string::npos) << want << "\n" << js;
}

TEST(P4RuntimeFormats, DeterministicBinaryOrdersMapEntries) {
  auto p = sampleP4Info();
  // Indexing alone inserts ten empty entries, in a shuffled order.
  auto &structs = *p.mutable_type_info()->mutable_structs();
  for (const char *n : {"s9", "s1", "s5", "s3", "s7", "s0", "s8", "s2", "s6", "s4"})
    structs[n];
  // The same entries inserted in the opposite order.
  auto q = sampleP4Info();
  auto &reversed = *q.mutable_type_info()->mutable_structs();
  for (const char *n : {"s4", "s6", "s2", "s8", "s0", "s7", "s3", "s5", "s1", "s9"})
    reversed[n];

  auto once = deterministic(p);
  // Serializing the same message twice must agree, and so must the message filled in the opposite
  // order.
  EXPECT_EQ(once, deterministic(p));
  EXPECT_EQ(once, deterministic(q));

  // Parsing builds the map anew from the bytes; all ten entries must be there, and writing them
  // again must give the same bytes.
  cfg::P4Info back;
  ASSERT_TRUE(back.ParseFromString(once));
  EXPECT_EQ(back.type_info().structs_size(), 10);
  EXPECT_EQ(deterministic(back), once);
}

}  // namespace
