// Names of other kinds in the places of fields: each run sets one.
#ifndef IN_LIST
#define IN_LIST
#endif
#ifndef IN_LIST2
#define IN_LIST2
#endif
#ifndef INPUT
#define INPUT fl
#endif
#ifndef INPUT2
#define INPUT2 fl2
#endif
#ifndef ATTRIBUTE
#define ATTRIBUTE 1
#endif
#ifndef KEY
#define KEY h
#endif
#ifndef CONDITION
#define CONDITION h.a
#endif
header_type h_t { fields { a : 32; } }
header h_t h;
parser start { extract(h); return ingress; }
field_list fl { h.a; IN_LIST }
field_list_calculation c { input { INPUT; } algorithm : crc16; output_width : 16; }
action_selector sel { selection_key : c; }
field_list fl2 { h.a; IN_LIST2 }
field_list_calculation c2 { input { INPUT2; } algorithm : crc16; output_width : 16; }
blackbox_type bbt { attribute e { type : expression; } method m(); }
blackbox bbt inst { e : ATTRIBUTE + 1; }
action a() { modify_field_with_hash_based_offset(h.a, 0, c2, 16); inst.m(); }
action_profile ap { actions { a; } dynamic_action_selection : sel; }
table t { reads { h.a mask 0xff : ternary; KEY : valid; } action_profile : ap; }
control ingress { if (CONDITION == 1) { apply(t); } }
