// REQUIRES: p4include, pna-backend
// The target lays out fields of at least one bit and refuses a file with an
// empty one: a bit<0> field of a header or of the metadata is refused at
// the field, and no pipeline description is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --implicit-check-not=error: %s < %t/err.txt
// CHECK: (31): [--Werror=target-error] error: reserved: fields and variables of width 0 are not supported on this target
// CHECK: (37): [--Werror=target-error] error: spare: fields and variables of width 0 are not supported on this target
// Metadata with a nested struct is flattened into fields of new names; each
// is still refused at the field it comes from, by the name written there.
// RUN: %not %qzm-pna -DNESTED -o %t/nested.json %s 2> %t/nested.txt
// RUN: test ! -e %t/nested.json
// RUN: FileCheck --check-prefix=NESTED --implicit-check-not=error: %s < %t/nested.txt
// NESTED: (31): [--Werror=target-error] error: reserved: fields and variables of width 0 are not supported on this target
// NESTED: (34): [--Werror=target-error] error: gap: fields and variables of width 0 are not supported on this target
// NESTED-NEXT: struct inner_t { bit<0> gap; bit<8> mark; }
// NESTED: (35): [--Werror=target-error] error: spare: fields and variables of width 0 are not supported on this target
// NESTED-NEXT: struct meta_t { inner_t inner; bit<0> spare; bit<8> seen; }
// A select on the empty field stops at the same refusals, without going on
// to the code that names it.
// RUN: %not %qzm-pna -DSELECT -o %t/select.json %s 2> %t/select.txt
// RUN: test ! -e %t/select.json
// RUN: FileCheck --implicit-check-not=error: --implicit-check-not="Compiler Bug" %s < %t/select.txt
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header tag_t {
    bit<0> reserved;
    bit<16> value; }
#if defined(NESTED)
struct inner_t { bit<0> gap; bit<8> mark; }
struct meta_t { inner_t inner; bit<0> spare; bit<8> seen; }
#else
struct meta_t { bit<0> spare; bit<8> seen; }
#endif
struct headers_t { eth_t eth; tag_t tag; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
#ifdef SELECT
    state start {
        pkt.extract(hdr.eth); pkt.extract(hdr.tag);
        transition select(hdr.tag.value, hdr.tag.reserved) { (1, 0): accept; default: accept; }
    }
#else
    state start { pkt.extract(hdr.eth); pkt.extract(hdr.tag); transition accept; }
#endif
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { meta.seen = 1; hdr.tag.value = 16w1 + (bit<16>)meta.seen; send_to_port((PortId_t)0); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); pkt.emit(hdr.tag); }
}

PNA_NIC(P(), C(), D()) main;
