// An instance's initializer holds the functions that implement the
// abstract methods of its extern. Such a program, written by "--toJSON",
// loads again with "--fromJSON" and compiles to the pipeline of the direct
// compile; the file was refused, each function "cannot stand among
// statements". A statement put into the initializer is still refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: sh %S/Inputs/both-routes.sh %qzm-pna %t %s 2> %t/warnings.txt | FileCheck %s
// CHECK: same: fromjson-instance-initializer.p4
// RUN: python3 %S/Inputs/spoil_ir_json.py initializer %t/ir.json %t/statement.json
// RUN: %not %qzm-pna --fromJSON %t/statement.json -o %t/statement-out.json 2>&1 | FileCheck --check-prefix=STATEMENT %s
// RUN: %not test -e %t/statement-out.json
// STATEMENT: fromjson-instance-initializer.p4([[# @LINE+18]]): [--Werror=invalid] error: return v + 1: a ReturnStatement cannot stand in the initializer of an instance
// STATEMENT: error: "{{.*}}statement.json": Not valid input file
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct hdrs_t { h_t h; }
struct meta_t { }
extern Cb {
    Cb();
    abstract bit<8> f(in bit<8> v);
}
parser P(packet_in pkt, out hdrs_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hdrs_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Cb() cb = {
        bit<8> f(in bit<8> v) {
            return v + 1;
        }
    };
    apply { }
}
control D(packet_out pkt, inout hdrs_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
