// A guard in front of a TFTP server (RFC 1350, block-number rollover as in
// RFC 2347 practice). Read and write requests to port 69 are allowed per
// client prefix and opcode; a refused request is answered by the NIC itself
// with a TFTP ERROR packet that quotes the requested file name (the request's
// own bytes after the opcode become the error message). For each transfer,
// a slot picked by a hash of the client's address and ports holds the last
// block the server sent and the last block the client acknowledged: an
// acknowledgement ahead of what was sent is forged and dropped, and a
// duplicate acknowledgement is dropped as well, so the server never answers
// it with a second copy of the next block (the "sorcerer's apprentice" bug).
// Every event is counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> TFTP_PORT = 69;
const PortId_t SERVER_PORT = (PortId_t) 32w0;
const bit<32> SLOTS = 1024;

enum bit<16> tftp_op_t {
    RRQ   = 1,
    WRQ   = 2,
    DATA  = 3,
    ACK   = 4,
    ERROR = 5,
    OACK  = 6
}

enum bit<8> event_t {
    REQUEST_OK  = 0,
    REFUSED     = 1,
    DATA_SENT   = 2,
    ACK_OK      = 3,
    ACK_DUP     = 4,
    ACK_FORGED  = 5,
    PEER_ERROR  = 6,
    NOT_TFTP    = 7
}

enum bit<2> port_class_t { OTHER = 0, REQUEST = 1, TRANSFER = 2 }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

header tftp_t {
    tftp_op_t opcode;
}

header block_t {
    bit<16> number;
}

header error_code_t {
    bit<16> code;
}

header_union tftp_body_t {
    block_t      blk;
    error_code_t err;
}

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    udp_t       udp;
    tftp_t      tftp;
    tftp_body_t body;
}

struct meta_t {
    port_class_t cls;
    bit<32>      slot;
}

parser TftpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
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
        // Options and fragments are not looked into.
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        pkt.extract(hdr.tftp);
        transition select(hdr.tftp.opcode) {
            tftp_op_t.DATA: parse_block;
            tftp_op_t.ACK: parse_block;
            tftp_op_t.ERROR: parse_error;
            default: accept;
        }
    }
    state parse_block {
        pkt.extract(hdr.body.blk);
        transition accept;
    }
    state parse_error {
        pkt.extract(hdr.body.err);
        transition accept;
    }
}

// Wrap-aware: is `block` within `window` blocks after `base`?
bool within(in bit<16> base, in bit<16> block, in bit<16> window) {
    return block - base <= window;
}

control TftpControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, event_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) events;
    Register<bit<16>, bit<32>>(SLOTS) last_sent;
    Register<bit<16>, bit<32>>(SLOTS) last_acked;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) slot_hash;

    action classify(port_class_t cls) { meta.cls = cls; }
    table port_classes {
        key = { hdr.udp.dstPort : range; hdr.udp.srcPort : range; }
        actions = { classify; }
        const default_action = classify(port_class_t.OTHER);
        const entries = {
            (TFTP_PORT, 1024 .. 65535) : classify(port_class_t.REQUEST);
            (1024 .. 65535, 1024 .. 65535) : classify(port_class_t.TRANSFER);
        }
    }

    action allow() {
        events.count(event_t.REQUEST_OK);
    }
    // Turns the request into an ERROR packet back to the client: the error
    // code goes between the opcode and the file name, which becomes the
    // error message.
    action refuse(bit<16> code) {
        bit<48> mac = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        bit<32> addr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = addr;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen + 2;
        hdr.udp.dstPort = hdr.udp.srcPort;
        hdr.udp.srcPort = TFTP_PORT;
        hdr.udp.length = hdr.udp.length + 2;
        hdr.udp.checksum = 0;
        hdr.tftp.opcode = tftp_op_t.ERROR;
        hdr.body.err.setValid();
        hdr.body.err.code = code;
        send_to_port(istd.input_port);
        events.count(event_t.REFUSED);
    }
    table request_policy {
        key = {
            hdr.ipv4.srcAddr : lpm;
            hdr.tftp.opcode  : exact;
        }
        actions = { allow; refuse; }
        const default_action = refuse(2);
        size = 256;
    }

    apply {
        bool from_server = istd.input_port == SERVER_PORT;
        if (!hdr.udp.isValid()) {
            events.count(event_t.NOT_TFTP);
            send_to_port(from_server ? (PortId_t) 32w1 : SERVER_PORT);
            return;
        }
        port_classes.apply();
        if (meta.cls == port_class_t.REQUEST && !from_server) {
            if (hdr.tftp.opcode == tftp_op_t.RRQ || hdr.tftp.opcode == tftp_op_t.WRQ) {
                switch (request_policy.apply().action_run) {
                    allow: { send_to_port(SERVER_PORT); }
                    refuse: { exit; }
                }
            } else {
                drop_packet();
            }
            return;
        }
        if (meta.cls != port_class_t.TRANSFER) {
            events.count(event_t.NOT_TFTP);
            send_to_port(from_server ? (PortId_t) 32w1 : SERVER_PORT);
            return;
        }
        // The client's side of the transfer names the slot.
        bit<32> client = from_server ? hdr.ipv4.dstAddr : hdr.ipv4.srcAddr;
        bit<16> client_port = from_server ? hdr.udp.dstPort : hdr.udp.srcPort;
        bit<16> server_port = from_server ? hdr.udp.srcPort : hdr.udp.dstPort;
        meta.slot = slot_hash.get_hash(32w0, { client, client_port, server_port }, SLOTS);
        if (hdr.body.err.isValid()) {
            events.count(event_t.PEER_ERROR);
        } else if (hdr.tftp.opcode == tftp_op_t.DATA && from_server) {
            bit<16> block = hdr.body.blk.number;
            if (block == 1) {
                // A new transfer in this slot.
                last_acked.write(meta.slot, 0);
            }
            last_sent.write(meta.slot, block);
            events.count(event_t.DATA_SENT);
        } else if (hdr.tftp.opcode == tftp_op_t.ACK && !from_server) {
            bit<16> acked = last_acked.read(meta.slot);
            bit<16> sent = last_sent.read(meta.slot);
            bit<16> block = hdr.body.blk.number;
            if (block == acked) {
                events.count(event_t.ACK_DUP);
                drop_packet();
                return;
            }
            if (!within(acked, block, sent - acked)) {
                events.count(event_t.ACK_FORGED);
                drop_packet();
                return;
            }
            last_acked.write(meta.slot, block);
            events.count(event_t.ACK_OK);
        }
        send_to_port(from_server ? (PortId_t) 32w1 : SERVER_PORT);
    }
}

control TftpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                     hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.tftp);
        pkt.emit(hdr.body);
    }
}

PNA_NIC(TftpParser(), TftpControl(), TftpDeparser()) main;
