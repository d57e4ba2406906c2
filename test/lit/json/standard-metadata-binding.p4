// REQUIRES: p4include, pna-backend
// The standard metadata are the parameters the package binds as such, by
// place in the main blocks: one whose type is a typedef of a standard type
// reads the NIC's instance all the same, and the program's own metadata
// whose type is a standard one is a struct of its own, in the scalars,
// apart from the NIC's instance of that type.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DTYPEDEF -o %t/typedef.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/typedef.json
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); [print('set', json.dumps(o['parameters'])) for s in j['parsers'][0]['parse_states'] for o in s['parser_ops'] if o['op'] == 'set']; [print(p['op'], json.dumps(p['parameters'])) for a in j['actions'] for p in a['primitives']]" %t/typedef.json | FileCheck --check-prefix=TYPEDEF %s
// RUN: %qzm-pna -DOWN -o %t/own.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/own.json
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); [print('set', json.dumps(o['parameters'])) for s in j['parsers'][0]['parse_states'] for o in s['parser_ops'] if o['op'] == 'set']; [print(p['op'], json.dumps(p['parameters'])) for a in j['actions'] for p in a['primitives']]" %t/own.json | FileCheck --check-prefix=OWN %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; }

#ifdef TYPEDEF
struct meta_t { PortId_t inport; }
typedef pna_main_parser_input_metadata_t pistd_t;
typedef pna_main_input_metadata_t istd_t;
typedef pna_main_output_metadata_t ostd_t;
#define MM meta_t
#define PISTD pistd_t
#define ISTD istd_t
#define OSTD ostd_t
#else
#define MM pna_main_input_metadata_t
#define PISTD pna_main_parser_input_metadata_t
#define ISTD pna_main_input_metadata_t
#define OSTD pna_main_output_metadata_t
#endif

parser P(packet_in pkt, out headers_t hdr, inout MM meta, in PISTD istd) {
    state start {
        pkt.extract(hdr.h);
#ifdef TYPEDEF
        meta.inport = istd.input_port;
#else
        meta.class_of_service = (ClassOfService_t) 7;
#endif
        transition accept;
    }
}

control C(inout headers_t hdr, inout MM meta, in ISTD istd, inout OSTD ostd) {
    apply {
#ifdef TYPEDEF
        hdr.h.a = (bit<8>) (ClassOfServiceUint_t) istd.class_of_service;
#else
        meta.input_port = (PortId_t) 5;
        hdr.h.a = (bit<8>) (ClassOfServiceUint_t) meta.class_of_service;
#endif
        send_to_port(istd.input_port);
    }
}

control D(packet_out pkt, inout headers_t hdr, in MM meta, in OSTD ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// TYPEDEF: set [{"type": "field", "value": ["scalars", "meta_t.inport"]}, {"type": "field", "value": ["pna_main_parser_input_metadata", "input_port"]}]
// TYPEDEF: assign [{"type": "field", "value": ["h", "a"]}, {{.*}} ["pna_main_input_metadata", "class_of_service"]{{.*}}
// TYPEDEF-NEXT: send_to_port [{"type": "field", "value": ["pna_main_input_metadata", "input_port"]}]

// OWN: set [{"type": "field", "value": ["scalars", "pna_main_input_metadata_t.class_of_service"]}, {"type": "hexstr", "value": "0x07"}]
// OWN: assign [{"type": "field", "value": ["scalars", "pna_main_input_metadata_t.input_port"]}, {"type": "hexstr", "value": "0x00000005"}]
// OWN-NEXT: assign [{"type": "field", "value": ["h", "a"]}, {{.*}} ["scalars", "pna_main_input_metadata_t.class_of_service"]{{.*}}
// OWN-NEXT: send_to_port [{"type": "field", "value": ["pna_main_input_metadata", "input_port"]}]
