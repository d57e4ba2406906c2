#ifndef CONTROL_PLANE_P4RUNTIMESERIALIZER_H_
#define CONTROL_PLANE_P4RUNTIMESERIALIZER_H_

#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <ostream>
#include <unordered_map>
#include <vector>

#include "frontends/common/compiler_options.h"
#include "ir/ir.h"
#include "lib/cstring.h"

namespace p4::config::v1 {
class P4Info;
}  // namespace p4::config::v1
namespace p4::v1 {
class WriteRequest;
}  // namespace p4::v1

namespace P4 {

namespace ControlPlaneAPI {
class P4RuntimeArchHandlerBuilderIface;
}  // namespace ControlPlaneAPI

/// The result of one generation: P4Info, the static entries and the JSON
/// printer options of the architecture.
struct P4RuntimeAPI {
    const ::p4::config::v1::P4Info *p4Info;
    const ::p4::v1::WriteRequest *entries;
    google::protobuf::util::JsonPrintOptions jsonPrintOptions;
    /// Entries of the program that the entries files cannot hold: a key or
    /// an argument of a type the controller sees as a string has no bytes.
    std::vector<const IR::Entry *> unwritableEntries = {};
    /// Whether a text of the program was left out of the P4Info, which
    /// holds text as UTF-8 only: such a P4Info is not written.
    bool p4InfoLostText = false;

    void serializeP4InfoTo(std::ostream *destination, P4RuntimeFormat format) const;
    void serializeEntriesTo(std::ostream *destination, P4RuntimeFormat format) const;
};

/// The registry of architectures and the entrance to the generator.
class P4RuntimeSerializer {
 public:
    static P4RuntimeSerializer &get();

    void registerArch(cstring archName,
                      const ControlPlaneAPI::P4RuntimeArchHandlerBuilderIface *builder);
    /// QZM_DEFAULT_ARCH, else "--arch", else the architecture of the main
    /// package of `program`: "pna" for `PNA_NIC`, "v1model" otherwise (and
    /// without a program).
    static cstring resolveArch(const CompilerOptions &options,
                               const IR::P4Program *program = nullptr);
    P4RuntimeAPI generateP4Runtime(const IR::P4Program *program, cstring arch);
    void serializeP4RuntimeIfRequired(const IR::P4Program *program, const CompilerOptions &options);
    void serializeP4RuntimeIfRequired(const P4RuntimeAPI &api, const CompilerOptions &options);

 private:
    P4RuntimeSerializer();
    ~P4RuntimeSerializer();

    // Only looked up by name.
    std::unordered_map<cstring, const ControlPlaneAPI::P4RuntimeArchHandlerBuilderIface *>
        archBuilders;
};

/// Writes the P4Runtime files the options name; nothing when none is named.
void serializeP4RuntimeIfRequired(const IR::P4Program *program, const CompilerOptions &options);
P4RuntimeAPI generateP4Runtime(const IR::P4Program *program, cstring arch = "v1model"_cs);
/// Appends the names of a comma-separated list and the format of each by
/// its suffix; false after an unknown suffix.
bool parseFileNames(cstring fileNameVector, std::vector<cstring> &files,
                    std::vector<P4RuntimeFormat> &formats);

namespace ControlPlaneAPI::writers {
/// The message in the proto3 JSON mapping, maps ordered by key.
bool writeJsonTo(const google::protobuf::Message &message, std::ostream *destination,
                 const google::protobuf::util::JsonPrintOptions &options);
/// The message in text format after the "# proto-file:" and
/// "# proto-message:" header lines.
bool writeTextTo(const google::protobuf::Message &message, std::ostream *destination);
/// The binary encoding, maps ordered by key.
bool writeBinaryTo(const google::protobuf::Message &message, std::ostream *destination);
}  // namespace ControlPlaneAPI::writers

}  // namespace P4

#endif  // CONTROL_PLANE_P4RUNTIMESERIALIZER_H_
