#ifndef LIB_HASH_H_
#define LIB_HASH_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace P4::Util {

/// XXH3 64-bit hash of a byte range, without a seed. Stable across runs,
/// so it may decide layout but must still never decide output order.
uint64_t hash(const void *data, std::size_t size);

inline uint64_t hash(std::string_view text) { return hash(text.data(), text.size()); }

}  // namespace P4::Util

#endif  // LIB_HASH_H_
