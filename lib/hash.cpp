/*
 * Hashes bytes with XXH3, keeping xxhash.h out of the header.
 */
#include "lib/hash.h"

#include <xxhash.h>

namespace P4::Util {

// `data` may be null when `size` is 0.
uint64_t hash(const void *data, std::size_t size) { return XXH3_64bits(data, size); }

}  // namespace P4::Util
