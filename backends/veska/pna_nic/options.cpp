#include "backends/veska/pna_nic/options.h"

#include <cstdlib>
#include <ostream>

namespace P4::VESKA {

PnaNicOptions::PnaNicOptions() {
    registerOption(
        "--listMidendPasses", nullptr,
        [this](const char *) {
            listMidendPasses = true;
            loadFromIrJson = false;
            // Hook: PnaNicMidEnd(*this, out) writes its pass names here once
            // the mid end exists; today its list is empty.
            *out << std::endl;
            std::exit(0);
            return true;
        },
        "[PnaNic back-end] Lists exact name of all midend passes.\n");
}

}  // namespace P4::VESKA
