// Field types the NIC cannot lay out are refused at the field: a varbit
// outside a header, a stack whose elements are not headers. The parameters
// of an extern that is never called describe no storage: a struct nested
// in its parameter's type is no metadata of the program.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/extern.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=EXTERN %s < %t/extern.json
// RUN: %not %qzm-pna -DVARBIT -o %t/out.json %s 2>&1 | FileCheck --check-prefix=VARBIT %s
// RUN: %not %qzm-pna -DARRAY -o %t/out.json %s 2>&1 | FileCheck --check-prefix=ARRAY %s
// RUN: %not %qzm-pna -DHEADERS_ARRAY -o %t/out.json %s 2>&1 | FileCheck --check-prefix=HEADERS_ARRAY %s
// RUN: %not test -e %t/out.json
// QUIET-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> f; }
struct in_t { h_t h; }
struct s_t { in_t i; bit<8> x; }
extern void set_out(out s_t v);
extern Sink { Sink(); void put(in s_t v); }

struct headers_t {
    h_t h;
#if defined(HEADERS_ARRAY)
    bit<16>[2] pair;
// HEADERS_ARRAY: field-types.p4([[#@LINE-1]]): [--Werror=unsupported] error: pair: VESKA supports stacks of headers only, not of bit<16>
#endif
}

struct metadata_t {
    bit<8> m;
#if defined(VARBIT)
    varbit<16> v;
// VARBIT: field-types.p4([[#@LINE-1]]): [--Werror=unsupported] error: v: VESKA does not support a metadata field of type varbit<16>
#elif defined(ARRAY)
    bit<8>[3] arr;
// ARRAY: field-types.p4([[#@LINE-1]]): [--Werror=unsupported] error: arr: VESKA supports stacks of headers only, not of bit<8>
#endif
}

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { meta.m = hdr.h.f; }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// Neither s_t nor in_t becomes a header type.
// EXTERN:      "header_types" : [
// EXTERN-NOT:  "name" : "{{s_t|in_t}}"
// EXTERN:      "headers" : [
