#ifndef FRONTENDS_COMMON_PARSER_DRIVER_H_
#define FRONTENDS_COMMON_PARSER_DRIVER_H_

// The P4_16 parser's entry points, or the temporary stand-in while the
// parser is not in the tree.
#if __has_include("frontends/parsers/parserDriver.h")
#include "frontends/parsers/parserDriver.h"
#else
#include "frontends/common/parser_driver_stub.h"
#endif

#endif  // FRONTENDS_COMMON_PARSER_DRIVER_H_
