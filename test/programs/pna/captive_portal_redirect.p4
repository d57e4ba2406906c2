// The captive portal of a guest network, on the NIC of its gateway. A
// client whose address pair the portal has authorised (the control plane
// adds it after the login, and hears of it when it falls idle) goes
// through to the gateway's router. Any other client is learnt on its
// first packet into a table of guests, with a slot of its own, and may
// only reach DHCP, DNS and the walled garden (the payment and identity
// providers, in a table of constant prefixes). Its web requests are turned
// to the portal: port 80 becomes the portal's port 8080 and the packet goes
// to the portal's vport, which answers as the requested server; the
// portal's answers get their port 80 back on the way out. The TCP checksum
// follows the port in the deparser, and each guest's portal requests are
// metered in its slot. Everything else from an unauthorised client is
// dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> HTTP_PORT = 80;
const bit<16> PORTAL_PORT = 8080;
const PortId_t ACCESS_PORT = (PortId_t) 32w0;
const PortId_t ROUTER_VPORT = (PortId_t) 32w0x100;
const PortId_t PORTAL_VPORT = (PortId_t) 32w0x101;
const ExpireTimeProfileId_t GUEST_PROFILE = (ExpireTimeProfileId_t) 8w2;

typedef bit<12> GuestSlot_t;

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

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header tcp_rest_t {
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    l4_ports_t ports;
    tcp_rest_t tcp;
}

struct guest_t {
    GuestSlot_t slot;
}

struct meta_t {
    GuestSlot_t      slot;
    bool             garden;
    PNA_MeterColor_t color;
    // The ports as they came, for the checksum update.
    bit<16>          orig_src_port;
    bit<16>          orig_dst_port;
}

parser PortalParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control PortalControl(inout headers_t hdr, inout meta_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<1>>(1) next_slot;
    Meter<GuestSlot_t>(4096, PNA_MeterType_t.PACKETS) portal_rate;

    table authorised {
        key = {
            hdr.eth.srcAddr  : exact @name("client_mac");
            hdr.ipv4.srcAddr : exact @name("client_addr");
        }
        actions = { NoAction; }
        const default_action = NoAction();
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 8192;
    }

    action guest(GuestSlot_t slot) {
        meta.slot = slot;
        restart_expire_timer();
    }

    action new_guest() {
        bit<16> s = next_slot.read(0);
        next_slot.write(0, s + 1);
        meta.slot = (GuestSlot_t) s;
        guest_t data = { slot = meta.slot };
        add_entry("guest", data, GUEST_PROFILE);
    }

    @noWarn("ignore-prop")
    table guests {
        key = { hdr.eth.srcAddr : exact @name("client_mac"); }
        actions = { @tableonly guest; @defaultonly new_guest; }
        const default_action = new_guest;
        add_on_miss = true;
        size = 4096;
    }

    action in_garden() {
        meta.garden = true;
    }

    table walled_garden {
        key = { hdr.ipv4.dstAddr : lpm @name("dest"); }
        actions = { in_garden; NoAction; }
        const default_action = NoAction();
        const entries = {
            0xc6336400 &&& 0xffffff00: in_garden();
            0xcb007100 &&& 0xffffff80: in_garden();
            0x0a640000 &&& 0xffff0000: in_garden();
        }
        size = 64;
    }

    apply {
        meta.orig_src_port = hdr.ports.srcPort;
        meta.orig_dst_port = hdr.ports.dstPort;
        if (istd.input_port == PORTAL_VPORT) {
            if (hdr.tcp.isValid() && hdr.ports.srcPort == PORTAL_PORT) {
                hdr.ports.srcPort = HTTP_PORT;
            }
            send_to_port(ACCESS_PORT);
            return;
        }
        if (istd.input_port != ACCESS_PORT) {
            send_to_port(ACCESS_PORT);
            return;
        }
        send_to_port(ROUTER_VPORT);
        if (!hdr.ipv4.isValid() || authorised.apply().hit) {
            return;
        }
        guests.apply();
        if (hdr.ports.isValid() && !hdr.tcp.isValid() &&
            (hdr.ports.dstPort == 53 || hdr.ports.dstPort == 67)) {
            return;
        }
        walled_garden.apply();
        if (meta.garden) {
            return;
        }
        if (hdr.tcp.isValid() && hdr.ports.dstPort == HTTP_PORT) {
            meta.color = portal_rate.execute(meta.slot);
            if (meta.color != PNA_MeterColor_t.RED) {
                hdr.ports.dstPort = PORTAL_PORT;
                send_to_port(PORTAL_VPORT);
                return;
            }
        }
        drop_packet();
    }
}

control PortalDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() tcp_ck;

    apply {
        // An incremental update (RFC 1624): take the old ports out of the
        // old checksum and put the new ones in; unchanged ports leave it as
        // it was.
        tcp_ck.clear();
        tcp_ck.subtract({ hdr.tcp.checksum });
        tcp_ck.subtract({ meta.orig_src_port, meta.orig_dst_port });
        tcp_ck.add({ hdr.ports.srcPort, hdr.ports.dstPort });
        hdr.tcp.checksum = tcp_ck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(PortalParser(), PortalControl(), PortalDeparser()) main;
