// REQUIRES: p4include, pna-backend
// The parameters of an abstract method an instance implements are no
// storage of the pipeline, as those of an extern's own methods are not: a
// struct or union parameter whose fields bear the names of the headers was
// refused ("h: conflicting control plane name: h"), and a header parameter
// put its fields among the scalars. The target then does not load the
// extern the program declares (its instance and its call are written as
// they are).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error --implicit-check-not=warning %s
// RUN: FileCheck --check-prefix=JSON --implicit-check-not=k_t.a --implicit-check-not=u_t %s < %t/out.json
// JSON: "op" : "_E_run"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
header g_t { bit<8> x; }
header k_t { bit<8> a; }
struct hdrs_t { h_t h; g_t g; }
struct meta_t { }
header_union u_t { h_t h; g_t g; }
struct pair_t { h_t h; bit<8> v; }
struct stack_t { h_t[2] g; }
extern E {
    E();
    abstract bit<8> byUnion(in u_t u);
    abstract void byStruct(inout pair_t p, in stack_t s);
    abstract bit<8> byHeader(in k_t k);
    void run();
}
parser P(packet_in pkt, out hdrs_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hdrs_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    E() e = {
        bit<8> byUnion(in u_t u) {
            if (u.h.isValid()) { return u.h.a; }
            return u.g.x;
        }
        void byStruct(inout pair_t p, in stack_t s) { p.v = p.h.a + s.g[1].a; }
        bit<8> byHeader(in k_t k) { return k.a; }
    };
    apply { e.run(); }
}
control D(packet_out pkt, inout hdrs_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
