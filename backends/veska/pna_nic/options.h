#ifndef BACKENDS_VESKA_PNA_NIC_OPTIONS_H_
#define BACKENDS_VESKA_PNA_NIC_OPTIONS_H_

#include "backends/veska/portable_common/options.h"

namespace P4::VESKA {

/// The options object of qzm-pna.
class PnaNicOptions : public PortableOptions {
 public:
    PnaNicOptions();
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_OPTIONS_H_
