#ifndef BACKENDS_VESKA_PNA_NIC_VERSION_H_
#define BACKENDS_VESKA_PNA_NIC_VERSION_H_

/// What "--version" prints after "Version ".
#define QZM_PNA_VERSION "0.1.0"

#endif  // BACKENDS_VESKA_PNA_NIC_VERSION_H_
