// REQUIRES: p4include, pna-backend
// A parser statement that uses a stack's "next" or "last" element as a
// whole header (copying to or from it, testing or changing its validity,
// passing "next" to a sub-parser's out or inout parameter) has no form on the
// target, which fills the next element only by extracting into it and
// reads only fields of the last one: each is refused with a clear error and
// no pipeline is written, where the file used to name "next" or "last" as a
// field the loader refuses (and no second error reads the validity of
// "next" as a field). Given for an inout parameter, "next" is copied like
// any other argument: standing for the parameter, it would have let the
// sub-parser's extract advance the stack. Extracting into "next" and reading
// a field of "last" still compile.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DDIR=out -o %t/out.json %s 2>&1 | FileCheck %s
// RUN: test ! -e %t/out.json
// RUN: %not %qzm-pna -DDIR=inout -o %t/inout.json %s 2>&1 | FileCheck %s
// RUN: test ! -e %t/inout.json
// RUN: %qzm-pna -DDIR=out -DFIELDS -o %t/fields.json %s
// RUN: FileCheck --check-prefix=FIELDS %s < %t/fields.json
// CHECK: parser-stack-next-last-whole.p4(49): {{.*}}error: hdr.st.next: the "next" element of a header stack as a whole is not supported on this target; only an extract fills the next element, and only the fields of the last one can be read
// CHECK: parser-stack-next-last-whole.p4(50): {{.*}}error: hdr.st.last: the "last" element
// CHECK: parser-stack-next-last-whole.p4(51): {{.*}}error: hdr.st.last: the "last" element
// CHECK: parser-stack-next-last-whole.p4(52): {{.*}}error: hdr.st.next: the "next" element
// CHECK: parser-stack-next-last-whole.p4(53): {{.*}}error: hdr.st.next: the "next" element
// CHECK-NOT: error:
// FIELDS: "type" : "stack_field",
// FIELDS-NEXT: "value" : ["st", "v"]
#include <core.p4>
#include <pna.p4>

header e_t { bit<8> v; }
struct meta_t { bool b; }
struct headers_t { e_t h; e_t g; e_t[2] st; }

parser Sub(packet_in pkt, DIR e_t e) {
    state start {
        pkt.extract(e);
        transition accept;
    }
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    Sub() sub;
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.st.next);
#ifndef FIELDS
        hdr.st.next = hdr.h;
        hdr.g = hdr.st.last;
        m.b = hdr.st.last.isValid();
        sub.apply(pkt, hdr.st.next);
        m.b = hdr.st.next.isValid();
#else
        hdr.g.setValid();
        hdr.g.v = hdr.st.last.v;
#endif
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)1); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
