// qzm-pna: compiles one P4 program for the VESKA PNA NIC.
//
// The road: options, input (parse or IR JSON), option pragmas, front end,
// P4Runtime, mid end, IR dump, back end, pipeline JSON. Stages that are not
// part of the tree yet are marked "Hook:"; the run goes through the others.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/veska/pna_nic/bindAddEntryData.h"
#include "backends/veska/pna_nic/lowerSelectByDirection.h"
#include "backends/veska/pna_nic/midend.h"
#include "backends/veska/pna_nic/options.h"
#include "backends/veska/pna_nic/pnaNic.h"
#include "backends/veska/pna_nic/version.h"
#include "control-plane/p4RuntimeSerializer.h"
#include "frontends/common/applyOptionsPragmas.h"
#include "frontends/common/dependencyRule.h"
#include "frontends/common/parseInput.h"
#include "frontends/common/qzm_context.h"
#include "frontends/common/requiredPasses.h"
#include "frontends/p4/frontend.h"
#include "frontends/p4/metrics/exportMetrics.h"
#include "ir/ir.h"
#include "ir/json_generator.h"
#include "ir/json_loader.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/gc.h"
#include "lib/json.h"
#include "lib/log.h"
#include "lib/nullstream.h"
#include "lib/ordered_map.h"
#include "lib/scratch_files.h"

using namespace P4;
using namespace P4::VESKA;

namespace {

/// Hands what is written on to `target` in large pieces. The JSON writer
/// ends every line with a flush, which would be a write per line; holding
/// the whole document in memory instead costs as much again as the document
/// (hundreds of MB for deeply nested expressions, whose every line is
/// indented by its depth) and the collector scans it.
class LargeWrites : public std::streambuf {
    std::streambuf *target;
    std::vector<char> buffer = std::vector<char>(size_t(1) << 16);
    bool failed = false;

 public:
    explicit LargeWrites(std::streambuf *target) : target(target) {
        setp(buffer.data(), buffer.data() + buffer.size());
    }
    /// Passes on what is held; false once any piece could not be written.
    bool drain() {
        std::streamsize held = pptr() - pbase();
        if (held > 0 && target->sputn(pbase(), held) != held) failed = true;
        setp(buffer.data(), buffer.data() + buffer.size());
        return !failed;
    }

 protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // Flushes are ignored: what is held is passed on when full and at the end.
    int sync() override { return 0; }
};

/// A full collection (a plain query without the collected heap), once the
/// heap is large enough for what it frees to matter: below that, the
/// marking costs a small program more time than the memory is worth. Nor
/// when little was allocated since the last collection: that one paced the
/// collector already, and marking the whole heap again frees little.
void collectBetweenStages() {
    constexpr size_t smallHeap = size_t(32) << 20;
    size_t heap = gc_heap_size();
    if (heap >= smallHeap && gc_bytes_since_collection() >= heap / 8) gc_mem_inuse();
}

using DriverContext = QZMContextWithOptions<PnaNicOptions>;
using BackendContext = QZMContextWithOptions<VESKAOptions>;

/// What the grammar lets stand in a block or a parser state: statements and
/// local variables, constants and instances; among a control's or a
/// parser's declarations, those it declares; in an instance's initializer,
/// the functions that implement its abstract methods, and instances; at the
/// top of the program, declarations only. A file read from IR JSON can put
/// any node there, which no later pass expects (a statement at the top
/// would be dropped unseen).
class BlockContents : public Inspector {
    /// The node's class with its article, as the messages say it.
    static std::string kind(const IR::Node* node) {
        std::string name = node->node_type_name().string();
        bool vowel = !name.empty() && std::string("AEIOU").find(name[0]) != std::string::npos;
        return (vowel ? "an " : "a ") + name;
    }
    void check(const IR::IndexedVector<IR::StatOrDecl>& components) {
        for (const auto* component : components) {
            if (component->is<IR::Statement>() || component->is<IR::Declaration_Variable>() ||
                component->is<IR::Declaration_Constant>() ||
                component->is<IR::Declaration_Instance>())
                continue;
            error(ErrorType::ERR_INVALID, "%1%: %2% cannot stand among statements", component,
                  kind(component));
        }
    }
    /// A control declares constants, variables, instances, actions and
    /// tables; a parser constants, variables, instances and value sets.
    void checkLocals(const IR::IndexedVector<IR::Declaration>& locals, bool control) {
        for (const auto* local : locals) {
            if (local->is<IR::Declaration_Variable>() || local->is<IR::Declaration_Constant>() ||
                local->is<IR::Declaration_Instance>() ||
                (control ? local->is<IR::P4Action>() || local->is<IR::P4Table>()
                         : local->is<IR::P4ValueSet>()))
                continue;
            error(ErrorType::ERR_INVALID, "%1%: %2% cannot stand among the declarations of a %3%",
                  local, kind(local), control ? "control" : "parser");
        }
    }
    /// The target lists the errors and the members of each enum once, by
    /// the program's one declaration of each; a second declaration node of
    /// the same name (a parameter's type written out in full) would list
    /// them twice, in a file the NIC refuses.
    ordered_map<cstring, const IR::Type_Declaration*> declared;
    bool single(const IR::Type_Declaration* type) {
        auto [found, added] = declared.emplace(type->name.name, type);
        if (!added && found->second != type)
            error(ErrorType::ERR_DUPLICATE, "%1% duplicates %2%.", type, found->second);
        return true;
    }

 public:
    BlockContents() { setName("BlockContents"); }
    bool preorder(const IR::P4Program* program) override {
        // The program's own declarations are the ones a copy duplicates.
        for (const auto* object : program->objects)
            if (object->is<IR::Type_Error>() || object->is<IR::Type_Enum>())
                declared.emplace(object->to<IR::Type_Declaration>()->name.name,
                                 object->to<IR::Type_Declaration>());
        for (const auto* object : program->objects) {
            if (object->is<IR::Type_Declaration>() || object->is<IR::Declaration_Constant>() ||
                object->is<IR::Declaration_Instance>() || object->is<IR::Declaration_MatchKind>() ||
                object->is<IR::P4Action>() || object->is<IR::Method>() ||
                object->is<IR::Function>())
                continue;
            error(ErrorType::ERR_INVALID, "%1%: %2% cannot stand at the top of a program", object,
                  kind(object));
        }
        return true;
    }
    bool preorder(const IR::BlockStatement* block) override {
        const auto* instance = findContext<IR::Declaration_Instance>();
        if (instance != nullptr && instance->initializer == block) {
            for (const auto* component : block->components)
                if (!component->is<IR::Function>() && !component->is<IR::Declaration_Instance>())
                    error(ErrorType::ERR_INVALID,
                          "%1%: %2% cannot stand in the initializer of an instance", component,
                          kind(component));
            return true;
        }
        check(block->components);
        return true;
    }
    bool preorder(const IR::ParserState* state) override {
        check(state->components);
        return true;
    }
    bool preorder(const IR::P4Control* control) override {
        checkLocals(control->controlLocals, true);
        return true;
    }
    bool preorder(const IR::P4Parser* parser) override {
        checkLocals(parser->parserLocals, false);
        return true;
    }
    bool preorder(const IR::Type_Error* type) override { return single(type); }
    bool preorder(const IR::Type_Enum* type) override { return single(type); }
};

/// Raises the counters that number declarations, `int` types, type
/// variables and `this` above every number of a loaded program: a node the
/// passes make from here on would otherwise take the number of a loaded one
/// and pass for it (two `int` literals typed as one variable).
class RaiseLoadedIds : public Inspector {
    static void raise(long &counter, long id) {
        if (id >= counter) counter = id + 1;
    }
    void postorder(const IR::Declaration *d) override { raise(IR::Declaration::nextId, d->declid); }
    void postorder(const IR::Type_Declaration *t) override {
        raise(IR::Type_Declaration::nextId, t->declid);
    }
    void postorder(const IR::Type_InfInt *t) override { raise(IR::Type_InfInt::nextId, t->declid); }
    void postorder(const IR::Type_Any *t) override { raise(IR::Type_Any::nextId, t->declid); }
    void postorder(const IR::This *e) override { raise(IR::This::nextId, e->id); }
};

/// Reads a program written by "--toJSON"; null after reporting why.
const IR::P4Program *loadIrJson(const PnaNicOptions &options) {
    // A folder opens as a stream that reads nothing.
    std::error_code ignored;
    if (std::filesystem::is_directory(options.inputFile, ignored)) {
        error(ErrorType::ERR_IO, "%s: Is a directory, not an IR JSON file.", options.inputFile);
        return nullptr;
    }
    errno = 0;
    std::ifstream json(options.inputFile);
    if (!json) {
        // A file that is there but may not be read says why.
        const int reason = errno;
        if (reason != 0 && reason != ENOENT)
            error(ErrorType::ERR_IO, "%s: %s.", options.inputFile, std::strerror(reason));
        else
            error(ErrorType::ERR_IO, "%s: No such file or directory.", options.inputFile);
        return nullptr;
    }
    try {
        JSONLoader loader(json, options.inputFile.string());
        if (loader.current == nullptr) {
            error(ErrorType::ERR_IO, "%s: Not valid input file", options.inputFile);
            return nullptr;
        }
        const auto *program = loader.load_root<IR::P4Program>();
        RaiseLoadedIds raise;
        if (program != nullptr) program->apply(raise);
        return program;
    } catch (const JsonData::error &e) {
        // The loader's text names the place of the fault.
        error(ErrorType::ERR_IO, "%s: Not valid input file", options.inputFile);
        std::cerr << e.what() << std::endl;
        return nullptr;
    }
}

/// The file the preprocessor writes the dependency rule to, with the option
/// that names it; none when no file is asked for.
std::pair<std::string, std::filesystem::path> dependencyOutput(const PnaNicOptions &options) {
    if (!options.dependencyFile.empty()) return {"-MF", options.dependencyFile};
    // Without "-MF" the preprocessor names the file by the input, in the
    // current folder.
    if (options.dependenciesAsSideEffect && !options.skipPreprocessor &&
        !options.loadFromIrJson && options.inputFile != "-" && !options.inputFile.empty())
        return {"-MD", options.inputFile.stem().string() + ".d"};
    return {};
}

/// The results the options ask for, by option and file name.
std::vector<std::pair<std::string, std::filesystem::path>> outputNames(
    const PnaNicOptions &options) {
    std::vector<std::pair<std::string, std::filesystem::path>> outputs;
    auto add = [&](const char *option, const std::filesystem::path &name) {
        if (!name.empty()) outputs.emplace_back(option, name);
    };
    auto addList = [&](const char *option, cstring list) {
        std::string_view rest = list.isNull() ? std::string_view() : list.string_view();
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            add(option, std::string(rest.substr(0, comma)));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    };
    add("-o", options.outputFile);
    add("--toJSON", options.irJsonDumpFile);
    add("--pp", options.prettyPrintFile);
    if (auto [option, name] = dependencyOutput(options); !name.empty())
        add(option.c_str(), name);
    if (!options.p4RuntimeFile.isNullOrEmpty())
        add("--p4runtime-file", options.p4RuntimeFile.string());
    addList("--p4runtime-files", options.p4RuntimeFiles);
    if (!options.p4RuntimeEntriesFile.isNullOrEmpty())
        add("--p4runtime-entries-file", options.p4RuntimeEntriesFile.string());
    addList("--p4runtime-entries-files", options.p4RuntimeEntriesFiles);
    // The front end's passes write the metrics, and a program read from IR
    // JSON skips the front end.
    if (!options.selectedMetrics.empty() && !options.inputFile.empty() &&
        !options.loadFromIrJson) {
        std::string base = ExportMetricsPass::baseName(options.inputFile);
        add("--metrics", base + ".txt");
        add("--metrics", base + ".json");
    }
    // Logs sent to a file; specs naming one file write it through one stream.
    for (const auto &name : Log::logFileNames()) add("-T", name);
    return outputs;
}

/// Two results named to one file would leave only the later one, and a
/// result named to the input would write over the program: both are refused
/// before anything runs.
void checkOutputNames(PnaNicOptions &options) {
    auto outputs = outputNames(options);
    // The dumps are named as the passes run, and checked against these then.
    options.resultFiles = outputs;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const auto &[option, name] = outputs[i];
        if (options.inputFile != "-" && !options.inputFile.empty() &&
            sameFile(name, options.inputFile)) {
            error(ErrorType::ERR_INVALID, "%1% %2% would write over the input file %3%", option,
                  name, options.inputFile);
            continue;
        }
        for (size_t j = 0; j < i; ++j) {
            if (!sameFile(name, outputs[j].second)) continue;
            error(ErrorType::ERR_INVALID, "%1% %2% names the same file as %3% %4%", option, name,
                  outputs[j].first, outputs[j].second);
            break;
        }
    }
}

/// Nor may a result write over a file the program includes, which is
/// known once the program is read. The dependency file ("-MF", "-MD") was
/// checked against the files its rule names before it was written.
void checkOutputsAgainstIncludes(const PnaNicOptions &options, const IR::P4Program *program) {
    const Util::InputSources *sources = nullptr;
    for (const auto *node : program->objects)
        if ((sources = node->srcInfo.getSources()) != nullptr) break;
    if (sources == nullptr) return;
    const std::vector<cstring> files = sources->mappedFiles();
    for (const auto &[option, name] : outputNames(options)) {
        if (option == "-MF" || option == "-MD") continue;
        for (cstring file : files) {
            std::filesystem::path read(file.string());
            // Names such as "<built-in>" are none of a file.
            if (file.isNullOrEmpty() || file.string_view().front() == '<' ||
                read == options.inputFile || !sameFile(name, read))
                continue;
            error(ErrorType::ERR_INVALID, "%1% %2% would write over the input file %3%", option,
                  name, read);
            break;
        }
    }
}

/// The options that act through the preprocessor would be left without
/// effect, and a run that looked like their work would compile instead:
/// they are refused where no preprocessor runs.
void refusePreprocessorOptions(const PnaNicOptions &options) {
    // Standard input is read as it is, without the preprocessor.
    const char *without = options.loadFromIrJson     ? "--fromJSON"
                          : options.skipPreprocessor  ? "--nocpp"
                          : options.inputFile == "-" ? "the input -"
                                                     : nullptr;
    if (without == nullptr) return;
    auto refuse = [&](const char *option) {
        error(ErrorType::ERR_INVALID,
              "%1% cannot be given with %2%: the program is not preprocessed", option, without);
    };
    if (options.printPreprocessed) refuse("-E");
    if (options.printDependencies) refuse("-M");
    // "--nocpp" still compiles a source, and a build may ask for a
    // dependency file beside every compile; without a source there is none.
    if (!options.loadFromIrJson) return;
    if (options.dependenciesAsSideEffect) refuse("-MD");
    if (!options.dependencyFile.empty())
        error(ErrorType::ERR_INVALID,
              "-MF %1% cannot be given with --fromJSON: the program is not preprocessed",
              options.dependencyFile);
}

/// -E and -M print the preprocessor's output and compile nothing: a
/// result file asked for beside them would never be written, though the
/// run ends well.
void refuseResultsWithoutCompiling(const PnaNicOptions &options) {
    const char *only = options.printPreprocessed   ? "-E"
                       : options.printDependencies ? "-M"
                                                   : nullptr;
    if (only == nullptr) return;
    std::string last;
    for (const auto &[option, name] : outputNames(options)) {
        // One word for the two files of --metrics.
        if (option == "-MF" || option == "-MD" || option == last) continue;
        last = option;
        error(ErrorType::ERR_INVALID, "%1% %2% cannot be given with %3%: nothing is compiled",
              option, name, only);
    }
}

/// A compilation cannot leave these out (the passes after them need their
/// work); a test driver that runs only part of a list may. A program read
/// from IR JSON runs no front end and the mid end's reduced list, which
/// ignores every exclusion, so nothing is left out there.
void checkRequiredPasses(const PnaNicOptions &options) {
    if (options.loadFromIrJson) return;
    // SetHeaders makes a header that is assigned a list or a struct value
    // valid: the back end writes such an assignment as the fields only.
    checkExcludable(options.frontendPassesToExclude,
                    {"ParseAnnotationBodies", "CreateBuiltins", "P4::TypeInference",
                     "BindTypeVariables", "RemoveDontcareArgs", "SetHeaders"});
    // The removal of action parameters takes every action as local, and
    // called only by its tables; tests leave them out together.
    const auto &excluded = options.frontendPassesToExclude;
    if (std::find(excluded.begin(), excluded.end(), cstring("RemoveActionParameters")) ==
        excluded.end())
        checkExcludable(excluded, {"LocalizeAllActions", "InlineActions"});
    // The control-plane description names every match field by the @name
    // that pass gives it.
    if (options.controlPlaneAPIGenEnabled()) checkExcludable(excluded, {"TableKeyNames"});
    checkExcludable(options.midendPassesToExclude,
                    {"ConvertEnums", "EliminateNewtype", "EliminateSerEnums", "EliminateTuples",
                     "EliminateInvalidHeaders", "CopyStructures", "RemoveSelectBooleans",
                     "FlattenHeaders", "EvaluatorPass", "P4::VisitFunctor", "P4::TypeChecking"});
}

/// Without DefaultValues nothing fills in what the dots of an initializer
/// or a list stand for, and the passes after it cannot take them: each is
/// refused where it is written.
class RefuseDotsWithoutDefaultValues : public Inspector {
    void refuse(const IR::Node *dots) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: the values the dots stand for are filled in only by P4::DefaultValues, "
              "which cannot be excluded here",
              dots);
    }
    bool preorder(const IR::Dots *dots) override {
        refuse(dots);
        return false;
    }
    // The dots of a struct initializer carry the position.
    bool preorder(const IR::NamedDots *dots) override {
        refuse(dots);
        return false;
    }
};

void refuseDotsWithoutDefaultValues(const PnaNicOptions &options, const IR::P4Program *program) {
    const auto &excluded = options.frontendPassesToExclude;
    if (std::find(excluded.begin(), excluded.end(), cstring("P4::DefaultValues")) ==
        excluded.end())
        return;
    RefuseDotsWithoutDefaultValues refuse;
    program->apply(refuse);
}

/// An exception's text, ended by one line end (the compiler's own end
/// with theirs already).
void printFailure(const std::exception &e) {
    // The library's own text ("std::bad_alloc") says nothing to a user.
    if (dynamic_cast<const std::bad_alloc *>(&e) != nullptr) {
        std::cerr << "error: out of memory: the program needs more memory than the compiler "
                     "may use"
                  << std::endl;
        return;
    }
    std::string_view text = e.what();
    std::cerr << text;
    if (text.empty() || text.back() != '\n') std::cerr << '\n';
    std::cerr.flush();
}

/// Runs a guarded stage: an exception ends the run with its text.
template <typename Stage>
bool guarded(const PnaNicOptions &options, Stage &&stage) {
    try {
        return stage();
    } catch (const Util::CompilerBug &bug) {
        // A program read from IR JSON has not been through the front end's
        // checks: an internal check that fails on it finds a fault of the
        // file, which is reported as such, with what the check found.
        if (!options.loadFromIrJson) {
            printFailure(bug);
            return false;
        }
        std::string found = bug.what();
        size_t banner = found.find("Compiler Bug");
        size_t text = banner == std::string::npos ? banner : found.find(": ", banner);
        if (text != std::string::npos) found = found.substr(text + 2);
        error(ErrorType::ERR_INVALID, "%s: Not valid input file: %s", options.inputFile, found);
        return false;
    } catch (const std::exception &e) {
        printFailure(e);
        return false;
    }
}

int runStages(int argc, char *const argv[]) {
    auto &options = DriverContext::get().options();
    options.languageVersion = ParserOptions::FrontendVersion::P4_16;
    options.compilerVersion = cstring(QZM_PNA_VERSION);

    const auto *remaining = options.process(argc, argv);
    if (remaining != nullptr && !options.loadFromIrJson) options.setInputFile();
    // The program comes from the IR JSON file: a source file given as well
    // would be left unread while the run looked like its compile.
    if (remaining != nullptr && options.loadFromIrJson && !remaining->empty())
        error(ErrorType::ERR_INVALID, "An input file cannot be given with --fromJSON: %s",
              cstring::join(remaining->begin(), remaining->end(), ","));
    // "--pp" prints the program as the front end parses it from source; a
    // program read from IR JSON skips the front end, so no file would be written.
    if (remaining != nullptr && options.loadFromIrJson && !options.prettyPrintFile.empty())
        error(ErrorType::ERR_INVALID,
              "--pp %1% cannot be given with --fromJSON: the program is not parsed from source",
              options.prettyPrintFile);
    if (remaining != nullptr) refusePreprocessorOptions(options);
    if (remaining != nullptr) refuseResultsWithoutCompiling(options);
    if (remaining != nullptr) checkOutputNames(options);
    if (errorCount() > 0) return 1;
    // A command line refused without a counted error (no executable path)
    // leaves nothing to compile.
    if (remaining == nullptr) return 1;

    checkRequiredPasses(options);

    auto hook = options.getDebugHook();
    options.preprocessorOptions += " -D__TARGET_VESKA__";

    const IR::P4Program *program = nullptr;
    // The front end's types, which the mid end takes over.
    TypeMap *frontEndTypes = nullptr;
    if (options.loadFromIrJson) {
        program = loadIrJson(options);
        if (program == nullptr) return 1;
        // The file may hold what the front end refuses of a parsed program.
        FrontEnd::checkParsedProgram(program);
        BlockContents contents;
        if (errorCount() == 0) program->apply(contents);
        if (errorCount() > 0) {
            error(ErrorType::ERR_INVALID, "%s: Not valid input file", options.inputFile);
            return 1;
        }
    } else {
        auto [ruleOption, ruleFile] = dependencyOutput(options);
        const bool preprocessed = !options.skipPreprocessor && options.inputFile != "-";
        HeldDependencyRule rule(options, cstring(ruleOption),
                                preprocessed ? ruleFile : std::filesystem::path());
        if (errorCount() > 0) return 1;
        // The preprocessor's failure, reported once the program is read, can
        // be the error past the limit.
        if (!guarded(options, [&] {
                program = parseP4File(options);
                return true;
            }))
            return 1;
        // The preprocessor has ended, and written its rule.
        if (!guarded(options, [&] {
                rule.publish();
                return true;
            }))
            return 1;
        // "-E" and "-M" end here, by the preprocessor's status.
        if (options.preprocessOnly) return errorCount() > 0 ? 1 : 0;
        if (program == nullptr || errorCount() > 0) return 1;
        checkOutputsAgainstIncludes(options, program);
        if (errorCount() > 0) return 1;

        bool ok = guarded(options, [&] {
            QZMOptionPragmaParser pragmaParser(true);
            ApplyOptionsPragmas pragmas(pragmaParser);
            program->apply(pragmas);
            // A refused option would leave the front end half-configured.
            if (!pragmas.accepted() || errorCount() > 0) return false;
            // The pragmas may have named passes to leave out too.
            checkRequiredPasses(options);
            refuseDotsWithoutDefaultValues(options, program);
            if (errorCount() > 0) return false;
            FrontEnd frontEnd;
            frontEnd.addDebugHook(hook);
            program = frontEnd.run(options, program, nullptr);
            frontEndTypes = frontEnd.typeMap();
            return program != nullptr && errorCount() == 0;
        });
        if (!ok) return 1;
    }

    if (!guarded(options, [&] {
            serializeP4RuntimeIfRequired(program, options);
            return true;
        }))
        return 1;
    if (errorCount() > 0) return 1;

    // The collector paces itself by what was alive at its last collection,
    // and the front end's last passes hold far more than they hand on (the
    // def-use tables); without a collection here the mid end grows the heap
    // by hundreds of MB before the next one. The same at the back end's start.
    collectBetweenStages();
    PnaNicMidEnd midEnd(options);
    if (frontEndTypes != nullptr) midEnd.typeMap.takeOver(*frontEndTypes);
    // After each entry of the list only, not inside the entries' own lists.
    midEnd.addDebugHook(hook, false);
    const IR::ToplevelBlock *toplevel = nullptr;
    bool ok = guarded(options, [&] {
        if (!options.loadFromIrJson) {
            program = VESKA::LowerSelectByDirection::beforeMidEnd(program, &midEnd.refMap,
                                                                  &midEnd.typeMap);
            if (program != nullptr && errorCount() == 0)
                program = VESKA::BindAddEntryData::beforeMidEnd(program, &midEnd.refMap,
                                                                &midEnd.typeMap);
        }
        if (program == nullptr || errorCount() > 0) return false;
        program = program->apply(midEnd);
        toplevel = midEnd.toplevel;
        // A single error is caught by the test after the IR dump.
        if (errorCount() > 1 || toplevel == nullptr) return false;
        // The P4Runtime description, when asked for, has looked for the
        // instance already and warned that there is none: not said twice.
        const bool warned = options.controlPlaneAPIGenEnabled() &&
                            !program->getDeclsByName(IR::P4Program::main)->moveNext();
        if (warned || toplevel->getMain() == nullptr) {
            // The warning says why; the run fails, so it says so too.
            if (errorCount() == 0)
                error(ErrorType::ERR_NOT_FOUND,
                      "no `%1%' package instance: there is nothing to compile",
                      IR::P4Program::main);
            return false;
        }
        if (!options.irJsonDumpFile.empty()) {
            std::ostream *out = openResultFile(options.irJsonDumpFile, true);
            // The writer ends a top-level value with its end of line.
            JSONGenerator(*out, true).emit(program);
            closeOutputFile(out, options.irJsonDumpFile);
        }
        return true;
    });
    if (!ok) return 1;
    if (errorCount() > 0) return 1;

    // The back end reports into a context of its own, with fresh counts.
    AutoCompileContext backendContext(new BackendContext(DriverContext::get()));
    const auto &outputFile = BackendContext::get().options().outputFile;
    // The back end runs on every compilation, so that its diagnostics are
    // seen whether or not a pipeline description is asked for.
    const Util::JsonObject *pipeline = nullptr;
    collectBetweenStages();
    ok = guarded(options, [&] {
        auto *backend = new PnaNicBackend(options, &midEnd.refMap, &midEnd.typeMap, &midEnd.enumMap);
        backend->convert(toplevel);
        pipeline = backend->getJson();
        return true;
    });
    // Nothing is written after any error, nor without "-o".
    if (!ok || errorCount() > 0) return 1;
    if (outputFile.empty()) return 0;

    if (std::ostream *out = openResultFile(outputFile, false)) {
        LargeWrites pieces(out->rdbuf());
        std::ostream text(&pieces);
        pipeline->serialize(text);
        if (!pieces.drain()) out->setstate(std::ios::badbit);
        closeOutputFile(out, outputFile);
    }
    return errorCount() > 0 ? 1 : 0;
}

/// A result takes its place only once it is wholly written: a run that
/// fails while writing one must not leave a partial file looking complete.
int compile(int argc, char *const argv[]) {
    setup_gc_logging();

    AutoCompileContext driverContext(new DriverContext());
    holdResultFiles();
    int status = 1;
    try {
        status = runStages(argc, argv);
    } catch (...) {
        dropUnfinishedResultFiles();
        throw;
    }
    dropUnfinishedResultFiles();
    return status;
}

}  // namespace

namespace {

/// Deeply nested programs recurse as deeply in every pass, and the parser
/// allows nesting in proportion to the stack limit. The main thread's stack
/// is fixed when the program starts, so under a raised limit the compilation
/// runs on a stack of that size of its own. Returns the raised limit, or 0
/// when the run stays on the main thread's stack.
rlim_t raiseStackLimit(struct rlimit *original) {
    constexpr rlim_t wanted = rlim_t(1) << 30;
    if (getrlimit(RLIMIT_STACK, original) != 0) return 0;
    if (original->rlim_cur == RLIM_INFINITY || original->rlim_cur >= wanted) return 0;
    struct rlimit raised = *original;
    raised.rlim_cur = wanted;
    if (original->rlim_max != RLIM_INFINITY && original->rlim_max < wanted)
        raised.rlim_cur = original->rlim_max;
    if (raised.rlim_cur <= original->rlim_cur) return 0;
    if (setrlimit(RLIMIT_STACK, &raised) != 0) return 0;
    return raised.rlim_cur;
}

/// The top and size of the stack the compilation runs on, and what an
/// overflow of it says, all set before the handler can run.
uintptr_t stackTop = 0;
uintptr_t stackSize = 0;
char overflowText[256];
size_t overflowLength = 0;

void onSegv(int sig, siginfo_t *info, void *) {
    auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    // The stack's end lies up to its size below the top, the guard gap
    // (1 MB by default) below that.
    if (address < stackTop && stackTop - address <= stackSize + (uintptr_t(4) << 20)) {
        ssize_t ignored = write(STDERR_FILENO, overflowText, overflowLength);
        (void)ignored;
        removeScratchFilesFromSignal();
        _exit(1);
    }
    // Any other fault ends the run as it would without the handler.
    signal(sig, SIG_DFL);
}

/// A stack that could not be raised (a hard limit) holds less nesting than
/// the parser's limit allows for every pass: a program that overflows it is
/// reported as such, with status 1, instead of dying on the signal.
void reportStackOverflow(const void *top) {
#if defined(QZM_ADDRESS_SANITIZER)
    // The sanitizer reports an overflow itself, with its trace.
    return;
#endif
    struct rlimit limit {};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    stackTop = reinterpret_cast<uintptr_t>(top);
    stackSize = limit.rlim_cur;
    int length = std::snprintf(overflowText, sizeof overflowText,
                               "error: the program nests too deeply for the stack of %llu KB; "
                               "allow a larger one (ulimit -s)\n",
                               static_cast<unsigned long long>(limit.rlim_cur >> 10));
    if (length <= 0) return;
    overflowLength = std::min(size_t(length), sizeof overflowText - 1);
    static std::vector<char> handlerStack(size_t(1) << 16);
    stack_t alternate = {};
    alternate.ss_sp = handlerStack.data();
    alternate.ss_size = handlerStack.size();
    if (sigaltstack(&alternate, nullptr) != 0) return;
    struct sigaction action = {};
    action.sa_sigaction = onSegv;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGSEGV, &action, nullptr);
}

/// A run ended by an interrupt or a termination request (a build tool's
/// time limit, Ctrl-C) leaves none of its unfinished files behind, then
/// ends by the signal as it would have. A signal the process was started
/// ignoring stays ignored.
void onInterrupt(int sig) {
    removeScratchFilesFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void removeScratchFilesOnInterrupt() {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        struct sigaction current = {};
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

}  // namespace

namespace {

struct Run {
    int argc;
    char **argv;
    int status;
};

void guardedCompile(void *what) {
    auto *run = static_cast<Run *>(what);
    int top = 0;
    reportStackOverflow(&top);
    // Outside the guarded stages too, an exception ends the run with its
    // text and status 1, never with an abort.
    try {
        run->status = compile(run->argc, run->argv);
    } catch (const std::exception &e) {
        printFailure(e);
        run->status = 1;
    }
}

}  // namespace

int main(int argc, char *argv[]) {
    removeScratchFilesOnInterrupt();
    Run run{argc, argv, 1};
    struct rlimit original {};
    if (rlim_t stack = raiseStackLimit(&original)) {
        // The guard matches the kernel's gap below a main thread's stack.
        if (run_on_own_stack(stack, size_t(1) << 20, guardedCompile, &run)) return run.status;
        // No such stack: go on with the one there is, and the limit the
        // parser sizes its nesting by.
        setrlimit(RLIMIT_STACK, &original);
    }
    guardedCompile(&run);
    return run.status;
}
