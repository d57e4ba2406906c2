// REQUIRES: p4include, pna-backend
// A struct local holding an array of non-headers is refused as such a
// field of the headers or metadata is. The variables that hold it are the
// compiler's (the struct taken apart into its fields, the copy of the
// argument): the messages name none of their names, they are placed at
// what the program wrote.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { }
struct dg_t { bit<8>[2] a; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Digest<dg_t>() d;
    apply {
        dg_t x;
// CHECK-DAG: struct-local-array-field.p4([[#@LINE-1]]): [--Werror=unsupported] error: VESKA supports stacks of headers only, not of bit<8>
        x.a[0] = hdr.eth.dst[7:0];
        x.a[1] = hdr.eth.src[7:0];
        d.pack(x);
// CHECK-DAG: struct-local-array-field.p4([[#@LINE-1]]): [--Werror=unsupported] error: VESKA supports stacks of headers only, not of bit<8>
        send_to_port((PortId_t)1);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
