#ifndef FRONTENDS_P4_14_FROMV1_0_LOGAS_H_
#define FRONTENDS_P4_14_FROMV1_0_LOGAS_H_

#include "lib/log.h"

/// A log line of level N that belongs to the source file FILE: the P4_14
/// conversion spreads a log module ("converters", "programStructure") over
/// several files, and "-T" names the module.
#define LOG_AS(FILE, N, X)                                                                    \
    ((::P4::Log::Detail::maximumLogLevel >= (N) &&                                            \
      ::P4::Log::Detail::fileLogLevel(FILE) >= (N) &&                                         \
      (::P4::Log::Detail::enableLoggingGlobally ||                                            \
       ::P4::Log::Detail::enableLoggingInContext))                                            \
         ? static_cast<void>(::P4::Log::Detail::fileLogOutput(FILE)                           \
                             << ::P4::Log::Detail::OutputLogPrefix(FILE, N) << X              \
                             << ::P4::Log::Detail::clearPrefix << std::endl)                  \
         : static_cast<void>(0))

#define LOG_CONVERTERS(N, X) LOG_AS("frontends/p4-14/fromv1.0/converters.cpp", N, X)
#define LOG_PROGRAM_STRUCTURE(N, X) LOG_AS("frontends/p4-14/fromv1.0/programStructure.cpp", N, X)

#endif  // FRONTENDS_P4_14_FROMV1_0_LOGAS_H_
