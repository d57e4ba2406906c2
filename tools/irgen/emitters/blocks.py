"""The C++ written in the entries: `code` blocks and `method` bodies."""

import re

from emitters.base import Emitter
from model import DefError

_DROP_LEADING = ("virtual", "static", "explicit", "inline")
_DROP_TRAILING = ("override", "final")


def _matching(text, i):
    depth = 0
    for j in range(i, len(text)):
        if text[j] == "(":
            depth += 1
        elif text[j] == ")":
            depth -= 1
            if depth == 0:
                return j
    raise ValueError("unbalanced parentheses")


def _strip_defaults(params):
    out, depth, cur = [], 0, ""
    for c in params + ",":
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        if c == "," and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += c
    res = []
    for p in out:
        depth = 0
        for i, c in enumerate(p):
            if c in "(<[{":
                depth += 1
            elif c in ")>]}":
                depth -= 1
            elif c == "=" and depth == 0 and p[i + 1:i + 2] != "=" and p[i - 1:i] not in "=!<>":
                p = p[:i]
                break
        if p.strip():
            res.append(p.strip())
    return ", ".join(res)


def out_of_line(cls, sig):
    """The out-of-line head of an in-class declaration `sig` of class `cls`."""
    words = sig.split()
    while words and words[0] in _DROP_LEADING:
        words.pop(0)
    s = " ".join(words)
    m = re.search(r"\boperator\s*(\(\)|[^\s(]+)\s*\(", s)
    if m:
        name_start, paren = m.start(), m.end() - 1
    else:
        paren = s.find("(")
        if paren < 0:
            raise ValueError("no parameter list")
        m = re.search(r"(~?[A-Za-z_][A-Za-z0-9_]*)\s*$", s[:paren])
        if not m:
            raise ValueError("no function name")
        name_start = m.start()
    close = _matching(s, paren)
    ret = s[:name_start].strip()
    name = s[name_start:paren].strip()
    params = _strip_defaults(s[paren + 1:close])
    tail = s[close + 1:].split()
    if "=" in tail:
        raise ValueError("a pure or defaulted method has no body")
    tail = " ".join(t for t in tail if t not in _DROP_TRAILING)
    head = "%s%s::%s(%s)%s" % (ret + " " if ret else "", cls, name, params,
                               " " + tail if tail else "")
    return head


def method_decl(b):
    return b.signature + ";"


class Blocks(Emitter):
    name = "blocks"

    def define(self, model, e, w):
        for b in e.blocks:
            if b.kind == "code":
                w.verbatim(b.text, b.path, b.line)
            elif b.kind == "method":
                try:
                    head = out_of_line(e.name, b.signature)
                except ValueError as ex:
                    raise DefError("%s:%d: method '%s': %s" % (b.path, b.sig_line, b.signature, ex))
                w.write(head + " {")
                w.verbatim(b.text, b.path, b.line, indent="    ")
                w.write("}")
