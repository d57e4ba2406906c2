#!/usr/bin/env python3
"""Runs qzm-pna on a program whose main package is not PNA_NIC (a toy
architecture of a test, or v1model) and checks the back end's refusal: its
warning on the package name, its error on the missing "main_parser" with
the advice line, nothing else from the back end, and exit status 1.

Everything the run printed before the back end's diagnostics goes on to the
standard error stream, so that a test checks the earlier stages as it would
for a PNA program; standard output passes through. Exits 0 when the refusal
is as expected, 1 otherwise (with the reason).

usage: toy_arch.py QZM_PNA ARGS..."""
import re
import subprocess
import sys

WARNING = "the main package should be called PNA_NIC; are you using the wrong architecture?"
ERROR = re.compile(r"error: Package .* has no parameter named 'main_parser'$")
ADVICE = "Are you using an up-to-date 'pna.p4'?"
# The first line of a diagnostic (its source fragment follows it).
HEADER = re.compile(r"(^|\] |: )(error|warning|info): ")


def split_refusal(stderr, status):
    """(what came before the back end, None) when the run ends with the
    back end's refusal of the package, else (stderr, the reason)."""
    lines = stderr.splitlines(keepends=True)
    start = next((i for i, line in enumerate(lines)
                  if line.rstrip("\n").endswith(WARNING)), None)
    if start is None:
        return stderr, f"no back-end warning on the package (status {status})"
    tail = [line.rstrip("\n") for line in lines[start:]]
    headers = [i for i, line in enumerate(tail) if HEADER.search(line)]
    if len(headers) != 2 or not ERROR.search(tail[headers[1]]):
        return stderr, "the back end reported other than its warning and its main_parser error"
    if headers[1] + 1 >= len(tail) or tail[headers[1] + 1] != ADVICE:
        return stderr, "no advice line after the main_parser error"
    if status != 1:
        return stderr, f"status {status}, not 1"
    return "".join(lines[:start]), None


if __name__ == "__main__":
    r = subprocess.run(sys.argv[1:], stderr=subprocess.PIPE, text=True)
    before, fault = split_refusal(r.stderr, r.returncode)
    sys.stderr.write(before)
    if fault:
        sys.stderr.write(f"toy_arch.py: {fault}\n")
        sys.exit(1)
