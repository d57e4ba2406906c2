// Multipath TCP subflow steering on the NIC of a server that spreads its
// connections over worker vports. A plain hash of the addresses and ports
// sends the subflows of one MPTCP connection to different workers, since
// every subflow has its own 5-tuple. The workers therefore pick their keys
// so that the top octet of the connection token names the worker; the NIC
// reads the token of an MP_JOIN SYN and steers the new subflow to that
// worker, and remembers the choice for the subflow's later segments in a
// register indexed by a hash of its 5-tuple.
//
// The parser walks the TCP options (a header union stack) with lookahead,
// telling MSS, window scale, SACK-permitted, timestamps and the MPTCP
// subtypes apart; the rest are skipped as variable-length options.
// MP_CAPABLE of a version the workers do not speak is turned into an
// experimental option the server ignores, so that the connection falls
// back to plain TCP; the MSS of a SYN is clamped to the service's ceiling.
// Both edits fix the TCP checksum incrementally.
#include <core.p4>
#include <pna.p4>

#define MAX_OPTS 10

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  OPT_MPTCP = 30;
const bit<8>  OPT_EXPERIMENT = 253;

const bit<4> MP_CAPABLE = 0;
const bit<4> MP_JOIN = 1;
const bit<4> MP_FASTCLOSE = 7;

const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t DEFAULT_VPORT = (PortId_t) 32w0x100;

typedef bit<12> FlowSlot_t;
const bit<32> FLOW_SLOTS = 4096;
const bit<16> JOIN_LIMIT = 8;

error { BadTcpOffset, BadOptionLength }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    bit<128> srcAddr; bit<128> dstAddr;
}

header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seqNo; bit<32> ackNo;
    bit<4>  dataOffset; bit<4> reserved;
    bit<1>  cwr; bit<1> ece; bit<1> urg; bit<1> ack; bit<1> psh; bit<1> rst; bit<1> syn; bit<1> fin;
    bit<16> window; bit<16> checksum; bit<16> urgentPtr;
}

header opt_byte_t  { bit<8> kind; }                       // EOL, NOP
header opt_mss_t   { bit<8> kind; bit<8> len; bit<16> mss; }
header opt_ws_t    { bit<8> kind; bit<8> len; bit<8> shift; }
header opt_sackp_t { bit<8> kind; bit<8> len; }
header opt_ts_t    { bit<8> kind; bit<8> len; bit<32> tsVal; bit<32> tsEcr; }
// MP_CAPABLE of a SYN (version 1) and with one key (version 0 SYN, SYN/ACK).
header opt_mpc_t   { bit<8> kind; bit<8> len; bit<4> subtype; bit<4> version; bit<8> flags; }
header opt_mpc_key_t {
    bit<8> kind; bit<8> len; bit<4> subtype; bit<4> version; bit<8> flags; bit<64> key;
}
header opt_join_syn_t {
    bit<8> kind; bit<8> len; bit<4> subtype; bit<3> flags; bit<1> backup;
    bit<8> addrId; bit<32> token; bit<32> nonce;
}
header opt_other_t { bit<8> kind; bit<8> len; varbit<304> data; }

header_union tcp_opt_t {
    opt_byte_t     single;
    opt_mss_t      mss;
    opt_ws_t       ws;
    opt_sackp_t    sackp;
    opt_ts_t       ts;
    opt_mpc_t      mpc;
    opt_mpc_key_t  mpcKey;
    opt_join_syn_t join;
    opt_other_t    other;
}

struct headers_t {
    ethernet_t          ethernet;
    ipv4_t              ipv4;
    ipv6_t              ipv6;
    tcp_t               tcp;
    tcp_opt_t[MAX_OPTS] opts;
}

struct metadata_t {
    bit<16> optBytes;        // option bytes the header still holds
    bool    hasMpc;
    bit<4>  mpcVersion;
    bit<4>  mpcIndex;
    bit<4>  optIndex;
    bool    hasJoin;
    bit<32> joinToken;
    bool    closing;         // MP_FASTCLOSE seen
    bit<128> srcAddr;        // the addresses of either family, IPv4 ones
    bit<128> dstAddr;        // zero-extended: what the hashes take
}

parser SteerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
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
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            PROTO_TCP: parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.BadTcpOffset);
        meta.optBytes = ((bit<16>) hdr.tcp.dataOffset - 5) << 2;
        transition next_option;
    }
    state next_option {
        transition select(meta.optBytes, pkt.lookahead<bit<8>>()) {
            (0, _): accept;
            (_, 0): accept;                 // end of option list
            (_, 1): parse_single;
            (_, 2): parse_mss;
            (_, 3): parse_ws;
            (_, 4): parse_sackp;
            (_, 8): parse_ts;
            (_, OPT_MPTCP): parse_mptcp;
            default: parse_other;
        }
    }
    state parse_single {
        pkt.extract(hdr.opts.next.single);
        meta.optBytes = meta.optBytes - 1;
        transition step;
    }
    state parse_mss   { pkt.extract(hdr.opts.next.mss);   meta.optBytes = meta.optBytes - 4;  transition step; }
    state parse_ws    { pkt.extract(hdr.opts.next.ws);    meta.optBytes = meta.optBytes - 3;  transition step; }
    state parse_sackp { pkt.extract(hdr.opts.next.sackp); meta.optBytes = meta.optBytes - 2;  transition step; }
    state parse_ts    { pkt.extract(hdr.opts.next.ts);    meta.optBytes = meta.optBytes - 10; transition step; }
    state parse_mptcp {
        bit<24> head = pkt.lookahead<bit<24>>();
        transition select(head[15:8], head[7:4]) {
            (4, MP_CAPABLE):  parse_mpc;
            (12, MP_CAPABLE): parse_mpc_key;
            (12, MP_JOIN):    parse_join_syn;
            (_, MP_FASTCLOSE): parse_fastclose;
            default: parse_other;
        }
    }
    state parse_mpc {
        bit<24> head = pkt.lookahead<bit<24>>();
        meta.hasMpc = true;
        meta.mpcVersion = head[3:0];
        meta.mpcIndex = meta.optIndex;
        pkt.extract(hdr.opts.next.mpc);
        meta.optBytes = meta.optBytes - 4;
        transition step;
    }
    state parse_mpc_key {
        bit<24> head = pkt.lookahead<bit<24>>();
        meta.hasMpc = true;
        meta.mpcVersion = head[3:0];
        meta.mpcIndex = meta.optIndex;
        pkt.extract(hdr.opts.next.mpcKey);
        meta.optBytes = meta.optBytes - 12;
        transition step;
    }
    state parse_join_syn {
        bit<64> head = pkt.lookahead<bit<64>>();
        meta.hasJoin = true;
        meta.joinToken = head[31:0];
        pkt.extract(hdr.opts.next.join);
        meta.optBytes = meta.optBytes - 12;
        transition step;
    }
    state parse_fastclose {
        meta.closing = true;
        transition parse_other;
    }
    state parse_other {
        bit<16> head = pkt.lookahead<bit<16>>();
        verify(head[7:0] >= 2 && (bit<16>) head[7:0] <= meta.optBytes, error.BadOptionLength);
        pkt.extract(hdr.opts.next.other, (bit<32>) (head[7:0] - 2) << 3);
        meta.optBytes = meta.optBytes - (bit<16>) head[7:0];
        transition step;
    }
    state step {
        meta.optIndex = meta.optIndex + 1;
        transition select(meta.optIndex) {
            MAX_OPTS: accept;               // the rest stays in the payload
            default: next_option;
        }
    }
}

// One's complement update of a checksum for a 16-bit word that changed.
void csum_replace(inout bit<16> csum, in bit<16> old_word, in bit<16> new_word) {
    bit<17> sum = (bit<17>) ~csum + (bit<17>) ~old_word + (bit<17>) new_word;
    bit<16> folded = sum[15:0] + (bit<16>) sum[16:16];
    csum = ~folded;
}

// Lowers an MSS option to the ceiling.
control ClampMss(inout tcp_opt_t opt, inout bit<16> csum, in bit<16> ceiling) {
    apply {
        if (opt.mss.isValid() && opt.mss.mss > ceiling) {
            csum_replace(csum, opt.mss.mss, ceiling);
            opt.mss.mss = ceiling;
        }
    }
}

// Renames an MP_CAPABLE option into an experimental one.
control Downgrade(inout tcp_opt_t opt, inout bit<16> csum) {
    apply {
        if (opt.mpc.isValid()) {
            csum_replace(csum, opt.mpc.kind ++ opt.mpc.len, OPT_EXPERIMENT ++ opt.mpc.len);
            opt.mpc.kind = OPT_EXPERIMENT;
        } else if (opt.mpcKey.isValid()) {
            csum_replace(csum, opt.mpcKey.kind ++ opt.mpcKey.len, OPT_EXPERIMENT ++ opt.mpcKey.len);
            opt.mpcKey.kind = OPT_EXPERIMENT;
        }
    }
}

control SteerControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) service_traffic;
    Register<bit<8>, FlowSlot_t>(FLOW_SLOTS) subflow_worker;     // worker + 1
    // Joins per token bucket; the workers clear a bucket when its
    // connection ends, and a connection past the limit (the eight subflows
    // a Linux host allows) is handed to the slow path.
    Register<bit<16>, FlowSlot_t>(FLOW_SLOTS) joins_per_token;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) slot_hash;
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC32) worker_hash;
    ClampMss() clamp;
    Downgrade() downgrade;

    bit<32> worker_base = 0;
    bit<8>  workers = 1;
    bit<16> mss_ceiling = 1460;
    bit<8>  worker = 0;
    FlowSlot_t slot = 0;

    action set_service(bit<32> base, bit<8> count, bit<16> mss) {
        service_traffic.count();
        worker_base = base;
        workers = count;
        mss_ceiling = mss;
    }
    action no_service() { service_traffic.count(); }
    table services {
        key = {
            hdr.tcp.dstPort   : range @name("port");
            meta.dstAddr      : ternary @name("address");
        }
        actions = { set_service; no_service; }
        const default_action = no_service();
        pna_direct_counter = service_traffic;
        size = 256;
    }

    action owned_by(bit<8> index) { worker = index; }
    action unknown_owner() { worker = 0; }
    table token_owners {
        key = { meta.joinToken[31:24] : exact @name("token_prefix"); }
        actions = { owned_by; unknown_owner; }
        const default_action = unknown_owner();
        size = 256;
    }

    action keep_mptcp() {}
    action fall_back() {}
    table mptcp_versions {
        key = { meta.mpcVersion : range @name("version"); }
        actions = { keep_mptcp; fall_back; }
        const default_action = keep_mptcp();
        // The workers speak version 1 only.
        const entries = {
            0 .. 0  : fall_back();
            2 .. 15 : fall_back();
        }
        size = 8;
    }

    action pick_by_hash() {
        worker = worker_hash.get_hash(8w0,
            { meta.srcAddr, hdr.tcp.srcPort, hdr.tcp.dstPort },
            workers);
    }

    apply {
        if (!hdr.tcp.isValid() || istd.parser_error != error.NoError) {
            send_to_port(istd.input_port == UPLINK ? DEFAULT_VPORT : UPLINK);
            return;
        }
        if (istd.input_port != UPLINK) {
            send_to_port(UPLINK);
            return;
        }
        if (hdr.ipv4.isValid()) {
            meta.srcAddr = (bit<128>) hdr.ipv4.srcAddr;
            meta.dstAddr = (bit<128>) hdr.ipv4.dstAddr;
        } else {
            meta.srcAddr = hdr.ipv6.srcAddr;
            meta.dstAddr = hdr.ipv6.dstAddr;
        }
        if (!services.apply().hit) {
            send_to_port(DEFAULT_VPORT);
            return;
        }
        slot = (FlowSlot_t) slot_hash.get_hash({ meta.srcAddr, meta.dstAddr,
                                                 hdr.tcp.srcPort, hdr.tcp.dstPort });
        if (hdr.tcp.syn == 1 && hdr.tcp.ack == 0) {
            if (meta.hasJoin) {
                token_owners.apply();
                FlowSlot_t bucket = meta.joinToken[11:0];
                bit<16> joins = joins_per_token.read(bucket) + 1;
                joins_per_token.write(bucket, joins);
                if (joins > JOIN_LIMIT) {
                    send_to_port(DEFAULT_VPORT);
                    return;
                }
            } else {
                pick_by_hash();
                if (meta.hasMpc) {
                    switch (mptcp_versions.apply().action_run) {
                        // MP_CAPABLE follows the MSS and perhaps a NOP:
                        // only the first three places are looked at.
                        fall_back: {
                            if (meta.mpcIndex == 0) {
                                downgrade.apply(hdr.opts[0], hdr.tcp.checksum);
                            } else if (meta.mpcIndex == 1) {
                                downgrade.apply(hdr.opts[1], hdr.tcp.checksum);
                            } else if (meta.mpcIndex == 2) {
                                downgrade.apply(hdr.opts[2], hdr.tcp.checksum);
                            }
                        }
                        keep_mptcp: {}
                    }
                }
            }
            clamp.apply(hdr.opts[0], hdr.tcp.checksum, mss_ceiling);
            clamp.apply(hdr.opts[1], hdr.tcp.checksum, mss_ceiling);
            subflow_worker.write(slot, worker + 1);
        } else {
            bit<8> remembered = subflow_worker.read(slot);
            if (remembered == 0) {
                pick_by_hash();
            } else {
                worker = remembered - 1;
            }
            if (hdr.tcp.rst == 1 || meta.closing) {
                subflow_worker.write(slot, 0);
            }
        }
        send_to_port((PortId_t) (worker_base + (bit<32>) worker));
    }
}

control SteerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.opts);
    }
}

PNA_NIC(SteerParser(), SteerControl(), SteerDeparser()) main;
