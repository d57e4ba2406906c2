"""Writes a PNA program whose control assigns a sum of N terms."""
import sys

terms = " + ".join(["hdr.h.b"] * int(sys.argv[1]))
print(f"""#include <core.p4>
#include <pna.p4>
header h_t {{ bit<8> a; bit<8> b; }}
struct headers_t {{ h_t h; }}
struct meta_t {{ }}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {{
    state start {{ pkt.extract(hdr.h); transition accept; }}
}}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {{
    apply {{ hdr.h.a = {terms}; }}
}}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {{
    apply {{ pkt.emit(hdr.h); }}
}}
PNA_NIC(P(), C(), D()) main;""")
