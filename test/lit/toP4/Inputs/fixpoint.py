"""Prints each program with "--pp", prints the printed text again, and
checks that the second print is the first one, byte for byte.

Usage: fixpoint.py QZM_PNA WORKDIR [--doNotEmitIncludes] PATH...
A PATH that is a directory stands for every .p4 file below it (none when it
does not exist yet).
"""
import os
import subprocess
import sys


def pretty_print(compiler, source, target, extra):
    run = subprocess.run([compiler, *extra, "--pp", target, source],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        sys.exit(f"{source}: qzm-pna --pp failed with status {run.returncode}:\n{run.stdout}")
    with open(target, encoding="utf-8") as f:
        return f.read()


def main():
    compiler, workdir, *rest = sys.argv[1:]
    extra = [a for a in rest if a.startswith("--")]
    files = []
    for path in (a for a in rest if not a.startswith("--")):
        if os.path.isdir(path):
            for root, dirs, names in os.walk(path):
                dirs.sort()
                files += [os.path.join(root, n) for n in sorted(names) if n.endswith(".p4")]
        elif path.endswith(".p4"):
            files.append(path)
    if not files:
        sys.exit("no programs given")
    os.makedirs(workdir, exist_ok=True)
    for index, source in enumerate(files):
        base = os.path.join(workdir, f"{index}-{os.path.basename(source)}")
        first = pretty_print(compiler, source, base + ".1.p4", extra)
        second = pretty_print(compiler, base + ".1.p4", base + ".2.p4", extra)
        if first != second:
            sys.exit(f"{source}: the second print differs from the first "
                     f"(see {base}.1.p4 and {base}.2.p4)")
        print(f"fixed point: {os.path.basename(source)}")


main()
