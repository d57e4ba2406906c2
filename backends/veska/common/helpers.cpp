#include "backends/veska/common/helpers.h"

#include <cstdint>
#include <map>

namespace P4::VESKA {

unsigned nextId(cstring name) {
    // Keyed by text (cstring's order), created on first use.
    static std::map<cstring, uint32_t> counters;
    return counters[name]++;
}

}  // namespace P4::VESKA
