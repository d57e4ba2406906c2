#ifndef FRONTENDS_P4_14_FROMV1_0_V1MODEL_H_
#define FRONTENDS_P4_14_FROMV1_0_V1MODEL_H_

#include "frontends/common/model.h"
#include "frontends/p4/coreLibrary.h"
#include "lib/cstring.h"

namespace P4::IR {
class Type_Bits;
}  // namespace P4::IR

/// The v1model architecture as data: the names v1model.p4 declares (and the
/// fixed names of the program the P4_14 converter generates for it), so that
/// the converter, the printer, P4Runtime and the back end agree with the
/// include file without spelling its names themselves.
namespace P4::P4V1 {

/// The type of size, index, length and session arguments: unsigned bit<32>.
using WidthType = const IR::Type_Bits *;

/// The parser the converter generates.
struct Parser_Model : public Model::Elem {
    Parser_Model(Model::Type_Model packetType, Model::Type_Model headersType,
                 Model::Type_Model metadataType, Model::Type_Model standardMetadataType)
        : Elem("ParserImpl"),
          packet("packet", packetType, 0),
          headers("hdr", headersType, 1),
          metadata("meta", metadataType, 2),
          standardMetadata("standard_metadata", standardMetadataType, 3) {}
    Model::Param_Model packet;
    Model::Param_Model headers;
    Model::Param_Model metadata;
    Model::Param_Model standardMetadata;
};

/// The deparser the converter generates.
struct Deparser_Model : public Model::Elem {
    Deparser_Model(Model::Type_Model packetType, Model::Type_Model headersType)
        : Elem("DeparserImpl"),
          packet("packet", packetType, 0),
          headers("hdr", headersType, 1) {}
    Model::Param_Model packet;
    Model::Param_Model headers;
};

/// The ingress or egress control.
struct Control_Model : public Model::Elem {
    Control_Model(cstring name, Model::Type_Model headersType, Model::Type_Model metadataType,
                  Model::Type_Model standardMetadataType)
        : Elem(name),
          headers("hdr", headersType, 0),
          metadata("meta", metadataType, 1),
          standardMetadata("standard_metadata", standardMetadataType, 2) {}
    Model::Param_Model headers;
    Model::Param_Model metadata;
    Model::Param_Model standardMetadata;
};

/// A checksum control: verification or update.
struct VerifyUpdate_Model : public Model::Elem {
    VerifyUpdate_Model(cstring name, Model::Type_Model headersType)
        : Elem(name), headers("hdr", headersType, 0) {}
    Model::Param_Model headers;
};

/// The package and its parameters, in order.
struct Switch_Model : public Model::Elem {
    Switch_Model()
        : Elem("V1Switch"),
          parser("p"),
          verify("vr"),
          ingress("ig"),
          egress("eg"),
          compute("ck"),
          deparser("dep") {}
    Model::Elem parser;
    Model::Elem verify;
    Model::Elem ingress;
    Model::Elem egress;
    Model::Elem compute;
    Model::Elem deparser;
};

struct Truncate_Model : public Model::Extern_Model {
    explicit Truncate_Model(WidthType width) : Extern_Model("truncate"), lengthType(width) {}
    WidthType lengthType;
};

struct CounterType_Model : public Model::Enum_Model {
    CounterType_Model()
        : Enum_Model("CounterType"), packets("packets"), bytes("bytes"), both("packets_and_bytes") {}
    Model::Elem packets;
    Model::Elem bytes;
    Model::Elem both;
};

struct MeterType_Model : public Model::Enum_Model {
    MeterType_Model() : Enum_Model("MeterType"), packets("packets"), bytes("bytes") {}
    Model::Elem packets;
    Model::Elem bytes;
};

/// What counters and meters share: constructor parameters and unit enums.
/// The group named "$" stands for both kinds; "$" names nothing in the file.
struct CounterOrMeter_Model : public Model::Extern_Model {
    CounterOrMeter_Model(cstring name, WidthType width)
        : Extern_Model(name), sizeParam("size"), typeParam("type"), sizeType(width) {}
    Model::Elem sizeParam;
    Model::Elem typeParam;
    WidthType sizeType;
    CounterType_Model counterType;
    MeterType_Model meterType;
};

struct Counter_Model : public CounterOrMeter_Model {
    explicit Counter_Model(WidthType width) : CounterOrMeter_Model("counter", width), increment("count") {}
    Model::Elem increment;
};

struct Meter_Model : public CounterOrMeter_Model {
    explicit Meter_Model(WidthType width)
        : CounterOrMeter_Model("meter", width), executeMeter("execute_meter") {}
    Model::Elem executeMeter;
};

struct DirectMeter_Model : public CounterOrMeter_Model {
    explicit DirectMeter_Model(WidthType width)
        : CounterOrMeter_Model("direct_meter", width), read("read") {}
    Model::Elem read;
};

struct DirectCounter_Model : public CounterOrMeter_Model {
    explicit DirectCounter_Model(WidthType width)
        : CounterOrMeter_Model("direct_counter", width), count("count") {}
    Model::Elem count;
};

struct Random_Model : public Model::Elem {
    Random_Model() : Elem("random"), modifyFieldRngUniform("modify_field_rng_uniform") {}
    /// The P4_14 primitive that becomes a call of random.
    Model::Elem modifyFieldRngUniform;
};

struct ActionProfile_Model : public Model::Extern_Model {
    explicit ActionProfile_Model(WidthType width)
        : Extern_Model("action_profile"), sizeType(width), sizeParam("size") {}
    WidthType sizeType;
    Model::Elem sizeParam;
};

struct ActionSelector_Model : public Model::Extern_Model {
    explicit ActionSelector_Model(WidthType width)
        : Extern_Model("action_selector"),
          sizeType(width),
          sizeParam("size"),
          widthType(width),
          algorithmParam("algorithm") {}
    WidthType sizeType;
    Model::Elem sizeParam;
    WidthType widthType;
    Model::Elem algorithmParam;
};

struct CloneType_Model : public Model::Enum_Model {
    CloneType_Model() : Enum_Model("CloneType"), i2e("I2E"), e2e("E2E") {}
    Model::Elem i2e;
    Model::Elem e2e;
};

struct Cloner_Model : public Model::Extern_Model {
    explicit Cloner_Model(WidthType width)
        : Extern_Model("clone"),
          cloneWithFieldList("clone_preserving_field_list"),
          sessionType(width) {}
    Model::Elem cloneWithFieldList;
    CloneType_Model cloneType;
    WidthType sessionType;
};

/// Table properties the v1model back ends read.
struct TableAttributes_Model {
    TableAttributes_Model()
        : tableImplementation("implementation"),
          counters("counters"),
          meters("meters"),
          size("size"),
          supportTimeout("support_timeout") {}
    Model::Elem tableImplementation;
    Model::Elem counters;
    Model::Elem meters;
    Model::Elem size;
    Model::Elem supportTimeout;
    unsigned defaultTableSize = 1024;
};

struct DigestReceiver_Model : public Model::Elem {
    explicit DigestReceiver_Model(WidthType width) : Elem("digest"), receiverType(width) {}
    WidthType receiverType;
};

/// HashAlgorithm, members in declaration order.
struct Algorithm_Model : public Model::Enum_Model {
    Algorithm_Model()
        : Enum_Model("HashAlgorithm"),
          crc32("crc32"),
          crc32_custom("crc32_custom"),
          crc16("crc16"),
          crc16_custom("crc16_custom"),
          random("random"),
          identity("identity"),
          csum16("csum16"),
          xor16("xor16") {}
    Model::Elem crc32;
    Model::Elem crc32_custom;
    Model::Elem crc16;
    Model::Elem crc16_custom;
    Model::Elem random;
    Model::Elem identity;
    Model::Elem csum16;
    Model::Elem xor16;
};

struct Register_Model : public Model::Extern_Model {
    explicit Register_Model(WidthType width)
        : Extern_Model("register"), sizeParam("size"), read("read"), write("write"), sizeType(width) {}
    Model::Elem sizeParam;
    Model::Elem read;
    Model::Elem write;
    WidthType sizeType;
};

/// The v1model description. One object, `instance`, made before `main`.
class V1Model {
 public:
    V1Model();

    cstring file;
    Model::Elem standardMetadata;
    Model::Elem intrinsicMetadata;
    Model::Elem queueingMetadata;
    Model::Type_Model headersType;
    Model::Type_Model metadataType;
    Model::Type_Model standardMetadataType;
    Model::Elem drop;
    Model::Elem recirculatePort;
    Model::Elem egressSpec;
    Parser_Model parser;
    Deparser_Model deparser;
    Control_Model egress;
    Control_Model ingress;
    Switch_Model sw;
    Truncate_Model truncate;
    CounterOrMeter_Model counterOrMeter;
    Counter_Model counter;
    Meter_Model meter;
    Random_Model random;
    ActionProfile_Model actionProfile;
    ActionSelector_Model actionSelector;
    Cloner_Model clone;
    Model::Elem resubmit;
    TableAttributes_Model tableAttributes;
    Model::Elem rangeMatchType;
    Model::Elem optionalMatchType;
    Model::Elem selectorMatchType;
    VerifyUpdate_Model verify;
    VerifyUpdate_Model compute;
    DigestReceiver_Model digestReceiver;
    Model::Elem hash;
    Algorithm_Model algorithm;
    Register_Model registers;
    Model::Elem markToDrop;
    Model::Elem recirculate;
    Model::Elem verifyChecksum;
    Model::Elem updateChecksum;
    Model::Elem verifyChecksumWithPayload;
    Model::Elem updateChecksumWithPayload;
    Model::Elem logMsg;
    DirectMeter_Model directMeter;
    DirectCounter_Model directCounter;

    /// Read-only everywhere. Built by a static initialiser, so other static
    /// initialisers must not read it.
    static V1Model instance;
    /// The version the P4_14 converter asks for (V1MODEL_VERSION).
    static const char *versionCurrent;
    /// The first version of v1model.p4, in force when the macro is undefined.
    static const char *versionInitial;
};

}  // namespace P4::P4V1

#endif  // FRONTENDS_P4_14_FROMV1_0_V1MODEL_H_
