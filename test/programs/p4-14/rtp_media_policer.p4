// Media policing in front of a session border controller, in P4_14. UDP
// packets to the media port range whose payload looks like RTP (version
// 2) are classed by payload type: audio, video, or telephone events (the
// control plane keeps the dynamic payload types of each class in a range
// table). Each stream (source address and SSRC) is metered by a meter of
// its class, picked by a hash of the stream: a stream over its peak rate
// is dropped, one over its committed rate is remarked to a lower class.
// Each stream's last sequence number is kept in a register, and a packet
// that skips more than the control plane's reordering window counts as a
// loss event of its class. Packets are then spread over the SBC's media
// blades by a hash of the 5-tuple, through an action selector, so a
// stream stays on its blade. The packets may carry up to two VLAN tags.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type vlan_tag_t {
    fields {
        pcp : 3;
        cfi : 1;
        vid : 12;
        etherType : 16;
    }
}

header_type ipv4_t {
    fields {
        version : 4;
        ihl : 4;
        dscp : 6;
        ecn : 2;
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

header_type rtp_t {
    fields {
        version : 2;
        padding : 1;
        extension : 1;
        csrcCount : 4;
        marker : 1;
        payloadType : 7;
        sequence : 16;
        timestamp : 32;
        ssrc : 32;
    }
}

header_type media_metadata_t {
    fields {
        media_class : 2;
        stream : 10;
        color : 2;
        last_seq : 17;
        seq_gap : 16;
        window : 16;
        new_seq : 17;
        dropped : 1;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan[2];
header ipv4_t ipv4;
header udp_t udp;
header rtp_t rtp;
metadata media_metadata_t mm;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100, 0x88a8 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan[next]);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.ihl, latest.protocol) {
        0x000511 : parse_udp;
        default : ingress;
    }
}

// The media ports are 16384 to 32767.
parser parse_udp {
    extract(udp);
    return select(latest.dstPort) {
        0x4000 mask 0xc000 : check_rtp;
        default : ingress;
    }
}

parser check_rtp {
    return select(current(0, 2)) {
        2 : parse_rtp;
        default : ingress;
    }
}

parser parse_rtp {
    extract(rtp);
    return ingress;
}

field_list stream_fields {
    ipv4.srcAddr;
    rtp.ssrc;
}

field_list_calculation stream_hash {
    input {
        stream_fields;
    }
    algorithm : crc16;
    output_width : 10;
}

field_list five_tuple {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    udp.srcPort;
    udp.dstPort;
}

field_list_calculation blade_hash {
    input {
        five_tuple;
    }
    algorithm : crc32;
    output_width : 16;
}

field_list ipv4_fields {
    ipv4.version;
    ipv4.ihl;
    ipv4.dscp;
    ipv4.ecn;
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
    update ipv4_checksum;
}

meter audio_rate {
    type : bytes;
    instance_count : 1024;
}

meter video_rate {
    type : bytes;
    instance_count : 1024;
}

counter media_by_class {
    type : packets_and_bytes;
    direct : payload_classes;
}

counter loss_events {
    type : packets;
    instance_count : 4;
}

register last_sequence {
    width : 17;
    instance_count : 1024;
}

register reorder_window {
    width : 16;
    instance_count : 1;
}

// Steering to a blade would undo a drop: it skips dropped packets.
action _drop() {
    modify_field(mm.dropped, 1);
    drop();
}

action nop() {
    no_op();
}

action media_class(class) {
    modify_field(mm.media_class, class);
    modify_field_with_hash_based_offset(mm.stream, 0, stream_hash, 1024);
}

table payload_classes {
    reads {
        rtp.payloadType : range;
    }
    actions {
        media_class;
        nop;
    }
    size : 64;
}

action meter_audio() {
    execute_meter(audio_rate, mm.stream, mm.color);
}

action meter_video() {
    execute_meter(video_rate, mm.stream, mm.color);
}

table class_meters {
    reads {
        mm.media_class : exact;
    }
    actions {
        meter_audio;
        meter_video;
        nop;
    }
    size : 4;
}

action remark(dscp) {
    modify_field(ipv4.dscp, dscp);
}

table meter_verdict {
    reads {
        mm.media_class : exact;
        mm.color : exact;
    }
    actions {
        remark;
        _drop;
        nop;
    }
    size : 16;
}

// The sequence number kept has a bit above it set once the stream was
// seen; the gap is computed modulo 2^16.
action track_sequence() {
    register_read(mm.last_seq, last_sequence, mm.stream);
    register_read(mm.window, reorder_window, 0);
    modify_field(mm.new_seq, rtp.sequence);
    add_to_field(mm.new_seq, 0x10000);
    register_write(last_sequence, mm.stream, mm.new_seq);
    subtract(mm.seq_gap, rtp.sequence, mm.last_seq);
}

table sequence_tracking {
    actions {
        track_sequence;
    }
    default_action : track_sequence();
    size : 1;
}

action count_loss() {
    count(loss_events, mm.media_class);
}

table loss_counting {
    actions {
        count_loss;
    }
    default_action : count_loss();
    size : 1;
}

action to_blade(port, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
}

action_selector blade_selector {
    selection_key : blade_hash;
}

action_profile blades {
    actions {
        to_blade;
        _drop;
    }
    size : 64;
    dynamic_action_selection : blade_selector;
}

table media_blades {
    reads {
        ipv4.dstAddr : exact;
    }
    action_profile : blades;
    size : 256;
}

control ingress {
    if (valid(rtp)) {
        apply(payload_classes) {
            media_class {
                apply(class_meters);
                apply(meter_verdict);
                apply(sequence_tracking);
                if (mm.last_seq >= 0x10000 and mm.seq_gap > mm.window and
                    mm.seq_gap < 0x8000) {
                    apply(loss_counting);
                }
            }
        }
    }
    if (valid(ipv4) and mm.dropped == 0) {
        apply(media_blades);
    }
}

control egress {
}
