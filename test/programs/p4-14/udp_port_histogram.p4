// A UDP destination-port histogram in P4_14 for capacity planning: each
// UDP packet is counted in the bucket its destination port falls into (a
// range table the operator fills), its size is added to a register of
// bytes per bucket, and the largest packet seen per bucket is kept.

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
        len : 16;
        checksum : 16;
    }
}

header_type hist_metadata_t {
    fields {
        bucket : 8;
        bytes : 32;
        largest : 16;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
metadata hist_metadata_t hist;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.protocol) {
        0x000011 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    return ingress;
}

counter bucket_packets {
    type : packets;
    instance_count : 64;
}

register bucket_bytes {
    width : 32;
    instance_count : 64;
}

register bucket_largest {
    width : 16;
    instance_count : 64;
}

action in_bucket(bucket) {
    modify_field(hist.bucket, bucket);
    count(bucket_packets, bucket);
    register_read(hist.bytes, bucket_bytes, bucket);
    add_to_field(hist.bytes, udp.len);
    register_write(bucket_bytes, bucket, hist.bytes);
    register_read(hist.largest, bucket_largest, bucket);
}

table buckets {
    reads {
        udp.dstPort : range;
    }
    actions {
        in_bucket;
    }
    size : 64;
}

action new_largest() {
    register_write(bucket_largest, hist.bucket, udp.len);
}

table largest {
    actions {
        new_largest;
    }
    size : 1;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

table out {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        forward;
    }
    size : 64;
}

control ingress {
    if (valid(udp)) {
        apply(buckets) {
            hit {
                if (udp.len > hist.largest) {
                    apply(largest);
                }
            }
        }
    }
    apply(out);
}

control egress {
}
