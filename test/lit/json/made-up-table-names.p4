// REQUIRES: p4include, pna-backend
// The pipeline names the tables the compiler makes up (for a switch on a
// value, for the statements around tables) by their own names; a program's
// table whose control-plane name is one of those keeps it, and the made-up
// table takes another.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DNAME='".switch_0_table"' -o %t/switch.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: %s
// RUN: %veska-json-check %t/switch.json
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['pipelines'][0]; print(sorted(t['name'] for t in p['tables']))" %t/switch.json | FileCheck --check-prefix=SWITCH %s
// SWITCH: ['switch_0_table', 'switch_0_table_0', 'tbl_act', 'tbl_act_0', 'tbl_madeuptablenames
// RUN: %qzm-pna -DNAME='".tbl_act"' -o %t/act.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: %s
// RUN: %veska-json-check %t/act.json
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['pipelines'][0]; print(sorted(t['name'] for t in p['tables']))" %t/act.json | FileCheck --check-prefix=ACT %s
// ACT: ['switch_0_table', 'tbl_act', 'tbl_act_0', 'tbl_act_1', 'tbl_madeuptablenames
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> k; bit<8> o; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { hdr.h.o = 1; }
    @name(NAME) table t { key = { hdr.h.k : exact; } actions = { a; NoAction; } }
    apply {
        switch (hdr.h.k) {
            1: { hdr.h.o = 2; }
            2: { if (t.apply().hit && hdr.h.o == 1) { hdr.h.o = 3; } }
        }
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
