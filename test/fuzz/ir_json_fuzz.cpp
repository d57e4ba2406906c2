// Feeds arbitrary bytes to the IR JSON loader. A fault of the input must
// end as JsonData::error; anything else (a crash, another exception, a
// sanitizer report) is a bug.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "ir/ir.h"
#include "ir/json_loader.h"
#include "ir/json_parser.h"
#include "lib/compile_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace P4;
    static BaseCompileContext context;
    AutoCompileContext guard(&context);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        JSONLoader loader(in, "fuzz.json");
        if (loader.current != nullptr) loader.get_node();
    } catch (const JsonData::error&) {
    }
    return 0;
}
