// REQUIRES: p4include
// Value sets, controller headers, the package information and duplicate
// names in P4Info.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --arch pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: FileCheck %s < %t/p.txtpb
// WARN: [--Wwarn=invalid] warning: The 'arch' field in PkgInfo should be set by the compiler, not by the user
// WARN: objects.p4(54): [--Wwarn=unknown] warning: Unknown key name 'bogus' in @pkginfo annotation
// WARN: objects.p4(55): [--Wwarn=unknown] warning: Unknown key name 'whatever' in @platform_property annotation
#include <core.p4>
#include <pna.p4>

typedef bit<16> Port16_t;
enum bit<8> Proto_t { TCP = 6, UDP = 17, ICMP = 1 }
header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct inner_t { bit<4> a; bit<4> b; }
@controller_header("packet_in")
header packet_in_h { PortId_t port; @hidden bit<7> pad; inner_t nested; @id(9) bit<16> reason; }
@controller_header("packet_out") @brief("to the switch")
header packet_out_h { bit<8> flags; }
struct headers_t { eth_h eth; }
struct meta_t { bit<8> x; }
struct vs_t { bit<16> port; @match(lpm) Port16_t prefix; bit<1> flag; }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) types;
    value_set<vs_t>(0) ports;
    value_set<Proto_t>(2) protos;
    state start {
        pkt.extract(h.eth);
        transition select(h.eth.type) { types: accept; default: next; }
    }
    state next {
        transition select(h.eth.type, h.eth.type, h.eth.type[0:0]) { ports: accept; default: last; }
    }
    state last {
        transition select((Proto_t)(bit<8>)h.eth.type) { protos: accept; default: accept; }
    }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action fwd(PortId_t p) { send_to_port(p); }
    table t {
        key = { h.eth.dst : exact; }
        actions = { fwd; }
        default_action = fwd((PortId_t)1);
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
@pkginfo(name = "demo", version = "1.0", arch = "mine", bogus = "x", url = "u")
@platform_property(multicast_group_table_size = 5000000000, whatever = 1)
@note("kept")
PNA_NIC(P(), C(), D()) main;

// The user's arch wins (after the warning); a platform property too large
// for 32 bits is clamped; other annotations of main are kept.
// CHECK-LABEL: pkg_info {
// CHECK-NEXT:    name: "demo"
// CHECK-NEXT:    version: "1.0"
// CHECK-NEXT:    annotations: "@note(\"kept\")"
// CHECK-NEXT:    arch: "mine"
// CHECK-NEXT:    url: "u"
// CHECK-NEXT:    platform_properties {
// CHECK-NEXT:      multicast_group_table_size: 2147483647
// A controller header is named by its annotation, its id by its type;
// a hidden field keeps its position; nested fields are flattened.
// CHECK-LABEL: controller_packet_metadata {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: 68340960
// CHECK-NEXT:      name: "packet_in"
// CHECK-NEXT:      alias: "packet_in"
// CHECK-NEXT:      annotations: "@controller_header(\"packet_in\")"
// CHECK-NEXT:    }
// CHECK-NEXT:    metadata {
// CHECK-NEXT:      id: 1
// CHECK-NEXT:      name: "port"
// CHECK-NEXT:      bitwidth: 32
// CHECK-NEXT:      type_name {
// CHECK-NEXT:        name: "PortId_t"
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    metadata {
// CHECK-NEXT:      id: 3
// CHECK-NEXT:      name: "nested.a"
// CHECK:           id: 4
// CHECK-NEXT:      name: "nested.b"
// CHECK:           id: 9
// CHECK-NEXT:      name: "reason"
// CHECK-LABEL: controller_packet_metadata {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: {{[0-9]+}}
// CHECK-NEXT:      name: "packet_out"
// CHECK-NEXT:      alias: "packet_out"
// CHECK:             brief: "to the switch"
// Value sets of bits, of a struct (a typedef field is bits too, a match
// annotation gives the kind) and of a serializable enum.
// CHECK-LABEL: value_sets {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: {{[0-9]+}}
// CHECK-NEXT:      name: "P.types"
// CHECK-NEXT:      alias: "types"
// CHECK-NEXT:    }
// CHECK-NEXT:    match {
// CHECK-NEXT:      id: 1
// CHECK-NEXT:      bitwidth: 16
// CHECK-NEXT:      match_type: EXACT
// CHECK-NEXT:    }
// CHECK-NEXT:    size: 4
// CHECK-LABEL: value_sets {
// CHECK:           name: "P.ports"
// CHECK:           id: 2
// CHECK-NEXT:      name: "prefix"
// CHECK-NEXT:      bitwidth: 16
// CHECK-NEXT:      match_type: LPM
// CHECK:           id: 3
// CHECK-NEXT:      name: "flag"
// CHECK-NEXT:      bitwidth: 1
// CHECK-NEXT:      match_type: EXACT
// CHECK-NEXT:    }
// CHECK-NEXT:  }
// An element of the enum's value set is one value, matched whole.
// CHECK-LABEL: value_sets {
// CHECK:           name: "P.protos"
// CHECK:         match {
// CHECK-NEXT:      id: 1
// CHECK-NEXT:      bitwidth: 8
// CHECK-NEXT:      match_type: EXACT
// CHECK-NEXT:    }
// CHECK-NEXT:    size: 2
