#ifndef LIB_SCRATCH_FILES_H_
#define LIB_SCRATCH_FILES_H_

namespace P4 {

/// Files of the run's own (hidden result files, scratch files) that a run
/// ended by a signal removes, so that an interrupted build leaves none.
/// A path too long for the fixed table is not recorded.
void recordScratchFile(const char *path);
void forgetScratchFile(const char *path);
/// Removes every recorded file; safe to call in a signal handler.
void removeScratchFilesFromSignal();

}  // namespace P4

#endif  // LIB_SCRATCH_FILES_H_
