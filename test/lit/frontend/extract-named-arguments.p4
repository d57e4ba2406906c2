// REQUIRES: p4include, pna-backend
// The header of extract is its first parameter, whatever the order of the
// named arguments: reversed, they give the pipeline of the positional call,
// and a wrong header is refused at its own argument.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DNAMED -o %t/named.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -o %t/positional.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: python3 -c "import json, sys; ops = [json.load(open(f))['parsers'][0]['parse_states'][0]['parser_ops'] for f in sys.argv[1:]]; strip = lambda o: {k: strip(v) for k, v in o.items() if k != 'source_info'} if isinstance(o, dict) else [strip(v) for v in o] if isinstance(o, list) else o; sys.exit(strip(ops[0]) != strip(ops[1]))" %t/named.json %t/positional.json
// RUN: %not %qzm-pna -DWRONG -o %t/wrong.json %s 2>&1 | FileCheck --check-prefix=WRONG --implicit-check-not=error: %s
// WRONG: extract-named-arguments.p4([[# @LINE + 15]]): [--Werror=type-error] error: variableSizeHeader = hdr.eth: argument should contain a varbit field
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header opt_t { bit<8> len; varbit<320> data; }
struct H { eth_t eth; opt_t opt; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
#if defined(NAMED)
        pkt.extract(variableFieldSizeInBits = (bit<32>) hdr.eth.type, variableSizeHeader = hdr.opt);
#elif defined(WRONG)
        pkt.extract(variableFieldSizeInBits = 32w16, variableSizeHeader = hdr.eth);
#else
        pkt.extract(hdr.opt, (bit<32>) hdr.eth.type);
#endif
        transition accept;
    }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
