// REQUIRES: p4include
// An extern instance declared without type arguments must get them all from
// its constructor's arguments: one that does not follow from them is
// reported at the declaration, not as an unbound type at the first method
// call. Type arguments that do follow from them need not be written.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<32> idx; bit<8> r; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
// CHECK: uninferred-instance-type-arguments.p4([[#@LINE+2]]): [--Werror=type-error] error: cnt: the type argument W of Counter does not follow from the constructor's arguments; give the type arguments, as in Counter<...>
// CHECK-NEXT: {{^    Counter\(1024, PNA_CounterType_t.PACKETS\) cnt;$}}
    Counter(1024, PNA_CounterType_t.PACKETS) cnt;
// CHECK: uninferred-instance-type-arguments.p4([[#@LINE+1]]): [--Werror=type-error] error: reg: the type argument T of Register does not follow from the constructor's arguments; give the type arguments, as in Register<...>
    Register(512) reg;
    Random((bit<8>)1, (bit<8>)9) rnd;
    apply {
        cnt.count(meta.idx);
        reg.write(meta.idx, meta.idx);
        meta.r = rnd.read();
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
