header_type h_t { fields { k : 16; } }
header h_t h;
header_type m_t { fields { color : 2; } }
metadata m_t md;
parser start { extract(h); return ingress; }

meter both { type : packets_and_bytes; instance_count : 4; }
meter colored { type : bytes; instance_count : 4; }
action precolor() { execute_meter(colored, 1, md.color, md.color); }
action measure() { execute_meter(both, 1, md.color); }
table t { actions { precolor; measure; } }
control ingress { apply(t); }
