// An iSCSI target offload on the PNA NIC of a storage server. The target's
// worker threads each own a host vport; a connection's commands go to one
// worker, chosen by an action selector over a hash of the initiator and
// the logical unit, so that each LUN's I/O from one initiator stays in
// order on one worker while the LUNs spread. The basic header segment of
// each PDU that starts a TCP segment to port 3260 is parsed: login, logout
// and text requests go to the session manager's vport, task management to
// a vport of its own, and SCSI commands to the workers. Each command
// counts by its direction (read, write, neither); one command in 256,
// drawn at random, is also mirrored to the latency monitor. NOP-Outs are
// answered by the workers too. Reserved opcodes are a parser error, and
// such PDUs go to the session manager, which closes the connection.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> PORT_ISCSI = 3260;

const bit<6> OP_NOP_OUT = 0x00;
const bit<6> OP_SCSI_COMMAND = 0x01;
const bit<6> OP_TASK_MGMT = 0x02;
const bit<6> OP_DATA_OUT = 0x05;
const bit<6> OP_SNACK = 0x10;

const PortId_t SESSION_VPORT = (PortId_t) 32w1;
const PortId_t TASK_MGMT_VPORT = (PortId_t) 32w2;
const PortId_t UPLINK_PORT = (PortId_t) 32w0;
const MirrorSlotId_t LATENCY_SLOT = (MirrorSlotId_t) 8w1;
const MirrorSessionId_t LATENCY_MONITOR = (MirrorSessionId_t) 16w5;

error {
    ReservedOpcode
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

// Initiators send no TCP options after the handshake but timestamps, which
// the target turns off: the fixed header is all there is.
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

// The first 24 bytes of the 48-byte basic header segment.
header iscsi_bhs_t {
    bit<1>  reserved;
    bit<1>  immediate;
    bit<6>  opcode;
    bit<1>  final;
    bit<1>  read;
    bit<1>  write;
    bit<2>  reserved2;
    bit<3>  attr;
    bit<16> reserved3;
    bit<8>  totalAhsLength;
    bit<24> dataSegmentLength;
    bit<64> lun;
    bit<32> initiatorTaskTag;
}

struct headers_t {
    ethernet_t  ethernet;
    ipv4_t      ipv4;
    tcp_t       tcp;
    iscsi_bhs_t bhs;
}

struct metadata_t {
    bit<16> lun;
}

parser IscsiParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        // A segment holding less than a basic header continues a PDU.
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort, hdr.ipv4.totalLen) {
            (5, PORT_ISCSI, 0 .. 87): accept;
            (5, PORT_ISCSI, _): parse_bhs;
            default: accept;
        }
    }
    state parse_bhs {
        pkt.extract(hdr.bhs);
        transition select(hdr.bhs.opcode) {
            OP_NOP_OUT &&& 0x38: accept;   // 0x00 .. 0x07
            OP_SNACK: accept;
            0x1c .. 0x1e: accept;          // vendor specific
            default: reserved_opcode;
        }
    }
    state reserved_opcode {
        verify(false, error.ReservedOpcode);
        transition accept;
    }
}

control IscsiSteering(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 256, 16) workers;
    Counter<bit<64>, bit<2>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) by_direction;
    Random<bit<8>>(0, 255) draw;

    action to_worker(PortId_t vport) {
        send_to_port(vport);
    }
    action no_worker() {
        send_to_port(SESSION_VPORT);
    }
    // The member's vport by initiator and LUN; the session manager learns
    // of a target with no worker group.
    table worker_group {
        key = {
            hdr.ipv4.dstAddr : exact @name("portal");
            hdr.ipv4.srcAddr : selector;
            meta.lun         : selector;
        }
        actions = { to_worker; no_worker; }
        pna_implementation = workers;
        size = 64;
    }

    apply {
        if (istd.input_port != UPLINK_PORT) {
            send_to_port(UPLINK_PORT);
            return;
        }
        send_to_port(SESSION_VPORT);
        if (istd.parser_error != error.NoError || !hdr.bhs.isValid()) {
            return;
        }
        bit<6> op = hdr.bhs.opcode;
        if (op == OP_TASK_MGMT) {
            send_to_port(TASK_MGMT_VPORT);
        } else if (op == OP_SCSI_COMMAND || op == OP_DATA_OUT || op == OP_NOP_OUT
                   || op == OP_SNACK) {
            // The first level of the LUN's flat addressing.
            meta.lun = hdr.bhs.lun[63:48] & 0x3fff;
            worker_group.apply();
            if (op == OP_SCSI_COMMAND) {
                by_direction.count(hdr.bhs.read ++ hdr.bhs.write);
                if (draw.read() == 0) {
                    mirror_packet(LATENCY_SLOT, LATENCY_MONITOR);
                }
            }
        }
    }
}

control IscsiDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.bhs);
    }
}

PNA_NIC(IscsiParser(), IscsiSteering(), IscsiDeparser()) main;
