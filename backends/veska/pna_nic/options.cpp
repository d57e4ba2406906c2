/*
 * Adds a command-line flag whose handler builds a mid end just to print its passes, then ends the
 * process.
 */
#include "backends/veska/pna_nic/options.h"

#include "backends/veska/pna_nic/midend.h"

#include <cstdlib>
#include <ostream>

namespace P4::VESKA {

PnaNicOptions::PnaNicOptions() {
    registerCommandLineOnlyOption(
        "--listMidendPasses",
        [this](const char *) {
            listMidendPasses = true;
            // Otherwise the constructor would choose the reduced list for already lowered
            // programs.
            loadFromIrJson = false;
            PnaNicMidEnd(*this, out);
            std::exit(0);
            // Not reached; it gives the lambda its bool result.
            return true;
        },
        "[PnaNic back-end] Lists exact name of all midend passes.\n");
}

}  // namespace P4::VESKA
