// REQUIRES: p4include, pna-backend
// A value that a diagnostic quotes as written leaves out the comments
// around it, and a "," or ".." inside a comment separates nothing: the
// bounds of an empty select range, a ternary value with masked-off bits,
// and an lpm key of an entry refused for its prefix.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --implicit-check-not='{{warning|error}}:' %s
// RUN: %not %qzm-pna -DSEPARATORS -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=SEP --implicit-check-not='{{warning|error}}:' %s
// CHECK: comments-in-quoted-values.p4([[# @LINE+48]]): [--Wwarn=mismatch] warning: P4Runtime requires that Ternary matches have masked-off bits set to 0, updating value 0x1A to conform to the P4Runtime specification
// CHECK-NEXT: {{^}}            (/* value */ 0x1A /* masked */ &&& 0x0F, /* key */ ~(bit<12>)5 /* end */) : set(1);
// CHECK-NEXT: {{^}}                         ^^^^{{$}}
// CHECK: comments-in-quoted-values.p4([[# @LINE+28]]): [--Wwarn=invalid] warning: 0x10-0x0f: Range with end less than start is treated as an empty range
// CHECK-NEXT: {{^}}            (0x10 .. /* high */ 0x0f, 1): reject;
// CHECK-NEXT: {{^}}             ^^^^{{$}}
// CHECK: comments-in-quoted-values.p4([[# @LINE+42]]): [--Werror=unsupported] error: ~(bit<12>)5: a prefix of 12 bits
// CHECK-NEXT: {{^}}            (/* value */ 0x1A /* masked */ &&& 0x0F, /* key */ ~(bit<12>)5 /* end */) : set(1);
// CHECK-NEXT: {{^}}                                                               ^^^^^^^^^^^{{$}}
// SEP: comments-in-quoted-values.p4([[# @LINE+41]]): [--Wwarn=mismatch] warning: P4Runtime requires that Ternary matches have masked-off bits set to 0, updating value 0x1A to conform to the P4Runtime specification
// SEP-NEXT: {{^}}            (0x1A /* a &&& b, c */ &&& 0x0F, // the key
// SEP-NEXT: {{^}}             ^^^^{{$}}
// SEP: comments-in-quoted-values.p4([[# @LINE+21]]): [--Wwarn=invalid] warning: 0x10-0x0f: Range with end less than start is treated as an empty range
// SEP-NEXT: {{^}}            (0x10 /* a .. b */ .. 0x0f, 1): reject;
// SEP-NEXT: {{^}}             ^^^^{{$}}
// SEP: comments-in-quoted-values.p4([[# @LINE+36]]): [--Werror=unsupported] error: ~(bit<12>)5: a prefix of 12 bits
// SEP-NEXT: {{^}}               ~(bit<12>)5) : set(1);
// SEP-NEXT: {{^}}               ^^^^^^^^^^^{{$}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<12> c; bit<4> p; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a, hdr.h.b) {
#ifndef SEPARATORS
            (0x10 .. /* high */ 0x0f, 1): reject;
#else
            (0x10 /* a .. b */ .. 0x0f, 1): reject;
#endif
            default: accept;
        }
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.b = v; }
    table t {
        key = { hdr.h.a : ternary; hdr.h.c : lpm; }
        actions = { set; NoAction; }
        const entries = {
#ifndef SEPARATORS
            (/* value */ 0x1A /* masked */ &&& 0x0F, /* key */ ~(bit<12>)5 /* end */) : set(1);
#else
            (0x1A /* a &&& b, c */ &&& 0x0F, // the key
               ~(bit<12>)5) : set(1);
#endif
        }
    }
    apply { t.apply(); send_to_port((PortId_t)0); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
