/*
 * Looks up the target's limits afresh on every call, falling back to one default instance, built
 * on first use, when the context or its configuration is null.
 */
#include "ir/configuration.h"

#include "lib/compile_context.h"

namespace P4 {

const DefaultQZMConfiguration& DefaultQZMConfiguration::get() {
    static const DefaultQZMConfiguration instance;
    return instance;
}

namespace IR {

const QZMConfiguration& targetConfiguration() {
    if (const auto* context = CompileContextStack::tryTop<IHasTargetConfiguration>())
        if (const QZMConfiguration* config = context->getConfig()) return *config;
    return DefaultQZMConfiguration::get();
}

}  // namespace IR

}  // namespace P4
