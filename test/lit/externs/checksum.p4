// REQUIRES: p4include, pna-backend
// InternetChecksum in the parser (a comparison with the computed sum is a
// verification, the destination an assignment target; get and get_state
// read into their destinations) and in the deparser; instances in "extern_instances".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll -o %t/out.json %s 2> %t/err.txt
// RUN: sed -e 's/"filename" : "[^"]*"/"filename" : ""/' -e 's/"program" : "[^"]*"/"program" : ""/' %t/out.json > %t/norm.json
// RUN: diff %S/Inputs/checksum.json %t/norm.json
// RUN: test ! -s %t/err.txt
#include <core.p4>
#include <pna.p4>

header ip_t { bit<8> ttl; bit<8> proto; bit<16> csum; bit<32> src; bit<32> dst; }
struct headers_t { ip_t ip; }
struct meta_t { bool ok; bit<16> sum; bit<16> state; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.ip);
        ck.clear();
        ck.add({hdr.ip.ttl, hdr.ip.proto, hdr.ip.src, hdr.ip.dst});
        meta.ok = (ck.get() == hdr.ip.csum);
        ck.subtract({hdr.ip.ttl, hdr.ip.proto});
        meta.sum = ck.get();
        meta.state = ck.get_state();
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { if (!meta.ok) { hdr.ip.ttl = meta.sum[7:0] ^ meta.state[7:0]; } }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    InternetChecksum() dck;
    apply {
        dck.set_state(16w0);
        dck.add({hdr.ip.ttl, hdr.ip.proto, hdr.ip.src, hdr.ip.dst});
        hdr.ip.csum = dck.get();
        pkt.emit(hdr.ip);
    }
}

PNA_NIC(P(), C(), D()) main;
