#!/usr/bin/env python3
"""Differential runs over generated programs (test/fuzz/gen_program.py), run
by hand, never by CI.

Two builds, byte for byte: every output of each program (pipeline JSON,
P4Info text, the --pp print, the diagnostics and the exit status) must be
the same with both; it checks that a change keeps every output:
  test/fuzz/compare.py --qzm build/qzm-pna --base OTHER/qzm-pna --seeds 1-300

One build against itself: each program compiles with status 0 and no error,
the checker accepts its JSON, and the pipeline JSON is the same (source
positions left out; for the print, up to the names the compiler makes) when the program is compiled from its --pp print, and
from its IR JSON (--toJSON, then --fromJSON):
  test/fuzz/compare.py --qzm build/qzm-pna --self --seeds 1-300

Options after "--" go to every compilation (e.g. -- -O0). The programs that
fail are copied to --keep DIR (default: a fresh temporary directory, printed
at the end)."""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECKER = os.path.join(ROOT, "..", "shared", "tools", "veska-json-check")


def seeds(text):
    out = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        out += range(int(lo), int(hi or lo) + 1)
    return out


def run(cmd, timeout):
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired:
        return "timeout", ""


def outputs(qzm, src, work, timeout, extra):
    """Every output of one compilation, as a dict of name to text."""
    os.makedirs(work, exist_ok=True)
    files = {"json": os.path.join(work, "out.json"), "p4info": os.path.join(work, "p4info.txtpb"),
             "pp": os.path.join(work, "pp.p4")}
    rc, msgs = run([qzm, *extra, "-o", files["json"], "--p4runtime-files", files["p4info"],
                    "--pp", files["pp"], src], timeout)
    result = {"status": str(rc), "messages": msgs.replace(work, "WORK")}
    for name, path in files.items():
        if os.path.exists(path):
            with open(path) as f:
                result[name] = f.read().replace(work, "WORK")
    return result


def strip_positions(node):
    if isinstance(node, dict):
        return {k: strip_positions(v) for k, v in node.items() if k not in ("source_info", "program")}
    if isinstance(node, list):
        return [strip_positions(v) for v in node]
    return node


def same_pipeline(a, b):
    """Equal but for a consistent renaming of strings: the --pp print holds
    the compiler's own names, and its second compilation makes fresh ones."""
    forward, backward = {}, {}

    def walk(x, y):
        if type(x) is not type(y):
            return False
        if isinstance(x, dict):
            return walk(list(x), list(y)) and all(walk(x[k], y[k]) for k in x.keys() & y.keys()) \
                and all(walk(x[k], y[forward[k]]) for k in x.keys() - y.keys())
        if isinstance(x, list):
            return len(x) == len(y) and all(walk(u, v) for u, v in zip(x, y))
        if isinstance(x, str) and x != y:
            return forward.setdefault(x, y) == y and backward.setdefault(y, x) == x
        return x == y

    return a is not None and b is not None and walk(a, b)


def pipeline(qzm, args, out, timeout):
    rc, msgs = run([qzm, *args, "-o", out], timeout)
    if rc != 0 or not os.path.exists(out):
        return None, msgs
    with open(out) as f:
        return strip_positions(json.load(f)), msgs


def first_line(text):
    lines = text.strip().splitlines()
    return lines[0] if lines else ""


def check_pair(args, src, work):
    mine = outputs(args.qzm, src, os.path.join(work, "new"), args.timeout, args.extra)
    base = outputs(args.base, src, os.path.join(work, "base"), args.timeout, args.extra)
    return [f"{k} differs" for k in sorted(set(mine) | set(base)) if mine.get(k) != base.get(k)]


def check_self(args, src, work):
    faults = []
    first, msgs = pipeline(args.qzm, [*args.extra, src], os.path.join(work, "a.json"), args.timeout)
    if first is None:
        return ["does not compile: " + first_line(msgs)]
    if "error:" in msgs:
        faults.append("an error reported with status 0")
    if os.path.exists(CHECKER):
        rc, text = run([CHECKER, os.path.join(work, "a.json")], args.timeout)
        if rc != 0:
            faults.append("checker: " + first_line(text))
    pp = os.path.join(work, "pp.p4")
    run([args.qzm, *args.extra, "--pp", pp, src], args.timeout)
    again, msgs = pipeline(args.qzm, [*args.extra, pp], os.path.join(work, "b.json"), args.timeout)
    if not same_pipeline(first, again):
        faults.append("the --pp print compiles to another pipeline" if again else
                      "the --pp print does not compile: " + first_line(msgs))
    ir = os.path.join(work, "ir.json")
    run([args.qzm, *args.extra, "--toJSON", ir, src], args.timeout)
    reloaded, msgs = pipeline(args.qzm, [*args.extra, "--fromJSON", ir],
                              os.path.join(work, "c.json"), args.timeout)
    if reloaded != first:
        faults.append("the IR JSON compiles to another pipeline" if reloaded else
                      "the IR JSON does not compile: " + first_line(msgs))
    return faults


def one(args, seed, keep):
    work = tempfile.mkdtemp(prefix=f"fuzz{seed}-")
    try:
        src = os.path.join(work, f"p{seed}.p4")
        size = args.size if args.size else 1 + seed % 8
        with open(src, "w") as f:
            subprocess.run([sys.executable, os.path.join(HERE, "gen_program.py"), str(seed),
                            "--size", str(size)], stdout=f, check=True)
        faults = (check_self if args.self else check_pair)(args, src, work)
        if faults:
            shutil.copy(src, keep)
        return seed, faults
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--qzm", default=os.path.join(ROOT, "build", "qzm-pna"))
    ap.add_argument("--base", help="the other build to compare with")
    ap.add_argument("--self", action="store_true", help="check one build against itself")
    ap.add_argument("--seeds", default="1-100", help="e.g. 1-100,200-250")
    ap.add_argument("--size", type=int, default=0, help="program size (default: 1 + seed %% 8)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--timeout", type=int, default=120)
    ap.add_argument("--keep", help="directory for the failing programs")
    ap.add_argument("extra", nargs="*", help="options for every compilation (after --)")
    args = ap.parse_args()
    if not args.self and not args.base:
        ap.error("give --base OTHER-QZM or --self")
    keep = args.keep or tempfile.mkdtemp(prefix="fuzz-failures-")
    os.makedirs(keep, exist_ok=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for seed, faults in pool.map(lambda s: one(args, s, keep), seeds(args.seeds)):
            if faults:
                failed += 1
                print(f"seed {seed}: " + "; ".join(faults), flush=True)
    total = len(seeds(args.seeds))
    print(f"{total - failed} of {total} programs passed" + (f"; the failing ones are in {keep}" if failed else ""))
    if not failed and not args.keep:
        shutil.rmtree(keep, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
