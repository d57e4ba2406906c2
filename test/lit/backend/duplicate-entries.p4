// The target refuses a table with two entries of one key. Without
// priorities the earlier entry always matches first, so a later one with
// the same key (written alike or not: 5 and 5 .. 5) is left out with a
// warning; where an entry gives a priority, the program is refused.
// REQUIRES: p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: FileCheck %s < %t/out.json
// RUN: %not %qzm-pna -o %t/bad.json -DRANKED %s 2>&1 | FileCheck --check-prefix=ERR %s
// The static entries of P4Runtime leave out the same entry of the exact
// table (a second INSERT of its key would fail); the range entries have
// priorities, which tell them apart there.
// RUN: %qzm-pna --p4runtime-entries-files %t/e.txtpb %s 2>/dev/null
// RUN: python3 -c "import sys,re; t=open(sys.argv[1]).read(); print(re.findall(r'(?:value|low|high): \"([^\"]*)\"', t))" %t/e.txtpb | FileCheck --check-prefix=P4RT %s
// P4RT: ['\\005', '\\001', '\\006', '\\003', '\\005', '\\005', '\\001', '\\007', '\\t', '\\002', '\\005', '\\005', '\\003']
// WARN:      [--Wwarn=unreachable] warning: this entry never matches, as an earlier one has its key: it is left out, since this target refuses two entries with one key
// WARN-NEXT: 5 : set(2);
// WARN:      [--Wwarn=unreachable] warning: this entry never matches
// WARN-NEXT: 5 .. 5 : set(3);
// ERR:       error: this entry has the key of an earlier one, and one of them gives a priority: this target refuses two entries with one key
// The exact table keeps 5 and 6; the range table keeps 5 and 7 .. 9.
// CHECK:      "name" : "C.e",
// CHECK:      "entries" : [
// CHECK:        "key" : "0x05"
// CHECK:        "priority" : 1
// CHECK:        "key" : "0x06"
// CHECK:        "priority" : 3
// CHECK-NOT:    "key" : "0x05"
// CHECK:      "name" : "C.r",
// CHECK:        "start" : "0x05",
// CHECK-NEXT:   "end" : "0x05"
// CHECK:        "start" : "0x07",
// CHECK-NOT:    "start" : "0x05"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.b = v; }
    table e {
        key = { hdr.h.a : exact; }
        actions = { set; }
        const entries = {
            5 : set(1);
            5 : set(2);
            6 : set(3);
        }
    }
    table r {
        key = { hdr.h.b : range; }
        actions = { set; }
        const entries = {
#ifdef RANKED
            5 : set(1) @priority(10);
#else
            5 : set(1);
#endif
            7 .. 9 : set(2);
            5 .. 5 : set(3);
        }
    }
    apply { e.apply(); r.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
