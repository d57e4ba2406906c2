// REQUIRES: p4include, pna-backend
// add_entry and the expiry calls become primitives of their own names; their
// conditional forms, allocate_flow_id and the port tests have no primitive
// the NIC knows, so a call of one is refused at the call instead of written as one the loader
// refuses, and nothing is written. With the plain forms the same table compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck %s < %t/err.txt
// RUN: %qzm-pna -DPLAIN -o %t/plain.json %s 2>&1 | FileCheck --allow-empty --check-prefix=PLAIN %s
// RUN: FileCheck --check-prefix=PLAIN-JSON %s < %t/plain.json
// CHECK: add-on-miss-conditional.p4(46): [--Werror=target-error] error: update_expire_info(true, meta.renew, (ExpireTimeProfileId_t)2): update_expire_info is not supported on this target
// CHECK-NOT: pna.p4
// CHECK: add-on-miss-conditional.p4(47): [--Werror=target-error] error: set_entry_expire_time_if(meta.renew, (ExpireTimeProfileId_t)3): set_entry_expire_time_if is not supported on this target
// CHECK: add-on-miss-conditional.p4(56): [--Werror=target-error] error: add_entry_if(meta.renew, "hit", p, (ExpireTimeProfileId_t)1): add_entry_if is not supported on this target
// CHECK: add-on-miss-conditional.p4(57): [--Werror=target-error] error: allocate_flow_id(): allocate_flow_id is not supported on this target
// A port test whose result is not used has no primitive either.
// CHECK: add-on-miss-conditional.p4(74): [--Werror=target-error] error: is_net_port(istd.input_port): is_net_port is not supported on this target
// CHECK-NOT: error:
// PLAIN-NOT: {{.}}
// PLAIN-JSON: "op" : "set_entry_expire_time"
// PLAIN-JSON: "op" : "restart_expire_timer"
// PLAIN-JSON: "op" : "add_entry"
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> slot; bool renew; }
struct params_t { bit<8> slot; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        meta.renew = hdr.eth.type == 0x0800;
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action hit(bit<8> slot) {
        meta.slot = slot;
#ifndef PLAIN
        update_expire_info(true, meta.renew, (ExpireTimeProfileId_t)2);
        set_entry_expire_time_if(meta.renew, (ExpireTimeProfileId_t)3);
#else
        set_entry_expire_time((ExpireTimeProfileId_t)2);
        restart_expire_timer();
#endif
    }
    action miss() {
        params_t p = { slot = hdr.eth.src[7:0] };
#ifndef PLAIN
        add_entry_if(meta.renew, "hit", p, (ExpireTimeProfileId_t)1);
        allocate_flow_id();
#else
        add_entry("hit", p, (ExpireTimeProfileId_t)1);
#endif
    }
    @noWarn("ignore-prop")
    table flows {
        key = { hdr.eth.dst: exact; }
        actions = { @tableonly hit; @defaultonly miss; }
        const default_action = miss;
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 1024;
    }
    apply {
        flows.apply();
#ifndef PLAIN
        is_net_port(istd.input_port);
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
