// REQUIRES: p4include, pna-backend
// Constant entries are written at the key's width, as the target holds the
// field: a value too wide for its key (warned about) is cut to the key's
// width, as an assignment would cut it. A range whose start is above its
// end matches nothing; the target refuses such an entry, and so it is
// refused here, and no pipeline description is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: FileCheck --check-prefix=WARN --implicit-check-not=error: %s < %t/err.txt
// WARN: warning: 8w300: value does not fit in 8 bits
// RUN: python3 -c "import json, sys; [print(k) for t in json.load(open(sys.argv[1]))['pipelines'][0]['tables'] for e in t.get('entries', []) for k in e['match_key']]" %t/out.json | FileCheck %s
// CHECK: {'match_type': 'exact', 'key': '0x2c'}
// CHECK-NEXT: {'match_type': 'range', 'start': '0x0010', 'end': '0x1000'}
// RUN: %not %qzm-pna -DEMPTY -o %t/empty.json %s 2> %t/empty.txt
// RUN: test ! -e %t/empty.json
// RUN: FileCheck --check-prefix=EMPTY --implicit-check-not=error: %s < %t/empty.txt
// EMPTY: error: 200 .. 100: the range is empty: its start is above its end
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<8> v) { hdr.h.a = v; }
    table t {
        key = { hdr.h.a : exact; hdr.h.b : range; }
        actions = { mark; NoAction; }
        const entries = {
            (300, 16 .. 4096) : mark(1);
#ifdef EMPTY
            (1, 200 .. 100) : mark(2);
#endif
        }
    }
    apply { t.apply(); send_to_port((PortId_t)0); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
