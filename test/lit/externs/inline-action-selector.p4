// REQUIRES: p4include, pna-backend
// An action selector constructed in a table's property names its algorithm
// as a declared selector does: by the target's name of the hash, the
// target's default one as crc16. An algorithm the target lacks is refused
// there too, and no pipeline description is written; a declared selector's
// is refused at its argument, not at the member's declaration in pna.p4.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; [print(p['name'], p['selector']['algo']) for x in json.load(open(sys.argv[1]))['pipelines'] for p in x['action_profiles']]" %t/out.json | FileCheck %s
// CHECK: action_profile{{[_0-9]*}} crc16
// CHECK-NEXT: action_profile{{[_0-9]*}} crc16
// CHECK-NEXT: action_profile{{[_0-9]*}} identity
// CHECK-NEXT: C.named crc32
// RUN: %not %qzm-pna -DLACKING -o %t/bad.json %s 2> %t/bad.txt
// RUN: test ! -e %t/bad.json
// RUN: FileCheck --check-prefix=BAD --implicit-check-not=error: %s < %t/bad.txt
// BAD: error: PNA_HashAlgorithm_t.ONES_COMPLEMENT16: unsupported hash algorithm for action selector
// RUN: %not %qzm-pna -DLACKING_NAMED -o %t/named.json %s 2>&1 | FileCheck --check-prefix=NAMED --implicit-check-not=error: %s
// NAMED: inline-action-selector.p4([[# @LINE + 15]]): [--Werror=unsupported] error: PNA_HashAlgorithm_t.ONES_COMPLEMENT16: unsupported hash algorithm for action selector
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bit<8> x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef LACKING_NAMED
    ActionSelector(PNA_HashAlgorithm_t.ONES_COMPLEMENT16, 64, 10) named;
#else
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 10) named;
#endif
    action a1(bit<8> v) { m.x = v; }
    table t1 { key = { hdr.eth.dst: exact; hdr.eth.type: selector; } actions = { a1; }
               pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC16, 64, 10); }
    table t2 { key = { hdr.eth.src: exact; hdr.eth.type: selector; } actions = { a1; }
               pna_implementation = ActionSelector(PNA_HashAlgorithm_t.TARGET_DEFAULT, 32, 8); }
    table t3 { key = { hdr.eth.type: exact; hdr.eth.src: selector; } actions = { a1; }
#ifdef LACKING
               pna_implementation = ActionSelector(PNA_HashAlgorithm_t.ONES_COMPLEMENT16, 16, 8); }
#else
               pna_implementation = ActionSelector(PNA_HashAlgorithm_t.IDENTITY, 16, 8); }
#endif
    table t4 { key = { m.x: exact; hdr.eth.dst: selector; } actions = { a1; }
               pna_implementation = named; }
    apply { t1.apply(); t2.apply(); t3.apply(); t4.apply(); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
