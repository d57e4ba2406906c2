// REQUIRES: p4include
// An annotation of which the P4Info holds one value, given twice on one
// object with different values, is refused: the control plane would see
// one of them (the first @name or @id, the last @brief) and lose the other.
// The same value given twice is accepted.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DNAMES --p4runtime-files %t/n.txtpb %s 2>&1 | FileCheck --check-prefix=NAMES --implicit-check-not=error: %s
// RUN: %not %qzm-pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %qzm-pna -DSAME --p4runtime-files %t/s.txtpb %s 2>&1 | FileCheck --check-prefix=SAME --allow-empty %s
// RUN: FileCheck --check-prefix=SAMEINFO %s < %t/s.txtpb
// SAME-NOT: {{error|warning}}:
#include <core.p4>
#include <pna.p4>

#ifdef SAME
@controller_header("packet_in") @controller_header("packet_in")
header pin_t { bit<8> port; }
@p4runtime_translation("example.org/Tag_t", 16) @p4runtime_translation("example.org/Tag_t", 0x10)
type bit<12> Tag_t;
#else
// CHECK-DAG: annotation-given-twice.p4([[#@LINE+1]]): [--Werror=duplicate] error: @controller_header is given twice, with different values
@controller_header("packet_in") @controller_header("packet_out")
header pin_t { bit<8> port; }
// CHECK-DAG: annotation-given-twice.p4([[#@LINE+1]]): [--Werror=duplicate] error: @p4runtime_translation is given twice, with different values
@p4runtime_translation("example.org/Tag_t", 16) @p4runtime_translation("example.org/Tag_t", 32)
type bit<12> Tag_t;
#endif
header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; pin_t pin; }
struct meta_t { Tag_t tag; }
parser P(packet_in pkt, out headers_t h, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(SAME)
    @name("act") @name("act") @brief("b") @brief("b")
    action a(@id(4) @id(0x4) Tag_t v) { m.tag = v; }
    @id(3) @id(3) @max_group_size(4) @max_group_size(4)
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 16, 10) sel;
    table t {
        key = { h.eth.type : exact @id(7) @id(7); h.eth.src : selector; }
        actions = { a; }
        pna_implementation = sel;
    }
#elif defined(NAMES)
    // NAMES: annotation-given-twice.p4([[#@LINE+1]]): [--Werror=duplicate] error: @name is given twice, with different values
    @name("first") @name("second") action a(Tag_t v) { m.tag = v; }
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 16, 10) sel;
    table t {
        // NAMES: annotation-given-twice.p4([[#@LINE+1]]): [--Werror=duplicate] error: @name is given twice, with different values
        key = { h.eth.type : exact @name("k1") @name("k2"); h.eth.src : selector; }
        actions = { a; }
        pna_implementation = sel;
    }
#else
    // CHECK-DAG: annotation-given-twice.p4([[#@LINE+2]]): [--Werror=duplicate] error: @brief is given twice, with different values
    // CHECK-DAG: annotation-given-twice.p4([[#@LINE+1]]): [--Werror=duplicate] error: @description is given twice, with different values
    @brief("one") @brief("two") @description("d1") @description("d2")
    // CHECK-DAG: annotation-given-twice.p4([[#@LINE+1]]): [--Werror=duplicate] error: @id is given twice, with different values
    action a(@id(4) @id(5) Tag_t v) { m.tag = v; }
    // CHECK-DAG: annotation-given-twice.p4([[#@LINE+2]]): [--Werror=duplicate] error: @id is given twice, with different values
    // CHECK-DAG: annotation-given-twice.p4([[#@LINE+1]]): [--Werror=duplicate] error: @max_group_size is given twice, with different values
    @id(3) @id(4) @max_group_size(4) @max_group_size(5)
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 16, 10) sel;
    table t {
        // CHECK-DAG: annotation-given-twice.p4([[#@LINE+1]]): [--Werror=duplicate] error: @id is given twice, with different values
        key = { h.eth.type : exact @id(7) @id(8); h.eth.src : selector; }
        actions = { a; }
        pna_implementation = sel;
    }
#endif
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); pkt.emit(h.pin); }
}
#ifdef SAME
@pkginfo(name="prog") @pkginfo(name="prog")
#else
// CHECK-DAG: annotation-given-twice.p4([[#@LINE+1]]): [--Werror=duplicate] error: @pkginfo is given twice, with different values
@pkginfo(name="prog") @pkginfo(version="2")
#endif
PNA_NIC(P(), C(), D()) main;

// SAMEINFO:       name: "prog"
// SAMEINFO:       id: 7
// SAMEINFO:       name: "C.act"
// SAMEINFO:       brief: "b"
// SAMEINFO:       id: 4
// SAMEINFO:       id: 285212675
// SAMEINFO:       max_group_size: 4
// SAMEINFO:       name: "packet_in"
// SAMEINFO:       uri: "example.org/Tag_t"
