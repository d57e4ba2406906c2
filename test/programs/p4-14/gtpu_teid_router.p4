// A GTP-U user-plane router in P4_14: downlink packets arrive in GTP-U
// tunnels (UDP port 2152) from the base stations. The tunnel endpoint id
// (TEID) names the session; a session table checks that the tunnel comes
// from the base station it was set up with and gives the session's output
// port and QoS class. Echo requests and error indications (message types
// other than G-PDU) go to the control port; sessions are counted and
// metered, a red packet is dropped. An optional GTP-U header part
// (sequence number, N-PDU number, extension type) is parsed when one of
// its flags is set.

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
        length_ : 16;
        checksum : 16;
    }
}

header_type gtpu_t {
    fields {
        version : 3;
        pt : 1;
        spare : 1;
        e : 1;
        s : 1;
        pn : 1;
        msgType : 8;
        msgLen : 16;
        teid : 32;
    }
}

header_type gtpu_opt_t {
    fields {
        seq : 16;
        npdu : 8;
        nextExt : 8;
    }
}

header_type session_metadata_t {
    fields {
        session : 16;
        color : 2;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header gtpu_t gtpu;
header gtpu_opt_t gtpu_opt;
metadata session_metadata_t sess;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.ihl, latest.protocol) {
        0x0000511 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    return select(latest.dstPort) {
        2152 : parse_gtpu;
        default : ingress;
    }
}

parser parse_gtpu {
    extract(gtpu);
    // Version 1, protocol type GTP; any of E, S, PN brings the optional part.
    return select(latest.version, latest.pt, latest.e, latest.s, latest.pn) {
        0x18 mask 0x7f : ingress;
        0x18 mask 0x78 : parse_gtpu_opt;
        default : ingress;
    }
}

parser parse_gtpu_opt {
    extract(gtpu_opt);
    return ingress;
}

counter session_packets {
    type : packets_and_bytes;
    instance_count : 4096;
}

meter session_meters {
    type : bytes;
    instance_count : 4096;
}

action to_control() {
    modify_field(standard_metadata.egress_spec, 64);
}

action drop_packet() {
    drop();
}

table signalling {
    reads {
        gtpu.msgType : exact;
    }
    actions {
        to_control;
        drop_packet;
    }
    size : 16;
}

action forward_session(session, port, dscp) {
    modify_field(sess.session, session);
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ipv4.diffserv, dscp);
    count(session_packets, session);
    execute_meter(session_meters, session, sess.color);
}

table sessions {
    reads {
        gtpu.teid : exact;
        ipv4.srcAddr : exact;
    }
    actions {
        forward_session;
        drop_packet;
    }
    size : 65536;
}

table police {
    reads {
        sess.color : exact;
    }
    actions {
        drop_packet;
        to_control;
    }
    size : 4;
}

control ingress {
    if (valid(gtpu)) {
        if (gtpu.msgType == 0xff) {
            apply(sessions);
            if (sess.color == 2) {
                apply(police);
            }
        } else {
            apply(signalling);
        }
    }
}

control egress {
}
