// REQUIRES: p4include, pna-backend
// The back end lays the main blocks' headers out from a struct of headers,
// stacks and unions, and their metadata from a struct: a header, a stack
// or a bit string in either place is refused at the parser's parameter,
// where the compile wrote references to instances it never declared (a
// header as the metadata, as soon as its validity is used).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DMH_HEADER -o %t/out.json %s 2>&1 | FileCheck --check-prefix=MH_HEADER %s
// RUN: %not %qzm-pna -DMH_STACK -o %t/out.json %s 2>&1 | FileCheck --check-prefix=MH_STACK %s
// RUN: %not %qzm-pna -DMM_BITS -o %t/out.json %s 2>&1 | FileCheck --check-prefix=MM_BITS %s
// RUN: %not %qzm-pna -DMM_HEADER -o %t/out.json %s 2>&1 | FileCheck --check-prefix=MM_HEADER %s
// RUN: %not test -e %t/out.json
// MH_HEADER: main-block-types.p4([[# @LINE+26]]): [--Werror=unsupported] error: hdr: VESKA supports only a struct as the type of the main blocks' headers, not header h_t
// MH_STACK: main-block-types.p4([[# @LINE+25]]): [--Werror=unsupported] error: hdr: VESKA supports only a struct as the type of the main blocks' headers, not header h_t[2]
// MM_BITS: main-block-types.p4([[# @LINE+24]]): [--Werror=unsupported] error: meta: VESKA supports only a struct as the type of the main blocks' metadata, not bit<8>
// MM_HEADER: main-block-types.p4([[# @LINE+23]]): [--Werror=unsupported] error: meta: VESKA supports only a struct as the type of the main blocks' metadata, not header h_t
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }
#if defined(MH_HEADER)
#define MH h_t
#define MM meta_t
#define H hdr
#elif defined(MH_STACK)
#define MH h_t[2]
#define MM meta_t
#define H hdr[0]
#else
#define MH headers_t
#define H hdr.h
#ifdef MM_BITS
#define MM bit<8>
#else
#define MM h_t
#endif
#endif
parser P(packet_in pkt, out MH hdr, inout MM meta, in pna_main_parser_input_metadata_t istd) {
#ifdef MH_STACK
    state start { pkt.extract(hdr.next); transition accept; }
#else
    state start { pkt.extract(H); transition accept; }
#endif
}
control C(inout MH hdr, inout MM meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifdef MM_BITS
    apply { H.a = H.b + meta; meta = 3; }
#elif defined(MM_HEADER)
    apply { if (meta.isValid()) { H.a = H.b + meta.a; } meta.setInvalid(); }
#else
    apply { H.a = H.b + 1; }
#endif
}
control D(packet_out pkt, inout MH hdr, in MM meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
