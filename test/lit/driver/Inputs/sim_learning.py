# sim_learning.py FUZZ_DIR PROG.json: through one simulator, an UPDATE of a
# HIP pair never seen, then an I2 of another pair and that pair's UPDATE.
import json
import struct
import sys

sys.path.insert(0, sys.argv[1])
from veska_sim import Simulator  # noqa: E402

sim = Simulator(json.load(open(sys.argv[2])))


def packet(hip_type, first_tag_byte):
    tags = bytes(range(first_tag_byte, first_tag_byte + 32))
    hip = struct.pack('!BBBBHH', 59, 4, hip_type, 0x21, 0, 0) + tags
    ip = struct.pack('!BBHHHBBH4s4s', 0x45, 0, 20 + len(hip), 1, 0, 64, 139, 0,
                     bytes([10, 0, 0, 1]), bytes([10, 0, 0, 2]))
    return bytes(12) + b'\x08\x00' + ip + hip


for label, hip_type, pair in (("unknown", 16, 100), ("i2", 3, 0), ("after", 16, 0)):
    res = sim.run(packet(hip_type, pair))
    print("%s: port %d mirrors %s" % (label, res.port, res.mirrors))
