// A QUIC load balancer in P4_14, in front of a pool of QUIC servers that
// encode their server id in the connection ids they issue (the plaintext
// form of the QUIC-LB scheme: a first octet with the configuration's
// rotation bits and the id's length, then the server id). Short-header
// packets carry only the destination connection id, of the length the
// pool is configured with (eight bytes here); long-header packets carry
// its length. A connection id of a known configuration is routed by its
// server id; a client's first packets (an Initial, whose connection id it
// picked itself) are spread over the servers by an action selector over
// its address and port; so are connection ids of an unknown
// configuration, which belong to no server. Version negotiation and
// unknown versions go to the control plane. Packets per server are
// counted, and the last time each server was picked is kept in a register
// for the control plane's health checks.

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

header_type quic_short_t {
    fields {
        headerForm : 1;
        fixedBit : 1;
        spinBit : 1;
        reserved : 2;
        keyPhase : 1;
        pnLength : 2;
    }
}

header_type quic_long_t {
    fields {
        headerForm : 1;
        fixedBit : 1;
        packetType : 2;
        typeSpecific : 4;
        version : 32;
        dcidLength : 8;
    }
}

// A connection id of the pool's length: the configuration octet, the
// server id, and the rest the server fills as it likes.
header_type quic_cid_t {
    fields {
        configRotation : 3;
        idLength : 5;
        serverId : 16;
        nonce : 40;
    }
}

header_type lb_metadata_t {
    fields {
        server : 16;
        routed : 1;
        initial : 1;
        pick : 14;
    }
}

header_type intrinsic_metadata_t {
    fields {
        ingress_global_timestamp : 48;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header quic_short_t quic_short;
header quic_long_t quic_long;
header quic_cid_t dcid;
metadata lb_metadata_t lb;
metadata intrinsic_metadata_t intrinsic_metadata;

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

parser parse_udp {
    extract(udp);
    return select(latest.dstPort) {
        443 : parse_quic;
        default : ingress;
    }
}

parser parse_quic {
    return select(current(0, 1)) {
        0 : parse_short;
        1 : parse_long;
    }
}

parser parse_short {
    extract(quic_short);
    return parse_dcid;
}

parser parse_long {
    extract(quic_long);
    // Version 1 with an 8-byte connection id; its Initial packets apart.
    return select(latest.version, latest.dcidLength, latest.packetType) {
        0x420 mask 0x3ffffffffff : parse_initial;
        0x420 mask 0x3fffffffffc : parse_dcid;
        default : ingress;
    }
}

parser parse_initial {
    set_metadata(lb.initial, 1);
    return parse_dcid;
}

parser parse_dcid {
    extract(dcid);
    return ingress;
}

field_list client_fields {
    ipv4.srcAddr;
    udp.srcPort;
}

field_list_calculation client_hash {
    input {
        client_fields;
    }
    algorithm : crc32;
    output_width : 14;
}

action_selector client_selector {
    selection_key : client_hash;
}

action_profile server_profile {
    actions {
        to_server;
    }
    size : 256;
    dynamic_action_selection : client_selector;
}

counter server_packets {
    type : packets;
    direct : server_ids;
}

register last_pick {
    width : 48;
    instance_count : 1024;
}

action to_server(port, server) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(lb.server, server);
    modify_field(lb.routed, 1);
}

action to_control_plane() {
    modify_field(standard_metadata.egress_spec, 64);
}

action note_pick() {
    register_write(last_pick, lb.server, intrinsic_metadata.ingress_global_timestamp);
}

// Server ids of each configuration the pool runs (rotation 0 to 6; 7 is
// reserved for ids that route nowhere).
table server_ids {
    reads {
        dcid.configRotation : exact;
        dcid.idLength : exact;
        dcid.serverId : exact;
    }
    actions {
        to_server;
    }
    size : 4096;
}

table new_connections {
    reads {
        ipv4.dstAddr : exact;
    }
    action_profile : server_profile;
    size : 64;
}

table unknown_version {
    actions {
        to_control_plane;
    }
    size : 1;
}

table record_pick {
    actions {
        note_pick;
    }
    size : 1;
}

control ingress {
    if (valid(dcid)) {
        if (lb.initial == 0 and dcid.configRotation != 7) {
            apply(server_ids);
        }
        if (lb.routed == 0) {
            apply(new_connections);
        }
        if (lb.routed == 1) {
            apply(record_pick);
        }
    } else if (valid(quic_long)) {
        apply(unknown_version);
    }
}

control egress {
}
