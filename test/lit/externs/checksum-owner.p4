// REQUIRES: p4include, pna-backend
// Whether the target computes an InternetChecksum depends on the block that
// declares it, not on the names annotations give the instance or the block:
// one of the main parser or deparser is converted under any name, one of
// the main control is refused even under a name that starts with the
// deparser's.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DPARSER -o %t/parser.json %s
// RUN: %veska-json-check %t/parser.json
// RUN: FileCheck --check-prefix=PARSER %s < %t/parser.json
// RUN: %qzm-pna -DDEPARSER -o %t/deparser.json %s
// RUN: %veska-json-check %t/deparser.json
// RUN: FileCheck --check-prefix=DEPARSER %s < %t/deparser.json
// RUN: %not %qzm-pna -DCONTROL -o %t/control.json %s 2>&1 | FileCheck --check-prefix=CONTROL %s
// PARSER: "op" : "_InternetChecksum_get"
// PARSER: "extern_instances" : [
// PARSER-NEXT: {
// PARSER-NEXT: "name" : "P.ck",
// DEPARSER: "op" : "_InternetChecksum_get"
// DEPARSER: "extern_instances" : [
// DEPARSER-NEXT: {
// DEPARSER-NEXT: "name" : "ck",
// CONTROL: checksum-owner.p4([[# @LINE+19]]): [--Werror=unsupported] error: InternetChecksum: not supported in pipeline on this target
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; }
struct headers_t { h_t h; }
struct meta_t { bit<16> s; }
#ifdef PARSER
@name("my.prs")
#endif
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
#ifdef PARSER
    InternetChecksum() ck;
    state start { pkt.extract(hdr.h); ck.clear(); ck.add({hdr.h.a, hdr.h.b}); meta.s = ck.get(); transition accept; }
#else
    state start { pkt.extract(hdr.h); transition accept; }
#endif
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifdef CONTROL
    @name(".D.ck") InternetChecksum() ck;
    apply { ck.clear(); ck.add({hdr.h.a, hdr.h.b}); hdr.h.c = ck.get(); }
#else
    apply { hdr.h.c = meta.s; }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
#ifdef DEPARSER
    @name(".ck") InternetChecksum() ck;
    apply { ck.clear(); ck.add({hdr.h.a, hdr.h.b}); hdr.h.c = ck.get(); pkt.emit(hdr.h); }
#else
    apply { pkt.emit(hdr.h); }
#endif
}
PNA_NIC(P(), C(), D()) main;
