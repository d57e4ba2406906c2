/*
 * Fills the single V1Model object with the fixed names of the architecture and with 32-bit
 * unsigned width types. The constructor hands the header, metadata and standard metadata types on
 * to the parser, deparser and control models, so those three must be initialised first, which the
 * order of the members in the class ensures.
 */
#include "frontends/p4-14/fromv1.0/v1model.h"

#include "ir/ir.h"

namespace P4::P4V1 {

namespace {
WidthType bits32() { return IR::Type_Bits::get(32, false); }
}  // namespace

// Members not listed here (`sw`, `random`, `tableAttributes`, `algorithm`) have default
// constructors that set their own names.
V1Model::V1Model()
    : file("v1model.p4"),
      standardMetadata("standard_metadata"),
      intrinsicMetadata("intrinsic_metadata"),
      queueingMetadata("queueing_metadata"),
      headersType("headers"),
      metadataType("metadata"),
      standardMetadataType("standard_metadata_t"),
      drop("drop"),
      recirculatePort("recirculate_port"),
      egressSpec("egress_spec"),
      parser(P4CoreLibrary::instance().packetIn, headersType, metadataType, standardMetadataType),
      deparser(P4CoreLibrary::instance().packetOut, headersType),
      egress("egress", headersType, metadataType, standardMetadataType),
      ingress("ingress", headersType, metadataType, standardMetadataType),
      truncate(bits32()),
      counterOrMeter("$", bits32()),
      counter(bits32()),
      meter(bits32()),
      actionProfile(bits32()),
      actionSelector(bits32()),
      clone(bits32()),
      resubmit("resubmit_preserving_field_list"),
      rangeMatchType("range"),
      optionalMatchType("optional"),
      selectorMatchType("selector"),
      verify("verifyChecksum", headersType),
      compute("computeChecksum", headersType),
      digestReceiver(bits32()),
      hash("hash"),
      registers(bits32()),
      markToDrop("mark_to_drop"),
      recirculate("recirculate_preserving_field_list"),
      verifyChecksum("verify_checksum"),
      updateChecksum("update_checksum"),
      verifyChecksumWithPayload("verify_checksum_with_payload"),
      updateChecksumWithPayload("update_checksum_with_payload"),
      logMsg("log_msg"),
      directMeter(bits32()),
      directCounter(bits32()) {}

V1Model V1Model::instance;
// Plain pointers to literals need no code at start-up, so unlike `instance` these two can be read
// from any static initialiser.
const char *V1Model::versionCurrent = "20200408";
const char *V1Model::versionInitial = "20180101";

}  // namespace P4::P4V1
