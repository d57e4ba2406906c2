// REQUIRES: p4include
// A switch in the body of an abstract method stays as it is: the table made
// for a switch is declared in the control, where the method's body cannot
// reach it (the compiler stopped: "Could not find type of ... switch_0_key").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error --implicit-check-not=Bug %s
// RUN: FileCheck --check-prefix=JSON --implicit-check-not=switch_ %s < %t/out.json
// JSON: "pipelines"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct hdrs_t { h_t h; }
struct meta_t { }
enum Kind { A, B }
extern Fix {
    Fix();
    abstract void f(inout bit<8> v);
    void run(inout bit<8> v);
}
parser P(packet_in pkt, out hdrs_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hdrs_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Fix() byValue = {
        void f(inout bit<8> v) {
            switch (v) {
                1: { v = 2; }
                default: { v = 3; }
            }
        }
    };
    Fix() byEnum = {
        void f(inout bit<8> v) {
            Kind k = Kind.A;
            if (v == 1) { k = Kind.B; }
            switch (k) {
                Kind.A: { v = 4; }
                Kind.B: { v = 5; }
            }
        }
    };
    apply {
        byValue.run(hdr.h.a);
        byEnum.run(hdr.h.a);
    }
}
control D(packet_out pkt, inout hdrs_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
