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

config.substitutions.append(("%qzm-pna", os.path.join(config.qzm_binary_root, "qzm-pna")))
config.substitutions.append(("%lib-driver", os.path.join(config.qzm_lit_bin, "qzm-lib-driver")))
config.substitutions.append(("%parser-driver", os.path.join(config.qzm_lit_bin, "qzm-parser-driver")))
config.substitutions.append(("FileCheck", config.filecheck))
config.substitutions.append(("%not", config.lit_not))
