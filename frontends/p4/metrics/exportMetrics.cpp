/*
 * Writes the collected metrics as two files named after the input program, one plain text and one
 * JSON. When the pass reaches the program node it opens both files, then makes one walk over the
 * selected sections that prints the text and builds the JSON tree together, and serializes the
 * tree last. Nothing is measured here: the figures come from the shared metrics object, so the
 * passes that fill it must have run before this one.
 */
#include "frontends/p4/metrics/exportMetrics.h"

#include <cerrno>

#include "lib/error.h"
#include "lib/nullstream.h"

namespace P4 {

// Replaces the extension with a suffix and keeps the directory, so the results land beside the
// input: `dir.v1/prog.p4` becomes `dir.v1/prog_metrics`. Only the last extension goes, so `a.b.p4`
// gives `a.b_metrics`.
std::string ExportMetricsPass::baseName(const std::filesystem::path &inputFile) {
    std::string path = inputFile.native();
    auto slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.rfind('.');
    // The dot must lie beyond the first character of the file name. In `dir.v1/prog` the last dot
    // is at 3 and the name starts at 7, so the directory is not cut; in `.p4` both are 0, so the
    // name is not erased to nothing.
    if (dot != std::string::npos && dot > nameStart) path.erase(dot);
    return path + "_metrics";
}

namespace {

using Util::JsonObject;

// Shared by the two header packet sections, which have the same layout. With no packets recorded,
// `per_packet` is still present as an empty object, so readers of the JSON can rely on the key.
JsonObject *packetObject(const HeaderPacketMetrics &m) {
    auto *perPacket = new JsonObject();
    for (const auto &[name, mod] : m.perPacket) {
        auto *entry = new JsonObject();
        entry->emplace("operations", mod.numOperations);
        entry->emplace("size", mod.totalSize);
        perPacket->emplace(name, entry);
    }
    auto *result = new JsonObject();
    result->emplace("total_operations", m.total.numOperations);
    result->emplace("total_size", m.total.totalSize);
    result->emplace("per_packet", perPacket);
    return result;
}

// The text counterpart of `packetObject`; a figure added to one has to be added to the other to
// keep the files in step. `heading` must end with a newline, because the first total is printed
// directly after it.
void packetText(std::ostream &out, const char *heading, const HeaderPacketMetrics &m) {
    out << heading << "  Total Operations: " << m.total.numOperations << "\n"
        << "  Total Size: " << m.total.totalSize << "\n"
        << "  Per-packet metrics:\n";
    for (const auto &[name, mod] : m.perPacket)
        out << "\t" << name << ":\n"
            << "\t  Operations: " << mod.numOperations << "\n"
            << "\t  Size: " << mod.totalSize << "\n";
}

// Looks the key up without inserting, as the metrics are const here. A missing key reads as 0, so
// a name known to one map but not to another still gets a full entry.
unsigned valueOf(const ordered_map<cstring, unsigned> &map, cstring key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

}  // namespace

// Prints the text to `out` as it goes but only builds the JSON, which the caller has to serialize.
// Sections come out in the order of the code below, not in the order of selection. A name in
// `selected` that no section tests for is ignored, and an empty set gives no text and an empty
// object.
JsonObject *ExportMetricsPass::write(std::ostream &out, const std::set<cstring> &selected,
                                     const Metrics &metrics) {
    auto *root = new JsonObject();
    // The match is exact, and the selection names are not the JSON keys: `loc` selects
    // `lines_of_code`, and `unused-code` selects `unused_code`.
    auto has = [&](const char *name) { return selected.count(cstring(name)) != 0; };

    // A single figure, so it goes straight into the root instead of into an object of its own.
    if (has("loc")) {
        out << "\nLines of Code: " << metrics.linesOfCode << "\n";
        root->emplace("lines_of_code", metrics.linesOfCode);
    }
    if (has("cyclomatic")) {
        out << "\nCyclomatic Complexity:\n";
        auto *obj = new JsonObject();
        // One loop feeds both outputs, so they cannot list different blocks.
        for (const auto &[name, value] : metrics.cyclomaticComplexity) {
            out << "  " << name << ": " << value << "\n";
            obj->emplace(name, new Util::JsonValue(value));
        }
        root->emplace("cyclomatic_complexity", obj);
    }
    if (has("halstead")) {
        const auto &h = metrics.halsteadMetrics;
        out << "\nHalstead Metrics:\n"
            << "  Unique Operators: " << h.uniqueOperators << "\n"
            << "  Unique Operands: " << h.uniqueOperands << "\n"
            << "  Total Operators: " << h.totalOperators << "\n"
            << "  Total Operands: " << h.totalOperands << "\n"
            << "  Vocabulary: " << h.vocabulary << "\n"
            << "  Length: " << h.length << "\n"
            << "  Difficulty: " << h.difficulty << "\n"
            << "  Volume: " << h.volume << "\n"
            << "  Effort: " << h.effort << "\n"
            << "  Estimated Bugs: " << h.deliveredBugs << "\n";
        auto *obj = new JsonObject();
        obj->emplace("unique_operators", h.uniqueOperators);
        obj->emplace("unique_operands", h.uniqueOperands);
        obj->emplace("total_operators", h.totalOperators);
        obj->emplace("total_operands", h.totalOperands);
        obj->emplace("vocabulary", h.vocabulary);
        obj->emplace("length", h.length);
        obj->emplace("difficulty", h.difficulty);
        obj->emplace("volume", h.volume);
        obj->emplace("effort", h.effort);
        // The field is called delivered bugs, but both outputs label it estimated bugs.
        obj->emplace("estimated_bugs", h.deliveredBugs);
        root->emplace("halstead", obj);
    }
    if (has("unused-code")) {
        const auto &u = metrics.unusedCodeInstances;
        out << "\nUnused Code Instances:\n"
            << "  Program Structure:\n"
            << "\tActions: " << u.actions << "\n"
            << "\tFunctions: " << u.functions << "\n"
            << "\tParser states: " << u.states << "\n"
            << "  Declarations:\n"
            << "\tVariables: " << u.variables << "\n"
            << "\tEnums: " << u.enums << "\n"
            << "  Other:\n"
            << "\tConditionals: " << u.conditionals << "\n"
            << "\tParameters: " << u.parameters << "\n"
            << "\tReturns: " << u.returns << "\n";
        // The text sorts these counts under three headings; the JSON keeps them flat in one
        // object.
        auto *obj = new JsonObject();
        obj->emplace("actions", u.actions);
        obj->emplace("functions", u.functions);
        obj->emplace("states", u.states);
        obj->emplace("variables", u.variables);
        obj->emplace("enums", u.enums);
        obj->emplace("conditionals", u.conditionals);
        obj->emplace("parameters", u.parameters);
        obj->emplace("returns", u.returns);
        root->emplace("unused_code", obj);
    }
    if (has("nesting-depth")) {
        const auto &n = metrics.nestingDepth;
        out << "\nNesting Depth Metrics:\n"
            << "  Average: " << n.avgNestingDepth << "\n"
            << "  Global Max: " << n.maxNestingDepth << "\n"
            << "  Individual blocks: \n";
        // Filled while the text lines are printed, and attached to the section's object after the
        // loop.
        auto *blocks = new JsonObject();
        for (const auto &[name, value] : n.blockNestingDepth) {
            out << "\t" << name << ": " << value << "\n";
            blocks->emplace(name, new Util::JsonValue(value));
        }
        auto *obj = new JsonObject();
        obj->emplace("average", n.avgNestingDepth);
        obj->emplace("global_max", n.maxNestingDepth);
        obj->emplace("individual_blocks", blocks);
        root->emplace("nesting_depth", obj);
    }
    if (has("header-general")) {
        const auto &h = metrics.headerMetrics;
        out << "\nHeader Metrics:\n"
            << "  Total Headers: " << h.numHeaders << "\n"
            << "  Avg Fields Per Header: " << h.avgFieldsNum << "\n"
            << "  Avg Field Size: " << h.avgFieldSize << "\n"
            << "  Per-header metrics:\n";
        auto *perHeader = new JsonObject();
        // The field counts decide which headers are listed. A header with 2 fields and no entry in
        // the size map is shown with a size sum of 0.
        for (const auto &[name, fields] : h.fieldsNum) {
            unsigned size = valueOf(h.fieldSizeSum, name);
            out << "\t" << name << ":\n"
                << "\t  Fields: " << fields << "\n"
                << "\t  Fields size sum: " << size << "\n";
            auto *entry = new JsonObject();
            entry->emplace("fields", fields);
            entry->emplace("field_size_sum", size);
            perHeader->emplace(name, entry);
        }
        auto *obj = new JsonObject();
        obj->emplace("total_headers", h.numHeaders);
        obj->emplace("avg_fields_per_header", h.avgFieldsNum);
        obj->emplace("avg_field_size", h.avgFieldSize);
        obj->emplace("per_header_metrics", perHeader);
        root->emplace("header_metrics", obj);
    }
    if (has("header-manipulation")) {
        // The manipulation and modification sections differ only in heading, key and source, so a
        // change in the helpers alters both.
        packetText(out, "\nHeader Manipulation Metrics:\n", metrics.headerManipulationMetrics);
        root->emplace("header_manipulation", packetObject(metrics.headerManipulationMetrics));
    }
    if (has("header-modification")) {
        packetText(out, "\nHeader Modification Metrics:\n", metrics.headerModificationMetrics);
        root->emplace("header_modification", packetObject(metrics.headerModificationMetrics));
    }
    if (has("match-action")) {
        const auto &t = metrics.matchActionTableMetrics;
        out << "\nMatch-Action Table Metrics:\n"
            << "  Number of Tables: " << t.numTables << "\n"
            << "  Total Keys: " << t.totalKeys << "\n"
            << "  Total Key Size: " << t.totalKeySizeSum << "\n"
            << "  Avg Key Size: " << t.avgKeySize << "\n"
            << "  Avg Keys Per Table: " << t.avgKeysPerTable << "\n"
            << "  Max Keys Per Table: " << t.maxKeysPerTable << "\n"
            << "  Total Actions: " << t.totalActions << "\n"
            << "  Avg Actions Per Table: " << t.avgActionsPerTable << "\n"
            << "  Max Actions Per Table: " << t.maxActionsPerTable << "\n"
            << "  Per-table Metrics:\n";
        auto *perTable = new JsonObject();
        // The key counts drive the listing here, and the action count and key size are looked up
        // by the same table name, each falling back to 0.
        for (const auto &[name, keys] : t.keysNum) {
            unsigned actions = valueOf(t.actionsNum, name);
            unsigned size = valueOf(t.keySizeSum, name);
            out << "  " << name << ":\n"
                << "\t Actions: " << actions << "\n"
                << "\t Keys: " << keys << "\n"
                << "\t Key size sum: " << size << "\n";
            auto *entry = new JsonObject();
            entry->emplace("actions", actions);
            entry->emplace("keys", keys);
            entry->emplace("key_size_sum", size);
            perTable->emplace(name, entry);
        }
        auto *obj = new JsonObject();
        obj->emplace("num_tables", t.numTables);
        obj->emplace("total_keys", t.totalKeys);
        obj->emplace("total_key_size", t.totalKeySizeSum);
        obj->emplace("avg_key_size", t.avgKeySize);
        obj->emplace("avg_keys_per_table", t.avgKeysPerTable);
        obj->emplace("max_keys_per_table", t.maxKeysPerTable);
        obj->emplace("total_actions", t.totalActions);
        obj->emplace("avg_actions_per_table", t.avgActionsPerTable);
        obj->emplace("max_actions_per_table", t.maxActionsPerTable);
        obj->emplace("per_table_metrics", perTable);
        root->emplace("match_action_tables", obj);
    }
    if (has("parser")) {
        const auto &p = metrics.parserMetrics;
        out << "\nParser Metrics:\n"
            << "  States: " << p.totalStates << "\n"
            << "  Per-parser complexities:\n";
        // Keeps the complexities in an object of their own, so a state's name cannot clash with
        // `total_states`.
        auto *states = new JsonObject();
        for (const auto &[name, value] : p.stateComplexity) {
            out << "\t" << name << ": " << value << "\n";
            states->emplace(name, new Util::JsonValue(value));
        }
        auto *obj = new JsonObject();
        obj->emplace("total_states", p.totalStates);
        obj->emplace("state_complexities", states);
        root->emplace("parser", obj);
    }
    if (has("extern")) {
        const auto &e = metrics.externMetrics;
        out << "\nExtern Metrics:\n"
            << "  Extern Functions: " << e.externFunctions << "\n"
            << "  Function Calls: " << e.externFunctionCalls << "\n"
            << "  Extern Structures: " << e.externStructures << "\n"
            << "  Structure Uses: " << e.externStructureUses << "\n";
        auto *obj = new JsonObject();
        obj->emplace("functions", e.externFunctions);
        obj->emplace("function_calls", e.externFunctionCalls);
        obj->emplace("structures", e.externStructures);
        obj->emplace("structure_uses", e.externStructureUses);
        root->emplace("extern", obj);
    }
    // Like the line count, a bare number in the root.
    if (has("inlined")) {
        out << "\nNumber of Inlined Actions: " << metrics.inlinedActions << "\n";
        root->emplace("inlined_actions", metrics.inlinedActions);
    }
    return root;
}

// Works from the metrics alone and does not look at the program node. Returning false on every
// path keeps the visitor from walking the program below it.
bool ExportMetricsPass::preorder(const IR::P4Program *) {
    std::string base = baseName(inputFile);
    std::string textName = base + ".txt", jsonName = base + ".json";
    // Written like the run's other results: a failed write leaves a file
    // that was there as it was.
    std::ostream *text = openResultFileQuietly(textName);
    // Both files are opened before anything is written, so a failure to open either one ends the
    // pass with no section printed.
    if (text == nullptr) {
        error(ErrorType::ERR_IO, "Error: Unable to open file %s.txt", base);
        return false;
    }
    std::ostream *json = openResultFileQuietly(jsonName);
    if (json == nullptr) {
        // The text stream is already open at this point and has to be given up before the early
        // return.
        abandonOutputFile(text);
        error(ErrorType::ERR_IO, "Error: Unable to open file %s.json", base);
        return false;
    }
    // A failed write leaves its errno for the close to report.
    errno = 0;
    // This call must come before the JSON output, since it produces the tree as well as the text.
    const auto *root = write(*text, selectedMetrics, metrics);
    closeOutputFile(text, textName);
    // Cleared again so that an error number left over from the text file is not reported against
    // the JSON file. Successful library calls do not reset `errno` themselves.
    errno = 0;
    *json << root->toString();
    closeOutputFile(json, jsonName);
    return false;
}

}  // namespace P4
