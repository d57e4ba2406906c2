#!/usr/bin/env python3
"""Runs every realistic program of the test suite through qzm-pna and checks
what each stage built so far produces: no diagnostic, exit status 0, a
P4 print that parses again and prints the same text, P4Info, and the
pipeline description (valid JSON whose ids cross-reference, the same bytes on
two runs).

usage: run_all.py QZM_PNA OUTDIR PROGRAMS_DIR [NIC_CHECKER]

With NIC_CHECKER, the path of veska-json-check, every pipeline description
is also checked against what the VESKA NIC loads and runs: an error it
reports is a failure, a warning (a limit of the NIC itself) is not. When
the checker is not there, that check is skipped with a note.

A v1model program (and so a converted P4_14 one) passes every stage before
the back end without a diagnostic but the mid end's warning on each v1model
table property; the PNA back end then refuses its package with its warning
and its main_parser error, and the run ends with status 1 and no internal
error."""
import concurrent.futures
import json
import os
import re
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "Inputs"))
import pipeline_check  # noqa: E402
from toy_arch import HEADER, split_refusal  # noqa: E402

# The mid end knows the PNA table properties only, and warns on each
# v1model one (its "%1%" is the property's name, or its name annotation).
V1MODEL_PROPERTY = re.compile(r"\[--Wwarn=ignore-prop\] warning: Unknown table property: ")

qzm, outdir, root = sys.argv[1:4]
checker = sys.argv[4] if len(sys.argv) > 4 else None
if checker and not os.path.isfile(checker):
    print(f"note: no NIC checker at {checker}: pipeline descriptions not checked against the NIC")
    checker = None
os.makedirs(outdir, exist_ok=True)


def run(args):
    return subprocess.run([qzm, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def fault(arch, r):
    """Why a run of a program of arch is not as it should be, or None."""
    if arch == "pna":
        if r.returncode != 0 or r.stderr:
            return f"status {r.returncode}\n{r.stderr}"
        return None
    before, why = split_refusal(r.stderr, r.returncode)
    if why is None:
        # Each diagnostic is its first line and the source fragment after it.
        lines = before.splitlines()
        starts = [i for i, line in enumerate(lines) if HEADER.search(line)]
        if lines and starts[:1] != [0]:
            why = "output before the back end that is no diagnostic"
        elif arch == "p4-14":
            # A converted program may warn (unused copies of actions, v1model
            # table properties) but never fail before the back end.
            if any("error:" in lines[i] for i in starts):
                why = "errors before the back end"
        elif any(not V1MODEL_PROPERTY.search(lines[i]) for i in starts):
            why = "diagnostics before the back end"
    return f"{why}\n{r.stderr}" if why else None


# The P4_14 objects the control plane knows, by the name they are declared
# with; a digest is named by the field list it sends.
P4_14_OBJECT = re.compile(
    r"^(?:table|action|counter|meter|register|action_profile)\s+(\w+)", re.M)
P4_14_DIGEST = re.compile(r"generate_digest\s*\([^,]*,\s*(\w+)\s*\)")
P4_14_ACTION = re.compile(r"^action\s+(\w+)", re.M)
P4_14_ACTION_LIST = re.compile(r"\bactions\s*\{([^}]*)\}")


def check_p4_14_names(failures, tag, src, p4info_text):
    """Every control-plane object of the P4_14 source is named in the P4Info
    text by its P4_14 name."""
    with open(src) as f:
        text = f.read()
    names = set(P4_14_OBJECT.findall(text)) | set(P4_14_DIGEST.findall(text))
    # An action that only other actions call is no control-plane object.
    listed = {n for block in P4_14_ACTION_LIST.findall(text) for n in re.findall(r"\w+", block)}
    names -= {a for a in P4_14_ACTION.findall(text) if a not in listed}
    for n in sorted(names):
        if not re.search(rf'name: "(\.)?{re.escape(n)}"', p4info_text) and \
                not re.search(rf'alias: "{re.escape(n)}"', p4info_text):
            failures.append(f"{tag}: P4Info text does not name {n}")


def check_program(arch, name):
    """What is wrong with one program, as lines of the report."""
    failures = []
    src = os.path.join(root, arch, name)
    tag = f"{arch}/{name}"
    std = ["--std", "p4-14"] if arch == "p4-14" else []
    first = os.path.join(outdir, f"{arch}-{name}.pp1.p4")
    r = run([*std, "--pp", first, src])
    why = fault(arch, r)
    if why:
        failures.append(f"{tag}: {why}")
        return failures
    if not os.path.exists(first):
        failures.append(f"{tag}: no --pp output")
        return failures
    second = os.path.join(outdir, f"{arch}-{name}.pp2.p4")
    r = run(["--pp", second, first])
    why = fault(arch, r)
    if why:
        failures.append(f"{tag}: its print does not compile again: {why}")
        return failures
    with open(first) as a, open(second) as b:
        if a.read() != b.read():
            failures.append(f"{tag}: printing the print gives another text")
    # P4Info and the static entries in every format, the same bytes on two
    # runs.
    outputs = []
    for run_no in (1, 2):
        stem = os.path.join(outdir, f"{arch}-{name}.{run_no}")
        files = [f"{stem}.{s}" for s in ("json", "txtpb", "bin")]
        entries = [f"{stem}.entries.{s}" for s in ("json", "txtpb", "bin")]
        r = run([*std, "--arch", "v1model" if arch == "p4-14" else arch,
                 "--p4runtime-files", ",".join(files),
                 "--p4runtime-entries-files", ",".join(entries), src])
        files += entries
        why = fault(arch, r)
        if why:
            failures.append(f"{tag}: P4Runtime: {why}")
            break
        contents = []
        for f in files:
            with open(f, "rb") as out:
                contents.append(out.read())
        outputs.append(contents)
    if len(outputs) == 2:
        try:
            json.loads(outputs[0][0])
        except ValueError as e:
            failures.append(f"{tag}: P4Info JSON does not parse: {e}")
        if outputs[0] != outputs[1]:
            failures.append(f"{tag}: two runs write different P4Runtime files")
    if arch == "p4-14" and len(outputs) == 2:
        check_p4_14_names(failures, tag, src, outputs[0][1].decode())
        # The IR after the mid end as JSON.
        ir = os.path.join(outdir, f"{arch}-{name}.ir.json")
        r = run([*std, "--toJSON", ir, src])
        why = fault(arch, r)
        if why:
            failures.append(f"{tag}: --toJSON: {why}")
        else:
            try:
                with open(ir) as f:
                    json.load(f)
            except (OSError, ValueError) as e:
                failures.append(f"{tag}: --toJSON file: {e}")
    # The pipeline description: of a PNA program, never of another.
    pipelines = []
    for run_no in (1, 2):
        out = os.path.join(outdir, f"{arch}-{name}.pipeline{run_no}.json")
        if os.path.exists(out):
            os.remove(out)
        r = run([*std, "-o", out, src])
        why = fault(arch, r)
        if why:
            failures.append(f"{tag}: pipeline: {why}")
            break
        if arch != "pna":
            if os.path.exists(out):
                failures.append(f"{tag}: a pipeline description written after an error")
            break
        with open(out, "rb") as f:
            pipelines.append(f.read())
    if len(pipelines) == 2:
        if pipelines[0] != pipelines[1]:
            failures.append(f"{tag}: two runs write different pipeline descriptions")
        for problem in pipeline_check.check(pipelines[0]):
            failures.append(f"{tag}: {problem}")
        if checker:
            first = os.path.join(outdir, f"{arch}-{name}.pipeline1.json")
            r = subprocess.run([sys.executable, checker, first], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
            errors = [line for line in r.stdout.splitlines() if ": error: " in line]
            if errors or (r.returncode != 0 and not r.stdout):
                failures.append(f"{tag}: the NIC checker reports\n" +
                                "\n".join(errors or [f"status {r.returncode}"]))
    return failures


programs = []
for arch in ("pna", "v1model", "p4-14"):
    folder = os.path.join(root, arch)
    if os.path.isdir(folder):
        programs += [(arch, name) for name in sorted(os.listdir(folder)) if name.endswith(".p4")]
count = len(programs)
# Each program's runs are independent; the report keeps the programs' order.
with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
    failures = [f for found in pool.map(lambda p: check_program(*p), programs) for f in found]

for f in failures:
    print("FAIL", f)
print(f"{count} programs, {len(failures)} failures")
sys.exit(1 if failures or count == 0 else 0)
