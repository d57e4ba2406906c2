"""Prints each program with "--pp", prints the printed text again, and
checks that the second print is the first one, byte for byte.

Usage: fixpoint.py QZM_PNA WORKDIR [--doNotEmitIncludes] [--skip=NAME]... PATH...
A PATH that is a directory stands for every .p4 file below it (none when it
does not exist yet).
"""
import concurrent.futures
import os
import subprocess
import sys


class Failure(Exception):
    pass


def pretty_print(compiler, source, target, extra):
    # The print is written right after parsing; later front-end checks may
    # still reject a grammar test program, which does not concern printing.
    if os.path.exists(target):
        os.remove(target)
    run = subprocess.run([compiler, *extra, "--pp", target, source],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if not os.path.exists(target):
        raise Failure(f"{source}: not printed (status {run.returncode}):\n{run.stdout}")
    with open(target, encoding="utf-8") as f:
        return f.read()


def main():
    compiler, workdir, *rest = sys.argv[1:]
    skip = {a[len("--skip="):] for a in rest if a.startswith("--skip=")}
    extra = [a for a in rest if a.startswith("--") and not a.startswith("--skip=")]
    files = []
    for path in (a for a in rest if not a.startswith("--")):
        if os.path.isdir(path):
            for root, dirs, names in os.walk(path):
                # P4_14 sources print only once the converter exists.
                dirs[:] = sorted(d for d in dirs if d != "p4-14")
                files += [os.path.join(root, n) for n in sorted(names) if n.endswith(".p4")]
        elif path.endswith(".p4"):
            files.append(path)
    if not files:
        sys.exit("no programs given")
    os.makedirs(workdir, exist_ok=True)
    failures = []
    missing = skip - {os.path.relpath(f, os.path.dirname(os.path.dirname(f))) for f in files}
    if missing:
        sys.exit(f"skipped programs not found: {sorted(missing)}")
    files = [f for f in files
             if os.path.relpath(f, os.path.dirname(os.path.dirname(f))) not in skip]

    def check(index, source):
        """The line to print for one program, and its failure or None."""
        base = os.path.join(workdir, f"{index}-{os.path.basename(source)}")
        try:
            first = pretty_print(compiler, source, base + ".1.p4", extra)
            second = pretty_print(compiler, base + ".1.p4", base + ".2.p4", extra)
            if first != second:
                raise Failure(f"{source}: the second print differs from the first "
                              f"(see {base}.1.p4 and {base}.2.p4)")
            return f"fixed point: {os.path.basename(source)}", None
        except Failure as failure:
            return None, str(failure)

    # The programs are independent; the report keeps their order.
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        for line, failure in pool.map(lambda job: check(*job), enumerate(files)):
            if line:
                print(line)
            if failure:
                failures.append(failure)
    if failures:
        sys.exit("\n".join(failures))


main()
