header_type t { fields { f : 8; } }
header_type t { fields { g : 8; } }
header t h;
header t h;
header_type standard_metadata_t { fields { x : 8; } }
counter c { type : packets; instance_count : 4; }
meter c { type : bytes; instance_count : 4; }
action a() { modify_field(nothere.f, 1); }
