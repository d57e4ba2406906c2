// REQUIRES: p4include, pna-backend
// A generic control may key its table on a value of its type parameter:
// the key is checked in each specialised copy, where the parameter stands
// for a real type. Two copies give two tables with keys of their own
// widths; a copy whose type is no scalar is refused there.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1])); [print('table', t['name'], [k['target'] for k in t['key']]) for t in p['pipelines'][0]['tables'] if t['key']]" %t/out.json | FileCheck %s
// RUN: %not %qzm-pna -DBAD -o %t/bad.json %s 2>&1 | FileCheck --check-prefix=BAD %s
// RUN: test ! -e %t/bad.json
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct pair_t { bit<8> a; bit<8> b; }
struct meta_t { pair_t pair; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control Lookup<K>(in K k, out bool found) {
    action set_port(PortId_t port) { send_to_port(port); }
    table t {
        key = { k : exact @name("k"); }
        actions = { set_port; NoAction; }
    }
    apply { found = t.apply().hit; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Lookup<bit<16>>() by_type;
    Lookup<bit<48>>() by_mac;
#ifdef BAD
    Lookup<pair_t>() by_pair;
#endif
    apply {
        bool found;
        by_type.apply(hdr.eth.type, found);
        if (!found) {
            by_mac.apply(hdr.eth.dst, found);
        }
#ifdef BAD
        by_pair.apply(meta.pair, found);
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK: table C.by_type.t {{\[\[}}'eth', 'type']]
// CHECK-NEXT: table C.by_mac.t {{\[\[}}'eth', 'dst']]
// BAD: generic-table-key.p4(28): [--Werror=type-error] error: Key k field type must be a scalar type; it cannot be
