// REQUIRES: p4include, pna-backend
// Each header, union, stack and nested struct of the headers and the
// metadata is an instance (or a stack) named by its field's control-plane
// name: two fields under one name are refused, and so is a field that
// takes the name under which the NIC fills the standard metadata, or the
// name of a stack's element or of a union's member (also of a member of a
// union stack's element), where both became one instance, or two that the
// NIC refuses; nor may a header field take the name of the field that
// holds a header's validity on the NIC, which keys and expressions would
// read instead.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DHEADERS -o %t/out.json %s 2>&1 | FileCheck --check-prefix=HEADERS %s
// RUN: %not %qzm-pna -DSTACKS -o %t/out.json %s 2>&1 | FileCheck --check-prefix=STACKS %s
// RUN: %not %qzm-pna -DSTD -o %t/out.json %s 2>&1 | FileCheck --check-prefix=STD %s
// RUN: %not %qzm-pna -DELEMENT -o %t/out.json %s 2>&1 | FileCheck --check-prefix=ELEMENT %s
// RUN: %not %qzm-pna -DVALID -o %t/out.json %s 2>&1 | FileCheck --check-prefix=VALID %s
// RUN: %not %qzm-pna -DMEMBER -o %t/out.json %s 2>&1 | FileCheck --check-prefix=MEMBER %s
// RUN: %not %qzm-pna -DUNION_STACK -o %t/out.json %s 2>&1 | FileCheck --check-prefix=UNION_STACK %s
// RUN: %not test -e %t/out.json
// MEMBER: instance-names.p4([[# @LINE+34]]): [--Werror=duplicate] error: u: conflicting control plane name: u.x
// UNION_STACK: instance-names.p4([[# @LINE+40]]): [--Werror=duplicate] error: us: conflicting control plane name: us[1].y
// HEADERS: instance-names.p4([[# @LINE+13]]): [--Werror=duplicate] error: x: conflicting control plane name: x
// STACKS: instance-names.p4([[# @LINE+18]]): [--Werror=duplicate] error: s: conflicting control plane name: s
// STD: instance-names.p4([[# @LINE+49]]): [--Werror=unsupported] error: pna_main_input_metadata: VESKA names the standard metadata pna_main_input_metadata: no header or metadata field may take that name
// ELEMENT: instance-names.p4([[# @LINE+22]]): [--Werror=duplicate] error: s: conflicting control plane name: s[1]
// VALID: instance-names.p4([[# @LINE+4]]): [--Werror=unsupported] error: $valid$: VESKA keeps a header's validity in a field named $valid$: no header field may take that name
#include <core.p4>
#include <pna.p4>
#ifdef VALID
header h_t { @name("$valid$") bit<8> a; }
#else
header h_t { bit<8> a; }
#endif
#ifdef HEADERS
struct headers_t { @name("x") h_t p; @name("x") h_t q; }
#define E_P p
#define E_Q q
#define P_ p
#define Q_ q
#elif defined(STACKS)
struct headers_t { @name("s") h_t[2] p; @name("s") h_t[2] q; }
#define E_P p.next
#define E_Q q.next
#define P_ p[0]
#define Q_ q[1]
#elif defined(ELEMENT)
struct headers_t { @name("s[1]") h_t p; h_t[2] s; }
#define E_P p
#define E_Q s.next
#define P_ p
#define Q_ s[0]
#elif defined(MEMBER)
header_union u_t { h_t x; h_t y; }
struct headers_t { @name("u.x") h_t p; u_t u; }
#define E_P p
#define E_Q u.x
#define P_ p
#define Q_ u.x
#elif defined(UNION_STACK)
header_union u_t { h_t x; h_t y; }
struct headers_t { @name("us[1].y") h_t p; u_t[2] us; }
#define E_P p
#define E_Q us[0].x
#define P_ p
#define Q_ us[0].x
#elif defined(VALID)
struct headers_t { h_t p; h_t q; }
#define E_P p
#define E_Q q
#define P_ p
#define Q_ q
#else
struct headers_t { h_t p; h_t pna_main_input_metadata; }
#define E_P p
#define E_Q pna_main_input_metadata
#define P_ p
#define Q_ pna_main_input_metadata
#endif
struct meta_t { bit<8> y; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.E_P); pkt.extract(hdr.E_Q); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { hdr.Q_.a = hdr.P_.a + (bit<8>)(bit<32>)istd.input_port; }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
