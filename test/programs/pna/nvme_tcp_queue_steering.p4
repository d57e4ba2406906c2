// An NVMe/TCP target offload on the PNA NIC of a storage server. Every
// TCP connection of a host carries one NVMe queue pair; the NIC steers
// each connection to the vport of the host core that serves its queue,
// by an exact 5-tuple entry the storage daemon installs after the
// connection's ICReq, or by a hash until then. Over IPv4 or IPv6, and
// past TCP options (a varbit field), it reads the NVMe/TCP common header
// of a segment that starts a PDU. Command capsules are policed per host
// prefix and namespace by a direct meter: over-rate I/O is not dropped
// but marked ECN-CE, so the host's congestion control slows down. The
// commands in flight per queue are counted in registers (capsules in,
// responses out); a queue past its depth, and all connection set-up,
// admin and fabrics commands, go to the daemon's vport.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<16> NVME_TCP_PORT = 4420;

const PortId_t UPLINK_PORT  = (PortId_t) 32w0;
const PortId_t DAEMON_VPORT = (PortId_t) 32w0x10;
const bit<32>  CORE_VPORT_BASE = 0x20;
const bit<32>  CORES = 16;

typedef bit<10> QueueIdx_t;
const bit<32> QUEUES = 1024;

// NVMe/TCP PDU types.
const bit<8> PDU_ICREQ        = 0x00;
const bit<8> PDU_H2C_TERM     = 0x02;
const bit<8> PDU_CAPSULE_CMD  = 0x04;
const bit<8> PDU_CAPSULE_RESP = 0x05;

const bit<8> OPC_FABRICS = 0x7f;
const bit<2> ECN_CE = 3;

error { BadPduHeader }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<6>  dscp;  bit<2> ecn;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header ipv6_t {
    bit<4>   version;  bit<6> dscp;  bit<2> ecn;  bit<20> flowLabel;
    bit<16>  payloadLen;  bit<8> nextHdr;  bit<8> hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header tcp_t {
    bit<16> srcPort;    bit<16> dstPort;
    bit<32> seqNo;      bit<32> ackNo;
    bit<4>  dataOffset; bit<4>  res;      bit<8> flags;  bit<16> window;
    bit<16> checksum;   bit<16> urgentPtr;
}

header tcp_options_t { varbit<320> bytes; }

// The common header of every NVMe/TCP PDU.
header nvme_ch_t {
    bit<8>  pduType;
    bit<8>  flags;
    bit<8>  hlen;
    bit<8>  pdo;
    bit<32> plen;
}

// The first bytes of the submission queue entry in a command capsule.
header nvme_sqe_t {
    bit<8>  opcode;
    bit<2>  psdt;
    bit<4>  rsvd;
    bit<2>  fuse;
    bit<16> commandId;
    bit<32> nsid;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    ipv6_t        ipv6;
    tcp_t         tcp;
    tcp_options_t tcp_opts;
    nvme_ch_t     ch;
    nvme_sqe_t    sqe;
}

struct flow_key_t {
    bit<128> src;
    bit<128> dst;
    bit<16>  srcPort;
    bit<16>  dstPort;
}

struct metadata_t {
    flow_key_t       flow;        // host side first, in both directions
    bit<16>          segmentLen;
    bool             fromHost;
    QueueIdx_t       queue;
    bit<16>          depth;
    PNA_MeterColor_t colour;
}

// The connection as the host sees it: the initiator's address and port
// first, whichever way the segment goes.
void host_first(in bit<128> src, in bit<128> dst, in tcp_t tcp, out flow_key_t k,
                out bool toTarget) {
    toTarget = tcp.dstPort == NVME_TCP_PORT;
    k.src = toTarget ? src : dst;
    k.dst = toTarget ? dst : src;
    k.srcPort = toTarget ? tcp.srcPort : tcp.dstPort;
    k.dstPort = toTarget ? tcp.dstPort : tcp.srcPort;
}

parser NvmeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    bool toTarget;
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
        meta.segmentLen = hdr.ipv4.totalLen - 20;
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_TCP): parse_tcp4;
            default: accept;
        }
    }
    state parse_tcp4 {
        pkt.extract(hdr.tcp);
        host_first((bit<128>) hdr.ipv4.srcAddr, (bit<128>) hdr.ipv4.dstAddr, hdr.tcp,
                   meta.flow, toTarget);
        transition parse_tcp_options;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.segmentLen = hdr.ipv6.payloadLen;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_TCP: parse_tcp6;
            default: accept;
        }
    }
    state parse_tcp6 {
        pkt.extract(hdr.tcp);
        host_first(hdr.ipv6.srcAddr, hdr.ipv6.dstAddr, hdr.tcp, meta.flow, toTarget);
        transition parse_tcp_options;
    }
    state parse_tcp_options {
        pkt.extract(hdr.tcp_opts, ((bit<32>) hdr.tcp.dataOffset - 5) * 32);
        meta.segmentLen = meta.segmentLen - ((bit<16>) hdr.tcp.dataOffset << 2);
        transition select(toTarget || hdr.tcp.srcPort == NVME_TCP_PORT,
                          meta.segmentLen >= 8) {
            (true, true): parse_ch;
            default: accept;
        }
    }
    state parse_ch {
        pkt.extract(hdr.ch);
        verify(hdr.ch.hlen >= 8 && hdr.ch.plen >= (bit<32>) hdr.ch.hlen,
               error.BadPduHeader);
        transition select(hdr.ch.pduType) {
            PDU_CAPSULE_CMD: parse_sqe;
            default: accept;
        }
    }
    state parse_sqe {
        pkt.extract(hdr.sqe);
        transition accept;
    }
}

// Commands in flight on one queue: a capsule adds one, its response
// takes one away. Says how many there are after this PDU.
control InFlight(in QueueIdx_t queue, in bool command, out bit<16> depth) {
    Register<bit<16>, QueueIdx_t>(QUEUES) outstanding;
    apply {
        bit<16> n = outstanding.read(queue);
        if (command) {
            n = n |+| 1;
        } else if (n != 0) {
            n = n - 1;
        }
        outstanding.write(queue, n);
        depth = n;
    }
}

control NvmeControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) core_hash;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) queue_hash;
    DirectMeter(PNA_MeterType_t.BYTES) tenant_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) queue_traffic;
    InFlight() in_flight;

    action to_daemon() { send_to_port(DAEMON_VPORT); }

    // --- Which core serves the connection ---------------------------------
    action to_core(PortId_t vport, QueueIdx_t queue, bit<16> maxDepth) {
        queue_traffic.count();
        send_to_port(meta.fromHost ? UPLINK_PORT : vport);
        meta.queue = queue;
        meta.depth = maxDepth;
    }
    action spread() {
        bit<32> vport = core_hash.get_hash(CORE_VPORT_BASE, meta.flow, CORES);
        send_to_port(meta.fromHost ? UPLINK_PORT : (PortId_t) vport);
        meta.queue = (QueueIdx_t) queue_hash.get_hash(meta.flow);
        meta.depth = 128;
    }
    table connections {
        key = {
            meta.flow.src     : exact @name("host");
            meta.flow.dst     : exact @name("target");
            meta.flow.srcPort : exact @name("host_port");
            meta.flow.dstPort : exact @name("target_port");
        }
        actions = { to_core; spread; }
        const default_action = spread();
        pna_direct_counter = queue_traffic;
        size = 8192;
    }

    // --- What the PDU is ----------------------------------------------------
    table pdu_kinds {
        key = {
            hdr.ch.pduType   : exact @name("pdu");
            hdr.sqe.opcode   : ternary @name("opcode");
            meta.fromHost    : exact @name("from_host");
        }
        actions = { to_daemon; NoAction; }
        const default_action = NoAction();
        const entries = {
            (PDU_ICREQ, _, false)              : to_daemon();
            (PDU_ICREQ + 1, _, true)           : to_daemon();   // ICResp
            (PDU_H2C_TERM, _, false)           : to_daemon();
            (PDU_H2C_TERM + 1, _, true)        : to_daemon();   // C2HTermReq
            (PDU_CAPSULE_CMD, OPC_FABRICS, false) : to_daemon();
        }
        size = 16;
    }

    // --- Whose I/O it is ------------------------------------------------------
    action police() {
        meta.colour = tenant_rate.execute();
    }
    table tenants {
        key = {
            meta.flow.src  : lpm @name("host_prefix");
            hdr.sqe.nsid   : exact @name("nsid");
        }
        actions = { police; NoAction; }
        const default_action = NoAction();
        pna_direct_meter = tenant_rate;
        size = 2048;
    }

    apply {
        meta.fromHost = !(hdr.tcp.dstPort == NVME_TCP_PORT);
        if (!hdr.tcp.isValid() || istd.parser_error != error.NoError) {
            if (hdr.tcp.isValid()) {
                to_daemon();
            } else {
                send_to_port(UPLINK_PORT);   // host traffic of other kinds
            }
            return;
        }
        connections.apply();
        if (!hdr.ch.isValid()) {
            return;                          // the middle of a PDU
        }
        switch (pdu_kinds.apply().action_run) {
            to_daemon: {
                return;
            }
            NoAction: {}
        }
        if (hdr.sqe.isValid()) {
            meta.colour = PNA_MeterColor_t.GREEN;
            tenants.apply();
            if (meta.colour != PNA_MeterColor_t.GREEN) {
                if (hdr.ipv4.isValid() && hdr.ipv4.ecn != 0) {
                    hdr.ipv4.ecn = ECN_CE;
                } else if (hdr.ipv6.isValid() && hdr.ipv6.ecn != 0) {
                    hdr.ipv6.ecn = ECN_CE;
                }
            }
        }
        if (hdr.ch.pduType == PDU_CAPSULE_CMD || hdr.ch.pduType == PDU_CAPSULE_RESP) {
            bit<16> now;
            in_flight.apply(meta.queue, hdr.ch.pduType == PDU_CAPSULE_CMD, now);
            if (now > meta.depth && !meta.fromHost) {
                to_daemon();             // the host overran its queue
            }
        }
    }
}

control NvmeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    apply {
        ipck.clear();
        ipck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                   hdr.ipv4.totalLen, hdr.ipv4.identification,
                   hdr.ipv4.flags, hdr.ipv4.fragOffset,
                   hdr.ipv4.ttl, hdr.ipv4.protocol,
                   hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_opts);
        pkt.emit(hdr.ch);
        pkt.emit(hdr.sqe);
    }
}

PNA_NIC(NvmeParser(), NvmeControl(), NvmeDeparser()) main;
