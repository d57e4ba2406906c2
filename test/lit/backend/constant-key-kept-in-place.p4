// REQUIRES: p4include, pna-backend
// A constant table key is read into a variable by SimplifyKey; with that pass
// excluded the constant reached the back end, which wrote it as the key's
// target and exited with status 0 on a JSON the NIC refuses. It is refused at
// the key as written, also where a named constant or a stack's size gave its
// value. Compiled normally, the same programs are accepted.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeMidendPasses SimplifyKey -o %t/bits.json -DKEY='8w26' %s 2>&1 | FileCheck --check-prefix=BITS --implicit-check-not=error: %s
// RUN: %not %qzm-pna --excludeMidendPasses SimplifyKey -o %t/bool.json -DKEY='true' %s 2>&1 | FileCheck --check-prefix=BOOL --implicit-check-not=error: %s
// RUN: %not %qzm-pna --excludeMidendPasses SimplifyKey -o %t/error.json -DKEY='error.NoError' %s 2>&1 | FileCheck --check-prefix=ERROR --implicit-check-not=error: %s
// RUN: %not %qzm-pna --excludeMidendPasses SimplifyKey -o %t/named.json -DKEY='K' %s 2>&1 | FileCheck --check-prefix=NAMED --implicit-check-not=error: %s
// RUN: %not %qzm-pna --excludeMidendPasses SimplifyKey -o %t/size.json -DKEY='hdr.s.size' %s 2>&1 | FileCheck --check-prefix=SIZE --implicit-check-not=error: %s
// RUN: test ! -e %t/bits.json && test ! -e %t/bool.json && test ! -e %t/error.json
// RUN: test ! -e %t/named.json && test ! -e %t/size.json
// RUN: %qzm-pna -o %t/default.json -DKEY='8w26' %s
// RUN: %veska-json-check %t/default.json
// BITS: constant-key-kept-in-place.p4([[# @LINE+18]]): [--Werror=target-error] error: 8w26: a constant key element is not supported on this target
// BOOL: constant-key-kept-in-place.p4([[# @LINE+17]]): [--Werror=target-error] error: true: a constant key element is not supported on this target
// ERROR: constant-key-kept-in-place.p4([[# @LINE+16]]): [--Werror=target-error] error: error.NoError: a constant key element is not supported on this target
// NAMED: constant-key-kept-in-place.p4([[# @LINE+15]]): [--Werror=target-error] error: K: a constant key element is not supported on this target
// SIZE: constant-key-kept-in-place.p4([[# @LINE+14]]): [--Werror=target-error] error: hdr.s.size: a constant key element is not supported on this target
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; h_t[2] s; }
const bit<8> K = 26;
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.a = v; }
    table t {
        key = { KEY : exact @name("k"); }
        actions = { set; NoAction; }
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
