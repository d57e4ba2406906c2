// REQUIRES: p4include, pna-backend
// An architecture file of the program's own may name the constructor
// parameters of the NIC's externs otherwise than the target reads them (the
// size, the bounds, the algorithm): each such instance is reported as a
// mismatch with the model at the instance, and no pipeline description is
// written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: sed -E -e 's/Counter\(bit<32> n_counters/Counter(bit<32> cells/' -e 's/Meter\(bit<32> n_meters/Meter(bit<32> cells/' -e 's/Register\(bit<32> size/Register(bit<32> cells/' -e 's/Random\(T min/Random(T low/' -e 's/Hash\(PNA_HashAlgorithm_t algo/Hash(PNA_HashAlgorithm_t kind/' -e 's/ActionProfile\(bit<32> size/ActionProfile(bit<32> cells/' -e 's/ActionSelector\(PNA_HashAlgorithm_t algo, bit<32> size/ActionSelector(PNA_HashAlgorithm_t algo, bit<32> cells/' %p4include/pna.p4 > %t/own-pna.p4
// RUN: %not %qzm-pna -I %t -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefixes=CHECK,BOTH --implicit-check-not=error: --implicit-check-not=Bug %s < %t/err.txt
// The control-plane description reads the sizes too, and stops first.
// RUN: %not %qzm-pna -I %t -o %t/out.json --p4runtime-files %t/p4info.txt %s 2> %t/p4rt.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefix=BOTH --implicit-check-not=error: --implicit-check-not=Bug %s < %t/p4rt.txt
#include <core.p4>
#include "own-pna.p4"

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; PNA_MeterColor_t c; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    // BOTH: architecture-constructors.p4([[# @LINE+1]]): [--Werror=Target model error] error: Counter: expected a constructor parameter n_counters
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS) counter;
    // BOTH: architecture-constructors.p4([[# @LINE+1]]): [--Werror=Target model error] error: Meter: expected a constructor parameter n_meters
    Meter<bit<8>>(8, PNA_MeterType_t.PACKETS) meter;
    // CHECK: architecture-constructors.p4([[# @LINE+1]]): [--Werror=Target model error] error: Random: expected a constructor parameter min
    Random<bit<8>>(1, 9) random;
    // BOTH: architecture-constructors.p4([[# @LINE+1]]): [--Werror=Target model error] error: Register: expected a constructor parameter size
    Register<bit<8>, bit<8>>(8) register;
    // CHECK: architecture-constructors.p4([[# @LINE+1]]): [--Werror=Target model error] error: Hash: expected a constructor parameter algo
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC16) hash;
    // BOTH: architecture-constructors.p4([[# @LINE+1]]): [--Werror=Target model error] error: ActionProfile: expected a constructor parameter size
    ActionProfile(16) profile;
    // BOTH: architecture-constructors.p4([[# @LINE+1]]): [--Werror=Target model error] error: ActionSelector: expected a constructor parameter size
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 8) sel;
    action set(bit<8> v) { meta.x = v; }
    table profiled {
        key = { hdr.h.a : exact; }
        actions = { set; NoAction; }
        pna_implementation = profile;
    }
    table selected {
        key = { hdr.h.a : exact; meta.x : selector; }
        actions = { set; NoAction; }
        pna_implementation = sel;
    }
    apply {
        profiled.apply();
        selected.apply();
        counter.count(hdr.h.a);
        meta.c = meter.execute(hdr.h.a);
        meta.x = random.read();
        register.write(hdr.h.a, meta.x);
        hdr.h.a = hash.get_hash(hdr.h.a);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
