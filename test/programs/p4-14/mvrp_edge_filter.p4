// An MVRP filter in P4_14 for the customer-facing ports of a provider
// bridge: MVRP PDUs (ethertype 0x88F5, sent to 01-80-C2-00-00-21) declare
// the VLANs a neighbour wants. A customer may only register the VLANs of
// its service, so the first VID of each PDU's VID message must lie in the
// range its port allows; a LeaveAll event from a customer port would make
// the bridge drop every registration of the segment, so it is refused
// too. Accepted PDUs go to the bridge's MRP application (port 64); other
// frames are forwarded by a plain port-to-port cross-connect. Refused
// PDUs are counted per port, and the last refused VID of each port is
// kept for the operators.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type mrp_pdu_t {
    fields {
        protocolVersion : 8;
        attributeType : 8;
        attributeLength : 8;
        leaveAllEvent : 3;
        numberOfValues : 13;
        firstVid : 16;
    }
}

header_type mvrp_metadata_t {
    fields {
        refuse : 1;
        customer : 1;
        allowed : 1;
    }
}

header ethernet_t ethernet;
header mrp_pdu_t mvrp;
metadata mvrp_metadata_t mvrp_meta;

parser start {
    extract(ethernet);
    return select(latest.dstAddr, latest.etherType) {
        0x0180c200002188f5 : parse_mvrp;
        default : ingress;
    }
}

parser parse_mvrp {
    extract(mvrp);
    return ingress;
}

counter refused_pdus {
    type : packets;
    instance_count : 64;
}

register last_refused_vid {
    width : 16;
    instance_count : 64;
}

action set_port_class(customer) {
    modify_field(mvrp_meta.customer, customer);
}

action allow_vids() {
    modify_field(mvrp_meta.allowed, 1);
}

action to_mrp_application() {
    modify_field(standard_metadata.egress_spec, 64);
}

action refuse_pdu() {
    count(refused_pdus, standard_metadata.ingress_port);
    register_write(last_refused_vid, standard_metadata.ingress_port, mvrp.firstVid);
    drop();
}

action cross_connect(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action discard() {
    drop();
}

table port_class {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        set_port_class;
    }
    size : 64;
}

// The service VLANs of each customer port.
table vid_ranges {
    reads {
        standard_metadata.ingress_port : exact;
        mvrp.firstVid : range;
    }
    actions {
        allow_vids;
    }
    size : 256;
}

table accept_pdu {
    actions {
        to_mrp_application;
    }
    size : 1;
}

table refuse {
    actions {
        refuse_pdu;
    }
    size : 1;
}

table patch {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        cross_connect;
        discard;
    }
    size : 64;
}

control ingress {
    if (valid(mvrp)) {
        apply(port_class);
        if (mvrp_meta.customer == 1) {
            // A VID message (type 1, two-octet values) within the service.
            if (mvrp.attributeType == 1 and mvrp.attributeLength == 2 and
                mvrp.leaveAllEvent == 0) {
                apply(vid_ranges);
            }
            if (mvrp_meta.allowed == 1) {
                apply(accept_pdu);
            } else {
                apply(refuse);
            }
        } else {
            apply(accept_pdu);
        }
    } else {
        apply(patch);
    }
}

control egress {
}
