// REQUIRES: p4include, pna-backend
// Headers the deparser declares (of their own, in a union, a stack or a
// struct) start invalid and stay so: emitting them writes nothing, and their
// declarations compile. Making one valid there is still refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: --check-prefix=NONE %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=JSON %s < %t/out.json
// RUN: %not %qzm-pna -o %t/set.json -DSET %s 2>&1 | FileCheck --implicit-check-not=error: --check-prefix=SET %s
// NONE-NOT: warning
// JSON:      "order" : ["h", "dl_0", "il_0", "un_0.p", "un_0.q", "st_0[0]", "st_0[1]", "ss_0_l"]
// JSON-NOT:  remove_header
// SET: deparser-local-headers.p4([[# @LINE + 22]]): [--Werror=unsupported] error: il.setValid(): not supported within a deparser on this target
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
header e_t { bit<8> v; }
header_union u_t { e_t p; h_t q; }
struct s_t { e_t l; bit<8> n; }
struct H { h_t h; }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) { apply { } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    e_t dl;
    apply {
        e_t il;
        u_t un;
        e_t[2] st;
        s_t ss;
#ifdef SET
        il.setValid();
#endif
        pkt.emit(hdr.h); pkt.emit(dl); pkt.emit(il); pkt.emit(un); pkt.emit(st); pkt.emit(ss.l);
    }
}
PNA_NIC(P(), C(), D()) main;
