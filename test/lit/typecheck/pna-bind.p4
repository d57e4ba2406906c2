// The type arguments of the PNA package and of generic externs are
// inferred and written into the program.
// RUN: cpp -undef -nostdinc -I%S/../../../p4include %s | %typecheck-driver --instances - 2>&1 | FileCheck %s
#include <pna.p4>

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
struct headers_t { ethernet_t eth; }
struct metadata_t { bit<8> m; }

parser MainParserImpl(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    state start { transition start; }
}
control MainControlImpl(inout headers_t hdr, inout metadata_t meta,
                        in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Random(8w0, 8w100) rnd;
    Register<bit<32>, bit<16>>(1024) reg;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) cnt;
    apply { }
}
control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;

// CHECK: rnd: Random<bit<8>>
// CHECK: reg: Register<bit<32>, bit<16>>
// CHECK: cnt: Counter<bit<32>, bit<8>>
// CHECK: main: PNA_NIC<headers_t, metadata_t>
// CHECK-NOT: error:
