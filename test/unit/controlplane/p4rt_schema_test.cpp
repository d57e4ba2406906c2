// Checks our P4Runtime schema against a table of the published one: every
// message and enum of every file, every field's number, name, type, label,
// oneof and deprecation, in declaration order. Controllers decode our
// output with their own copy of the schema, so any difference here is a
// wire, text or JSON incompatibility.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "google/rpc/status.pb.h"
#include "p4/config/v1/p4info.pb.h"
#include "p4/v1/p4data.pb.h"
#include "p4/v1/p4runtime.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// `file PATH PACKAGE` starts a file; `message NAME` and `enum NAME` (names
// relative to the package) start a type. A field line is
// `NUMBER NAME TYPE [repeated|map] [oneof:NAME] [deprecated]`, TYPE being a
// scalar, a package-relative type name or a google.* full name; a map's
// TYPE is its value type (keys are strings). An enum line is `NAME VALUE`.
const char *const kSchema = R"(
file p4/config/v1/p4info.proto p4.config.v1
message P4Info
  1 pkg_info PkgInfo
  2 tables Table repeated
  3 actions Action repeated
  4 action_profiles ActionProfile repeated
  5 counters Counter repeated
  6 direct_counters DirectCounter repeated
  7 meters Meter repeated
  8 direct_meters DirectMeter repeated
  9 controller_packet_metadata ControllerPacketMetadata repeated
  10 value_sets ValueSet repeated
  11 registers Register repeated
  12 digests Digest repeated
  100 externs Extern repeated
  200 type_info P4TypeInfo
message Documentation
  1 brief string
  2 description string
message PlatformProperties
  1 multicast_group_table_size int32
  2 multicast_group_table_total_replicas int32
  3 multicast_group_table_max_replicas_per_entry int32
message PkgInfo
  1 name string
  2 version string
  3 doc Documentation
  4 annotations string repeated
  10 annotation_locations SourceLocation repeated
  5 arch string
  6 organization string
  7 contact string
  8 url string
  9 structured_annotations StructuredAnnotation repeated
  11 platform_properties PlatformProperties
message P4Ids
enum P4Ids.Prefix
  UNSPECIFIED 0
  ACTION 1
  TABLE 2
  VALUE_SET 3
  CONTROLLER_HEADER 4
  PSA_EXTERNS_START 16
  ACTION_PROFILE 17
  COUNTER 18
  DIRECT_COUNTER 19
  METER 20
  DIRECT_METER 21
  REGISTER 22
  DIGEST 23
  OTHER_EXTERNS_START 128
  MAX 255
message Preamble
  1 id uint32
  2 name string
  3 alias string
  4 annotations string repeated
  7 annotation_locations SourceLocation repeated
  5 doc Documentation
  6 structured_annotations StructuredAnnotation repeated
message Extern
  1 extern_type_id uint32
  2 extern_type_name string
  3 instances ExternInstance repeated
message ExternInstance
  1 preamble Preamble
  2 info google.protobuf.Any
message MatchField
  1 id uint32
  2 name string
  3 annotations string repeated
  10 annotation_locations SourceLocation repeated
  4 bitwidth int32
  5 match_type MatchField.MatchType oneof:match
  7 other_match_type string oneof:match
  6 doc Documentation
  8 type_name P4NamedType
  9 structured_annotations StructuredAnnotation repeated
enum MatchField.MatchType
  UNSPECIFIED 0
  EXACT 2
  LPM 3
  TERNARY 4
  RANGE 5
  OPTIONAL 6
message TableActionCall
  1 action_id uint32
  4 arguments TableActionCall.Argument repeated
message TableActionCall.Argument
  2 param_id uint32
  3 value bytes
message Table
  1 preamble Preamble
  2 match_fields MatchField repeated
  3 action_refs ActionRef repeated
  4 const_default_action_id uint32
  5 initial_default_action TableActionCall
  6 implementation_id uint32
  7 direct_resource_ids uint32 repeated
  8 size int64
  9 idle_timeout_behavior Table.IdleTimeoutBehavior
  10 is_const_table bool
  11 has_initial_entries bool
  100 other_properties google.protobuf.Any
enum Table.IdleTimeoutBehavior
  NO_TIMEOUT 0
  NOTIFY_CONTROL 1
message ActionRef
  1 id uint32
  3 scope ActionRef.Scope
  2 annotations string repeated
  5 annotation_locations SourceLocation repeated
  4 structured_annotations StructuredAnnotation repeated
enum ActionRef.Scope
  TABLE_AND_DEFAULT 0
  TABLE_ONLY 1
  DEFAULT_ONLY 2
  GROUP_ACTION 3
message Action
  1 preamble Preamble
  2 params Action.Param repeated
message Action.Param
  1 id uint32
  2 name string
  3 annotations string repeated
  8 annotation_locations SourceLocation repeated
  4 bitwidth int32
  5 doc Documentation
  6 type_name P4NamedType
  7 structured_annotations StructuredAnnotation repeated
message ActionProfile
  1 preamble Preamble
  2 table_ids uint32 repeated
  3 with_selector bool
  4 size int64
  5 max_group_size int32
  6 sum_of_weights ActionProfile.SumOfWeights oneof:selector_size_semantics
  7 sum_of_members ActionProfile.SumOfMembers oneof:selector_size_semantics
  8 weights_disallowed bool
message ActionProfile.SumOfWeights
message ActionProfile.SumOfMembers
  1 max_member_weight int32
message CounterSpec
  1 unit CounterSpec.Unit
enum CounterSpec.Unit
  UNSPECIFIED 0
  BYTES 1
  PACKETS 2
  BOTH 3
message Counter
  1 preamble Preamble
  2 spec CounterSpec
  3 size int64
  4 index_type_name P4NamedType
message DirectCounter
  1 preamble Preamble
  2 spec CounterSpec
  3 direct_table_id uint32
message MeterSpec
  1 unit MeterSpec.Unit
  2 type MeterSpec.Type
enum MeterSpec.Unit
  UNSPECIFIED 0
  BYTES 1
  PACKETS 2
enum MeterSpec.Type
  TWO_RATE_THREE_COLOR 0
  SINGLE_RATE_THREE_COLOR 1
  SINGLE_RATE_TWO_COLOR 2
message Meter
  1 preamble Preamble
  2 spec MeterSpec
  3 size int64
  4 index_type_name P4NamedType
message DirectMeter
  1 preamble Preamble
  2 spec MeterSpec
  3 direct_table_id uint32
message ControllerPacketMetadata
  1 preamble Preamble
  2 metadata ControllerPacketMetadata.Metadata repeated
message ControllerPacketMetadata.Metadata
  1 id uint32
  2 name string
  3 annotations string repeated
  7 annotation_locations SourceLocation repeated
  4 bitwidth int32
  5 type_name P4NamedType
  6 structured_annotations StructuredAnnotation repeated
message ValueSet
  1 preamble Preamble
  2 match MatchField repeated
  3 size int32
message Register
  1 preamble Preamble
  2 type_spec P4DataTypeSpec
  3 size int32
  4 index_type_name P4NamedType
message Digest
  1 preamble Preamble
  2 type_spec P4DataTypeSpec

file p4/config/v1/p4types.proto p4.config.v1
message P4TypeInfo
  1 structs P4StructTypeSpec map
  2 headers P4HeaderTypeSpec map
  3 header_unions P4HeaderUnionTypeSpec map
  4 enums P4EnumTypeSpec map
  5 error P4ErrorTypeSpec
  6 serializable_enums P4SerializableEnumTypeSpec map
  7 new_types P4NewTypeSpec map
message P4DataTypeSpec
  1 bitstring P4BitstringLikeTypeSpec oneof:type_spec
  2 bool P4BoolType oneof:type_spec
  3 tuple P4TupleTypeSpec oneof:type_spec
  4 struct P4NamedType oneof:type_spec
  5 header P4NamedType oneof:type_spec
  6 header_union P4NamedType oneof:type_spec
  7 header_stack P4HeaderStackTypeSpec oneof:type_spec
  8 header_union_stack P4HeaderUnionStackTypeSpec oneof:type_spec
  9 enum P4NamedType oneof:type_spec
  10 error P4ErrorType oneof:type_spec
  11 serializable_enum P4NamedType oneof:type_spec
  12 new_type P4NamedType oneof:type_spec
message P4NamedType
  1 name string
message P4BoolType
message P4ErrorType
message P4BitstringLikeTypeSpec
  1 bit P4BitTypeSpec oneof:type_spec
  2 int P4IntTypeSpec oneof:type_spec
  3 varbit P4VarbitTypeSpec oneof:type_spec
  4 annotations string repeated
  5 annotation_locations SourceLocation repeated
  6 structured_annotations StructuredAnnotation repeated
message P4BitTypeSpec
  1 bitwidth int32
message P4IntTypeSpec
  1 bitwidth int32
message P4VarbitTypeSpec
  1 max_bitwidth int32
message P4TupleTypeSpec
  1 members P4DataTypeSpec repeated
message P4StructTypeSpec
  1 members P4StructTypeSpec.Member repeated
  2 annotations string repeated
  3 annotation_locations SourceLocation repeated
  4 structured_annotations StructuredAnnotation repeated
message P4StructTypeSpec.Member
  1 name string
  2 type_spec P4DataTypeSpec
message P4HeaderTypeSpec
  1 members P4HeaderTypeSpec.Member repeated
  2 annotations string repeated
  3 annotation_locations SourceLocation repeated
  4 structured_annotations StructuredAnnotation repeated
message P4HeaderTypeSpec.Member
  1 name string
  2 type_spec P4BitstringLikeTypeSpec
message P4HeaderUnionTypeSpec
  1 members P4HeaderUnionTypeSpec.Member repeated
  2 annotations string repeated
  3 annotation_locations SourceLocation repeated
  4 structured_annotations StructuredAnnotation repeated
message P4HeaderUnionTypeSpec.Member
  1 name string
  2 header P4NamedType
message P4HeaderStackTypeSpec
  1 header P4NamedType
  2 size int32
message P4HeaderUnionStackTypeSpec
  1 header_union P4NamedType
  2 size int32
message KeyValuePair
  1 key string
  2 value Expression
message KeyValuePairList
  1 kv_pairs KeyValuePair repeated
message Expression
  1 string_value string oneof:value
  2 int64_value int64 oneof:value
  3 bool_value bool oneof:value
message ExpressionList
  1 expressions Expression repeated
message StructuredAnnotation
  1 name string
  2 expression_list ExpressionList oneof:body
  3 kv_pair_list KeyValuePairList oneof:body
  4 source_location SourceLocation
message SourceLocation
  1 file string
  2 line int32
  3 column int32
message P4EnumTypeSpec
  1 members P4EnumTypeSpec.Member repeated
  2 annotations string repeated
  4 annotation_locations SourceLocation repeated
  3 structured_annotations StructuredAnnotation repeated
message P4EnumTypeSpec.Member
  1 name string
  2 annotations string repeated
  4 annotation_locations SourceLocation repeated
  3 structured_annotations StructuredAnnotation repeated
message P4SerializableEnumTypeSpec
  1 underlying_type P4BitTypeSpec
  2 members P4SerializableEnumTypeSpec.Member repeated
  3 annotations string repeated
  5 annotation_locations SourceLocation repeated
  4 structured_annotations StructuredAnnotation repeated
message P4SerializableEnumTypeSpec.Member
  1 name string
  2 value bytes
  3 annotations string repeated
  5 annotation_locations SourceLocation repeated
  4 structured_annotations StructuredAnnotation repeated
message P4ErrorTypeSpec
  1 members string repeated
message P4NewTypeTranslation
  1 uri string
  2 sdn_bitwidth int32 oneof:sdn_type
  3 sdn_string P4NewTypeTranslation.SdnString oneof:sdn_type
message P4NewTypeTranslation.SdnString
message P4NewTypeSpec
  1 original_type P4DataTypeSpec oneof:representation
  2 translated_type P4NewTypeTranslation oneof:representation
  3 annotations string repeated
  5 annotation_locations SourceLocation repeated
  4 structured_annotations StructuredAnnotation repeated

file p4/v1/p4runtime.proto p4.v1
message WriteRequest
  1 device_id uint64
  2 role_id uint64 deprecated
  6 role string
  3 election_id Uint128
  4 updates Update repeated
  5 atomicity WriteRequest.Atomicity
enum WriteRequest.Atomicity
  CONTINUE_ON_ERROR 0
  ROLLBACK_ON_ERROR 1
  DATAPLANE_ATOMIC 2
message Update
  1 type Update.Type
  2 entity Entity
enum Update.Type
  UNSPECIFIED 0
  INSERT 1
  MODIFY 2
  DELETE 3
message Entity
  1 extern_entry ExternEntry oneof:entity
  2 table_entry TableEntry oneof:entity
  3 action_profile_member ActionProfileMember oneof:entity
  4 action_profile_group ActionProfileGroup oneof:entity
  5 meter_entry MeterEntry oneof:entity
  6 direct_meter_entry DirectMeterEntry oneof:entity
  7 counter_entry CounterEntry oneof:entity
  8 direct_counter_entry DirectCounterEntry oneof:entity
  9 packet_replication_engine_entry PacketReplicationEngineEntry oneof:entity
  10 value_set_entry ValueSetEntry oneof:entity
  11 register_entry RegisterEntry oneof:entity
  12 digest_entry DigestEntry oneof:entity
message ExternEntry
  1 extern_type_id uint32
  2 extern_id uint32
  3 entry google.protobuf.Any
message TableEntry
  1 table_id uint32
  2 match FieldMatch repeated
  3 action TableAction
  4 priority int32
  5 controller_metadata uint64 deprecated
  6 meter_config MeterConfig
  7 counter_data CounterData
  12 meter_counter_data MeterCounterData
  8 is_default_action bool
  9 idle_timeout_ns int64
  10 time_since_last_hit TableEntry.IdleTimeout
  11 metadata bytes
  13 is_const bool
message TableEntry.IdleTimeout
  1 elapsed_ns int64
message FieldMatch
  1 field_id uint32
  2 exact FieldMatch.Exact oneof:field_match_type
  3 ternary FieldMatch.Ternary oneof:field_match_type
  4 lpm FieldMatch.LPM oneof:field_match_type
  6 range FieldMatch.Range oneof:field_match_type
  7 optional FieldMatch.Optional oneof:field_match_type
  100 other google.protobuf.Any oneof:field_match_type
message FieldMatch.Exact
  1 value bytes
message FieldMatch.Ternary
  1 value bytes
  2 mask bytes
message FieldMatch.LPM
  1 value bytes
  2 prefix_len int32
message FieldMatch.Range
  1 low bytes
  2 high bytes
message FieldMatch.Optional
  1 value bytes
message TableAction
  1 action Action oneof:type
  2 action_profile_member_id uint32 oneof:type
  3 action_profile_group_id uint32 oneof:type
  4 action_profile_action_set ActionProfileActionSet oneof:type
message Action
  1 action_id uint32
  4 params Action.Param repeated
message Action.Param
  2 param_id uint32
  3 value bytes
message ActionProfileActionSet
  5 group_action Action
  1 action_profile_actions ActionProfileAction repeated
  2 action_selection_mode ActionProfileActionSet.ActionSelectionMode
  3 size_semantics ActionProfileActionSet.SizeSemantics
enum ActionProfileActionSet.ActionSelectionMode
  DEFAULT_MODE_DETERMINED_BY_ACTION_SELECTOR 0
  HASH 1
  RANDOM 2
enum ActionProfileActionSet.SizeSemantics
  DEFAULT_SIZE_DETERMINED_BY_ACTION_SELECTOR 0
  SUM_OF_WEIGHTS 1
  SUM_OF_MEMBERS 2
message ActionProfileAction
  1 action Action
  2 weight int32
  3 watch int32 oneof:watch_kind deprecated
  4 watch_port bytes oneof:watch_kind
message ActionProfileMember
  1 action_profile_id uint32
  2 member_id uint32
  3 action Action
message ActionProfileGroup
  1 action_profile_id uint32
  2 group_id uint32
  3 members ActionProfileGroup.Member repeated
  4 max_size int32
message ActionProfileGroup.Member
  1 member_id uint32
  2 weight int32
  3 watch int32 oneof:watch_kind deprecated
  4 watch_port bytes oneof:watch_kind
message Index
  1 index int64
message MeterEntry
  1 meter_id uint32
  2 index Index
  3 config MeterConfig
  4 counter_data MeterCounterData
message DirectMeterEntry
  1 table_entry TableEntry
  2 config MeterConfig
  3 counter_data MeterCounterData
message MeterConfig
  1 cir int64
  2 cburst int64
  3 pir int64
  4 pburst int64
  5 eburst int64
message CounterEntry
  1 counter_id uint32
  2 index Index
  3 data CounterData
message DirectCounterEntry
  1 table_entry TableEntry
  2 data CounterData
message CounterData
  1 byte_count int64
  2 packet_count int64
message MeterCounterData
  1 green CounterData
  2 yellow CounterData
  3 red CounterData
message PacketReplicationEngineEntry
  1 multicast_group_entry MulticastGroupEntry oneof:type
  2 clone_session_entry CloneSessionEntry oneof:type
message BackupReplica
  1 port bytes
  2 instance uint32
message Replica
  1 egress_port uint32 oneof:port_kind deprecated
  3 port bytes oneof:port_kind
  2 instance uint32
  4 backup_replicas BackupReplica repeated
message MulticastGroupEntry
  1 multicast_group_id uint32
  2 replicas Replica repeated
  3 metadata bytes
message CloneSessionEntry
  1 session_id uint32
  2 replicas Replica repeated
  3 class_of_service uint32
  4 packet_length_bytes int32
message ValueSetMember
  1 match FieldMatch repeated
message ValueSetEntry
  1 value_set_id uint32
  2 members ValueSetMember repeated
message RegisterEntry
  1 register_id uint32
  2 index Index
  3 data P4Data
message DigestEntry
  1 digest_id uint32
  2 config DigestEntry.Config
message DigestEntry.Config
  1 max_timeout_ns int64
  2 max_list_size int32
  3 ack_timeout_ns int64
message Uint128
  1 high uint64
  2 low uint64

file p4/v1/p4data.proto p4.v1
message P4Data
  1 bitstring bytes oneof:data
  2 varbit P4Varbit oneof:data
  3 bool bool oneof:data
  4 tuple P4StructLike oneof:data
  5 struct P4StructLike oneof:data
  6 header P4Header oneof:data
  7 header_union P4HeaderUnion oneof:data
  8 header_stack P4HeaderStack oneof:data
  9 header_union_stack P4HeaderUnionStack oneof:data
  10 enum string oneof:data
  11 error string oneof:data
  12 enum_value bytes oneof:data
message P4Varbit
  1 bitstring bytes
  2 bitwidth int32
message P4StructLike
  1 members P4Data repeated
message P4Header
  1 is_valid bool
  2 bitstrings bytes repeated
message P4HeaderUnion
  1 valid_header_name string
  2 valid_header P4Header
message P4HeaderStack
  1 entries P4Header repeated
message P4HeaderUnionStack
  1 entries P4HeaderUnion repeated

file google/rpc/status.proto google.rpc
message Status
  1 code int32
  2 message string
  3 details google.protobuf.Any repeated
)";

// Holds one parsed field row. `label` is empty for a singular field, else "repeated" or "map";
// `oneof` is empty when the field stands outside any oneof. `type` keeps the table's spelling,
// since resolving it needs the file's package, which `checkField` supplies later.
struct FieldRow {
  int number;
  std::string name, type, label, oneof;
  // The default keeps the five-value brace initialisation in `parseSchema` valid: a row without
  // the word `deprecated` ends up false rather than uninitialised.
  bool deprecated = false;
};

// Holds one message or enum. `isEnum` decides which vector the parser fills and the test reads;
// the other stays empty. A message without fields, such as `P4BoolType`, has both empty and is
// still checked, for a field count of zero.
struct TypeRow {
  bool isEnum = false;
  // Table order is kept here, because the test compares row i with the descriptor's field i. In
  // `MatchField`, number 10 therefore sits between 3 and 4; sorting by number would break the
  // comparison.
  std::vector<FieldRow> fields;                        // messages
  std::vector<std::pair<std::string, int>> values;     // enums
};

// Groups the types listed under one `file` line. The path is the key for the descriptor lookup,
// and the package turns the table's relative names into full ones.
struct FileRow {
  std::string path, package;
  // Being a map, this is walked in name order and not in table order. The order of types within a
  // file is therefore not checked, while that of fields and values is, through the vectors in
  // `TypeRow`.
  std::map<std::string, TypeRow> types;  // by full name
};

// Reads the table line by line and keeps one piece of state, the type that member rows belong to.
// A row with too few words makes `at` throw, and a number that does not parse makes `stoi` throw,
// so a malformed table fails the test instead of shortening it.
std::vector<FileRow> parseSchema() {
  std::vector<FileRow> files;
  std::istringstream in(kSchema);
  std::string line;
  // Points into the map of the last file. Later insertions leave it valid because `std::map` does
  // not move its nodes; a container that relocates its elements would not allow this.
  TypeRow *current = nullptr;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    // Splitting on white space makes the indentation of member rows irrelevant, so the first word
    // alone tells the kind of line. An enum value spelled `file`, `message` or `enum` would be
    // read as a header line.
    for (std::string s; words >> s;) w.push_back(s);
    // The raw string begins with a line break and has blank lines between files, so empty lines
    // are expected. Without this skip, `w[0]` would read past the end of an empty vector.
    if (w.empty()) continue;
    if (w[0] == "file") {
      files.push_back({w.at(1), w.at(2), {}});
      // A new file closes the type before it. A `message` or `enum` line has to come next, because
      // member rows are stored through this pointer.
      current = nullptr;
    } else if (w[0] == "message" || w[0] == "enum") {
      // Nested types carry their outer type in the name: `P4Ids.Prefix` in package `p4.config.v1`
      // becomes `p4.config.v1.P4Ids.Prefix`, the form in which descriptors report full names.
      auto full = files.back().package + "." + w.at(1);
      // Checked before the insertion below, since `operator[]` returns an existing entry without
      // complaint and the rows of both listings would pile up in it. It has to be an EXPECT: the
      // ASSERT macros return void and do not compile in a function that returns a value.
      EXPECT_EQ(files.back().types.count(full), 0u) << "listed twice: " << full;
      current = &files.back().types[full];
      // Set before any member row is read, because the branches below use it to tell `NAME VALUE`
      // rows from field rows.
      current->isEnum = w[0] == "enum";
    } else if (current->isEnum) {
      current->values.emplace_back(w.at(0), std::stoi(w.at(1)));
    } else {
      // Number, name and type are mandatory and come in this order. For `3 watch int32
      // oneof:watch_kind deprecated` this gives 3, "watch" and "int32"; the loop below adds the
      // oneof "watch_kind" and the deprecation, and the label stays empty.
      FieldRow f{std::stoi(w.at(0)), w.at(1), w.at(2), "", ""};
      // The optional words may come in any order. `rfind` with position 0 tests for a prefix, and
      // `substr(6)` drops the six characters of `oneof:`. Whatever is neither form is stored as
      // the label.
      for (size_t i = 3; i < w.size(); ++i) {
        if (w[i] == "deprecated") f.deprecated = true;
        else if (w[i].rfind("oneof:", 0) == 0) f.oneof = w[i].substr(6);
        else f.label = w[i];
      }
      current->fields.push_back(f);
    }
  }
  return files;
}

// The full name a table's type refers to; empty for a scalar.
std::string fullTypeName(const std::string &package, const std::string &type) {
  // Lists the scalar types that the table uses. Another proto scalar, such as `double`, would be
  // taken for a package-relative type name until it is added here.
  static const std::set<std::string> scalars = {
      "bool", "bytes", "string", "int32", "int64", "uint32", "uint64"};
  // The empty string tells `checkField` to compare scalar type names instead of a message's or
  // enum's full name.
  if (scalars.count(type)) return "";
  // Tested before the package is prepended, so `google.protobuf.Any` stays as it is in a `p4.v1`
  // file and does not become `p4.v1.google.protobuf.Any`.
  if (type.rfind("google.", 0) == 0) return type;
  // `Uint128` in package `p4.v1` becomes `p4.v1.Uint128`. Dotted names work the same way, as
  // nested types are written with their outer type in front.
  return package + "." + type;
}

// Adds the full names of a message, its nested messages at any depth, and the enums declared
// inside them. Enums at file level belong to no message, so the caller adds those itself.
void collect(const Descriptor *d, std::set<std::string> &names) {
  // For each map field protobuf creates a hidden nested entry message. The table writes such
  // fields as `map` and does not list the entries, so without this return the six map fields of
  // `P4TypeInfo` would put six unlisted names into the set.
  if (d->options().map_entry()) return;
  names.insert(d->full_name());
  for (int i = 0; i < d->nested_type_count(); ++i) collect(d->nested_type(i), names);
  for (int i = 0; i < d->enum_type_count(); ++i) names.insert(d->enum_type(i)->full_name());
}

// Looks a file up by its import path in the pool of generated descriptors, and returns null when
// no linked file was registered under exactly that path. Four messages are enough for five files:
// `P4Info` has a field of type `P4TypeInfo`, so `p4types.proto` comes in as a dependency of
// `p4info.proto`.
const FileDescriptor *fileOf(const std::string &path) {
  // Naming one message of each file links its generated code in.
  static const Descriptor *const linked[] = {
      p4::config::v1::P4Info::descriptor(), p4::v1::WriteRequest::descriptor(),
      p4::v1::P4Data::descriptor(), google::rpc::Status::descriptor()};
  // Generated files share one pool, so the pool of the first entry also finds the others. The
  // array is there for its linking effect and its remaining elements are not read.
  return linked[0]->file()->pool()->FindFileByName(path);
}

// Compares one descriptor field with the table row at the same position. Nearly every check is an
// EXPECT, so one run reports all that differs in a field; the single ASSERT guards the pointers
// used right after it and ends this call, not the test.
void checkField(const std::string &package, const FieldRow &row,
                const FieldDescriptor *f) {
  // Adds the field's full name to the file and type traces set by the test, so a failure in this
  // shared function shows which field it concerns.
  SCOPED_TRACE(f->full_name());
  EXPECT_EQ(f->number(), row.number);
  EXPECT_EQ(f->name(), row.name);
  // True only if the .proto file spells out a `json_name`. Without one, JSON names follow from the
  // field name, `pkg_info` giving `pkgInfo`, so comparing the names above covers JSON too.
  EXPECT_FALSE(f->has_json_name()) << "explicit JSON name";
  // In proto3 the `optional` keyword gives a scalar field explicit presence, which changes the
  // generated accessors and when a zero value is sent. The table has no word for it, so no field
  // may carry it.
  EXPECT_FALSE(f->has_optional_keyword()) << "optional label";
  EXPECT_EQ(f->options().deprecated(), row.deprecated);
  // The `real_` accessor passes over the synthetic oneof that protobuf makes for an `optional`
  // field. A null result becomes "", which matches the empty string the parser leaves in rows
  // without `oneof:`.
  EXPECT_EQ(f->real_containing_oneof() ? f->real_containing_oneof()->name() : "",
            row.oneof);

  // The descriptor whose type is compared at the end: the field itself, or for a map the value
  // field of its entry message, since the table's type column names the value type.
  const FieldDescriptor *typed = f;
  if (row.label == "map") {
    // Must stop here on failure: a field that is no map may have no message type, and the next
    // lines would follow a null pointer.
    ASSERT_TRUE(f->is_map());
    // A map is sent as repeated entry messages with the key as field 1 and the value as field 2.
    // The key type appears nowhere in the table, so this is where the rule that keys are strings
    // is enforced.
    EXPECT_EQ(f->message_type()->map_key()->type(), FieldDescriptor::TYPE_STRING);
    EXPECT_EQ(f->message_type()->map_key()->number(), 1);
    // For `1 structs P4StructTypeSpec map` the comparison below must see `P4StructTypeSpec` and
    // not the generated entry message.
    typed = f->message_type()->map_value();
    EXPECT_EQ(typed->number(), 2);
  } else {
    // Protobuf also reports a map field as repeated, so the test for repetition alone would not
    // tell the two apart.
    EXPECT_FALSE(f->is_map());
    EXPECT_EQ(f->is_repeated(), row.label == "repeated");
  }
  // proto3 packs repeated numeric scalars; nothing may opt out.
  EXPECT_EQ(f->is_packed(), f->is_repeated() && f->is_packable());

  auto expected = fullTypeName(package, row.type);
  if (expected.empty()) {
    // `type_name()` gives the .proto spelling, such as "uint32", which is also the table's. For a
    // message or enum field it gives "message" or "enum", so a row that wrongly says scalar fails
    // here too.
    EXPECT_EQ(typed->type_name(), row.type);
  } else if (typed->message_type()) {
    // Which branch runs depends on the descriptor, as the type column does not say whether a name
    // is a message or an enum. `MatchField.MatchType`, for instance, is compared in the enum
    // branch.
    EXPECT_EQ(typed->message_type()->full_name(), expected);
  } else if (typed->enum_type()) {
    EXPECT_EQ(typed->enum_type()->full_name(), expected);
  } else {
    // The table names a type but the field is a scalar, so there is no full name to compare.
    // Without an explicit failure this mismatch would pass unnoticed.
    ADD_FAILURE() << "scalar " << typed->type_name() << ", expected " << expected;
  }
}

// Compares in three steps: the sets of type names per file, then each type's contents, then the
// totals over all files. The name sets come first because the loop over the table's types would
// never visit a type that exists only in the descriptors.
TEST(P4RuntimeSchema, FilesMessagesFieldsAndEnumsMatchThePublishedSchema) {
  // Declared outside the loop, as the totals at the end run over all files.
  size_t messages = 0, enums = 0;
  for (const auto &file : parseSchema()) {
    SCOPED_TRACE(file.path);
    const FileDescriptor *fd = fileOf(file.path);
    // Ends the whole test, since everything below dereferences `fd`. Files later in the table are
    // then not checked in that run.
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(fd->package(), file.package);
    // The field checks rest on proto3 rules, such as packed repeated numbers by default and no
    // presence for plain scalars.
    EXPECT_EQ(fd->syntax(), FileDescriptor::SYNTAX_PROTO3);
    EXPECT_EQ(fd->extension_count(), 0);

    // `declared` is filled from the descriptors and `listed` from the table. Comparing them as
    // sets finds a type that is absent on either side, and the failure output shows both.
    std::set<std::string> declared, listed;
    for (int i = 0; i < fd->message_type_count(); ++i) collect(fd->message_type(i), declared);
    // The table's enums are all nested in messages, so a file-level enum would show up here as
    // declared but not listed.
    for (int i = 0; i < fd->enum_type_count(); ++i) declared.insert(fd->enum_type(i)->full_name());
    for (const auto &[name, type] : file.types) {
      listed.insert(name);
      (type.isEnum ? enums : messages)++;
    }
    // An EXPECT, so that the detailed checks still run and can show more than a difference in
    // names.
    EXPECT_EQ(declared, listed);

    for (const auto &[name, type] : file.types) {
      SCOPED_TRACE(name);
      if (type.isEnum) {
        // The name sets do not record the kind of a type. Looking it up as an enum here, or as a
        // message below, returns null if the table gives the wrong kind.
        const EnumDescriptor *ed = fd->pool()->FindEnumTypeByName(name);
        ASSERT_NE(ed, nullptr);
        // Has to be an ASSERT, because the loop indexes `type.values` by the descriptor's count
        // and would run past its end if the table had fewer rows.
        ASSERT_EQ(ed->value_count(), (int)type.values.size());
        for (int i = 0; i < ed->value_count(); ++i) {
          // Values are compared by position, so a swapped pair fails even when each name keeps its
          // number. `name()` is the short name, `UNSPECIFIED` for instance, as the table writes
          // it.
          EXPECT_EQ(ed->value(i)->name(), type.values[i].first);
          EXPECT_EQ(ed->value(i)->number(), type.values[i].second);
        }
        continue;
      }
      const Descriptor *md = fd->pool()->FindMessageTypeByName(name);
      ASSERT_NE(md, nullptr);
      // The pool finds a type in whichever file declares it. `p4info.proto` and `p4types.proto`
      // share a package, as do `p4runtime.proto` and `p4data.proto`, so a type moved between them
      // would keep its full name.
      EXPECT_EQ(md->file(), fd);
      EXPECT_EQ(md->extension_range_count(), 0);
      // The table cannot express `reserved`, so none may be present. Gaps in the numbering, such
      // as 2 and 3 in `TableActionCall`, have to be plain gaps.
      EXPECT_EQ(md->reserved_range_count(), 0);
      // Guards the index into `type.fields` below. With unequal counts the positions would no
      // longer correspond, and most later comparisons would be noise.
      ASSERT_EQ(md->field_count(), (int)type.fields.size());
      // Declaration order too: it fixes the generated field indices.
      for (int i = 0; i < md->field_count(); ++i)
        checkField(file.package, type.fields[i], md->field(i));
    }
  }
  // The published totals: a type left out of both the files and the table
  // would go unnoticed above.
  EXPECT_EQ(messages, 108u);
  // Seven enums in `p4info.proto` and four in `p4runtime.proto`. The message total above is 29 +
  // 32 + 39 + 7 + 1 = 108, in table order. Adding a type to the schema means changing the table
  // and the matching total together.
  EXPECT_EQ(enums, 11u);
}

}  // namespace
