// REQUIRES: p4include, pna-backend
// An argument of a call of an extern the program declares is one parameter
// of the primitive. A list, a nested struct, a struct inside the headers or
// metadata, or a main block's headers or metadata passed whole have no such
// form: each is refused at the argument as written (a name also with blanks
// inside), for a method as for a function. A local variable of a flat
// struct type is passed as the header instance the target makes of it. A
// digest of a struct inside the metadata names it as written. The
// two-argument `assert` the program declares is taken for the core one and
// refused, quoting the call as written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefix=ERR --implicit-check-not=error %s < %t/err.txt
// RUN: %qzm-pna -DVALID -o %t/valid.json %s
// RUN: FileCheck --check-prefix=VALID %s < %t/valid.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct inner_t { bit<8> p; }
struct outer_t { inner_t i; bit<8> q; }
struct meta_t { outer_t o; }

extern Gauge { Gauge(); void any<T>(in T v); }
extern void sink<T>(in T v);
extern void assert(in bool c, in bit<8> code);

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Gauge() g;
    outer_t lo;
    headers_t lh;
    inner_t flat;
    Digest<inner_t>() digest;
    apply {
        lo.q = hdr.h.a; lo.i.p = hdr.h.b; lh = hdr; flat.p = hdr.h.a;
        sink(flat);
        digest.pack(meta.o.i);
#ifndef VALID
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: {hdr.h.a, hdr.h.b}: a list or a struct value written in the call cannot be passed to g.any on this target; pass a variable of a struct type
        g.any({hdr.h.a, hdr.h.b});
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: meta.o.i: a block's headers or metadata, a struct inside them, or a struct holding structs or headers cannot be passed to g.any on this target; pass a local variable of a struct type with no struct or header fields
        g.any(meta.o.i);
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: meta.o: a block's headers or metadata, {{.*}} cannot be passed to sink on this target
        sink(meta.o);
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: meta .o: a block's headers or metadata, {{.*}} cannot be passed to g.any on this target
        g.any(meta .o);
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: lo: a block's headers or metadata, {{.*}} cannot be passed to sink on this target
        sink(lo);
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: lh: a block's headers or metadata, {{.*}} cannot be passed to sink on this target
        sink(lh);
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: hdr: a block's headers or metadata, {{.*}} cannot be passed to sink on this target
        sink(hdr);
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: meta: a block's headers or metadata, {{.*}} cannot be passed to sink on this target
        sink(meta);
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: istd: a block's headers or metadata, {{.*}} cannot be passed to sink on this target
        sink(istd);
        // ERR: extern-struct-arguments.p4([[# @LINE+1]]): {{.*}} error: Expected 1 arguments for assert(hdr.h.a == 1, 8w3)
        assert(hdr.h.a == 1, 8w3);
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// VALID:      "learn_lists" : [
// VALID:      "source_fragment" : "meta.o.i"
// VALID:      "op" : "sink",
// VALID-NEXT: "parameters" : [
// VALID-NEXT: {
// VALID-NEXT: "type" : "header",
// VALID-NEXT: "value" : "flat_0"
