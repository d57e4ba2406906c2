// A DHCP server for the provisioning network of a bare-metal rack, on the
// NIC of the rack's management host. Machines being installed ask for an
// address on every boot; the controller gives each known MAC its lease
// (address, mask, router, lease time), and the NIC answers on its own: a
// DISCOVER gets an OFFER and a REQUEST an ACK, built in place. The
// message-type option is expected first, as the firmware of these
// machines sends it; the reply rewrites it and appends the server id,
// lease time, mask and router options and an end option, so that the
// client's own options that follow count as padding. The reply is
// broadcast from the server's address. Other messages, messages from
// unknown machines, relayed ones and DHCP with the message type elsewhere
// go to the DHCP server on the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_BOOTPS = 67;
const bit<16> PORT_BOOTPC = 68;
const bit<32> DHCP_MAGIC = 0x63825363;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
// What the reply options add after the message-type option.
const bit<16> ADDED_OPTION_BYTES = 25;

enum bit<8> BootpOp_t {
    REQUEST = 1,
    REPLY   = 2
}

enum bit<8> DhcpMsg_t {
    DISCOVER = 1,
    OFFER    = 2,
    REQUEST  = 3,
    DECLINE  = 4,
    ACK      = 5,
    NAK      = 6,
    RELEASE  = 7,
    INFORM   = 8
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header bootp_t {
    BootpOp_t op;
    bit<8>   htype;
    bit<8>   hlen;
    bit<8>   hops;
    bit<32>  xid;
    bit<16>  secs;
    bit<1>   broadcast;
    bit<15>  flags;
    bit<32>  ciaddr;
    bit<32>  yiaddr;
    bit<32>  siaddr;
    bit<32>  giaddr;
    bit<48>  chaddr;
    bit<80>  chaddrPad;
    bit<512> sname;
    bit<1024> file;
    bit<32>  magic;
}

header dhcp_msg_type_t {
    bit<8>    code;
    bit<8>    len;
    DhcpMsg_t msgType;
}

header dhcp_reply_options_t {
    bit<8>  serverIdCode;
    bit<8>  serverIdLen;
    bit<32> serverId;
    bit<8>  leaseCode;
    bit<8>  leaseLen;
    bit<32> leaseTime;
    bit<8>  maskCode;
    bit<8>  maskLen;
    bit<32> mask;
    bit<8>  routerCode;
    bit<8>  routerLen;
    bit<32> router;
    bit<8>  endCode;
}

struct headers_t {
    ethernet_t           ethernet;
    ipv4_t               ipv4;
    udp_t                udp;
    bootp_t              bootp;
    dhcp_msg_type_t      msgType;
    dhcp_reply_options_t replyOptions;
}

struct metadata_t {
    DhcpMsg_t reply;
}

parser DhcpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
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
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort, hdr.udp.dstPort) {
            (PORT_BOOTPC, PORT_BOOTPS): parse_bootp;
            default: accept;
        }
    }
    state parse_bootp {
        pkt.extract(hdr.bootp);
        transition select(hdr.bootp.magic, pkt.lookahead<bit<16>>()) {
            (DHCP_MAGIC, 16w0x3501): parse_msg_type;
            default: accept;
        }
    }
    state parse_msg_type {
        pkt.extract(hdr.msgType);
        transition accept;
    }
}

control DhcpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) leaseHits;
    @name("server") Register<bit<32>, bit<1>>(1) serverAddr;
    @name("server_mac") Register<bit<48>, bit<1>>(1) serverMac;

    action lease(bit<32> addr, bit<32> mask, bit<32> router, bit<32> lease_seconds) {
        leaseHits.count();
        bit<32> server = serverAddr.read(0);
        hdr.bootp.op = BootpOp_t.REPLY;
        hdr.bootp.yiaddr = addr;
        hdr.bootp.siaddr = server;
        hdr.bootp.broadcast = 1;
        hdr.msgType.msgType = meta.reply;
        hdr.replyOptions.setValid();
        hdr.replyOptions.serverIdCode = 54;
        hdr.replyOptions.serverIdLen = 4;
        hdr.replyOptions.serverId = server;
        hdr.replyOptions.leaseCode = 51;
        hdr.replyOptions.leaseLen = 4;
        hdr.replyOptions.leaseTime = lease_seconds;
        hdr.replyOptions.maskCode = 1;
        hdr.replyOptions.maskLen = 4;
        hdr.replyOptions.mask = mask;
        hdr.replyOptions.routerCode = 3;
        hdr.replyOptions.routerLen = 4;
        hdr.replyOptions.router = router;
        hdr.replyOptions.endCode = 255;

        hdr.ethernet.dstAddr = 0xffffffffffff;
        hdr.ethernet.srcAddr = serverMac.read(0);
        hdr.ipv4.srcAddr = server;
        hdr.ipv4.dstAddr = 0xffffffff;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen + ADDED_OPTION_BYTES;
        hdr.udp.srcPort = PORT_BOOTPS;
        hdr.udp.dstPort = PORT_BOOTPC;
        hdr.udp.length = hdr.udp.length + ADDED_OPTION_BYTES;
        hdr.udp.checksum = 0;
        send_to_port(istd.input_port);
    }
    action to_server() {
        send_to_port(HOST_VPORT);
    }
    @name("leases") table leases {
        key = { hdr.bootp.chaddr : exact @name("mac"); }
        actions = { lease; to_server; }
        default_action = to_server();
        pna_direct_counter = leaseHits;
        size = 4096;
    }

    apply {
        send_to_port(HOST_VPORT);
        if (!hdr.msgType.isValid() || hdr.bootp.op != BootpOp_t.REQUEST ||
            hdr.bootp.giaddr != 0 || hdr.bootp.hlen != 6) {
            exit;
        }
        if (hdr.msgType.msgType == DhcpMsg_t.DISCOVER) {
            meta.reply = DhcpMsg_t.OFFER;
        } else if (hdr.msgType.msgType == DhcpMsg_t.REQUEST) {
            meta.reply = DhcpMsg_t.ACK;
        } else {
            exit;
        }
        leases.apply();
    }
}

control DhcpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                 hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(DhcpParser(), DhcpControl(), DhcpDeparser()) main;
