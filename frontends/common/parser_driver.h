#ifndef FRONTENDS_COMMON_PARSER_DRIVER_H_
#define FRONTENDS_COMMON_PARSER_DRIVER_H_

// The P4_16 parser's entry points.
#include "frontends/parsers/parserDriver.h"

#endif  // FRONTENDS_COMMON_PARSER_DRIVER_H_
