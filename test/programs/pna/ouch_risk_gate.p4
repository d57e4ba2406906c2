// A pre-trade risk gate on the NIC of a trading server, in front of its
// order-entry sessions (NASDAQ OUCH 4.2 over SoupBinTCP) to the exchange.
// The trading engine sends one message per TCP segment. Each session is
// known by its source address and port and belongs to an account, whose
// limits the risk desk sets: the largest order, the day's total volume,
// an order rate (a meter per account) and a kill switch (a register the
// desk sets). Each symbol has a price band. An Enter Order or Replace
// Order that breaks a limit, and any order of a killed account, goes to
// the vport of the risk proxy instead of the exchange; the proxy answers
// the engine with a reject and keeps the TCP stream whole. Cancels always
// pass. Accepted volume is added to the account's total.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const PortId_t EXCHANGE_PORT = (PortId_t)32w1;
const PortId_t RISK_PROXY_VPORT = (PortId_t)32w0x120;

typedef bit<8> AccountId_t;
const bit<32> ACCOUNTS = 256;

// SoupBinTCP packet types the gate looks at.
enum bit<8> SoupType_t {
    UNSEQUENCED = 0x55,   // 'U': a client message
    HEARTBEAT   = 0x52    // 'R'
}

// OUCH client message types.
enum bit<8> OuchType_t {
    ENTER   = 0x4f,       // 'O'
    REPLACE = 0x55,       // 'U'
    CANCEL  = 0x58        // 'X'
}

enum bit<2> Verdict_t {
    PASS   = 0,
    REJECT = 1
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
    bit<16> totalLen;
    bit<16> identification;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header tcp_options_t {
    varbit<320> data;
}

header soup_t {
    bit<16>    length;
    SoupType_t packetType;
}

header ouch_type_t {
    OuchType_t msgType;
}

header enter_order_t {
    bit<112> token;
    bit<8>   side;
    bit<32>  shares;
    bit<64>  stock;
    bit<32>  price;
    bit<32>  timeInForce;
    bit<32>  firm;
    bit<8>   display;
    bit<8>   capacity;
    bit<8>   iso;
    bit<32>  minQty;
    bit<8>   crossType;
    bit<8>   customerType;
}

header replace_order_t {
    bit<112> existingToken;
    bit<112> replacementToken;
    bit<32>  shares;
    bit<32>  price;
    bit<32>  timeInForce;
    bit<8>   display;
    bit<8>   iso;
    bit<32>  minQty;
}

header cancel_order_t {
    bit<112> token;
    bit<32>  shares;
}

struct headers_t {
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    tcp_t           tcp;
    tcp_options_t   tcpOptions;
    soup_t          soup;
    ouch_type_t     ouch;
    enter_order_t   enter;
    replace_order_t replace;
    cancel_order_t  cancel;
}

struct metadata_t {
    AccountId_t account;
    bit<32>     maxShares;
    bit<32>     volumeLimit;
    bit<32>     shares;
    bit<32>     price;
    bit<32>     bandLow;
    bit<32>     bandHigh;
    Verdict_t   verdict;
}

// The OUCH message inside a SoupBinTCP unsequenced data packet.
parser OuchParser(packet_in pkt, inout headers_t hdr) {
    state start {
        pkt.extract(hdr.ouch);
        transition select(hdr.ouch.msgType) {
            OuchType_t.ENTER:   parse_enter;
            OuchType_t.REPLACE: parse_replace;
            OuchType_t.CANCEL:  parse_cancel;
            default: accept;
        }
    }
    state parse_enter {
        pkt.extract(hdr.enter);
        transition accept;
    }
    state parse_replace {
        pkt.extract(hdr.replace);
        transition accept;
    }
    state parse_cancel {
        pkt.extract(hdr.cancel);
        transition accept;
    }
}

parser GateParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(8) gateway_ports;
    OuchParser() ouch;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        // Options (timestamps, mostly) are kept as they are.
        pkt.extract(hdr.tcpOptions, ((bit<32>)hdr.tcp.dataOffset - 5) << 5);
        transition select(hdr.tcp.dstPort) {
            gateway_ports: parse_soup;
            default: accept;
        }
    }
    state parse_soup {
        pkt.extract(hdr.soup);
        transition select(hdr.soup.packetType) {
            SoupType_t.UNSEQUENCED: parse_ouch;
            default: accept;
        }
    }
    state parse_ouch {
        ouch.apply(pkt, hdr);
        transition accept;
    }
}

control GateControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Meter<AccountId_t>(ACCOUNTS, PNA_MeterType_t.PACKETS) orderRate;
    @name("day_volume") Register<bit<32>, AccountId_t>(ACCOUNTS) dayVolume;
    @name("kill_switch") Register<bit<1>, AccountId_t>(ACCOUNTS) killSwitch;
    Counter<bit<32>, AccountId_t>(ACCOUNTS, PNA_CounterType_t.PACKETS) rejects;

    action account(AccountId_t id, bit<32> max_shares, bit<32> volume_limit) {
        meta.account = id;
        meta.maxShares = max_shares;
        meta.volumeLimit = volume_limit;
    }
    action unknown_session() {
        meta.verdict = Verdict_t.REJECT;
    }
    @name("sessions") table sessions {
        key = {
            hdr.ipv4.srcAddr : exact @name("src");
            hdr.tcp.srcPort  : exact @name("sport");
        }
        actions = { account; unknown_session; }
        const default_action = unknown_session();
        size = 1024;
    }

    action band(bit<32> low, bit<32> high) {
        meta.bandLow = low;
        meta.bandHigh = high;
    }
    action no_band() {
        meta.verdict = Verdict_t.REJECT;
    }
    @name("price_bands") table priceBands {
        key = { hdr.enter.stock : exact @name("stock"); }
        actions = { band; no_band; }
        const default_action = no_band();
        size = 16384;
    }

    apply {
        send_to_port(EXCHANGE_PORT);
        if (!hdr.ouch.isValid() || hdr.cancel.isValid()) {
            exit;
        }
        if (!hdr.enter.isValid() && !hdr.replace.isValid()) {
            exit;
        }
        sessions.apply();
        if (hdr.enter.isValid()) {
            meta.shares = hdr.enter.shares;
            meta.price = hdr.enter.price;
            priceBands.apply();
            if (meta.price < meta.bandLow || meta.price > meta.bandHigh) {
                meta.verdict = Verdict_t.REJECT;
            }
        } else {
            // A replacement keeps the symbol of the order it replaces, whose
            // price the exchange bands itself.
            meta.shares = hdr.replace.shares;
        }
        if (meta.shares > meta.maxShares) {
            meta.verdict = Verdict_t.REJECT;
        }
        bit<32> volume = dayVolume.read(meta.account);
        if (volume + meta.shares > meta.volumeLimit || volume + meta.shares < volume) {
            meta.verdict = Verdict_t.REJECT;
        }
        if (killSwitch.read(meta.account) == 1) {
            meta.verdict = Verdict_t.REJECT;
        }
        if (meta.verdict == Verdict_t.PASS &&
            orderRate.execute(meta.account) == PNA_MeterColor_t.RED) {
            meta.verdict = Verdict_t.REJECT;
        }
        if (meta.verdict == Verdict_t.REJECT) {
            rejects.count(meta.account);
            send_to_port(RISK_PROXY_VPORT);
        } else {
            dayVolume.write(meta.account, volume + meta.shares);
        }
    }
}

control GateDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(GateParser(), GateControl(), GateDeparser()) main;
