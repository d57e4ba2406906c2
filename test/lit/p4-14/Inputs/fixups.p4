header_type ethernet_t { fields { dst : 48; etherType : 16; } }
header_type opt_t { fields { kind : 8; len : 8; data : *; } length : len; max_length : 40; }
header_type intrinsic_metadata_t { fields { ingress_global_timestamp : 48; } }
header_type m_t { fields { ts : 48; } }
header ethernet_t ethernet;
header opt_t opt;
metadata intrinsic_metadata_t intrinsic_metadata;
metadata m_t m;

parser start {
    extract(ethernet);
    set_metadata(m.ts, intrinsic_metadata.ingress_global_timestamp);
    return select(ethernet.etherType) { 0x88b5 : parse_opt; default : ingress; }
}

@pragma packet_entry
parser parse_opt { extract(opt); return start; }

control ingress { }
