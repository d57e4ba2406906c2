// REQUIRES: p4include, pna-backend
// A const entry whose key or action argument is of a type translated to a
// string for the controller has no bytes in the P4Runtime entries. P4Info
// alone is written as usual (the compile was refused with "Cannot represent
// 9 on 0 bits"); asked for the entries files, each such entry is an error at
// its keys and no entries file is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error}}
// RUN: FileCheck --check-prefix=P4INFO %s < %t/p4info.txtpb
// P4INFO: sdn_string
// RUN: %not %qzm-pna -o %t/again.json --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --check-prefix=ENTRIES --implicit-check-not=error: %s
// RUN: test ! -e %t/e.txtpb
// The refusal quotes the key set as written.
// ENTRIES: string-translated-entries.p4([[# @LINE+34]]): [--Werror=unsupported] error: (Name_t)16w9: this entry cannot be written to the P4Runtime entries: a key or an argument of a type translated to a string for the controller has no bytes to stand for it
// ENTRIES: string-translated-entries.p4([[# @LINE+44]]): [--Werror=unsupported] error: 8w4: this entry cannot be written
// ENTRIES: string-translated-entries.p4([[# @LINE+54]]): [--Werror=unsupported] error: ((Name_t)3, 6): this entry cannot be written
// A don't-care on such a column is left out of the entry, needing no bytes:
// alone, the entries are written, without that field.
// RUN: %qzm-pna -DDONTCARE -o %t/dc.json --p4runtime-files %t/dc.txtpb --p4runtime-entries-files %t/dc.e.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=DONTCARE %s < %t/dc.e.txtpb
// DONTCARE:      table_entry {
// DONTCARE:      table_entry {
// DONTCARE-NEXT:   table_id:
// DONTCARE-NEXT:   match {
// DONTCARE-NEXT:     field_id: 2
// DONTCARE-NEXT:     exact {
// DONTCARE-NEXT:       value: "\005"
// DONTCARE-NEXT:     }
// DONTCARE-NEXT:   }
// DONTCARE-NEXT:   action {
#include <core.p4>
#include <pna.p4>
@p4runtime_translation("example.org/Name_t", string) type bit<16> Name_t;
header h_t { bit<16> v; bit<8> w; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<16> x) { hdr.h.v = x; }
    action name(Name_t n) { hdr.h.v = (bit<16>)n; }
    table t {
        key = { (Name_t)hdr.h.v : exact @name("name"); }
        actions = { set; NoAction; }
        const entries = {
#ifndef DONTCARE
            (Name_t)16w9 : set(1);
#endif
        }
        default_action = NoAction();
    }
    table u {
        key = { hdr.h.w : exact; }
        actions = { name; NoAction; }
        const entries = {
            8w3 : NoAction();
#ifndef DONTCARE
            8w4 : name((Name_t)16w7);
#endif
        }
        default_action = NoAction();
    }
    table v {
        key = { (Name_t)hdr.h.v : ternary @name("vname"); hdr.h.w : exact; }
        actions = { set; }
        const entries = {
            (_, 5) : set(1);
#ifndef DONTCARE
            ((Name_t)3, 6) : set(2);
#endif
        }
    }
    apply { t.apply(); u.apply(); v.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
