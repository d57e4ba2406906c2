// REQUIRES: p4include
// A value that a named constant gives an entry or an action argument is
// reported where the entry or the call uses it, once for each use, by its
// name where the message quotes it: the constant's value stands at its
// declaration, where only the first use was reported.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --p4runtime-files %t/p.txtpb --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --strict-whitespace --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: %not %qzm-pna -DREFUSED --p4runtime-files %t/p.txtpb --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --strict-whitespace --check-prefix=ERR --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>
@p4runtime_translation("example.org/Narrow", 8) type bit<16> Narrow_t;
const bit<8> K = 5;
#ifdef REFUSED
const int<8> NEG = -1;
const bit<16> BIG = 0x1234;
#endif
header h_t { bit<8> a; bit<8> b; int<8> s; Narrow_t n; }
struct headers_t { h_t h; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifndef REFUSED
    table masked {
        key = { hdr.h.a : ternary; hdr.h.b : lpm; }
        actions = { NoAction; }
        const entries = {
// WARN: named-constant-entry-values.p4([[# @LINE+6]]): [--Wwarn=mismatch] warning: P4Runtime requires that Ternary matches have masked-off bits set to 0, updating value K to conform to the P4Runtime specification
// WARN-NEXT: (K &&& 0xF0, K &&& 0xF0) : NoAction();
// WARN-NEXT: {{^             \^$}}
// WARN: named-constant-entry-values.p4([[# @LINE+3]]): [--Wwarn=mismatch] warning: P4Runtime requires that LPM matches have masked-off bits set to 0, updating value K to conform to the P4Runtime specification
// WARN-NEXT: (K &&& 0xF0, K &&& 0xF0) : NoAction();
// WARN-NEXT: {{^                         \^$}}
            (K &&& 0xF0, K &&& 0xF0) : NoAction();
            (K &&& 0x0F, 1) : NoAction();
// WARN: named-constant-entry-values.p4([[# @LINE+1]]): [--Wwarn=mismatch] warning: P4Runtime requires that Ternary matches have masked-off bits set to 0, updating value K to conform to the P4Runtime specification
            (K &&& 0xF8, 1) : NoAction();
        }
    }
    apply { masked.apply(); }
#else
    action set(int<8> v, Narrow_t w) { hdr.h.s = v; hdr.h.n = w; }
    table refused {
        key = { hdr.h.s : exact; hdr.h.n : exact; }
        actions = { set; }
// ERR: named-constant-entry-values.p4([[# @LINE+2]]): [--Werror=unsupported] error: -1: Negative values not supported yet
// ERR: named-constant-entry-values.p4([[# @LINE+1]]): [--Werror=unsupported] error: Cannot represent 4660 on 8 bits
        default_action = set(NEG, (Narrow_t)BIG);
        const entries = {
// ERR: named-constant-entry-values.p4([[# @LINE+4]]): [--Werror=unsupported] error: -1: Negative values not supported yet
// ERR: named-constant-entry-values.p4([[# @LINE+3]]): [--Werror=unsupported] error: Cannot represent 4660 on 8 bits
// ERR: named-constant-entry-values.p4([[# @LINE+2]]): [--Werror=unsupported] error: -1: Negative values not supported yet
// ERR: named-constant-entry-values.p4([[# @LINE+1]]): [--Werror=unsupported] error: Cannot represent 4660 on 8 bits
            (NEG, (Narrow_t)BIG) : set(NEG, (Narrow_t)BIG);
// ERR: named-constant-entry-values.p4([[# @LINE+4]]): [--Werror=unsupported] error: -1: Negative values not supported yet
// ERR-NEXT: (1, (Narrow_t)1) : set(NEG, (Narrow_t)BIG);
// ERR-NEXT: {{^                                   \^\^\^$}}
// ERR: named-constant-entry-values.p4([[# @LINE+1]]): [--Werror=unsupported] error: Cannot represent 4660 on 8 bits
            (1, (Narrow_t)1) : set(NEG, (Narrow_t)BIG);
        }
    }
    apply { refused.apply(); }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
