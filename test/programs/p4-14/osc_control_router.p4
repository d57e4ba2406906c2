// A P4_14 router for the Open Sound Control (OSC) messages of a live
// sound network. Control surfaces and tablets send OSC over UDP to one
// address; the NIC routes each message to the device it is for by the
// first eight bytes of its address pattern ("/mixer/c", "/lights/", ...):
// it rewrites the destination address, MAC and UDP port to the device's
// (the devices are shared by several routes: an action profile), drops the
// now stale UDP checksum (zero means none over IPv4) and recomputes the
// IPv4 header checksum. Patterns under "/sys/" (reboot, firmware, scene
// wipe) are routed only for the admin consoles the controller lists.
// Bundles ("#bundle"), whose messages may go to several devices, go to the
// host's OSC daemon; messages no route knows are dropped, and every route
// counts what it carries.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type ipv4_t {
    fields {
        version : 4;
        ihl : 4;
        diffserv : 8;
        totalLen : 16;
        identification : 16;
        flags : 3;
        fragOffset : 13;
        ttl : 8;
        protocol : 8;
        hdrChecksum : 16;
        srcAddr : 32;
        dstAddr : 32;
    }
}

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length : 16;
        checksum : 16;
    }
}

header_type osc_prefix_t {
    fields {
        pattern : 64;
    }
}

header_type osc_metadata_t {
    fields {
        admin : 1;
        system : 1;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header osc_prefix_t osc;
metadata osc_metadata_t osc_meta;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00011 : parse_udp;
        default : ingress;
    }
}

// The OSC port, and a datagram long enough for eight bytes of pattern.
parser parse_udp {
    extract(udp);
    return select(latest.dstPort, latest.length) {
        0x1f4a0000 mask 0xfffffff0 : ingress;
        0x1f4a0000 mask 0xffff0000 : parse_osc;
        default : ingress;
    }
}

parser parse_osc {
    extract(osc);
    return select(latest.pattern) {
        0x2f7379732f000000 mask 0xffffffffff000000 : parse_system;
        default : ingress;
    }
}

parser parse_system {
    set_metadata(osc_meta.system, 1);
    return ingress;
}

field_list ipv4_fields {
    ipv4.version;
    ipv4.ihl;
    ipv4.diffserv;
    ipv4.totalLen;
    ipv4.identification;
    ipv4.flags;
    ipv4.fragOffset;
    ipv4.ttl;
    ipv4.protocol;
    ipv4.srcAddr;
    ipv4.dstAddr;
}

field_list_calculation ipv4_checksum {
    input {
        ipv4_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    update ipv4_checksum if (valid(osc));
}

counter route_use {
    type : packets_and_bytes;
    direct : osc_routes;
}

action admin_console() {
    modify_field(osc_meta.admin, 1);
}

action to_device(addr, mac, port, egress) {
    modify_field(ipv4.dstAddr, addr);
    modify_field(ethernet.dstAddr, mac);
    modify_field(udp.dstPort, port);
    modify_field(udp.checksum, 0);
    modify_field(standard_metadata.egress_spec, egress);
}

action to_daemon() {
    modify_field(standard_metadata.egress_spec, 64);
}

action unrouted() {
    drop();
}

action pass(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action_profile devices {
    actions {
        to_device;
    }
    size : 64;
}

table consoles {
    reads {
        ipv4.srcAddr : exact;
    }
    actions {
        admin_console;
    }
    size : 32;
}

table osc_routes {
    reads {
        osc.pattern : ternary;
    }
    action_profile : devices;
    size : 256;
}

table bundles {
    actions {
        to_daemon;
    }
    size : 1;
}

table refuse {
    actions {
        unrouted;
    }
    size : 1;
}

table other_traffic {
    reads {
        ethernet.dstAddr : exact;
    }
    actions {
        pass;
        unrouted;
    }
    size : 512;
}

control ingress {
    if (valid(osc)) {
        // "#bundle" and its terminating zero byte.
        if (osc.pattern == 0x2362756e646c6500) {
            apply(bundles);
        } else {
            apply(consoles);
            if (osc_meta.system == 1 and osc_meta.admin == 0) {
                apply(refuse);
            } else {
                apply(osc_routes) {
                    miss {
                        apply(refuse);
                    }
                }
            }
        }
    } else {
        apply(other_traffic);
    }
}

control egress {
}
