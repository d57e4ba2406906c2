// Keys the target cannot match (SUM) or hash (SLICE) as they are: the mid
// end reads each into a variable first.
#include <core.p4>
#include <pna.p4>

header h_t { bit<32> a; bit<32> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a1(bit<32> v) { hdr.h.b = v; }
    table t {
#ifdef SUM
        key = { hdr.h.a + 1 : exact @name("sum"); }
#else
        key = {
            hdr.h.a : exact;
            hdr.h.b[7:0] : selector;
        }
        pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 8);
#endif
        actions = { a1; NoAction; }
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
