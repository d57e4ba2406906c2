// REQUIRES: p4include, pna-backend
// A table with an action profile or selector gets no default entry. Only a
// default action the program writes is warned about as left out; the one
// the front end gives a table without it says nothing.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: --check-prefix=WARN %s
// RUN: FileCheck --implicit-check-not=default_entry %s < %t/out.json
// Entries in such a table are refused: the target takes them on simple
// tables only, and the table would be empty. An anonymous profile has no
// name for P4Runtime: said once, at the property. The table gives no
// default action, so none is warned about as left out.
// RUN: %not %qzm-pna -DENTRIES -o %t/entries.json %s 2>&1 | FileCheck --implicit-check-not=error: --implicit-check-not=by_size --check-prefix=ENTRIES %s
// RUN: test ! -e %t/entries.json
// RUN: %not %qzm-pna -DENTRIES -o %t/entries.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: --check-prefix=ANON %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<16> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    ActionProfile(64) members;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 256, 16) groups;
    action set_x(bit<16> x) { meta.x = x; }
    action fwd(PortId_t port) { send_to_port(port); }
    // CHECK: "name" : "C.by_type"
    // CHECK: "type" : "indirect"
    table by_type {
        key = { hdr.eth.type : exact; }
        actions = { set_x; }
        pna_implementation = members;
    }
    // CHECK: "name" : "C.by_dst"
    // CHECK: "type" : "indirect_ws"
    table by_dst {
        key = { hdr.eth.dst : exact; hdr.eth.src : selector; }
        actions = { fwd; }
        pna_implementation = groups;
    }
    // WARN: profile-default-action.p4([[#@LINE+2]]): [--Wwarn=unsupported] warning: Target does not support default_action for C.by_src (due to action profiles)
    // CHECK: "name" : "C.by_src"
    table by_src {
        key = { hdr.eth.src : exact; }
        actions = { set_x; NoAction; }
        default_action = NoAction();
        pna_implementation = members;
    }
#ifdef ENTRIES
    table by_size {
        key = { meta.x : exact; }
        actions = { set_x; }
        // ANON: profile-default-action.p4([[#@LINE+1]]): [--Werror=unsupported] error: Table 'C.by_size' has an anonymous table property 'pna_implementation' with no name annotation, which is not supported by P4Runtime
        pna_implementation = ActionProfile(8);
        // ENTRIES: profile-default-action.p4([[#@LINE+1]]): [--Werror=target-error] error: entries: not supported on this target in a table with an action profile or selector
        const entries = { 1 : set_x(2); }
    }
#endif
    apply {
        by_type.apply();
        by_dst.apply();
        by_src.apply();
#ifdef ENTRIES
        by_size.apply();
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
