#include "ir/configuration.h"

#include "lib/compile_context.h"

namespace P4 {

const DefaultQZMConfiguration& DefaultQZMConfiguration::get() {
    static const DefaultQZMConfiguration instance;
    return instance;
}

namespace IR {

const QZMConfiguration& targetConfiguration() {
    auto& stack = CompileContextStack::getStack();
    if (!stack.empty()) {
        if (const auto* context = dynamic_cast<const IHasTargetConfiguration*>(stack.back()))
            if (const QZMConfiguration* config = context->getConfig()) return *config;
    }
    return DefaultQZMConfiguration::get();
}

}  // namespace IR

}  // namespace P4
