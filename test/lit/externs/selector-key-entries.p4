// REQUIRES: p4include, pna-backend
// Entries of a table whose selector key has no ActionSelector: the key is
// refused once, where it is written, and its values in the entries are not
// reported again; with the P4Runtime files, whose writer refuses such a key
// first, its message is placed at the key's match kind.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/bad.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: ([[# @LINE + 21]]): [--Werror=expected] error: hdr.eth.dst: a key of match kind selector needs an ActionSelector as the table's implementation
// RUN: %not %qzm-pna -o %t/bad.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=P4RT --implicit-check-not=error: %s
// P4RT: ([[# @LINE + 19]]): [--Werror=unsupported] error: selector: match type not supported by P4Runtime serializer
// P4RT-NEXT: {{^            hdr.eth.dst: selector;$}}
// P4RT-NEXT: {{^                         \^\^\^\^\^\^\^\^$}}
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bit<16> h; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action fwd(PortId_t p) { send_to_port(p); }
    table t {
        key = {
            hdr.eth.dst: selector;
            m.h: ternary;
        }
        actions = { fwd; NoAction; }
        entries = {
            (48w0x0a0000000000 &&& 48w0xff0000000000, _) : fwd((PortId_t)1);
            (48w0x0b0000000000 &&& 48w0xff0000000000, 16w1 &&& 16w1) : fwd((PortId_t)2);
        }
    }
    apply { t.apply(); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
