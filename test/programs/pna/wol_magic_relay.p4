// A Wake-on-LAN relay on the NIC of a rack's management gateway. Magic
// packets come either bare over Ethernet (ethertype 0x0842) or in UDP to a
// port the controller puts in a value set (7 and 9 are the usual ones);
// the parser reads the six 0xFF bytes of the sync stream, the sixteen
// copies of the target's MAC address into a header stack, and the
// SecureOn password when the UDP length says one follows. A magic packet
// is relayed only when it comes from a management subnet, all sixteen
// copies agree, the target is a sleeper the controller knows, its password
// (if it has one) is right and it was not woken in the last hold-off
// period (a register per sleeper keeps the time of its last wake). The
// relayed packet goes out as a broadcast on the sleeper's port; the rest
// is dropped, and the sleeper table counts the packets of each target.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_WOL  = 0x0842;
const bit<8>  PROTO_UDP = 17;
const bit<48> WOL_SYNC = 0xffffffffffff;
const bit<48> BROADCAST = 0xffffffffffff;
// UDP header, sync stream, sixteen addresses and a password.
const bit<16> UDP_LEN_SECURE = 8 + 6 + 96 + 6;

typedef bit<8> SleeperIdx_t;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

header wol_sync_t    { bit<48> sync; }
header wol_target_t  { bit<48> mac; }
header wol_password_t { bit<48> password; }

struct headers_t {
    ethernet_t      ethernet;
    vlan_t          vlan;
    ipv4_t          ipv4;
    udp_t           udp;
    wol_sync_t      sync;
    wol_target_t[16] targets;
    wol_password_t  password;
}

struct metadata_t {
    bit<8>       copies;
    bool         with_password;
    bool         from_manager;
    bool         known;
    bool         needs_password;
    SleeperIdx_t slot;
    bit<32>      holdoff;
    PortId_t     port;
}

parser WolParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) wol_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_WOL:  parse_sync;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_WOL:  parse_sync;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        // Fragments and options never carry a magic packet here.
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags & 3w1, hdr.ipv4.fragOffset,
                          hdr.ipv4.protocol) {
            (5, 0, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.with_password = hdr.udp.length == UDP_LEN_SECURE;
        transition select(hdr.udp.dstPort) {
            wol_ports: parse_sync;
            default: accept;
        }
    }
    state parse_sync { pkt.extract(hdr.sync); transition parse_target; }
    state parse_target {
        pkt.extract(hdr.targets.next);
        meta.copies = meta.copies + 1;
        transition select(meta.copies) {
            16: parse_password;
            default: parse_target;
        }
    }
    state parse_password {
        transition select(meta.with_password) { true: take_password; default: accept; }
    }
    state take_password {
        pkt.extract(hdr.password);
        transition accept;
    }
}

// All sixteen copies must name the same station.
bool copies_agree(in wol_target_t[16] t) {
    bit<48> m = t[0].mac;
    return t[1].mac == m && t[2].mac == m && t[3].mac == m && t[4].mac == m
        && t[5].mac == m && t[6].mac == m && t[7].mac == m && t[8].mac == m
        && t[9].mac == m && t[10].mac == m && t[11].mac == m && t[12].mac == m
        && t[13].mac == m && t[14].mac == m && t[15].mac == m;
}

control WolControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) wakes_per_target;
    Register<bit<32>, SleeperIdx_t>(256) last_wake;

    action manager() { meta.from_manager = true; }
    action stranger() { meta.from_manager = false; }
    table managers {
        key = { hdr.ipv4.srcAddr : lpm @name("source"); }
        actions = { manager; stranger; }
        const default_action = stranger();
        const entries = {
            32w0x0a000000 &&& 32w0xff000000 : manager();   // 10/8
            32w0xc0a86400 &&& 32w0xffffff00 : manager();   // 192.168.100/24
        }
        size = 64;
    }
    // Bare magic packets never leave their segment: they are relayed only
    // from the ports of the management network.
    table manager_ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { manager; stranger; }
        const default_action = stranger();
        size = 16;
    }

    action sleeper(SleeperIdx_t slot, PortId_t port, bit<32> holdoff, bit<1> secure) {
        wakes_per_target.count();
        meta.known = true;
        meta.slot = slot;
        meta.port = port;
        meta.holdoff = holdoff;
        meta.needs_password = secure == 1;
    }
    action no_sleeper() { meta.known = false; }
    table sleepers {
        key = {
            hdr.targets[0].mac : exact @name("target");
            hdr.vlan.vid       : ternary @name("vlan");
        }
        actions = { sleeper; @defaultonly no_sleeper; }
        const default_action = no_sleeper();
        pna_direct_counter = wakes_per_target;
        size = 256;
    }

    action password_ok() {}
    action password_wrong() { meta.known = false; }
    table passwords {
        key = {
            meta.slot                 : exact @name("slot");
            hdr.password.password     : exact @name("password");
        }
        actions = { password_ok; @defaultonly password_wrong; }
        const default_action = password_wrong();
        size = 256;
    }

    apply {
        if (!hdr.sync.isValid() || istd.parser_error != error.NoError
                || hdr.sync.sync != WOL_SYNC || !copies_agree(hdr.targets)) {
            drop_packet();
            return;
        }
        if (hdr.ipv4.isValid()) {
            managers.apply();
        } else {
            manager_ports.apply();
        }
        if (!meta.from_manager) {
            drop_packet();
            return;
        }
        sleepers.apply();
        if (meta.known && meta.needs_password) {
            passwords.apply();
        }
        bit<32> now = (bit<32>) ((TimestampUint_t) istd.timestamp >> 10);
        if (meta.known) {
            bit<32> then = last_wake.read(meta.slot);
            if (then != 0 && now - then < meta.holdoff) {
                meta.known = false;
            }
        }
        if (!meta.known) {
            drop_packet();
            return;
        }
        last_wake.write(meta.slot, now | 1);
        hdr.ethernet.dstAddr = BROADCAST;
        hdr.ipv4.dstAddr = 0xffffffff;
        hdr.ipv4.ttl = 64;
        hdr.udp.checksum = 0;
        send_to_port(meta.port);
    }
}

control WolDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.sync);
        pkt.emit(hdr.targets);
        pkt.emit(hdr.password);
    }
}

PNA_NIC(WolParser(), WolControl(), WolDeparser()) main;
