// REQUIRES: p4include, pna-backend
// SelectByDirection is computed before the passes that refuse extern calls
// where a conditional operator is taken: under a condition in an action it
// is predicated as a written `?:` is; a struct or header value is chosen by
// an `if`, field by field or as a header copy; named arguments are taken in
// parameter order. In a deparser, which computes no value, it is refused
// where it is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/assignments.py %t/out.json | FileCheck %s --check-prefix=ASSIGN
// RUN: python3 %S/Inputs/branches.py %t/out.json | FileCheck %s --check-prefix=BRANCH
// RUN: not %qzm-pna -o %t/d.json -DDEPARSER %s 2>&1 | FileCheck %s --check-prefix=DEPARSER
// RUN: test ! -e %t/d.json
// ASSIGN: scalars.meta_t.mark = ((eth.type == 2048) ? ((d2b scalars.meta_t.net) ? {"type": "local", "value": 0} : {"type": "local", "value": 1}) : scalars.meta_t.mark)
// ASSIGN: scalars.meta_t.other = ((pna_main_input_metadata.input_port != 0) ? 1 : 2)
// BRANCH: if (pna_main_input_metadata.input_port != 0) then assign p_0.a, eth.src; assign p_0.b, eth.dst else assign p_0.a, eth.dst; assign p_0.b, eth.src
// BRANCH-NEXT: if (pna_main_input_metadata.input_port != 0) then {{.*}} else assign_header {{.*}}"inner"{{.*}}"eth"{{.*}}
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; eth_t inner; }
struct pair_t { bit<48> a; bit<48> b; }
struct meta_t { bool net; bit<8> mark; bit<8> other; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); pkt.extract(hdr.inner); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<8> fromNet, bit<8> fromHost) {
        if (hdr.eth.type == 0x0800) {
            meta.mark = SelectByDirection(meta.net, fromNet, fromHost);
        }
    }
    table marks {
        key = { hdr.eth.type : exact; }
        actions = { mark; NoAction; }
        default_action = NoAction();
    }
    apply {
        meta.net = istd.input_port != (PortId_t) 0;
        marks.apply();
        pair_t toNet = { hdr.eth.src, hdr.eth.dst };
        pair_t toHost = { hdr.eth.dst, hdr.eth.src };
        pair_t p = SelectByDirection(meta.net, toNet, toHost);
        hdr.eth.dst = p.a;
        hdr.eth.src = p.b;
        hdr.inner = SelectByDirection(from_host_value = hdr.eth, is_network_port = meta.net,
                                      from_net_value = hdr.inner);
        meta.other = SelectByDirection(from_host_value = 8w2, from_net_value = 8w1,
                                       is_network_port = meta.net);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
#ifdef DEPARSER
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ SelectByDirection(meta.net, hdr.eth.type, 16w2) });
// DEPARSER: select-by-direction-compound.p4([[#@LINE-1]]): [--Werror=unsupported] error: SelectByDirection(meta.net, hdr.eth.type, 16w2): not supported within a deparser on this target
// DEPARSER-NEXT: ck.add({ SelectByDirection(meta.net, hdr.eth.type, 16w2) });
// DEPARSER-NEXT: {{^ *}}^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^{{$}}
// DEPARSER-NOT: error
        hdr.eth.type = ck.get();
        pkt.emit(hdr.eth);
    }
#else
    apply { pkt.emit(hdr.eth); pkt.emit(hdr.inner); }
#endif
}

PNA_NIC(P(), C(), D()) main;
