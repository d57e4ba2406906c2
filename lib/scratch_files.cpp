#include "lib/scratch_files.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace P4 {

namespace {

// Fixed storage: a signal handler may read it at any moment, and may not
// allocate. A slot is filled before it is marked used, and unmarked before
// it is reused.
constexpr int kSlots = 32;
constexpr size_t kPathMax = 4096;
char paths[kSlots][kPathMax];
volatile sig_atomic_t used[kSlots];

}  // namespace

void recordScratchFile(const char *path) {
    size_t length = std::strlen(path);
    if (length >= kPathMax) return;
    for (int i = 0; i < kSlots; ++i) {
        if (used[i]) continue;
        std::memcpy(paths[i], path, length + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        used[i] = 1;
        return;
    }
}

void forgetScratchFile(const char *path) {
    for (int i = 0; i < kSlots; ++i) {
        if (used[i] && std::strcmp(paths[i], path) == 0) {
            used[i] = 0;
            return;
        }
    }
}

void removeScratchFilesFromSignal() {
    for (int i = 0; i < kSlots; ++i) {
        if (!used[i]) continue;
        unlink(paths[i]);
        used[i] = 0;
    }
}

}  // namespace P4
