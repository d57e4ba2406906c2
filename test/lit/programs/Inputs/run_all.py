#!/usr/bin/env python3
"""Runs every realistic program of the test suite through qzm-pna and checks
what each stage built so far produces: no diagnostic, exit status 0, a
P4 print that parses again and prints the same text, P4Info, and the
pipeline description (valid JSON whose ids cross-reference, the same bytes on
two runs).

usage: run_all.py QZM_PNA OUTDIR PROGRAMS_DIR"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pipeline_check  # noqa: E402

# Programs using what the target has no pipeline form for yet (extern
# functions used as values, a deparser if, meter calls the converters
# refuse): checked once they convert.
PIPELINE_PENDING = {
    "acl_pipeline.p4", "conn_tracker.p4", "edge_gateway.p4", "vxlan_encap.p4",
}

qzm, outdir, root = sys.argv[1:4]
os.makedirs(outdir, exist_ok=True)
failures = []
count = 0


def run(args):
    return subprocess.run([qzm, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


for arch in ("pna", "v1model", "p4-14"):
    folder = os.path.join(root, arch)
    if not os.path.isdir(folder):
        continue
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".p4"):
            continue
        count += 1
        src = os.path.join(folder, name)
        tag = f"{arch}/{name}"
        std = ["--std", "p4-14"] if arch == "p4-14" else []
        first = os.path.join(outdir, f"{arch}-{name}.pp1.p4")
        r = run([*std, "--pp", first, src])
        if r.returncode != 0 or r.stderr:
            failures.append(f"{tag}: status {r.returncode}\n{r.stderr}")
            continue
        if arch == "p4-14":
            continue  # the converter writes no P4_16 yet
        if not os.path.exists(first):
            failures.append(f"{tag}: no --pp output")
            continue
        second = os.path.join(outdir, f"{arch}-{name}.pp2.p4")
        r = run(["--pp", second, first])
        if r.returncode != 0 or r.stderr:
            failures.append(f"{tag}: its print does not compile again\n{r.stderr}")
            continue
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
            r = run(["--arch", arch, "--p4runtime-files", ",".join(files),
                     "--p4runtime-entries-files", ",".join(entries), src])
            files += entries
            if r.returncode != 0 or r.stderr:
                failures.append(f"{tag}: P4Runtime status {r.returncode}\n{r.stderr}")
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
        # The pipeline description, of the PNA programs.
        if arch != "pna":
            continue
        pipelines = []
        for run_no in (1, 2):
            out = os.path.join(outdir, f"{arch}-{name}.pipeline{run_no}.json")
            r = run(["-o", out, src])
            if r.returncode != 0 or r.stderr:
                if name not in PIPELINE_PENDING:
                    failures.append(f"{tag}: pipeline status {r.returncode}\n{r.stderr}")
                break
            with open(out, "rb") as f:
                pipelines.append(f.read())
        if len(pipelines) == 2:
            if pipelines[0] != pipelines[1]:
                failures.append(f"{tag}: two runs write different pipeline descriptions")
            for fault in pipeline_check.check(pipelines[0]):
                failures.append(f"{tag}: {fault}")

for f in failures:
    print("FAIL", f)
print(f"{count} programs, {len(failures)} failures")
sys.exit(1 if failures or count == 0 else 0)
