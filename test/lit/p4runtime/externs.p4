// REQUIRES: p4include
// The externs of a PNA program: counters, meters, registers, action
// profiles and selectors, direct resources, digests and idle timeouts.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --arch pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=error: %s
// WARN: externs.p4({{[0-9]+}}): [--Wwarn=ignore] warning: Ignoring annotation @max_group_size on action profile 'C.profile', which does not have a selector
// RUN: FileCheck %s < %t/p.txtpb
// RUN: FileCheck --check-prefix=WSEL %s < %t/p.txtpb
#include <core.p4>
#include <pna.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { bit<8> x; bit<16> h; PNA_MeterColor_t c; }
struct learn_t { bit<48> src; PortId_t port; }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    @brief("per port") Counter<bit<32>, PortId_t>(1024, PNA_CounterType_t.PACKETS) by_port;
    Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS_AND_BYTES) both;
    Meter<bit<8>>(3000000000, PNA_MeterType_t.BYTES) big_meter;
    Register<bit<16>, bit<8>>(16) regs;
    @max_group_size(8) ActionProfile(128) profile;
    DirectCounter<bit<64>>(PNA_CounterType_t.BYTES) hits;
    DirectMeter(PNA_MeterType_t.PACKETS) rate;
    Digest<learn_t>() learn;

    action fwd(PortId_t p) {
        send_to_port(p);
        by_port.count(p);
        both.count(m.x);
        regs.write(m.x, 1);
        learn.pack({h.eth.src, p});
        hits.count();
        m.c = rate.execute();
        big_meter.execute(m.x, PNA_MeterColor_t.GREEN);
    }
    action nop() {}
    table t1 {
        key = { h.eth.dst : exact; }
        actions = { fwd; nop; }
        default_action = nop;
        pna_implementation = profile;
        pna_direct_counter = hits;
        pna_direct_meter = rate;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
    }
    table t0 {
        key = { h.eth.src : exact; }
        actions = { nop; }
        default_action = nop;
        pna_implementation = profile;
        // The PSA property is not read for PNA.
        psa_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
    }
    // WARN: externs.p4([[@LINE+1]]): [--Wwarn=unsupported] warning: C.t3: pna_idle_timeout AUTO_DELETE has no P4Runtime form; the table is described without an idle timeout
    table t3 {
        key = { h.eth.type : exact; m.h : selector; }
        actions = { nop; }
        default_action = nop;
        @name("sel") @selector_size_semantics("Sum_Of_Members") @max_member_weight(4)
        pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 10);
        pna_idle_timeout = PNA_IdleTimeout_t.AUTO_DELETE;
    }
    table t4 {
        key = { h.eth.type : exact; m.h : selector; }
        actions = { nop; }
        @name("wsel") @selector_size_semantics("sum_of_weights") @max_group_size(16)
        pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC16, 1024, 16);
    }
    apply { t1.apply(); t0.apply(); t3.apply(); t4.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;

// A table's implementation, its direct counter before its direct meter,
// and the idle timeout of pna_idle_timeout.
// CHECK-LABEL: name: "C.t1"
// CHECK:         implementation_id: [[PROFILE:[0-9]+]]
// CHECK-NEXT:    direct_resource_ids: [[HITS:[0-9]+]]
// CHECK-NEXT:    direct_resource_ids: [[RATE:[0-9]+]]
// CHECK-NEXT:    size: 1024
// CHECK-NEXT:    idle_timeout_behavior: NOTIFY_CONTROL
// CHECK-LABEL: name: "C.t0"
// CHECK:         implementation_id: [[PROFILE]]
// CHECK-NEXT:    size: 1024
// CHECK-NEXT:  }
// The in-place selector is named by its property's annotation; AUTO_DELETE
// leaves the table without an idle timeout.
// CHECK-LABEL: name: "C.t3"
// CHECK:         implementation_id: [[SEL:[0-9]+]]
// CHECK-NEXT:    size: 1024
// CHECK-NEXT:  }
// A shared profile lists its tables in name order (t0 before t1); the
// selector's size semantics are read in any letter case.
// CHECK-LABEL: action_profiles {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: [[PROFILE]]
// CHECK-NEXT:      name: "C.profile"
// CHECK-NEXT:      alias: "profile"
// CHECK-NEXT:    }
// CHECK-NEXT:    table_ids: [[T0:[0-9]+]]
// CHECK-NEXT:    table_ids: [[T1:[0-9]+]]
// CHECK-NEXT:    size: 128
// CHECK-NEXT:  }
// CHECK-NEXT:  action_profiles {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: [[SEL]]
// CHECK-NEXT:      name: "sel"
// CHECK-NEXT:      alias: "sel"
// CHECK-NEXT:    }
// CHECK-NEXT:    table_ids: {{[0-9]+}}
// CHECK-NEXT:    with_selector: true
// CHECK-NEXT:    size: 64
// CHECK-NEXT:    sum_of_members {
// CHECK-NEXT:      max_member_weight: 4
// Counters with their units and a new-type index.
// CHECK-LABEL: counters {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: {{[0-9]+}}
// CHECK-NEXT:      name: "C.by_port"
// CHECK-NEXT:      alias: "by_port"
// CHECK-NEXT:      doc {
// CHECK-NEXT:        brief: "per port"
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    spec {
// CHECK-NEXT:      unit: PACKETS
// CHECK-NEXT:    }
// CHECK-NEXT:    size: 1024
// CHECK-NEXT:    index_type_name {
// CHECK-NEXT:      name: "PortId_t"
// CHECK:         name: "C.both"
// CHECK:           unit: BOTH
// CHECK-LABEL: direct_counters {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: [[HITS]]
// CHECK-NEXT:      name: "C.hits"
// CHECK:           unit: BYTES
// CHECK-NEXT:    }
// CHECK-NEXT:    direct_table_id: [[T1]]
// A size above 2^31 is written whole.
// CHECK-LABEL: meters {
// CHECK:           name: "C.big_meter"
// CHECK:         size: 3000000000
// CHECK-LABEL: direct_meters {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: [[RATE]]
// CHECK:           unit: PACKETS
// CHECK-NEXT:    }
// CHECK-NEXT:    direct_table_id: [[T1]]
// CHECK-LABEL: registers {
// CHECK:           name: "C.regs"
// CHECK:         type_spec {
// CHECK-NEXT:      bitstring {
// CHECK-NEXT:        bit {
// CHECK-NEXT:          bitwidth: 16
// CHECK:         size: 16
// A digest instance and the type of its data.
// CHECK-LABEL: digests {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: {{[0-9]+}}
// CHECK-NEXT:      name: "C.learn"
// CHECK-NEXT:      alias: "learn"
// CHECK-NEXT:    }
// CHECK-NEXT:    type_spec {
// CHECK-NEXT:      struct {
// CHECK-NEXT:        name: "learn_t"
// CHECK-LABEL: type_info {
// CHECK-NEXT:    structs {
// CHECK-NEXT:      key: "learn_t"
// After the P4Runtime step the back end refuses the meter call its
// converters have no form for.
// WARN: error: big_meter.execute(m.x, PNA_MeterColor_t.GREEN): the target's meters are colour-blind; a colour-aware execute is not supported
// A selector sized by the sum of weights, with its largest group.
// WSEL:      name: "wsel"
// WSEL-NEXT: alias: "wsel"
// WSEL-NEXT: }
// WSEL-NEXT: table_ids: {{[0-9]+}}
// WSEL-NEXT: with_selector: true
// WSEL-NEXT: size: 1024
// WSEL-NEXT: max_group_size: 16
// WSEL-NEXT: sum_of_weights {
