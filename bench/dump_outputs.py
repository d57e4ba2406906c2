#!/usr/bin/env python3
"""Writes every output qzm-pna gives for the realistic programs (test/programs/)
and examples/ into one directory: the pipeline JSON, P4Info in its three
formats, the --pp print, and the diagnostics with the exit status. Run it with
two builds and diff the directories to check that a change kept every output
byte for byte. Run by hand:
bench/dump_outputs.py [--qzm build/qzm-pna] OUTDIR"""
import argparse
import os
import subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def programs():
    for folder in ("test/programs/pna", "test/programs/v1model", "test/programs/p4-14",
                   "test/programs/grammar", "examples"):
        path = os.path.join(ROOT, folder)
        for name in sorted(os.listdir(path)):
            if name.endswith(".p4"):
                yield folder, os.path.join(path, name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qzm", default=os.path.join(ROOT, "build", "qzm-pna"))
    ap.add_argument("outdir")
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    for folder, src in programs():
        stem = os.path.join(args.outdir, folder.replace("/", "-") + "-" + os.path.basename(src))
        std = ["--std", "p4-14"] if folder.endswith("p4-14") else []
        arch = ["--arch", "v1model"] if std else []
        runs = {
            "json": ["-o", stem + ".json"],
            "p4info": [*arch, "--p4runtime-files",
                       ",".join(stem + ".p4info." + s for s in ("json", "txtpb", "bin"))],
            "pp": ["--pp", stem + ".pp.p4"],
        }
        for what, options in runs.items():
            r = subprocess.run([args.qzm, *std, *options, src], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=300)
            with open(f"{stem}.{what}.log", "wb") as f:
                f.write(r.stdout + b"\nstatus %d\n" % r.returncode)


if __name__ == "__main__":
    main()
