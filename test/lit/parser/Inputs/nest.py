# Writes a PNA program nested N levels deep: python3 nest.py KIND N, with
# KIND minus (a constant under N minus signs), paren (N nested parenthesised
# additions) or block (N nested blocks in the control's apply).
import sys

kind, n = sys.argv[1], int(sys.argv[2])
constant = "const bit<8> x = " + "-" * n + "1;" if kind == "minus" else ""
body = ""
if kind == "paren":
    body = "meta.m = " + "(meta.m + " * n + "1" + ")" * n + ";"
elif kind == "block":
    body = "{ " * n + "meta.m = 1;" + " }" * n
print(f"""#include <core.p4>
#include <pna.p4>
struct H {{ }}
struct M {{ bit<8> m; }}
// The constant, if any.
{constant}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {{
    state start {{ transition accept; }}
}}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {{
    apply {{
        // The nested statements, if any.
        {body}
    }}
}}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {{
    apply {{ }}
}}
PNA_NIC(P(), C(), D()) main;""")
