// A calculator protocol answered by the NIC itself, after the classic
// tutorial exercise. A request is an Ethernet frame of EtherType 0x1234
// whose header starts with the magic "P4" and version 1, then an operation
// code (an ASCII character) and two 32-bit operands. The NIC works the
// result out, writes it into the header and sends the frame back where it
// came from with its addresses swapped. A frame with a wrong magic or
// version, or an operation the table does not know, is dropped; anything
// that is not the protocol goes to the host. A counter counts the requests
// per operation code.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_CALC = 0x1234;
const bit<8>  CALC_P = 0x50;   // 'P'
const bit<8>  CALC_4 = 0x34;   // '4'
const bit<8>  CALC_VERSION = 0x01;

const bit<8> OP_PLUS  = 0x2b;  // '+'
const bit<8> OP_MINUS = 0x2d;  // '-'
const bit<8> OP_AND   = 0x26;  // '&'
const bit<8> OP_OR    = 0x7c;  // '|'
const bit<8> OP_XOR   = 0x5e;  // '^'
const bit<8> OP_SHL   = 0x3c;  // '<'
const bit<8> OP_SHR   = 0x3e;  // '>'

const PortId_t HOST_PORT = (PortId_t)32w0xf0;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header calc_t {
    bit<8>  p;
    bit<8>  four;
    bit<8>  version;
    bit<8>  op;
    bit<32> operandA;
    bit<32> operandB;
    bit<32> res;
}

struct headers_t {
    ethernet_t ethernet;
    calc_t     calc;
}

struct metadata_t {
    bool malformed;
}

parser CalcParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.malformed = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_CALC: check_calc;
            default: accept;
        }
    }
    // The magic and the version are looked at before the header is taken,
    // so that a foreign frame of the same EtherType is not half-parsed.
    state check_calc {
        transition select(pkt.lookahead<bit<24>>()) {
            CALC_P ++ CALC_4 ++ CALC_VERSION: parse_calc;
            default: bad_calc;
        }
    }
    state bad_calc {
        meta.malformed = true;
        transition accept;
    }
    state parse_calc {
        pkt.extract(hdr.calc);
        transition accept;
    }
}

control CalcControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) requests;

    // Answers with the result and sends the frame back to the asker.
    action reply(bit<32> value) {
        hdr.calc.res = value;
        bit<48> asker = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = asker;
        send_to_port(istd.input_port);
    }
    action do_add()      { reply(hdr.calc.operandA + hdr.calc.operandB); }
    action do_subtract() { reply(hdr.calc.operandA - hdr.calc.operandB); }
    action do_and()      { reply(hdr.calc.operandA & hdr.calc.operandB); }
    action do_or()       { reply(hdr.calc.operandA | hdr.calc.operandB); }
    action do_xor()      { reply(hdr.calc.operandA ^ hdr.calc.operandB); }
    // Shifts take the count from the low five bits of the second operand.
    action do_shift_left()  { reply(hdr.calc.operandA << hdr.calc.operandB[4:0]); }
    action do_shift_right() { reply(hdr.calc.operandA >> hdr.calc.operandB[4:0]); }
    action refuse() { drop_packet(); }

    table calculate {
        key = { hdr.calc.op : exact; }
        actions = { do_add; do_subtract; do_and; do_or; do_xor;
                    do_shift_left; do_shift_right; refuse; }
        const entries = {
            OP_PLUS  : do_add();
            OP_MINUS : do_subtract();
            OP_AND   : do_and();
            OP_OR    : do_or();
            OP_XOR   : do_xor();
            OP_SHL   : do_shift_left();
            OP_SHR   : do_shift_right();
        }
        const default_action = refuse();
    }

    apply {
        if (hdr.calc.isValid()) {
            requests.count(hdr.calc.op);
            calculate.apply();
        } else if (meta.malformed) {
            drop_packet();
        } else {
            send_to_port(HOST_PORT);
        }
    }
}

control CalcDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.calc);
    }
}

PNA_NIC(CalcParser(), CalcControl(), CalcDeparser()) main;
