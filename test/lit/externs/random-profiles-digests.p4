// REQUIRES: p4include, pna-backend
// Random: an extern instance with its range as hex strings, and a draw
// into the destination positioned at the call. An action profile and an
// action selector each shared by two tables and written once, the
// selector with its algorithm and inputs, the target's default algorithm
// written crc16; digests as learn lists named "digest". None of these but
// the Random has an extern instance. A selector no table uses is warned
// about and left out.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: sed -e 's/"filename" : "[^"]*"/"filename" : ""/' -e 's/"program" : "[^"]*"/"program" : ""/' %t/out.json > %t/norm.json
// RUN: diff %S/Inputs/random-profiles-digests.json %t/norm.json
// RUN: %not grep "error:" %t/err.txt
// RUN: FileCheck --check-prefix=WARN %s < %t/err.txt
// WARN: warning: Action selector 'C.lonely' is never referenced by a table and cannot be included in veska JSON
// RUN: FileCheck %s < %t/out.json
// CHECK: "op" : "_Random_read"
// CHECK: "filename" : "{{.*}}random-profiles-digests.p4"
// CHECK: "source_fragment" : "rnd.read()"
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct learn_t { bit<48> src; bit<16> type; }
struct meta_t { bit<32> r; bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Random<bit<32>>(5, 100) rnd;
    Digest<learn_t>() dg;
    ActionProfile(128) ap;
    ActionSelector(PNA_HashAlgorithm_t.CRC16, 16, 10) lonely;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 10) sel;
    ActionSelector(PNA_HashAlgorithm_t.TARGET_DEFAULT, 32, 10) dflt;
    action a1(bit<8> v) { meta.x = v; meta.r = rnd.read(); }
    action learn() { dg.pack({hdr.eth.src, hdr.eth.type}); }
    table t1 { key = { hdr.eth.dst: exact; hdr.eth.type: selector; } actions = { a1; }
               pna_implementation = sel; }
    table t2 { key = { hdr.eth.dst: exact; hdr.eth.type: selector; } actions = { a1; }
               pna_implementation = sel; }
    table t3 { key = { hdr.eth.src: exact; } actions = { a1; learn; } pna_implementation = ap; }
    table t4 { key = { hdr.eth.type: exact; } actions = { a1; } pna_implementation = ap; }
    table t5 { key = { hdr.eth.src: exact; meta.x: selector; } actions = { a1; }
               pna_implementation = dflt; }
    apply { t1.apply(); t2.apply(); t3.apply(); t4.apply(); t5.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
// A digest is positioned at its call, as every other primitive is.
// RUN: FileCheck --check-prefix=DIGEST %s < %t/out.json
// DIGEST:      "op" : "generate_digest"
// DIGEST:      "filename" : "{{.*}}random-profiles-digests.p4"
// DIGEST-NEXT: "line" : 42
// DIGEST-NEXT: "column" : 21
// DIGEST-NEXT: "source_fragment" : "dg.pack({hdr.eth.src, hdr.eth.type})"
