header_type state { fields { f : 8; } }
header state hdr;
metadata state main;
counter c { type : packets; instance_count : 4; }
meter c { type : bytes; instance_count : 4; }
action NoAction() { no_op(); }
field_list counter { hdr.f; }
field_list_calculation calc { input { counter; } algorithm : crc16; output_width : 16; }
action_profile meter { actions { NoAction; } size : 4; }
action_selector register { selection_key : calc; }
table t { actions { NoAction; } }
control ingress { apply(t); }
parser start { return ingress; }
