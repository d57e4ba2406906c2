// REQUIRES: p4include, pna-backend
// The base and the maximum of get_hash are numbers to the target, which adds
// the one and takes the hash modulo the other: a boolean (a constant or a
// field), a header or a structure there is refused at the argument, and
// nothing is written. A maximum of `false` is refused so too, not taken
// modulo. A bit<> base and maximum are written as values.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DBOOLS -o %t/out.json %s 2> %t/bools.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefix=BOOLS --implicit-check-not=error: %s < %t/bools.txt
// RUN: %not %qzm-pna -DFALSE -o %t/out.json %s 2> %t/false.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefix=FALSE --implicit-check-not=error: %s < %t/false.txt
// RUN: %not %qzm-pna -DFLAG -o %t/out.json %s 2> %t/flag.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefix=FLAG --implicit-check-not=error: %s < %t/flag.txt
// RUN: %not %qzm-pna -DHEADER -o %t/out.json %s 2> %t/header.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefix=HEADER --implicit-check-not=error: %s < %t/header.txt
// RUN: %not %qzm-pna -DSTRUCT -o %t/out.json %s 2> %t/struct.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefix=STRUCT --implicit-check-not=error: %s < %t/struct.txt
// RUN: %qzm-pna -o %t/ok.json %s 2> %t/ok.txt
// RUN: test ! -s %t/ok.txt
// RUN: %veska-json-check %t/ok.json
// RUN: python3 -c "import json, sys; [print(p['op'], json.dumps(p['parameters'][2]), json.dumps(p['parameters'][4])) for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives'] if p['op'] == '_Hash_get_hash_mod']" %t/ok.json | FileCheck --check-prefix=OK %s
// OK: _Hash_get_hash_mod {"type": "hexstr", "value": "0x0003"} {"type": "field", "value": ["scalars", "{{[^"]*}}"]}
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> c; bit<16> d; }
struct pair_t { bit<8> x; bit<8> y; }
struct headers_t { h_t h; }
struct meta_t { bit<16> m; bit<16> r; bool flag; pair_t pr; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h;
    apply {
#if defined(BOOLS)
        meta.r = h.get_hash(false, hdr.h.c, true);
// BOOLS: hash-base-maximum-numbers.p4([[#@LINE-1]]): [--Werror=target-error] error: false: the base of get_hash must be a bit<> or int<> value on this target
// BOOLS: hash-base-maximum-numbers.p4([[#@LINE-2]]): [--Werror=target-error] error: true: the maximum of get_hash must be a bit<> or int<> value on this target
#elif defined(FALSE)
        meta.r = h.get_hash(false, hdr.h.c, false);
// FALSE: hash-base-maximum-numbers.p4([[#@LINE-1]]): [--Werror=target-error] error: false: the base of get_hash must be a bit<> or int<> value on this target
// FALSE: hash-base-maximum-numbers.p4([[#@LINE-2]]): [--Werror=target-error] error: false: the maximum of get_hash must be a bit<> or int<> value on this target
#elif defined(FLAG)
        meta.r = h.get_hash(meta.flag, hdr.h.c, meta.flag);
// FLAG: hash-base-maximum-numbers.p4([[#@LINE-1]]): [--Werror=target-error] error: meta.flag: the base of get_hash
// FLAG: hash-base-maximum-numbers.p4([[#@LINE-2]]): [--Werror=target-error] error: meta.flag: the maximum of get_hash
#elif defined(HEADER)
        meta.r = h.get_hash(hdr.h, hdr.h.c, hdr.h);
// HEADER: hash-base-maximum-numbers.p4([[#@LINE-1]]): [--Werror=target-error] error: hdr.h: the base of get_hash
// HEADER: hash-base-maximum-numbers.p4([[#@LINE-2]]): [--Werror=target-error] error: hdr.h: the maximum of get_hash
#elif defined(STRUCT)
        meta.r = h.get_hash(meta.pr, hdr.h.c, meta.pr);
// STRUCT: hash-base-maximum-numbers.p4([[#@LINE-1]]): [--Werror=target-error] error: meta.pr: the base of get_hash
// STRUCT: hash-base-maximum-numbers.p4([[#@LINE-2]]): [--Werror=target-error] error: meta.pr: the maximum of get_hash
#else
        meta.r = h.get_hash(16w3, hdr.h.c, meta.m);
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
