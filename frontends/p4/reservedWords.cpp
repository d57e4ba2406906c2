/*
 * Defines the one set of words that a generated name has to avoid, as a constant filled during
 * static initialization.
 */
#include "frontends/p4/reservedWords.h"

namespace P4 {

using namespace P4::literals;

// The included header declares this `extern`. Without that declaration, a `const` at namespace
// scope would be local to this source file, and users elsewhere would not link.
const ordered_set<cstring> reservedWords = {
    "abstract"_cs, "action"_cs,  "actions"_cs,      "apply"_cs,      "bool"_cs,      "bit"_cs,
    "const"_cs,    "control"_cs, "default"_cs,      "else"_cs,       "enum"_cs,      "error"_cs,
    "exit"_cs,     "extern"_cs,  "false"_cs,        "header"_cs,     "header_union"_cs,
    "if"_cs,       "in"_cs,      "inout"_cs,        "int"_cs,        "key"_cs,       "match_kind"_cs,
    "out"_cs,      "parser"_cs,  "package"_cs,      "return"_cs,     "select"_cs,    "set"_cs,
    "state"_cs,    "struct"_cs,  "switch"_cs,       "table"_cs,      "this"_cs,      "transition"_cs,
    "true"_cs,     "tuple"_cs,   "typedef"_cs,      "varbit"_cs,     "verify"_cs,    "void"_cs,
    "_"_cs,        "NoAction"_cs,
    // Keywords of later language versions that the grammar takes nowhere
    // as a name.
    "break"_cs,    "continue"_cs, "for"_cs,         "list"_cs,       "string"_cs,    "value_set"_cs};

}  // namespace P4
