// A small command that parses one P4_16 file ("-" for standard input),
// resolves its names and types it: the rewriting inference, the binding of
// inferred type arguments, then the read-only check of the result. With
// --instances it lists every instance declaration with its declared type
// after the binding. It stands in for the compiler in end-to-end tests of
// type checking.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/createBuiltins.h"
#include "frontends/p4/typeChecking/bindVariables.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "ir/pass_manager.h"
#include "lib/compile_context.h"
#include "lib/exceptions.h"

using namespace P4;

namespace {

class ListInstances : public Inspector {
    bool preorder(const IR::Declaration_Instance *decl) override {
        std::cout << decl->name.name << ": " << decl->type->toString() << std::endl;
        return true;
    }
};

}  // namespace

int main(int argc, char **argv) {
    bool instances = false;
    const char *file = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--instances") == 0)
            instances = true;
        else
            file = argv[i];
    }
    if (file == nullptr) {
        std::cerr << "usage: qzm-typecheck-driver [--instances] file.p4|-" << std::endl;
        return 1;
    }
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    try {
        const IR::P4Program *program = nullptr;
        if (std::strcmp(file, "-") == 0) {
            program = P4ParserDriver::parse(stdin, "<stdin>");
        } else {
            FILE *in = std::fopen(file, "r");
            if (in == nullptr) {
                std::cerr << file << ": cannot open" << std::endl;
                return 1;
            }
            program = P4ParserDriver::parse(in, file);
            std::fclose(in);
        }
        if (program != nullptr && context.errorReporter().getErrorCount() == 0) {
            ReferenceMap refMap;
            TypeMap typeMap;
            PassManager passes({new CreateBuiltins(), new ResolveReferences(&refMap),
                                new TypeInference(&typeMap, false, false, false),
                                new BindTypeVariables(&typeMap),
                                new TypeChecking(&refMap, &typeMap)});
            program = program->apply(passes);
            if (program != nullptr && instances && context.errorReporter().getErrorCount() == 0) {
                ListInstances list;
                program->apply(list);
            }
        }
    } catch (const Util::CompilationError &e) {
        std::cerr << e.what() << std::endl;
    } catch (const Util::CompilerBug &bug) {
        std::cerr << bug.what() << std::endl;
        return 1;
    }
    unsigned errors = context.errorReporter().getErrorCount();
    if (errors > 0) {
        std::cerr << errors << " errors encountered, aborting compilation" << std::endl;
        return 1;
    }
    return 0;
}
