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
// ENTRIES: string-translated-entries.p4([[# @LINE+18]]): [--Werror=unsupported] error: { (Name_t)16w9 }: this entry cannot be written to the P4Runtime entries: a key or an argument of a type translated to a string for the controller has no bytes to stand for it
// ENTRIES: string-translated-entries.p4([[# @LINE+26]]): [--Werror=unsupported] error: { 8w4 }: this entry cannot be written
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
            (Name_t)16w9 : set(1);
        }
        default_action = NoAction();
    }
    table u {
        key = { hdr.h.w : exact; }
        actions = { name; NoAction; }
        const entries = {
            8w3 : NoAction();
            8w4 : name((Name_t)16w7);
        }
        default_action = NoAction();
    }
    apply { t.apply(); u.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
