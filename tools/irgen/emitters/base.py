"""The emitter interface.

An emitter contributes declarations to the class bodies of ir-generated.h
(`members`) and writes the bodies into a .cpp file of its own for each .def
file (`define`, into ir-<def>-<name>.cpp). An emitter may also write whole
files of its own (`files`). Adding a generated member means adding an
emitter module and listing it in emitters/__init__.py.
"""


class Emitter:
    name = None  # the stem of the per-.def files; None: no per-.def file

    def members(self, model, entry):
        """Declarations for the body of `entry`'s class."""
        return []

    def define(self, model, entry, w):
        """Writes the out-of-line bodies of `entry`'s members into `w`."""

    def files(self, model, out):
        """Whole files: {file name: text}; `out` names the output directory."""
        return {}


def manual(entry, member):
    return member in entry.manual
