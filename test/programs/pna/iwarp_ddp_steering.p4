// An iWARP offload front end on the PNA NIC of a storage server: RDMA
// over TCP arrives as MPA frames (a 16-bit ULPDU length, then a DDP
// segment). The first octet of the DDP header says whether the segment
// is tagged (it names a registered memory region by its STag and an
// offset: RDMA Write and Read Response) or untagged (a queue number, a
// message sequence number and an offset: Send, Read Request, Terminate).
// Tagged segments go to the core that owns the memory region, found by
// the STag's index; an unknown STag is a protection error and is dropped
// and counted. Untagged segments of the send queue are spread over the
// receive cores by a hash of the connection; read requests are policed;
// terminates and segments whose message number goes backwards for their
// connection go to the slow path. TCP options (timestamps) are skipped
// whatever their length.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> IWARP_PORT = 4420;
const PortId_t SLOW_PATH = (PortId_t) 32w0xfffffffe;
const bit<32> CONN_SLOTS = 256;

enum bit<4> rdmap_op_t {
    WRITE = 0, READ_REQUEST = 1, READ_RESPONSE = 2, SEND = 3,
    SEND_INVALIDATE = 4, SEND_SE = 5, SEND_SE_INVALIDATE = 6, TERMINATE = 7
}

enum segment_kind_t { NONE, TAGGED, UNTAGGED }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> csum; bit<16> urgent;
}
header tcp_options_t { varbit<320> bytes; }
header mpa_t { bit<16> ulpduLength; }
// DDP control, then the RDMAP control octet that the RsvdULP field holds.
header ddp_tagged_t {
    bit<1> tagged; bit<1> last; bit<4> rsvd; bit<2> ddpVersion;
    bit<2> rdmapVersion; bit<2> rsvd2; rdmap_op_t opcode;
    bit<32> stag; bit<64> offset;
}
header ddp_untagged_t {
    bit<1> tagged; bit<1> last; bit<4> rsvd; bit<2> ddpVersion;
    bit<2> rdmapVersion; bit<2> rsvd2; rdmap_op_t opcode;
    bit<32> invalidateStag; bit<32> queue; bit<32> msn; bit<32> offset;
}
header_union ddp_t {
    ddp_tagged_t   tagged;
    ddp_untagged_t untagged;
}

struct headers_t {
    ethernet_t    eth;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcpOptions;
    mpa_t         mpa;
    ddp_t         ddp;
}

struct metadata_t {
    segment_kind_t kind;
    bit<32>        slot;
    PNA_MeterColor_t color;
}

parser IwarpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.kind = segment_kind_t.NONE;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dataOffset) {
            0 .. 4: accept;
            5: tcp_payload;
            default: tcp_options;
        }
    }
    state tcp_options {
        pkt.extract(hdr.tcpOptions, ((bit<32>) hdr.tcp.dataOffset - 5) * 32);
        transition tcp_payload;
    }
    state tcp_payload {
        transition select(hdr.tcp.dstPort) {
            IWARP_PORT: mpa;
            default: accept;
        }
    }
    state mpa {
        pkt.extract(hdr.mpa);
        // The tagged flag is the first bit of the DDP header.
        transition select(pkt.lookahead<bit<8>>()) {
            8w0x80 &&& 8w0x80: tagged;
            default: untagged;
        }
    }
    state tagged {
        pkt.extract(hdr.ddp.tagged);
        meta.kind = segment_kind_t.TAGGED;
        transition accept;
    }
    state untagged {
        pkt.extract(hdr.ddp.untagged);
        meta.kind = segment_kind_t.UNTAGGED;
        transition accept;
    }
}

control IwarpControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) conn_hash;
    Register<bit<32>, bit<32>>(CONN_SLOTS) last_msn;
    Counter<bit<64>, bit<8>>(4, PNA_CounterType_t.PACKETS) errors;
    Meter<bit<1>>(1, PNA_MeterType_t.PACKETS) read_requests;

    action slow_path() { send_to_port(SLOW_PATH); }
    action to_core(PortId_t core) { send_to_port(core); }
    action protection_error() {
        errors.count(0);
        drop_packet();
    }

    // The STag's upper 24 bits index the memory region; the low octet is
    // the consumer's key, which the NIC does not check.
    table memory_regions {
        key = { hdr.ddp.tagged.stag[31:8]: exact @name("stag_index"); }
        actions = { to_core; protection_error; }
        const default_action = protection_error();
        size = 4096;
    }

    action spread(PortId_t first, bit<32> cores) {
        bit<32> h = conn_hash.get_hash(32w0,
            { hdr.ipv4.src, hdr.ipv4.dst, hdr.tcp.srcPort, hdr.tcp.dstPort }, cores);
        send_to_port((PortId_t) ((bit<32>) first + h));
    }
    action police_read() {
        meta.color = read_requests.execute(0);
        send_to_port((PortId_t) 32w1);
    }
    action terminate() {
        errors.count(1);
        slow_path();
    }
    table untagged_queues {
        key = {
            hdr.ddp.untagged.queue: exact;
            hdr.ddp.untagged.opcode: ternary;
        }
        actions = { spread; police_read; terminate; slow_path; }
        const default_action = slow_path();
        const entries = {
            (0, rdmap_op_t.SEND): spread((PortId_t) 32w4, 4);
            (0, rdmap_op_t.SEND_SE): spread((PortId_t) 32w4, 4);
            (0, rdmap_op_t.SEND_INVALIDATE): spread((PortId_t) 32w8, 2);
            (1, rdmap_op_t.READ_REQUEST): police_read();
            (2, _): terminate();
        }
    }

    apply {
        if (meta.kind == segment_kind_t.NONE) {
            // Anything but iWARP is the host's business.
            send_to_port((PortId_t) 32w0);
            exit;
        }
        if (meta.kind == segment_kind_t.TAGGED) {
            switch (memory_regions.apply().action_run) {
                protection_error: { exit; }
                default: { }
            }
        } else {
            meta.slot = conn_hash.get_hash(32w0,
                { hdr.ipv4.src, hdr.ipv4.dst, hdr.tcp.srcPort, hdr.tcp.dstPort }, CONN_SLOTS);
            bit<32> previous = last_msn.read(meta.slot);
            last_msn.write(meta.slot, hdr.ddp.untagged.msn);
            if (previous != 0 && hdr.ddp.untagged.msn < previous) {
                errors.count(2);
                slow_path();
                exit;
            }
            switch (untagged_queues.apply().action_run) {
                police_read: {
                    if (meta.color == PNA_MeterColor_t.RED) {
                        errors.count(3);
                        drop_packet();
                    }
                }
                default: { }
            }
        }
    }
}

control IwarpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
        pkt.emit(hdr.mpa);
        pkt.emit(hdr.ddp);
    }
}

PNA_NIC(IwarpParser(), IwarpControl(), IwarpDeparser()) main;
