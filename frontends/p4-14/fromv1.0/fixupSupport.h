#ifndef FRONTENDS_P4_14_FROMV1_0_FIXUPSUPPORT_H_
#define FRONTENDS_P4_14_FROMV1_0_FIXUPSUPPORT_H_

#include "ir/ir.h"
#include "lib/log.h"

/// The fix-up passes of the P4_14 conversion live in files of their own but
/// log as part of the converters, where "-T converters" looks for them.
#define CONVERTERS_LOG_FILE "frontends/p4-14/fromv1.0/converters.cpp"

#define LOG_CONVERTERS(N, X)                                                                    \
    ((::P4::Log::Detail::maximumLogLevel >= (N) &&                                              \
      ::P4::Log::Detail::fileLogLevel(CONVERTERS_LOG_FILE) >= (N) &&                            \
      (::P4::Log::Detail::enableLoggingGlobally || ::P4::Log::Detail::enableLoggingInContext))  \
         ? static_cast<void>(::P4::Log::Detail::fileLogOutput(CONVERTERS_LOG_FILE)              \
                             << ::P4::Log::Detail::OutputLogPrefix(CONVERTERS_LOG_FILE, N) << X \
                             << ::P4::Log::Detail::clearPrefix << std::endl)                    \
         : static_cast<void>(0))

namespace P4::P4V1 {

/// Puts the declarations a fix-up made in front of the program's own.
inline void prependObjects(IR::P4Program *program, const IR::Vector<IR::Node> &declarations) {
    if (declarations.empty()) return;
    IR::Vector<IR::Node> objects = declarations;
    for (const auto *object : program->objects) objects.push_back(object);
    program->objects = objects;
}

}  // namespace P4::P4V1

#endif  // FRONTENDS_P4_14_FROMV1_0_FIXUPSUPPORT_H_
