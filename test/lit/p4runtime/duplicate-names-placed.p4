// REQUIRES: p4include, pna-backend
// A control-plane name given to two objects of one kind is reported where
// it is given again: a direct counter on two tables, at the counter; an
// absolute @name in a sub-control applied twice, at the two instances and
// the table; a controller header's name, at the annotation that gives it
// again.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DHEADERS -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=HEADERS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DSHARED -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=SHARED --implicit-check-not=error: %s
// A name given twice to selectors made in table properties, at the second @name.
// RUN: %not %qzm-pna -DINPLACE --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=INPLACE --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { }
#ifdef HEADERS
@controller_header("packet_in") header in_t { bit<16> port; }
// HEADERS: duplicate-names-placed.p4([[#@LINE+1]]): [--Werror=duplicate] error: Name 'packet_in' is used for multiple controller packet metadata objects in the P4Info message
@controller_header("packet_in") header in2_t { bit<16> port; }
#endif

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

#ifdef SHARED
control Sub(inout bit<48> mac) {
    action set(bit<48> v) { mac = v; }
// SHARED: duplicate-names-placed.p4([[#@LINE+12]]): [--Werror=duplicate] error: 's2': the table copied for this instance and for 's1' is named shared in both: the name its declaration gives begins with '.', so no instance prefixes it
// SHARED: duplicate-names-placed.p4([[#@LINE+10]])
// SHARED: duplicate-names-placed.p4([[#@LINE+1]])
    @name(".shared") table t { key = { mac: exact; } actions = { set; NoAction; } }
    apply { t.apply(); }
}
#endif

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef SHARED
    Sub() s1;
    Sub() s2;
    apply { s1.apply(hdr.eth.dst); s2.apply(hdr.eth.src); }
#elif defined(HEADERS)
    apply { }
#elif defined(INPLACE)
    action a() { }
    table t1 {
        key = { hdr.eth.dst: exact; hdr.eth.type: selector; }
        actions = { a; }
        @name("sel") pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 8);
    }
    table t2 {
        key = { hdr.eth.src: exact; hdr.eth.type: selector; }
        actions = { a; }
// INPLACE: duplicate-names-placed.p4([[#@LINE+1]]): [--Werror=duplicate] error: Name 'sel' is used for multiple action profile objects in the P4Info message
        @name("sel") pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 8);
    }
    apply { t1.apply(); t2.apply(); }
#else
// CHECK-DAG: duplicate-names-placed.p4([[#@LINE+1]]): [--Werror=duplicate] error: Name 'C.dc' is used for multiple direct counter objects in the P4Info message
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dc;
    action a() { dc.count(); }
    table t1 { key = { hdr.eth.dst: exact; } actions = { a; } pna_direct_counter = dc; }
    table t2 { key = { hdr.eth.src: exact; } actions = { a; } pna_direct_counter = dc; }
    apply { t1.apply(); t2.apply(); }
#endif
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK: [--Werror=duplicate] error: Found 1 duplicate name(s) in the P4Info
// SHARED: [--Werror=duplicate] error: Found 1 duplicate name(s) in the P4Info
// HEADERS: [--Werror=duplicate] error: Found 1 duplicate name(s) in the P4Info
// INPLACE: [--Werror=duplicate] error: Found 1 duplicate name(s) in the P4Info
