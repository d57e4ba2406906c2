// REQUIRES: p4include, pna-backend
// What the target cannot hold in a register array: an initial value
// (reported, the array still written), a size of 0 (reported, still
// written) and an element that is not a bit string (reported, no array).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck %s < %t/err.txt
// The initial value is reported at the program's own declaration.
// CHECK: register-errors.p4([[@LINE+31]]): [--Werror=unsupported] error: C.initial: a register with an initial value is not supported on this target
// CHECK-NEXT: {{^ *}}Register<bit<16>, bit<32>>(8, 7) initial;
// CHECK: error: C.zero: direct registers are not supported
// CHECK: error: {{.*}}: registers with types other than bit<> or int<> are not suppoted
// A register of width 0 is refused at its type as written.
// RUN: %not %qzm-pna -DEMPTY -o %t/empty.json %s 2>&1 | FileCheck --check-prefix=EMPTY %s
// EMPTY: register-errors.p4([[#@LINE+29]]): [--Werror=unknown] error: bit<0>: unknown width
// Declared through a typedef of the extern type, at the type as the
// typedef writes it.
// RUN: %not %qzm-pna -DALIAS -o %t/alias.json %s 2>&1 | FileCheck --check-prefix=ALIAS %s
// ALIAS: register-errors.p4([[#@LINE+16]]): [--Werror=unknown] error: bit<0>: unknown width
// ALIAS-NEXT: {{^}}typedef Register<bit<0>, bit<8>> none_t;
// ALIAS-NEXT: {{^}}                 ^^^^^^
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<32> idx; bit<16> value; bool flag; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

#ifdef ALIAS
typedef Register<bit<0>, bit<8>> none_t;
#endif

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<32>>(8, 7) initial;
    Register<bit<16>, bit<32>>(0) zero;
    Register<bool, bit<32>>(8) flags;
#ifdef EMPTY
    Register<bit<0>, bit<8>>(2) none;
#endif
#ifdef ALIAS
    none_t(2) none;
#endif
    action rw() {
        meta.value = initial.read(meta.idx);
        zero.write(meta.idx, meta.value);
        meta.flag = flags.read(meta.idx);
    }
    table t { key = { hdr.eth.dst: exact; } actions = { rw; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
