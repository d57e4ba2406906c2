#ifndef TEST_UNIT_EXTERNS_EXTERNS_FIXTURE_H_
#define TEST_UNIT_EXTERNS_EXTERNS_FIXTURE_H_

// The conversion fixture with the target's counter-type encoding, and
// helpers to find what the converters wrote.

#include <regex>
#include <string>
#include <utility>

#include "frontends/p4/methodInstance.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {

/// Encodes a counter-type constructor parameter as the PNA target does.
class CounterTypeConverter : public PlainExpressionConverter {
 public:
    using PlainExpressionConverter::PlainExpressionConverter;
    Util::IJson *convertParam(const IR::Parameter *param, cstring field) override {
        if (param->type->toString() != "PNA_CounterType_t") return nullptr;
        auto *result = new Util::JsonObject();
        result->emplace("name", param->toString());
        result->emplace("type", "hexstr");
        unsigned code = field == "BYTES" ? 0 : field == "PACKETS" ? 1 : 2;
        result->emplace("value", VESKA::stringRepr(code, 1));
        return result;
    }
};

class ExternConversion : public Conversion {
 public:
    bool loadPna(const std::string &text) {
        if (!load(text)) return false;
        conv = new CounterTypeConverter(&refMap, &typeMap, &structure, "scalars"_cs, "scalars_t"_cs);
        ctx->conv = conv;
        // What the program inspection records of the bound blocks.
        structure.parsers.emplace("main_parser"_cs, bound<IR::P4Parser>("main_parser"));
        structure.pipelines.emplace("main_control"_cs, bound<IR::P4Control>("main_control"));
        structure.deparsers.emplace("main_deparser"_cs, bound<IR::P4Control>("main_deparser"));
        return true;
    }
    /// The primitives of the action of control-plane name `action`.
    Util::JsonArray *primitives(const char *action) const {
        auto *found = VESKA::JsonObjects::find_object_by_name(json->actions, cstring(action));
        return found ? found->getAs<Util::JsonArray>("primitives") : nullptr;
    }
    /// The first call statement whose text holds `fragment`, with the extern
    /// method it calls (null when there is none).
    std::pair<const IR::MethodCallStatement *, const ExternMethod *> externCall(
        const char *fragment) {
        const IR::MethodCallStatement *found = nullptr;
        forAllMatching<IR::MethodCallStatement>(program, [&](const IR::MethodCallStatement *s) {
            if (found == nullptr && s->toString().string().find(fragment) != std::string::npos)
                found = s;
        });
        if (found == nullptr) return {nullptr, nullptr};
        auto *mi = MethodInstance::resolve(found->methodCall, &refMap, &typeMap);
        return {found, mi ? mi->to<ExternMethod>() : nullptr};
    }
    /// The element of `array` named `name`, compact, or "null".
    static std::string named(const Util::JsonArray *array, const char *name) {
        return text(VESKA::JsonObjects::find_object_by_name(array, cstring(name)));
    }
};

/// A main control of one instance, one action `a` running `body`, and a
/// table applying it.
inline std::string oneAction(const std::string &declaration, const std::string &body) {
    return declaration + "\naction a() { " + body +
           " }\ntable t { key = { hdr.eth.dst: exact; } actions = { a; } }\napply { t.apply(); }";
}

/// `json` compact, with every "source_info" object shown as {} and every
/// "id" as #: positions are the front end's, and ids count per process.
inline std::string shape(const Util::IJson *json) {
    std::string compact = std::regex_replace(text(json), std::regex("\"id\":[0-9]+"), "\"id\":#");
    std::string result;
    const std::string key = "\"source_info\":{";
    size_t at = 0;
    while (true) {
        size_t found = compact.find(key, at);
        if (found == std::string::npos) break;
        result += compact.substr(at, found - at) + "\"source_info\":{}";
        size_t depth = 1, i = found + key.size();
        for (; i < compact.size() && depth > 0; ++i) {
            if (compact[i] == '{') ++depth;
            if (compact[i] == '}') --depth;
        }
        at = i;
    }
    return result + compact.substr(at);
}

}  // namespace P4::Test

#endif  // TEST_UNIT_EXTERNS_EXTERNS_FIXTURE_H_
