/*
 * Turns argv into handler calls. Options are entered in a table first; process then records the
 * program name and command line, and process_options walks the words one at a time. Each word goes
 * through processOne, which tries the whole text as a name before splitting a value off it; words
 * that are no option gather in remainingArguments. A rejected word ends the walk and gives the
 * caller null. Parsing looks names up in optionsByName while the help follows registrationOrder,
 * so registerOption keeps the two in step.
 */
#include "lib/options.h"

#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>

#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::Util {

Options::Options(std::string_view banner) : banner(banner), out(&std::cerr) {}

// The texts of argumentName and description are kept as bare pointers, so they must outlive this
// object. All checks come before the first change, so a call they reject leaves both containers as
// they were.
void Options::registerOption(const char *name, const char *argumentName,
                             std::function<bool(const char *)> handler, const char *description,
                             OptionFlags flags) {
    if (name == nullptr || !handler || description == nullptr)
        throw std::logic_error("Null argument to registerOption");
    // Two characters is the least that processOne can match: a lone "-" counts as a plain argument
    // there.
    if (std::strlen(name) < 2) throw std::logic_error(std::string("Option too short: ") + name);
    if (name[0] != '-')
        throw std::logic_error(std::string("Expected option to start with -: ") + name);
    cstring key(name);
    // Without this check emplace would keep the old entry for a repeated name, and
    // registrationOrder would list that name twice in the help.
    if (optionsByName.count(key) != 0)
        throw std::logic_error(std::string("Option already registered: ") + name);
    auto *option = new Option{key, argumentName, description, std::move(handler), flags};
    optionsByName.emplace(key, option);
    registrationOrder.push_back(key);
}

std::vector<const char *> *Options::process(int argc, char *const argv[]) {
    if (argc == 0 || argv == nullptr) throw std::logic_error("No arguments to process");
    // Only the pointer is kept, so argv[0] must stay valid for as long as usage may print it.
    programName = argv[0];
    if (argc > 1) {
        std::string line = commandLine.string();
        for (int i = 0; i < argc; ++i) {
            line += argv[i];
            line += ' ';
        }
        commandLine = cstring(line).trim(" \t\r\n");
    }
    char buffer[50];
    std::time_t now = std::time(nullptr);
    // strftime returns 0 when the text does not fit in the buffer, whose contents are then
    // unspecified, so it is cut to an empty string.
    if (std::strftime(buffer, sizeof(buffer), "%c", std::localtime(&now)) == 0) buffer[0] = '\0';
    compileTime = cstring(buffer);
    return process_options(argc, argv);
}

const Options::Option *Options::find(std::string_view name) const {
    // Registered names are interned, so a text that never was is unknown.
    cstring key = cstring::get_cached(name);
    if (!key) return nullptr;
    auto it = optionsByName.find(key);
    return it == optionsByName.end() ? nullptr : it->second;
}

// The index i is shared with the loop in process_options, so moving it past a value keeps that
// value from being parsed as a word of its own. With argc 4 and the option at i = 2, the value is
// argv[3] and the loop ends; with argc 3 there is no value to take and the option fails.
bool Options::runExact(const Option *option, int argc, char *const argv[], int &i) {
    if (option->argumentName == nullptr || (option->flags & ArgumentOptional) != 0)
        return option->handler(nullptr);
    if (i + 1 >= argc) {
        error(ErrorType::ERR_EXPECTED, "Option %1% is missing required argument %2%",
              option->name, option->argumentName);
        return false;
    }
    // The value is taken even when it looks like an option.
    return option->handler(argv[++i]);
}

bool Options::refuseValue(const Option *option, std::string_view text) {
    error(ErrorType::ERR_INVALID, "Option %1% takes no value: %2%", option->name, cstring(text));
    return false;
}

bool Options::processOne(int argc, char *const argv[], int &i) {
    const char *arg = argv[i];
    const std::string_view text(arg);
    if (text.size() >= 2 && text[0] == '-' && text[1] == '-') {
        // The full text is tried first, so a registered name that itself contains '=' is matched
        // before any split.
        if (const auto *option = find(text)) return runExact(option, argc, argv, i);
        // The split is at the first '=', so "--name=a=b" gives the name "--name" and the value
        // "a=b". An empty value, as in "--name=", reaches the handler as an empty string and not
        // as null.
        auto equals = text.find('=');
        if (equals != std::string_view::npos) {
            if (const auto *option = find(text.substr(0, equals))) {
                // A value given to a flag would be dropped: "--nocpp=no" would
                // switch it on.
                if (option->argumentName == nullptr) return refuseValue(option, text);
                return option->handler(cstring(text.substr(equals + 1)).c_str());
            }
        }
        error(ErrorType::ERR_UNKNOWN, "Unknown option %1%", cstring(text));
        return false;
    }
    if (text.size() > 1 && text[0] == '-') {
        // An exact name wins over an attached value: with both "-M" and "-MMD" registered, "-MMD"
        // runs its own handler.
        if (const auto *option = find(text)) return runExact(option, argc, argv, i);
        // A two-character option may carry its value attached: "-O2".
        if (text.size() > 2) {
            if (const auto *option = find(text.substr(0, 2))) {
                if (option->argumentName != nullptr || (option->flags & AttachedValue) != 0)
                    return option->handler(cstring(text.substr(2)).c_str());
                // A flag reads no characters after its name: "-MMD" is not "-M".
                if (text[2] == '=') return refuseValue(option, text);
                error(ErrorType::ERR_UNKNOWN, "Unknown option %1%", cstring(text));
                return false;
            }
        }
        // Not even the two-character prefix is known here, so only that prefix is reported: "-x"
        // for "-xyz".
        error(ErrorType::ERR_UNKNOWN, "Unknown option %1%", cstring(text.substr(0, 2)));
        return false;
    }
    remainingArguments.push_back(arg);
    return true;
}

// The result points at a member, so it lives as long as this object, and a further call appends to
// the same list. Handlers that ran before a rejected word are not undone.
std::vector<const char *> *Options::process_options(int argc, char *const argv[]) {
    for (int i = 1; i < argc; ++i) {
        // A value consumed by runExact gets no call of its own, because i has already moved past
        // it.
        startWord(i);
        if (!processOne(argc, argv, i)) {
            shortUsage();
            return nullptr;
        }
    }
    // The combination is checked as a whole: no word's place is its place.
    startWord(argc);
    if (!validateOptions()) {
        shortUsage();
        return nullptr;
    }
    return &remainingArguments;
}

void Options::shortUsage() { *out << "Use '--help' to see all available options." << std::endl; }

void Options::usage() {
    *out << (programName ? programName : "") << ": " << banner << std::endl;

    // Hidden options count too, so the column does not move when one is
    // made visible.
    size_t width = 0;
    for (const auto &[name, option] : optionsByName) {
        size_t len = name.size();
        // The extra 1 is the space before the argument. The form "[=arg]" needs 3 characters and
        // takes the other 2 from the margin added below: a 10-character name with a 4-character
        // argument counts as 15, the width is at least 18, and the head of 17 still leaves a
        // space.
        if (option->argumentName) len += std::strlen(option->argumentName) + 1;
        width = std::max(width, len);
    }
    width += 3;

    for (cstring name : registrationOrder) {
        auto it = optionsByName.find(name);
        const Option *option = it == optionsByName.end() ? nullptr : it->second;
        INTERNAL_CHECK(option != nullptr, "Null option");
        if (option->flags & HiddenFromUsage) continue;

        std::string head = name.string();
        if (option->argumentName) {
            if (option->flags & ArgumentOptional)
                head = head + "[=" + option->argumentName + "]";
            else
                head = head + " " + option->argumentName;
        }
        *out << head;
        size_t used = head.size();

        std::string_view rest(option->description);
        // The body runs before the test, so an empty description still ends the line that holds
        // the option's name.
        do {
            auto newline = rest.find('\n');
            std::string_view line = rest.substr(0, newline);
            rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
            *out << std::string(width > used ? width - used : 0, ' ') << line << std::endl;
            // Later lines of a description have no name in front of them, so they are padded by
            // the full width.
            used = 0;
        } while (!rest.empty());
    }

    if (!extraUsageLines.empty()) {
        *out << "Additional usage instructions:" << std::endl;
        for (const char *line : extraUsageLines) *out << line << std::endl;
    }
}

}  // namespace P4::Util
