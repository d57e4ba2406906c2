# sim_repeat.py FUZZ_DIR PROG.json PACKET_HEX N: the same packet N times
# through one simulator; prints each run's parser error and output port.
import json
import sys

sys.path.insert(0, sys.argv[1])
from veska_sim import Simulator  # noqa: E402

sim = Simulator(json.load(open(sys.argv[2])))
for i in range(int(sys.argv[4])):
    res = sim.run(bytes.fromhex(sys.argv[3]), port=1)
    print("run %d: parser_error %d port %d" % (i, res.parser_error, res.port))
