// REQUIRES: p4include
// A select label or a constant entry that does not fit its keys is reported
// at the label or the entry's keys, quoting them, with the written type
// first and the expected one second; a key of a struct or header type is
// reported once, at the key, and the entries are not checked against it.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not="'Entry'" --implicit-check-not=SelectExpression --implicit-check-not=SelectCase --implicit-check-not="struct meta_t, bit<8>" %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> a; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.type) {
// CHECK:      label-and-entry-mismatches.p4([[#@LINE+2]]): [--Werror=type-error] error: 'true'
// CHECK-NEXT: {{^            true: accept;$}}
            true: accept;
// CHECK:      label-and-entry-mismatches.p4([[#@LINE+3]]): [--Werror=type-error] error: '{ 0x800, 4 }'
// CHECK:      'match' case label '{ 0x800, 4 }' has type 'tuple<int, int>' which does not match the expected type 'tuple<bit<16>>'
// CHECK-NOT:  error:
            (0x0800, 4): accept;
            default: next;
        }
    }
    state next {
        transition select(hdr.eth.type, hdr.eth.dst) {
// CHECK: label-and-entry-mismatches.p4([[#@LINE-1]]): [--Werror=type-error] error: Type mismatch { hdr.eth.type, hdr.eth.dst } (tuple<bit<16>, bit<48>>) vs 0x800 (int)
            0x0800: accept;
            default: accept;
        }
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { }
    table structured {
// CHECK: label-and-entry-mismatches.p4([[#@LINE+1]]): [--Werror=type-error] error: Key meta field type must be a scalar type; it cannot be struct meta_t
        key = { meta: exact; meta.a: exact; }
        actions = { a; }
        const entries = {
            (1, 1): a();
            (2, 2): a();
        }
    }
    table counted {
        key = { hdr.eth.type: exact; meta.a: exact; }
        actions = { a; }
        const entries = {
// CHECK:      label-and-entry-mismatches.p4([[#@LINE+3]]): [--Werror=type-error] error: '{ 0x800, 1, 2 }'
// CHECK:      Tuples with different sizes 2 vs 3
// CHECK:      Table entry has type 'tuple<int, int, int>' which is not the expected type 'tuple<bit<16>, bit<8>>'
            (0x0800, 1, 2): a();
// CHECK:      label-and-entry-mismatches.p4([[#@LINE+2]]): [--Werror=type-error] error: '{ 0x86dd, true }'
// CHECK:      Table entry has type 'tuple<int, bool>' which is not the expected type 'tuple<bit<16>, bit<8>>'
            (0x86dd, true): a();
        }
    }
    apply { structured.apply(); counted.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
