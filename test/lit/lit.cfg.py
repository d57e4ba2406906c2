import os
import lit.formats

config.name = "qzm-pna"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".p4", ".test"]
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(config.qzm_lit_bin, "out")

config.environment["COLUMNS"] = "100"
for var in ("QZM_16_INCLUDE_PATH", "QZM_14_INCLUDE_PATH", "QZM_DEFAULT_ARCH", "YYDEBUG"):
    config.environment.pop(var, None)

# A program whose main package is not PNA_NIC: the back end refuses it (its
# warning and main_parser error, status 1); the wrapper checks that and
# passes on what the earlier stages printed.
config.substitutions.append(("%qzm-toy", "python3 {} {}".format(
    os.path.join(config.test_source_root, "Inputs", "toy_arch.py"),
    os.path.join(config.qzm_binary_root, "qzm-pna"))))
config.substitutions.append(("%qzm-pna", os.path.join(config.qzm_binary_root, "qzm-pna")))
config.substitutions.append(("%lib-driver", os.path.join(config.qzm_lit_bin, "qzm-lib-driver")))
config.substitutions.append(("%typecheck-driver", os.path.join(config.qzm_lit_bin, "qzm-typecheck-driver")))
config.substitutions.append(("%parser-driver", os.path.join(config.qzm_lit_bin, "qzm-parser-driver")))
config.substitutions.append(("FileCheck", config.filecheck))
config.substitutions.append(("%not", config.lit_not))

# Tests that need the P4_16 parser or the shipped include files run once
# those are in the tree.
if os.path.exists(os.path.join(config.qzm_source_root, "frontends", "parsers", "parserDriver.h")):
    config.available_features.add("p4-parser")
if os.path.exists(os.path.join(config.qzm_source_root, "p4include", "pna.p4")):
    config.available_features.add("p4include")
    # The shipped include directory, spelt without "..", for tests that copy
    # or preprocess its files themselves.
    config.substitutions.append(("%p4include", os.path.realpath(
        os.path.join(config.qzm_source_root, "p4include"))))
# The pipeline description needs the back end's driver.
if os.path.exists(os.path.join(config.qzm_source_root, "backends", "veska", "pna_nic", "pnaNic.h")):
    config.available_features.add("pna-backend")
# The VESKA NIC's checker of pipeline descriptions, when the shared tools
# are beside the repository; without it the check is skipped with a note.
checker = os.path.join(config.qzm_source_root, "..", "shared", "tools", "veska-json-check")
if os.path.isfile(checker):
    config.substitutions.append(("%veska-json-check", "python3 " + checker))
else:
    config.substitutions.append(("%veska-json-check", "echo note: no VESKA NIC checker, not checked:"))
config.substitutions.append(("%examples", os.path.join(config.qzm_source_root, "examples")))
config.substitutions.append(("%fake-cpp", os.path.join(config.test_source_root, "driver", "Inputs", "fake-cpp")))
