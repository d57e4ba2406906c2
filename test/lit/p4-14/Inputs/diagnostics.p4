header_type h_t { fields { f : 8; } }
header h_t h;
header h_t hs[h.f];
header_type w_t { fields { f : h.f; } }
table t { size : 1; }
table u { size : 2; }
counter c { type : packets; direct : t; static : u; }
counter d { type : bogus; }
meter m { type : bytes; static : t; direct : u; }
register r { width : 8; direct : t; direct : t; }
field_list_calculation flc {
    input { a; } input { b; }
    algorithm : crc; algorithm { x; }
    output_width : 16; output_width : 8;
}
extern_type T { attribute a { type : int; } attribute a { optional; } method m(in int x, out int x); }
action act(x, x) { }
table v { p : 1; p : 2; }
