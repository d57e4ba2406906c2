#!/usr/bin/env python3
"""Times qzm-pna on generated PNA programs of growing size and prints the
slope of time against size, so that a pass whose work grows faster than the
program shows up. Run by hand: bench/scaling.py [--qzm build/qzm-pna]
[--sizes 250,500,1000,2000] [--runs 3] [--passes N] [--shape tables|ifs|elseifs]
[--keep DIR] [-- extra qzm-pna options].
With --passes N it also prints, per size, the N passes that took longest
(time between the pass manager's "invoking" log lines, summed by name)."""
import argparse
import collections
import math
import os
import subprocess
import sys
import tempfile
import time

HEADER = """#include <core.p4>
#include <pna.p4>

header eth_t {
    bit<48> dst;
    bit<48> src;
    bit<16> type;
}

struct headers_t {
    eth_t eth;
}

struct meta_t {
    bit<32> v;
}

parser MainParserImpl(packet_in pkt, out headers_t hdr, inout meta_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition accept;
    }
}

"""

FOOTER = """
control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in meta_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;
"""

CONTROL_HEAD = ("control MainControlImpl(inout headers_t hdr, inout meta_t meta,\n"
                "                        in pna_main_input_metadata_t istd,\n"
                "                        inout pna_main_output_metadata_t ostd) {\n")


def program_tables(n):
    """A main control with n actions, n tables and n applications."""
    out = [HEADER, CONTROL_HEAD]
    for i in range(n):
        out.append(f"    action a{i}(bit<32> x) {{ meta.v = meta.v + x + {i}; }}\n")
        out.append(f"    table t{i} {{\n"
                   f"        key = {{ hdr.eth.dst : exact; }}\n"
                   f"        actions = {{ a{i}; NoAction; }}\n"
                   f"        default_action = NoAction();\n"
                   f"    }}\n")
    out.append("    apply {\n")
    for i in range(n):
        out.append(f"        if (meta.v != {i}) {{ t{i}.apply(); }}\n")
    out.append("    }\n}\n")
    out.append(FOOTER)
    return "".join(out)


def program_ifs(n):
    """A main control whose apply block is n sequential ifs on meta.v."""
    out = [HEADER, CONTROL_HEAD, "    apply {\n"]
    for i in range(n):
        out.append(f"        if (meta.v == {i}) {{ meta.v = meta.v + {i + 1}; }}\n")
    out.append("    }\n}\n")
    out.append(FOOTER)
    return "".join(out)


def program_elseifs(n):
    """A main control whose apply block is one else-if chain n long."""
    out = [HEADER, CONTROL_HEAD, "    apply {\n        "]
    for i in range(n):
        out.append(f"if (meta.v == {i}) {{ meta.v = meta.v + {i + 1}; }}\n        else ")
    out.append("{ meta.v = 0; }\n    }\n}\n")
    out.append(FOOTER)
    return "".join(out)


SHAPES = {"tables": program_tables, "ifs": program_ifs, "elseifs": program_elseifs}


def pass_times(qzm, extra, path):
    """Seconds per pass name, from the timestamps of the pass manager's log
    lines: the time up to the next line goes to the pass just invoked."""
    totals = collections.Counter()
    proc = subprocess.Popen([qzm, "-T", "pass_manager:1", *extra, path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    current, since = None, time.perf_counter()
    for line in proc.stderr:
        if " invoking " not in line:
            continue
        now = time.perf_counter()
        if current is not None:
            totals[current] += now - since
        current, since = line.split(" invoking ", 1)[1].strip(), now
    proc.wait()
    if current is not None:
        totals[current] += time.perf_counter() - since
    return totals


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qzm", default=os.path.join(os.path.dirname(__file__), "..", "build", "qzm-pna"))
    ap.add_argument("--sizes", default="250,500,1000,2000")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--passes", type=int, default=0,
                    help="print the N slowest passes per size")
    ap.add_argument("--shape", choices=sorted(SHAPES), default="tables",
                    help="tables (default): n tables applied under ifs; "
                         "ifs: n sequential ifs; elseifs: one else-if chain of n")
    ap.add_argument("--keep", metavar="DIR",
                    help="also write the generated programs into DIR")
    ap.add_argument("extra", nargs="*")
    args = ap.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    points = []
    with tempfile.TemporaryDirectory() as tmp:
        for n in sizes:
            path = os.path.join(tmp, f"gen{n}.p4")
            with open(path, "w") as f:
                f.write(SHAPES[args.shape](n))
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                with open(os.path.join(args.keep, f"{args.shape}{n}.p4"), "w") as f:
                    f.write(SHAPES[args.shape](n))
            best = math.inf
            for _ in range(args.runs):
                start = time.perf_counter()
                r = subprocess.run([args.qzm, *args.extra, path],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                best = min(best, time.perf_counter() - start)
                if r.returncode != 0:
                    sys.exit(f"qzm-pna failed on size {n}:\n{r.stderr}")
            points.append((n, best))
            print(f"size {n:6d}: {best:8.3f} s")
            if args.passes:
                totals = pass_times(args.qzm, args.extra, path)
                for name, secs in totals.most_common(args.passes):
                    print(f"    {secs:8.3f} s  {name}")
    # Slope of log(time) against log(size): about 1 for linear work.
    xs = [math.log(n) for n, _ in points]
    ys = [math.log(max(t, 1e-6)) for _, t in points]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
    print(f"log-log slope: {slope:.2f} (1.0 is linear)")


if __name__ == "__main__":
    main()
