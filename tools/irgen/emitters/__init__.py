"""The emitters, in the order their members appear in a class."""

from emitters.blocks import Blocks
from emitters.clone import Clone
from emitters.compare import Compare
from emitters.ctors import Ctors
from emitters.dump import Dump
from emitters.identity import Identity
from emitters.json import Json
from emitters.validate import Validate
from emitters.visit import Visit
from emitters.visitor_defaults import VisitorDefaults
from emitters.visitor_dispatch import VisitorDispatch

# Per-class emitters; each writes ir-<def>-<name>.cpp.
CLASS_EMITTERS = [Blocks(), Ctors(), Identity(), Compare(), Visit(), VisitorDispatch(),
                  VisitorDefaults(), Dump(), Clone(), Json(), Validate()]
