// A struct with a header field is a headers struct: a struct field in it is
// an error (the mid end's flattening, excluded here, would have lifted it).
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeMidendPasses FlattenInterfaceStructs -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck %s
// RUN: %not test -e %t/out.json
// CHECK: inspection-error.p4([[#@LINE+13]]): [--Werror=invalid] error: Type struct headers_t should only contain headers, header stacks, or header unions
// A struct in a struct of the metadata is refused at its field: the target
// takes one level of structs there.
// RUN: %not %qzm-pna -DMETADATA --excludeMidendPasses FlattenInterfaceStructs -o %t/meta.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=META --implicit-check-not=error: %s
// RUN: %not test -e %t/meta.json
// META: inspection-error.p4([[#@LINE+10]]): [--Werror=unsupported] error: inner: nested structure: not supported on this target
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> f; }
struct inner_t { bit<8> g; }
#ifndef METADATA
struct headers_t { h_t h; inner_t inner; }
struct metadata_t { }
#else
struct outer_t { inner_t inner; }
struct headers_t { h_t h; }
struct metadata_t { outer_t outer; }
#endif

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
#ifndef METADATA
        hdr.inner.g = 0;
#endif
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifndef METADATA
    apply { hdr.h.f = hdr.inner.g; }
#else
    apply { hdr.h.f = meta.outer.inner.g; }
#endif
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
