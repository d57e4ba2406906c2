// REQUIRES: p4include
// Members of pna.p4 enums the program holds as data may be keys of a
// table's entries and arguments of its actions there: they are written as
// the numbers of the lowered enum. A member given as the whole value of a
// property, or to an instance made in a property, is still read by name,
// and refused when the enum is held.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t/out.json
// RUN: %not %qzm-pna -DHOLD_TIMEOUT %s 2>&1 | FileCheck --check-prefix=HELD %s
// RUN: %not %qzm-pna -DHOLD_ALGORITHM %s 2>&1 | FileCheck --check-prefix=ALGORITHM %s
// QUIET-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<32> f; }
struct headers_t { h_t h; }
struct meta_t {
    PNA_Source_t source;
    PNA_MeterColor_t colour;
#if defined(HOLD_TIMEOUT)
    PNA_IdleTimeout_t timeout;
// HELD: architecture-enum-entries.p4([[#@LINE-1]]): [--Werror=unsupported] error: PNA_IdleTimeout_t: VESKA cannot hold values of this enum
#endif
#if defined(HOLD_ALGORITHM)
    PNA_HashAlgorithm_t algorithm;
// ALGORITHM: architecture-enum-entries.p4([[#@LINE-1]]): [--Werror=unsupported] error: PNA_HashAlgorithm_t: VESKA cannot hold values of this enum
#endif
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(16, PNA_MeterType_t.PACKETS) m;
    action mark(bit<32> v) { hdr.h.f = v; }
    action set_source(PNA_Source_t s) { meta.source = s; }
    // The idle timeout is read by name; the default action's argument and
    // the entries' keys and arguments are numbers (FROM_HOST 0, FROM_NET 1;
    // RED 0, GREEN 1, YELLOW 2).
    // CHECK: "name" : "C.by_colour"
    // CHECK: "support_timeout" : true,
    // CHECK: "default_entry" : {
    // CHECK-NEXT: "action_id" : {{[0-9]+}},
    // CHECK-NEXT: "action_const" : false,
    // CHECK-NEXT: "action_data" : ["0x1"],
    // CHECK: "match_key" : [
    // CHECK-NEXT: {
    // CHECK-NEXT: "match_type" : "exact",
    // CHECK-NEXT: "key" : "0x00000001"
    // CHECK-NEXT: },
    // CHECK-NEXT: {
    // CHECK-NEXT: "match_type" : "exact",
    // CHECK-NEXT: "key" : "0x00000002"
    // CHECK: "match_key" : [
    // CHECK-NEXT: {
    // CHECK-NEXT: "match_type" : "exact",
    // CHECK-NEXT: "key" : "0x00000000"
    // CHECK-NEXT: },
    // CHECK-NEXT: {
    // CHECK-NEXT: "match_type" : "exact",
    // CHECK-NEXT: "key" : "0x00000000"
    // CHECK: "action_data" : ["0x0"]
    table by_colour {
        key = {
            meta.source : exact;
            meta.colour : exact;
        }
        actions = { mark; set_source; }
        const entries = {
            (PNA_Source_t.FROM_NET, PNA_MeterColor_t.YELLOW) : mark(1);
            (PNA_Source_t.FROM_HOST, PNA_MeterColor_t.RED) : set_source(PNA_Source_t.FROM_HOST);
        }
        default_action = set_source(PNA_Source_t.FROM_NET);
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
    }
    action to(PortId_t port) { send_to_port(port); }
    table spread {
        key = { hdr.h.f : selector; }
        actions = { to; }
        pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 10);
    }
    apply {
        meta.colour = m.execute(hdr.h.f[7:0]);
        by_colour.apply();
        spread.apply();
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
