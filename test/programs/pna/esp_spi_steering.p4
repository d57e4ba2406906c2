// IPsec ESP SPI steering: ESP packets, plain (IP protocol 50) or
// UDP-encapsulated for NAT traversal (port 4500, told apart from IKE by a
// non-zero SPI), are looked up by their security association, that is the
// SPI and the local address, which is the destination for packets from the
// network and the source for packets from the host. A hit names a group of
// host queues (vports); a hash of the flow picks one queue of the group so
// that one SA always lands on the same queue. Per-SA registers keep the
// highest sequence number seen and a packet count for the control plane.
// The parser verifies the IPv4 header checksum; the deparser rewrites it
// after the TTL has been lowered.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ESP      = 50;
const bit<8>  PROTO_UDP      = 17;
const bit<16> NATT_PORT      = 4500;

@p4runtime_translation("example.org/ipsec/EspSpi_t", 32)
type bit<32> EspSpi_t;
type bit<8>  SaSlot_t;
typedef bit<16> QueueIndex_t;

error { Ipv4ChecksumBad, Ipv4HeaderTooLong }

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
    bit<16> len;
    bit<16> checksum;
}

header esp_t {
    EspSpi_t spi;
    bit<32>  seq;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    esp_t      esp;
}

struct metadata_t {
    bit<1>       from_net;
    bit<32>      local_addr;
    QueueIndex_t queue_base;
    QueueIndex_t queue_count;
    QueueIndex_t queue;
    SaSlot_t     slot;
    PortId_t     uplink;
}

parser EspParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ipv4_sum;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.ihl == 5, error.Ipv4HeaderTooLong);
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos,
                       hdr.ipv4.totalLen, hdr.ipv4.identification,
                       hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ipv4_sum.get() == 0, error.Ipv4ChecksumBad);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_ESP): parse_esp;
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            NATT_PORT: parse_natt;
            default: accept;
        }
    }
    state parse_natt {
        // A zero in place of the SPI is the non-ESP marker of IKE.
        transition select(pkt.lookahead<bit<32>>()) {
            0: accept;
            default: parse_esp;
        }
    }
    state parse_esp {
        pkt.extract(hdr.esp);
        transition accept;
    }
}

control EspControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<QueueIndex_t>(PNA_HashAlgorithm_t.CRC16) queue_hash;
    Register<bit<32>, SaSlot_t>(256) sa_highest_seq;
    Register<bit<32>, SaSlot_t>(256) sa_packets;
    Register<bit<32>, SaSlot_t>(256) sa_late;

    @id(0x01000101)
    action set_port_role(bit<1> from_net, PortId_t uplink) {
        meta.from_net = from_net;
        meta.uplink = uplink;
    }
    @name("port_roles") @id(0x02000101)
    table port_role {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_port_role; }
        const default_action = set_port_role(1, (PortId_t) 0);
        size = 64;
    }

    @name("steer") @id(0x01000102)
    action steer_to_group(PortId_t vport, QueueIndex_t base,
                          QueueIndex_t count, SaSlot_t slot) {
        meta.queue_base = base;
        meta.queue_count = count;
        meta.slot = slot;
        send_to_port(vport);
    }
    @name("slow_path") @id(0x01000103)
    action to_slow_path() {
        send_to_port((PortId_t) (PortIdUint_t) (InterfaceIdUint_t) PNA_PORT_CPU);
    }
    @name("sa_table") @id(0x02000102)
    table sa_steering {
        key = {
            meta.local_addr : exact @name("local_addr");
            hdr.esp.spi     : exact @name("spi");
        }
        actions = { steer_to_group; to_slow_path; }
        const default_action = to_slow_path();
        size = 8192;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            to_slow_path();
            return;
        }
        if (!hdr.esp.isValid()) {
            return;
        }
        port_role.apply();
        meta.local_addr = SelectByDirection(meta.from_net == 1,
                                            hdr.ipv4.dstAddr, hdr.ipv4.srcAddr);
        switch (sa_steering.apply().action_run) {
            steer_to_group: {
                meta.queue = queue_hash.get_hash(meta.queue_base,
                                                 { hdr.ipv4.srcAddr,
                                                   hdr.ipv4.dstAddr,
                                                   hdr.esp.spi },
                                                 meta.queue_count);
                ostd.class_of_service = (ClassOfService_t) (ClassOfServiceUint_t) meta.queue[2:0];
                bit<32> highest = sa_highest_seq.read(meta.slot);
                if (hdr.esp.seq > highest) {
                    sa_highest_seq.write(meta.slot, hdr.esp.seq);
                } else {
                    sa_late.write(meta.slot, sa_late.read(meta.slot) + 1);
                }
                sa_packets.write(meta.slot, sa_packets.read(meta.slot) + 1);
            }
            to_slow_path: {
                if (meta.from_net == 0) {
                    // Outbound ESP of an SA we do not track leaves unchanged.
                    send_to_port(meta.uplink);
                }
                return;
            }
        }
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
}

control EspDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        hdr.ipv4.hdrChecksum = 0;
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos,
                       hdr.ipv4.totalLen, hdr.ipv4.identification,
                       hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.esp);
    }
}

PNA_NIC(EspParser(), EspControl(), EspDeparser()) main;
