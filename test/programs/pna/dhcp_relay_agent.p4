// A DHCPv4 relay agent on the PNA NIC, between client ports (access VLANs)
// and the DHCP servers. A client's broadcast request is relayed to the
// servers of its VLAN: the relay sets the gateway address, counts the hop,
// and inserts a relay-agent information option (the circuit id names the
// port and VLAN, the remote id is the relay's MAC) before the end option.
// A request that already carries relay information on an untrusted port is
// refused. The server's reply comes back to the relay address; its relay
// information is checked against the one the relay would insert for the
// circuit, removed, and the reply is sent to the client's port, as a
// broadcast when the client asked for one. The options are parsed by a
// sub-parser into a stack of header unions (a single pad byte, or a code,
// a length and a value of that many bytes).
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_SERVER = 67;
const bit<16> PORT_CLIENT = 68;
const bit<32> DHCP_MAGIC = 0x63825363;
const bit<8>  OPT_PAD = 0;
const bit<8>  OPT_RELAY_INFO = 82;
const bit<8>  OPT_END = 255;
const bit<8>  MAX_HOPS = 16;
const bit<16> RELAY_INFO_BYTES = 16;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

#define MAX_OPTIONS 12

enum bit<8> BootpOp_t {
    REQUEST = 1,
    REPLY   = 2
}

enum bit<2> Refusal_t {
    HOPS_EXCEEDED        = 0,
    UNTRUSTED_RELAY_INFO = 1,
    NOT_OURS             = 2,
    UNKNOWN_CIRCUIT      = 3
}

error {
    HopsExceeded,
    NotDhcp
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// The fixed part of a BOOTP message and the DHCP magic cookie.
header bootp_t {
    BootpOp_t op;
    bit<8>    htype;
    bit<8>    hlen;
    bit<8>    hops;
    bit<32>   xid;
    bit<16>   secs;
    bit<1>    broadcast;
    bit<15>   flags;
    bit<32>   ciaddr;
    bit<32>   yiaddr;
    bit<32>   siaddr;
    bit<32>   giaddr;
    bit<128>  chaddr;
    bit<512>  sname;
    bit<1024> file;
    bit<32>   cookie;
}

header opt_pad_t {
    bit<8> code;
}

header opt_tlv_t {
    bit<8>      code;
    bit<8>      len;
    varbit<2040> value;
}

header_union dhcp_option_t {
    opt_pad_t pad;
    opt_tlv_t tlv;
}

// The relay information the relay inserts: circuit id (4 bytes: port and
// VLAN) and remote id (6 bytes: the relay's MAC).
header relay_info_t {
    bit<8>  code;
    bit<8>  len;
    bit<8>  circuitCode;
    bit<8>  circuitLen;
    bit<16> circuitPort;
    bit<16> circuitVlan;
    bit<8>  remoteCode;
    bit<8>  remoteLen;
    bit<48> remoteMac;
}

header opt_end_t {
    bit<8> code;
}

struct headers_t {
    ethernet_t    ethernet;
    vlan_t        vlan;
    ipv4_t        ipv4;
    udp_t         udp;
    bootp_t       bootp;
    dhcp_option_t[MAX_OPTIONS] opts;
    relay_info_t  relay_in;     // what a server (or a client) sent
    relay_info_t  relay_out;    // what the relay inserts
    opt_end_t     end;
}

// The IPv4 words the relay may change, as they came.
struct ip_words_t {
    bit<16> totalLen;
    bit<8>  ttl;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

struct metadata_t {
    ip_words_t ipIn;
    bit<12> vlan;
    bool    trusted;
    bit<16> circuitPort;
    bit<32> relayAddr;
    bit<48> relayMac;
    Refusal_t refusal;
}

// Options up to the end option. The relay information is read into its
// own header whatever its place, so that the relay can check or drop it.
parser DhcpOptions(packet_in pkt, inout dhcp_option_t[MAX_OPTIONS] opts,
                   out relay_info_t relay, out opt_end_t end) {
    state start {
        transition select(pkt.lookahead<bit<8>>()) {
            OPT_END: parse_end;
            OPT_PAD: parse_pad;
            OPT_RELAY_INFO: parse_relay;
            default: parse_tlv;
        }
    }
    state parse_pad {
        pkt.extract(opts.next.pad);
        transition start;
    }
    state parse_tlv {
        bit<16> head = pkt.lookahead<bit<16>>();
        pkt.extract(opts.next.tlv, (bit<32>)head[7:0] << 3);
        transition start;
    }
    state parse_relay {
        // Only a relay information of our own shape is understood: any
        // other is a length the parser rejects on.
        pkt.extract(relay);
        verify(relay.len == 14 && relay.circuitLen == 4 && relay.remoteLen == 6,
               error.NotDhcp);
        transition start;
    }
    state parse_end {
        pkt.extract(end);
        transition accept;
    }
}

parser RelayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    DhcpOptions() options;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vlan = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PORT_SERVER: parse_bootp;
            default: accept;
        }
    }
    state parse_bootp {
        pkt.extract(hdr.bootp);
        verify(hdr.bootp.cookie == DHCP_MAGIC && hdr.bootp.hlen == 6, error.NotDhcp);
        verify(hdr.bootp.hops < MAX_HOPS, error.HopsExceeded);
        options.apply(pkt, hdr.opts, hdr.relay_in, hdr.end);
        transition accept;
    }
}

control RelayControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) relayed;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) refusals;

    action to_host() {
        send_to_port(HOST_VPORT);
    }
    action drop() {
        drop_packet();
    }
    // Refused messages are dropped and counted by why.
    table refused {
        key = { meta.refusal : exact @name("why"); }
        actions = { drop; }
        const entries = {
            Refusal_t.HOPS_EXCEEDED : drop();
            Refusal_t.UNTRUSTED_RELAY_INFO : drop();
            Refusal_t.NOT_OURS : drop();
            Refusal_t.UNKNOWN_CIRCUIT : drop();
        }
        const default_action = drop();
        pna_direct_counter = refusals;
        size = 4;
    }

    // Client side: the port and VLAN name the circuit and the relay
    // interface; an uplink to the servers is trusted.
    action client_circuit(bit<16> circuitPort, bit<32> relayAddr, bit<48> relayMac) {
        meta.trusted = false;
        meta.circuitPort = circuitPort;
        meta.relayAddr = relayAddr;
        meta.relayMac = relayMac;
    }
    action trusted_port(bit<32> relayAddr, bit<48> relayMac) {
        meta.trusted = true;
        meta.relayAddr = relayAddr;
        meta.relayMac = relayMac;
    }
    table circuits {
        key = {
            istd.input_port : exact @name("port");
            meta.vlan       : exact @name("vlan");
        }
        actions = { client_circuit; trusted_port; @defaultonly to_host; }
        const default_action = to_host();
        size = 4096;
    }

    action relay_to_server(bit<32> server, bit<48> nextHop, PortId_t uplink) {
        hdr.ipv4.srcAddr = meta.relayAddr;
        hdr.ipv4.dstAddr = server;
        hdr.ethernet.srcAddr = meta.relayMac;
        hdr.ethernet.dstAddr = nextHop;
        send_to_port(uplink);
    }
    table servers {
        key = { meta.vlan : exact @name("vlan"); }
        actions = { relay_to_server; @defaultonly to_host; }
        const default_action = to_host();
        pna_direct_counter = relayed;
        size = 4096;
    }

    // A reply's circuit id gives the client's port and VLAN back.
    action to_client(PortId_t port, bit<48> relayMac) {
        hdr.ethernet.srcAddr = relayMac;
        send_to_port(port);
    }
    table clients {
        key = {
            meta.circuitPort : exact @name("circuit_port");
            meta.vlan        : exact @name("circuit_vlan");
        }
        actions = { to_client; @defaultonly NoAction; }
        const default_action = NoAction();
        size = 4096;
    }

    action insert_relay_info() {
        hdr.relay_out.setValid();
        hdr.relay_out = { OPT_RELAY_INFO, 14, 1, 4, meta.circuitPort, 4w0 ++ meta.vlan,
                          2, 6, meta.relayMac };
        hdr.bootp.hops = hdr.bootp.hops |+| 1;
        if (hdr.bootp.giaddr == 0) {
            hdr.bootp.giaddr = meta.relayAddr;
        }
        hdr.udp.srcPort = PORT_SERVER;
        hdr.udp.length = hdr.udp.length + RELAY_INFO_BYTES;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen + RELAY_INFO_BYTES;
        hdr.ipv4.ttl = 64;
        // The message changed: UDP goes without a checksum, which IPv4 allows.
        hdr.udp.checksum = 0;
    }

    action strip_relay_info() {
        hdr.relay_in.setInvalid();
        hdr.udp.length = hdr.udp.length - RELAY_INFO_BYTES;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen - RELAY_INFO_BYTES;
        hdr.udp.srcPort = PORT_SERVER;
        hdr.udp.dstPort = PORT_CLIENT;
        hdr.ipv4.srcAddr = meta.relayAddr;
        hdr.ipv4.ttl = 64;
        hdr.udp.checksum = 0;
        // A client without an address yet takes a broadcast.
        if (hdr.bootp.broadcast == 1) {
            hdr.ipv4.dstAddr = 0xffffffff;
            hdr.ethernet.dstAddr = 0xffffffffffff;
        } else {
            hdr.ipv4.dstAddr = hdr.bootp.yiaddr;
            hdr.ethernet.dstAddr = hdr.bootp.chaddr[127:80];
        }
    }

    apply {
        meta.ipIn = { hdr.ipv4.totalLen, hdr.ipv4.ttl, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr };
        if (istd.parser_error == error.HopsExceeded) {
            meta.refusal = Refusal_t.HOPS_EXCEEDED;
            refused.apply();
            return;
        }
        if (istd.parser_error != error.NoError || !hdr.bootp.isValid() || !hdr.end.isValid()) {
            to_host();
            return;
        }
        switch (circuits.apply().action_run) {
            to_host: { return; }
            default: { }
        }
        if (hdr.bootp.op == BootpOp_t.REQUEST && !meta.trusted) {
            if (hdr.relay_in.isValid()) {
                meta.refusal = Refusal_t.UNTRUSTED_RELAY_INFO;
                refused.apply();
                return;
            }
            insert_relay_info();
            servers.apply();
        } else if (hdr.bootp.op == BootpOp_t.REPLY && meta.trusted) {
            // Replies come to the relay's own address only.
            if (!hdr.relay_in.isValid() || hdr.ipv4.dstAddr != meta.relayAddr ||
                hdr.relay_in.remoteMac != meta.relayMac) {
                meta.refusal = Refusal_t.NOT_OURS;
                refused.apply();
                return;
            }
            meta.circuitPort = hdr.relay_in.circuitPort;
            meta.vlan = hdr.relay_in.circuitVlan[11:0];
            strip_relay_info();
            if (!clients.apply().hit) {
                meta.refusal = Refusal_t.UNKNOWN_CIRCUIT;
                refused.apply();
            }
        } else {
            to_host();
        }
    }
}

control RelayDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        // The header checksum loses the words as they came and gains them
        // as they leave: unchanged for a packet the relay did not touch.
        ip_sum.set_state(~hdr.ipv4.hdrChecksum);
        ip_sum.subtract({meta.ipIn.totalLen, meta.ipIn.ttl, hdr.ipv4.protocol,
                         meta.ipIn.srcAddr, meta.ipIn.dstAddr});
        ip_sum.add({hdr.ipv4.totalLen, hdr.ipv4.ttl, hdr.ipv4.protocol,
                    hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.bootp);
        pkt.emit(hdr.opts);
        pkt.emit(hdr.relay_in);
        pkt.emit(hdr.relay_out);
        pkt.emit(hdr.end);
    }
}

PNA_NIC(RelayParser(), RelayControl(), RelayDeparser()) main;
