// The fast path of an FTP-aware firewall on a NIC between an inside
// network (port 1) and the outside (port 0). FTP opens its data
// connections on addresses and ports it names inside the control
// connection (TCP port 21): the client's PORT and EPRT commands, and the
// server's 227 and 229 replies to PASV and EPSV. Control segments that
// carry one of these go to the firewall's FTP helper on the host, which
// checks them (no bounce to a third address) and installs a pinhole for
// the data connection it announces; all other control segments pass
// here. A connection opened from the outside to a port above 1023 (a SYN
// without ACK) passes only through such a pinhole; segments of connections
// already open, and the inside's traffic, pass.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> FTP_CONTROL_PORT = 21;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_ACK = 0x10;

const bit<40> CMD_PORT = 0x504f525420;    // "PORT "
const bit<40> CMD_EPRT = 0x4550525420;    // "EPRT "
const bit<40> REPLY_227 = 0x3232370000;  // "227", then anything
const bit<40> REPLY_229 = 0x3232390000;  // "229", then anything
const bit<40> REPLY_CODE = 0xffffff0000;

const PortId_t OUTSIDE_PORT = (PortId_t)32w0;
const PortId_t INSIDE_PORT = (PortId_t)32w1;
const PortId_t HELPER_PORT = (PortId_t)32w0xf0;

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
    varbit<320> options;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcpOptions;
}

struct metadata_t {
    bool announces;
}

parser FtpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.announces = false;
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
        pkt.extract(hdr.tcpOptions, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        transition select(hdr.tcp.srcPort, hdr.tcp.dstPort) {
            (_, FTP_CONTROL_PORT): client_command;
            (FTP_CONTROL_PORT, _): server_reply;
            default: accept;
        }
    }
    state client_command {
        transition select(pkt.lookahead<bit<40>>()) {
            CMD_PORT: announcing;
            CMD_EPRT: announcing;
            default: accept;
        }
    }
    state server_reply {
        transition select(pkt.lookahead<bit<40>>()) {
            REPLY_227 &&& REPLY_CODE: announcing;
            REPLY_229 &&& REPLY_CODE: announcing;
            default: accept;
        }
    }
    state announcing {
        meta.announces = true;
        transition accept;
    }
}

control FtpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) pinholeUse;
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS) steered;

    action open() {
        pinholeUse.count();
        send_to_port(INSIDE_PORT);
    }
    action closed() {
        pinholeUse.count();
        drop_packet();
    }
    // Filled by the helper: the data connection each announcement allows.
    table pinholes {
        key = {
            hdr.ipv4.srcAddr : exact;
            hdr.ipv4.dstAddr : exact;
            hdr.tcp.dstPort  : exact;
        }
        actions = { open; closed; }
        const default_action = closed();
        pna_direct_counter = pinholeUse;
        size = 8192;
    }

    apply {
        if (istd.input_port == INSIDE_PORT) {
            send_to_port(OUTSIDE_PORT);
        } else {
            send_to_port(INSIDE_PORT);
        }
        if (!hdr.tcp.isValid()) {
            return;
        }
        if (meta.announces) {
            steered.count(istd.input_port == INSIDE_PORT ? 1w0 : 1w1);
            send_to_port(HELPER_PORT);
        } else if (istd.input_port == OUTSIDE_PORT && hdr.tcp.dstPort > 1023 &&
                   (hdr.tcp.flags & (TCP_SYN | TCP_ACK)) == TCP_SYN) {
            pinholes.apply();
        }
    }
}

control FtpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
    }
}

PNA_NIC(FtpParser(), FtpControl(), FtpDeparser()) main;
