/*
 * Generates the P4Runtime description of a P4 program and writes it to the files the options name.
 * A single shared registry maps architecture names to handler builders. Generation runs the
 * annotation, type checking and evaluation passes, builds the handler of the chosen architecture
 * and leaves the rest to the analyzer. The result holds a P4Info message and a message of static
 * entries, and each goes through one format switch to the binary, JSON or text writer. The
 * architecture has to be resolved before generation, and the file lists are parsed before their
 * files are opened.
 */
#include "control-plane/p4RuntimeSerializer.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/type_resolver_util.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "control-plane/p4RuntimeAnalyzer.h"
#include "control-plane/p4RuntimeArchStandard.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/evaluator/evaluator.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/pass_manager.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/nullstream.h"
#include "lib/written_text.h"
#include "p4/config/v1/p4info.pb.h"
#include "p4/v1/p4runtime.pb.h"
#include "ir/ir_utils.h"

namespace P4 {

using namespace ControlPlaneAPI;

namespace ControlPlaneAPI::writers {

namespace {

/// The binary encoding with maps ordered by key, so that every run writes
/// the same bytes.
bool serializeDeterministically(const google::protobuf::Message &message, std::string *out) {
    google::protobuf::io::StringOutputStream raw(out);
    // Declared after `raw` so that it is destroyed first: its destructor gives back the unused
    // buffer space, and only then does the string have its final length.
    google::protobuf::io::CodedOutputStream coded(&raw);
    coded.SetSerializationDeterministic(true);
    return message.SerializeToCodedStream(&coded) && !coded.HadError();
}

}  // namespace

// The message is encoded whole in memory first, so a failed encoding leaves the stream untouched.
// Failure is only returned here, not reported; serializeMessageTo turns it into an error.
bool writeBinaryTo(const google::protobuf::Message &message, std::ostream *destination) {
    INTERNAL_CHECK(destination != nullptr, "Null destination");
    std::string bytes;
    if (!serializeDeterministically(message, &bytes)) return false;
    destination->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (destination->fail()) return false;
    destination->flush();
    return true;
}

bool writeJsonTo(const google::protobuf::Message &message, std::ostream *destination,
                 const google::protobuf::util::JsonPrintOptions &options) {
    INTERNAL_CHECK(destination != nullptr, "Null destination");
    // The library's printer writes maps in hash order; converting the
    // deterministic binary form instead orders them by key.
    static const char *const urlPrefix = "type.googleapis.com";
    // The resolver looks types up in the pool of message classes compiled into this program. The
    // factory returns an owning raw pointer, hence the unique_ptr.
    std::unique_ptr<google::protobuf::util::TypeResolver> resolver(
        google::protobuf::util::NewTypeResolverForDescriptorPool(
            urlPrefix, google::protobuf::DescriptorPool::generated_pool()));
    std::string bytes;
    std::string json;
    bool converted = serializeDeterministically(message, &bytes);
    if (converted) {
        // The part before the slash must equal the prefix the resolver was created with, or the
        // lookup fails. For a P4Info the part after it is "p4.config.v1.P4Info".
        std::string url = std::string(urlPrefix) + "/" + message.GetDescriptor()->full_name();
        converted =
            google::protobuf::util::BinaryToJsonString(resolver.get(), url, bytes, &json, options)
                .ok();
    }
    // A failed encoding and a failed conversion both end here, and nothing has reached the stream
    // yet.
    if (!converted) {
        error(ErrorType::ERR_IO, "Failed to serialize protobuf message to JSON");
        return false;
    }
    // This library ends indented output with a newline of its own; the
    // file ends with the closing brace.
    if (!json.empty() && json.back() == '\n') json.pop_back();
    *destination << json;
    if (!destination->good()) {
        error(ErrorType::ERR_IO, "Failed to write JSON protobuf message to the output");
        return false;
    }
    destination->flush();
    return true;
}

// The two header lines are comments in the text format, so a parser skips them. Their names come
// from the descriptor, which lets the same function serve P4Info and the entries.
bool writeTextTo(const google::protobuf::Message &message, std::ostream *destination) {
    INTERNAL_CHECK(destination != nullptr, "Null destination");
    *destination << "# proto-file: " << message.GetDescriptor()->file()->name() << "\n";
    *destination << "# proto-message: " << message.GetDescriptor()->full_name() << "\n\n";
    // The printer orders map entries by key.
    google::protobuf::TextFormat::Printer printer;
    // An Any field is printed as the message it contains instead of as a type URL and escaped
    // bytes, provided its type can be found.
    printer.SetExpandAny(true);
    std::string text;
    if (!printer.PrintToString(message, &text)) {
        error(ErrorType::ERR_IO, "Failed to serialize protobuf message to text");
        return false;
    }
    *destination << text;
    if (!destination->good()) {
        error(ErrorType::ERR_IO, "Failed to write text protobuf message to the output");
        return false;
    }
    destination->flush();
    return true;
}

}  // namespace ControlPlaneAPI::writers

namespace {

/// One message to one stream; `failure` is the text of a failed write.
void serializeMessageTo(const google::protobuf::Message &message, std::ostream *destination,
                        P4RuntimeFormat format,
                        const google::protobuf::util::JsonPrintOptions &options,
                        const char *failure) {
    bool ok = true;
    // TEXT and TEXTPB give identical output; they differ only in the file suffix that selects
    // them. `options` matters for JSON alone.
    switch (format) {
        case P4RuntimeFormat::BINARY:
            ok = writers::writeBinaryTo(message, destination);
            break;
        case P4RuntimeFormat::JSON:
            ok = writers::writeJsonTo(message, destination, options);
            break;
        case P4RuntimeFormat::TEXT:
        case P4RuntimeFormat::TEXTPB:
            ok = writers::writeTextTo(message, destination);
            break;
    }
    // The JSON and text writers have reported their cause by now, the binary writer has not. This
    // message adds which of the two outputs was lost.
    if (!ok) error(ErrorType::ERR_IO, failure);
}

/// The error result: empty messages that are still written.
P4RuntimeAPI emptyApi() {
    // The messages are empty but not null, because serializeP4InfoTo and serializeEntriesTo
    // dereference them unchecked. The remaining fields keep their defaults, so the file writer
    // treats this result like a normal one.
    return P4RuntimeAPI{
        new ::p4::config::v1::P4Info(), new ::p4::v1::WriteRequest(),
        Standard::P4RuntimeArchHandlerCommon<Standard::Arch::PNA>::standardJsonPrintOptions(),
        {}};
}

}  // namespace

void P4RuntimeAPI::serializeP4InfoTo(std::ostream *destination, P4RuntimeFormat format) const {
    serializeMessageTo(*p4Info, destination, format, jsonPrintOptions,
                       "Failed to serialize the P4Runtime API to the output");
}

void P4RuntimeAPI::serializeEntriesTo(std::ostream *destination, P4RuntimeFormat format) const {
    serializeMessageTo(*entries, destination, format, jsonPrintOptions,
                       "Failed to serialize the P4Runtime static table entries to the output");
}

// The instance is built on first use, so the constructor has registered the built-in architectures
// before a caller can add or replace one.
P4RuntimeSerializer &P4RuntimeSerializer::get() {
    static P4RuntimeSerializer instance;
    return instance;
}

// generateP4Runtime matches these names exactly. resolveArch falls back to "v1model" and "pna", so
// these two have to stay registered.
P4RuntimeSerializer::P4RuntimeSerializer() {
    registerArch("v1model"_cs, new Standard::V1ModelArchHandlerBuilder());
    registerArch("psa"_cs, new Standard::PSAArchHandlerBuilder());
    registerArch("pna"_cs, new Standard::PNAArchHandlerBuilder());
    registerArch("ubpf"_cs, new Standard::UBPFArchHandlerBuilder());
}

P4RuntimeSerializer::~P4RuntimeSerializer() { archBuilders.clear(); }

// A second registration under the same name replaces the first. The map keeps the bare pointer, so
// the builder must live as long as it can be looked up.
void P4RuntimeSerializer::registerArch(cstring archName,
                                       const P4RuntimeArchHandlerBuilderIface *builder) {
    archBuilders[archName] = builder;
}

namespace {

// Whether the instance named "main" is one of the package `PNA_NIC`.
bool mainIsPnaNic(const IR::P4Program *program) {
    for (const auto *object : program->objects) {
        const auto *instance = object->to<IR::Declaration_Instance>();
        // The first instance called "main" decides; later objects are not looked at. This works on
        // the program as given, since the architecture must be known before evaluation.
        if (instance == nullptr || instance->name.name != "main") continue;
        return IR::namesPackage(program, instance->type, "PNA_NIC"_cs);
    }
    return false;
}

}  // namespace

cstring P4RuntimeSerializer::resolveArch(const CompilerOptions &options,
                                         const IR::P4Program *program) {
    // A set variable wins even over an explicit option. The name is not checked here;
    // generateP4Runtime reports one that is not registered.
    if (const char *arch = std::getenv("QZM_DEFAULT_ARCH")) return cstring(arch);
    if (!options.architecture.isNull()) return options.architecture;
    // Described by the rules of another architecture, a PNA program would
    // lose its externs from the description.
    if (program != nullptr && mainIsPnaNic(program)) return "pna"_cs;
    return "v1model"_cs;
}

// Both failures report an error and return emptyApi(), so a caller can use the result without
// testing its pointers.
P4RuntimeAPI P4RuntimeSerializer::generateP4Runtime(const IR::P4Program *program, cstring arch) {
    auto builder = archBuilders.find(arch);
    if (builder == archBuilders.end()) {
        error(ErrorType::ERR_UNSUPPORTED, "Arch '%1%' not supported by P4Runtime serializer", arch);
        return emptyApi();
    }
    ReferenceMap refMap;
    refMap.setIsV1(true);
    TypeMap typeMap;
    // The maps are shared: type checking fills them, then the evaluator, the handler and the
    // analyzer are given the same two, so they must stay alive until analyze returns. The
    // evaluator is kept in a variable because its top-level block is read after the passes.
    auto *evaluator = new EvaluatorPass(&refMap, &typeMap);
    PassManager passes({
        new ParseP4RuntimeAnnotations(),
        new TypeChecking(&refMap, &typeMap, true),
        evaluator,
    });
    // The passes may return a new tree, so everything below uses `evaluated` and not `program`. It
    // is null when a pass fails, and then the evaluator is not asked for its block.
    const auto *evaluated = program->apply(passes);
    const IR::ToplevelBlock *toplevel = evaluated ? evaluator->getToplevelBlock() : nullptr;
    if (evaluated == nullptr || toplevel == nullptr) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: unsupported P4 program (cannot apply necessary program transformations)",
              "Cannot generate P4Info message");
        return emptyApi();
    }
    auto *handler = (*builder->second)(&refMap, &typeMap, toplevel);
    return P4RuntimeAnalyzer::analyze(evaluated, toplevel, &refMap, &typeMap, handler, arch);
}

void P4RuntimeSerializer::serializeP4RuntimeIfRequired(const IR::P4Program *program,
                                                       const CompilerOptions &options) {
    // With none of the four options set, neither the architecture is resolved nor the program
    // evaluated.
    if (options.p4RuntimeFile.isNullOrEmpty() && options.p4RuntimeFiles.isNullOrEmpty() &&
        options.p4RuntimeEntriesFile.isNullOrEmpty() &&
        options.p4RuntimeEntriesFiles.isNullOrEmpty())
        return;
    cstring arch = resolveArch(options, program);
    if (Log::Detail::verbosity > 0)
        std::cout << "Generating P4Runtime output for architecture " << arch << std::endl;
    auto api = generateP4Runtime(program, arch);
    serializeP4RuntimeIfRequired(api, options);
}

// P4Info is handled first and the entries second. An unknown suffix in the P4Info list ends the
// whole call, so the entries are not written either.
void P4RuntimeSerializer::serializeP4RuntimeIfRequired(const P4RuntimeAPI &api,
                                                       const CompilerOptions &options) {
    // The single file takes the format option, the list its suffixes. An
    // unknown suffix stops before any file of its list is written.
    auto writeAll = [&](cstring single, cstring list, const char *openFailure,
                        void (P4RuntimeAPI::*write)(std::ostream *, P4RuntimeFormat) const) {
        // The two vectors run in parallel: files[i] is written in formats[i], the single file
        // first.
        std::vector<cstring> files;
        std::vector<P4RuntimeFormat> formats;
        if (!single.isNullOrEmpty()) {
            files.push_back(single);
            formats.push_back(options.p4RuntimeFormat);
        }
        // Parsing comes before the first open, so with the list "a.json,b.xyz" neither a.json nor
        // the single file is created.
        if (!parseFileNames(list, files, formats)) return false;
        for (size_t i = 0; i < files.size(); ++i) {
            std::ostream *out = openResultFile(files[i].string(), false);
            if (out == nullptr) {
                // A file that cannot be opened is reported and skipped. The others are still
                // written and the result stays true, so the entries are still attempted.
                error(ErrorType::ERR_IO, openFailure, files[i]);
                continue;
            }
            (api.*write)(out, formats[i]);
            closeOutputFile(out, files[i].string());
        }
        return true;
    };
    // A P4Info without a text the program gave is not written, as the
    // entries below; the refusal of the text was reported where it is.
    if (api.p4InfoLostText) {
        // The list is parsed only for its check: an unknown suffix is still reported and still
        // stops the entries. The parsed names are dropped.
        std::vector<cstring> files;
        std::vector<P4RuntimeFormat> formats;
        if (!parseFileNames(options.p4RuntimeFiles, files, formats)) return;
    } else if (!writeAll(options.p4RuntimeFile, options.p4RuntimeFiles,
                         "Couldn't open P4Runtime API file: %1%",
                         &P4RuntimeAPI::serializeP4InfoTo)) {
        return;
    }
    bool entriesAsked = !options.p4RuntimeEntriesFile.isNullOrEmpty() ||
                        !options.p4RuntimeEntriesFiles.isNullOrEmpty();
    // Such entries matter only when an entries file was asked for. Each gets its own error and no
    // entries file is written; by now the P4Info has been dealt with.
    if (entriesAsked && !api.unwritableEntries.empty()) {
        for (const auto *entry : api.unwritableEntries)
            Util::errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                                 "%1%%2%: this entry cannot be written to the P4Runtime entries: "
                                 "a key or an argument of a type translated to a string for the "
                                 "controller has no bytes to stand for it",
                                 entry->keys);
        return;
    }
    writeAll(options.p4RuntimeEntriesFile, options.p4RuntimeEntriesFiles,
             "Couldn't open P4Runtime static entries file: %1%", &P4RuntimeAPI::serializeEntriesTo);
}

// "a.json,b.bin" appends two names with JSON and BINARY. A name is appended before its suffix is
// judged, so after a false result `files` is one longer than `formats` gained, and the callers
// here discard both.
bool parseFileNames(cstring fileNameVector, std::vector<cstring> &files,
                    std::vector<P4RuntimeFormat> &formats) {
    std::string_view rest =
        fileNameVector.isNull() ? std::string_view() : fileNameVector.string_view();
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        // Without a comma `find` gives npos, and the substring is the whole rest. A trailing comma
        // leaves an empty rest and ends the loop, while an empty name between two commas fails as
        // an unknown suffix.
        cstring name(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        files.push_back(name);
        if (name.endsWith(".json")) {
            formats.push_back(P4RuntimeFormat::JSON);
        } else if (name.endsWith(".bin")) {
            formats.push_back(P4RuntimeFormat::BINARY);
        } else if (name.endsWith(".txtpb")) {
            formats.push_back(P4RuntimeFormat::TEXTPB);
        } else if (name.endsWith(".txt")) {
            // This is only a warning: the file is still accepted and written as text.
            warning(ErrorType::WARN_DEPRECATED,
                    ".txt format is being deprecated; use .txtpb instead");
            formats.push_back(P4RuntimeFormat::TEXT);
        } else {
            error(ErrorType::ERR_UNKNOWN,
                  "%1%: unknown file kind; known suffixes are .bin, .txt, .json, and .txtpb", name);
            return false;
        }
    }
    return true;
}

// Goes through the shared instance, so architectures registered there by other code are found as
// well.
void serializeP4RuntimeIfRequired(const IR::P4Program *program, const CompilerOptions &options) {
    P4RuntimeSerializer::get().serializeP4RuntimeIfRequired(program, options);
}

P4RuntimeAPI generateP4Runtime(const IR::P4Program *program, cstring arch) {
    return P4RuntimeSerializer::get().generateP4Runtime(program, arch);
}

}  // namespace P4
