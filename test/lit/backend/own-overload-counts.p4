// REQUIRES: p4include, pna-backend
// The program's own overloads of verify, assert, assume and log_msg with
// other argument counts, called in a parser, are functions the target does
// not run there, like any other; and a method named get_hash of the
// program's own extern, with other argument counts than Hash's, has a
// result the target cannot take. Each call is refused at the call as
// written, and no pipeline description is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --implicit-check-not=error: --implicit-check-not=Bug %s < %t/err.txt
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { }

extern void verify(in bool c, in error e, in bit<8> x);
extern void assert(in bool c, in bit<8> code);
extern void assume(in bool c, in bit<8> code);
extern void log_msg(in bit<8> a, in bit<8> b, in bit<8> c);
extern Gauge {
    Gauge();
    bit<8> get_hash(in bit<8> a, in bit<8> b);
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        // CHECK: own-overload-counts.p4([[# @LINE+1]]): [--Werror=unsupported] error: verify(hdr.h.a == 1, error.NoMatch, 8w1): not supported in parser on this target
        verify(hdr.h.a == 1, error.NoMatch, 8w1);
        // CHECK: own-overload-counts.p4([[# @LINE+1]]): [--Werror=unsupported] error: assert(hdr.h.a == 2, 8w3): not supported in parser on this target
        assert(hdr.h.a == 2, 8w3);
        // CHECK: own-overload-counts.p4([[# @LINE+1]]): [--Werror=unsupported] error: assume(hdr.h.a == 3, 8w4): not supported in parser on this target
        assume(hdr.h.a == 3, 8w4);
        // CHECK: own-overload-counts.p4([[# @LINE+1]]): [--Werror=unsupported] error: log_msg(hdr.h.a, 2, 3): not supported in parser on this target
        log_msg(hdr.h.a, 2, 3);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Gauge() g;
    apply {
        // CHECK: own-overload-counts.p4([[# @LINE+1]]): [--Werror=target-error] error: g.get_hash(hdr.h.a, 2): not supported
        hdr.h.a = g.get_hash(hdr.h.a, 2);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
