// The simulator runs a stack of header unions as the NIC does: an extract
// fills a member of the next element, a select reads a member's field in
// the last element, push_front and pop_front move whole elements (every
// member with its validity), and an element picked at run time can be
// tested, written and copied.
// REQUIRES: p4include, pna-backend
// RUN: %qzm-pna -o %t.json %s
// RUN: %veska-json-check %t.json
// Element 0 gets a (0x11), element 1 gets b (0xbb22), element 2 a (0x33);
// the second byte out holds the validity of the elements and of their a.
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 0000:11:bb22:33:ff | FileCheck --check-prefix=NONE %s
// NONE: packet 00f411bb2233ff
// NONE: parser_error 0
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 0100:11:bb22:33:ff | FileCheck --check-prefix=PUSH %s
// PUSH: packet 01f86611bb22ff
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 0200:11:bb22:33:ff | FileCheck --check-prefix=POP %s
// POP: packet 02c8bb2233ff
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 0300:11:bb22:33:ff | FileCheck --check-prefix=INDEX %s
// INDEX: packet 03f011bb22bb22ff
// A full stack stops the parser with StackOutOfBounds (3).
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 0000:11:22:44:55 | FileCheck --check-prefix=FULL %s
// FULL: packet 00fc11224455
// FULL: parser_error 3
// Every packet starts with empty stacks: one element filled, four times
// through one simulator, never overflows.
// RUN: python3 %S/Inputs/sim_repeat.py %examples/../test/fuzz %t.json 000011ff 4 | FileCheck --check-prefix=AGAIN %s
// AGAIN: run 0: parser_error 0
// AGAIN-NEXT: run 1: parser_error 0
// AGAIN-NEXT: run 2: parser_error 0
// AGAIN-NEXT: run 3: parser_error 0
#include <core.p4>
#include <pna.p4>

header o_t { bit<8> op; bit<8> v; }
header a_t { bit<8> x; }
header b_t { bit<16> y; }
header_union u_t { a_t a; b_t b; }
struct headers_t { o_t o; u_t[3] s; }
struct metadata_t { }

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.o); transition next; }
    state next {
        transition select(pkt.lookahead<bit<8>>()) { 0xbb: pb; 0xff: accept; default: pa; }
    }
    state pa {
        pkt.extract(hdr.s.next.a);
        transition select(hdr.s.last.a.x) { 0x33: accept; default: next; }
    }
    state pb { pkt.extract(hdr.s.next.b); transition next; }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        bit<2> i = hdr.o.op[1:0];
        if (hdr.o.op == 1) {
            hdr.s.push_front(1);
            hdr.s[0].a.setValid();
            hdr.s[0].a.x = 0x66;
        } else if (hdr.o.op == 2) {
            hdr.s.pop_front(1);
        } else if (hdr.o.op == 3) {
            i = 1;
        }
        if (hdr.o.op == 3 && hdr.s[i].isValid() && !hdr.s[i].a.isValid()) {
            hdr.s[2] = hdr.s[i];
        }
        hdr.o.v = (bit<1>)hdr.s[0].isValid() ++ (bit<1>)hdr.s[1].isValid() ++
                  (bit<1>)hdr.s[2].isValid() ++ (bit<1>)hdr.s[0].a.isValid() ++
                  (bit<1>)hdr.s[1].a.isValid() ++ (bit<1>)hdr.s[2].a.isValid() ++ 2w0;
    }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.o); pkt.emit(hdr.s); }
}

PNA_NIC(P(), C(), D()) main;
