// REQUIRES: p4include
// P4Runtime ranks the entry with the larger priority first. A table whose
// "largest_priority_wins" is false ranks the smaller one first, so its
// priorities are mirrored in the static entries (the largest plus one,
// minus each): the entry the program matches first still comes first.
// Where that would leave the int range (priorities from 0 to the largest
// int), the priorities become ranks, 1 for the largest: the program was
// refused with "Value too large for int" at the priority 0.
// The priorities of a table that keeps the default are written as given,
// unless one is 0 (a "priority_delta" of 0 allows it), which P4Runtime
// reads as no priority: then they become ranks too, 1 for the smallest,
// equal ones alike. The entry of priority 0 was written without one.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: FileCheck %s < %t/e.txtpb
// CHECK:      value: "\001"
// CHECK:      priority: 16
// CHECK:      value: "\002"
// CHECK:      priority: 12
// CHECK:      value: "\003"
// CHECK:      priority: 1
// CHECK:      value: "\004"
// CHECK:      priority: 9
// CHECK:      value: "\005"
// CHECK:      priority: 5
// CHECK:      value: "\006"
// CHECK:      priority: 3
// CHECK:      value: "\007"
// CHECK:      priority: 2
// CHECK:      value: "\010"
// CHECK:      priority: 1
// CHECK:      value: "\020"
// CHECK:      priority: 2
// CHECK:      value: "\021"
// CHECK:      priority: 1
// CHECK-NOT:  priority
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(bit<8> p) { meta.x = p; }
    table smallest {
        key = { hdr.h.a : ternary; }
        actions = { a; }
        largest_priority_wins = false;
        entries = {
            priority = 5 : 0x01 &&& 0x0f : a(1);
            priority = 9 : 0x02 &&& 0x0f : a(2);
            priority = 20 : 0x03 &&& 0x0f : a(3);
        }
    }
    table largest {
        key = { hdr.h.b : ternary; }
        actions = { a; }
        entries = {
            priority = 9 : 0x04 &&& 0x0f : a(4);
            priority = 5 : 0x05 &&& 0x0f : a(5);
        }
    }
    table whole_range {
        key = { hdr.h.a : ternary; }
        actions = { a; }
        largest_priority_wins = false;
        entries = {
            priority = 0 : 0x06 &&& 0x0f : a(6);
            priority = 7 : 0x07 &&& 0x0f : a(7);
            priority = 2147483647 : 0x08 &&& 0x0f : a(8);
        }
    }
    table zero {
        key = { hdr.h.b : ternary; }
        actions = { a; }
        entries = {
            priority = 3 : 0x10 &&& 0xff : a(16);
            priority = 0 : 0x11 &&& 0xff : a(17);
        }
        priority_delta = 0;
    }
    apply {
        smallest.apply(); largest.apply(); whole_range.apply();
        zero.apply();
        hdr.h.b = meta.x;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
