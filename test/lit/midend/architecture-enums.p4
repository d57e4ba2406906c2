// REQUIRES: p4include
// An enum of pna.p4 that the program holds as data (a field, a local) is
// lowered like the program's own and listed in "enums"; one whose members
// only reach an extern instance stays an enum. A reloaded program lists the
// same enums. A program saved as pna.p4 is still the program, not the
// architecture file, and so when reloaded; my_pna.p4 is no architecture
// file either.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --toJSON %t/ir.json -o %t/out.json %s
// RUN: FileCheck --check-prefix=ENUMS %s < %t/out.json
// RUN: %qzm-pna --fromJSON %t/ir.json -o %t/reloaded.json
// RUN: FileCheck --check-prefix=ENUMS %s < %t/reloaded.json
// RUN: FileCheck --check-prefix=KEPT %s < %t/reloaded.json
// RUN: cp %s %t/pna.p4 && %qzm-pna --toJSON %t/named-ir.json -o %t/named.json %t/pna.p4
// RUN: FileCheck --check-prefix=ENUMS %s < %t/named.json
// RUN: %qzm-pna --fromJSON %t/named-ir.json -o %t/named-reloaded.json
// RUN: FileCheck --check-prefix=ENUMS %s < %t/named-reloaded.json
// RUN: cp %s %t/my_pna.p4 && %qzm-pna -o %t/my.json %t/my_pna.p4
// RUN: FileCheck --check-prefix=ENUMS %s < %t/my.json
// An enum held as data whose members also go to an extern instance would
// reach the back end as numbers there: refused at the use.
// RUN: %not %qzm-pna -DCOUNTER_TYPE_FIELD %s 2>&1 | FileCheck --check-prefix=BOTH %s
#include <core.p4>
#include <pna.p4>

enum Colour { Red, Blue }
header h_t { bit<32> f; }
struct headers_t { h_t h; }
struct meta_t {
    PNA_Source_t source;
    Colour colour;
#if defined(COUNTER_TYPE_FIELD)
    PNA_CounterType_t kind;
// BOTH: architecture-enums.p4([[#@LINE-1]]): [--Werror=unsupported] error: PNA_CounterType_t: VESKA cannot hold values of this enum in a program that also gives one of its members to an extern instance or a table property
#endif
}

// In pna.p4's order, then the program's; PNA_CounterType_t stays an enum.
// ENUMS:      "enums" : [
// ENUMS-NEXT:   {
// ENUMS-NEXT:     "name" : "PNA_MeterColor_t",
// ENUMS:          "name" : "PNA_Source_t",
// ENUMS-NEXT:     "entries" : [
// ENUMS-NEXT:       ["FROM_HOST", 0],
// ENUMS-NEXT:       ["FROM_NET", 1]
// ENUMS-NEXT:     ]
// ENUMS-NEXT:   },
// ENUMS-NEXT:   {
// ENUMS-NEXT:     "name" : "Colour",
// ENUMS:      ],
// ENUMS:      "program" :
// "enums" lists the lowered enums, whose members the JSON holds as numbers;
// the counter type, an enum still, is written as the counter's attribute.
// KEPT:      "enums" : [
// KEPT-NOT:  PNA_CounterType_t
// KEPT:      "program" :

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) packets;
    apply {
        PNA_Source_t seen = PNA_Source_t.FROM_NET;
        if (hdr.h.f == 0) { seen = PNA_Source_t.FROM_HOST; }
        meta.source = seen;
        meta.colour = Colour.Blue;
        if (meta.source == PNA_Source_t.FROM_HOST) { hdr.h.f = 1; }
        packets.count(0);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
