"""A text writer for C++ that keeps `#line` directives right."""


class CppWriter:
    def __init__(self, path):
        self.path = path          # the name written into `#line` for generated text
        self.parts = []
        self.lines = 0            # lines written so far
        self.foreign = False      # the last text came from a .def file

    def write(self, text=""):
        """Generated text; a newline is added when missing."""
        if not text.endswith("\n"):
            text += "\n"
        if self.foreign:
            self._emit('#line %d "%s"\n' % (self.lines + 2, self.path))
            self.foreign = False
        self._emit(text)

    def blank(self):
        self.write("")

    def verbatim(self, text, path, line, indent=""):
        """Text taken from a .def file at `path`:`line`."""
        if not text:
            return
        if not text.endswith("\n"):
            text += "\n"
        if indent:
            text = "".join(indent + l if l.strip() else l for l in text.splitlines(True))
        self._emit('#line %d "%s"\n' % (line, path))
        self._emit(text)
        self.foreign = True

    def _emit(self, text):
        self.parts.append(text)
        self.lines += text.count("\n")

    def text(self):
        if self.foreign:
            self._emit('#line %d "%s"\n' % (self.lines + 2, self.path))
            self.foreign = False
        return "".join(self.parts)
