#ifndef FRONTENDS_COMMON_CONSTANTPARSING_H_
#define FRONTENDS_COMMON_CONSTANTPARSING_H_

#include <cstdint>

#include "ir/ir.h"
#include "ir/unparsed_constant.h"
#include "lib/source_file.h"

namespace P4 {

/// The constant an integer literal denotes, typed by its width prefix if it
/// has one; a bad width is reported and gives `defaultValue` instead.
const IR::Constant *parseConstant(const Util::SourceInfo &srcInfo,
                                  const UnparsedConstant &constant, std::int64_t defaultValue);

/// For literals used as sizes: the value, or 8 after reporting one that does
/// not fit in 32 signed bits.
int parseConstantChecked(const Util::SourceInfo &srcInfo, const UnparsedConstant &constant);

}  // namespace P4

#endif  // FRONTENDS_COMMON_CONSTANTPARSING_H_
