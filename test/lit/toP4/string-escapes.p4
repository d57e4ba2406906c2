// REQUIRES: p4-parser, p4include
// A string literal keeps its escapes as written, so it prints as written and
// the print compiles to the same names and annotations: an escaped quote, a
// double backslash and a backslash-n in a name and in a structured
// annotation.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --pp %t/pp.p4 -o %t/a.json --p4runtime-files %t/a.txtpb %s
// RUN: FileCheck %s --input-file %t/pp.p4
// RUN: %qzm-pna -o %t/b.json --p4runtime-files %t/b.txtpb %t/pp.p4
// RUN: diff %t/a.txtpb %t/b.txtpb
// RUN: grep -v '"filename"\|"line"\|"column"\|"source_fragment"\|"program"' %t/a.json > %t/a.cmp
// RUN: grep -v '"filename"\|"line"\|"column"\|"source_fragment"\|"program"' %t/b.json > %t/b.cmp
// RUN: diff %t/a.cmp %t/b.cmp
// RUN: FileCheck --check-prefix=JSON %s --input-file %t/b.json
// CHECK: @name("eth\nt") header eth_h {
// CHECK: @note[text="say \"hi\" \\ bye"] action set(
// JSON: "header_type" : "eth\\nt",
#include <core.p4>
#include <pna.p4>

@name("eth\nt") header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    @note[text="say \"hi\" \\ bye"] action set(bit<16> t) { h.eth.type = t; }
    table t {
        key = { h.eth.type : exact; }
        actions = { set; }
        default_action = set(1);
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;
