// Interrupt and crash handlers, and a helper that asks addr2line about code
// addresses. The handlers do only async-signal-safe work: everything they
// need that the C++ runtime would compute (log levels, prefixes, output
// descriptor, the failure heading) is prepared beforehand, outside them,
// and refreshed whenever the log settings change.

#include "lib/crash.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include "absl/debugging/symbolize.h"
#include "lib/backtrace_exception.h"
#include "lib/exceptions.h"
#include "lib/exename.h"
#include "lib/log.h"

#if QZM_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif

extern char **environ;

namespace P4 {

std::ostream &operator<<(std::ostream &out, const hex &h) {
    char saved_fill = out.fill(h.fill);
    std::ios_base::fmtflags saved_flags = out.flags();
    out << std::hex << std::noshowbase;
    if (h.width) out << std::setw(h.width);
    out << static_cast<uintptr_t>(h.val);
    out.fill(saved_fill);
    out.flags(saved_flags);
    return out;
}

namespace {

const char *const signames[32] = {
    "NONE", "HUP",  "INT",  "QUIT", "ILL",    "TRAP", "ABRT", "BUS",  "FPE",  "KILL",   "USR1",
    "SEGV", "USR2", "PIPE", "ALRM", "TERM",   "STKFLT", "CHLD", "CONT", "STOP", "TSTP", "TTIN",
    "TTOU", "URG",  "XCPU", "XFSZ", "VTALRM", "PROF", "WINCH", "POLL", "PWR",  "SYS"};

const char *signal_name(int sig) { return sig >= 0 && sig < 32 ? signames[sig] : "?"; }

int shutdown_loop = 0;

// What the handlers know about this file's log, set outside them.
struct HandlerLog {
    bool level_on = false;  // maximum level and this file's level reach 1
    bool timestamp = false;
    char prefix[64] = "";   // "crash:1:" when the prefixes are on
    int fd = STDERR_FILENO;
    std::string redirected;  // the log file our own descriptor appends to
};
HandlerLog handler_log;

// The internal-failure heading ("In file: ...", banner, ": "), made once.
std::string failure_heading;

void refresh_handler_log() {
    HandlerLog &hl = handler_log;
    hl.level_on = Log::Detail::maximumLogLevel >= 1 && LOGGING_LEVEL() >= 1;
    hl.timestamp = false;
    hl.prefix[0] = '\0';
    if (!hl.level_on) return;

    // Render the prefix as a log line of level 1 would start, with logging
    // enabled. A time stamp, when there is one, is the part up to the first
    // of three colons; the handlers take it afresh for each line.
    std::ostringstream rendered;
    bool saved = Log::Detail::enableLoggingGlobally;
    Log::Detail::enableLoggingGlobally = true;
    rendered << Log::Detail::OutputLogPrefix(__FILE__, 1) << Log::Detail::clearPrefix;
    Log::Detail::enableLoggingGlobally = saved;
    std::string prefix = rendered.str();
    size_t colons = 0;
    for (char c : prefix) colons += c == ':';
    if (colons == 3) {
        hl.timestamp = true;
        prefix.erase(0, prefix.find(':') + 1);
    }
    std::snprintf(hl.prefix, sizeof hl.prefix, "%s", prefix.c_str());

    // Lines redirected to a log file go there through a descriptor of our
    // own; a stream cannot be written from a signal handler.
    std::ostream *output = &Log::Detail::fileLogOutput(__FILE__);
    std::string file;
    for (const auto &[name, stream] : Log::Detail::logfiles)
        if (stream.get() == output) file = name;
    if (file == hl.redirected) return;
    if (hl.fd != STDERR_FILENO) close(hl.fd);
    hl.fd = STDERR_FILENO;
    hl.redirected = file;
    if (!file.empty()) {
        int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) hl.fd = fd;
    }
}

// A line assembled on the stack and written in one go.
class Line {
    char buf[512];
    size_t len = 0;

 public:
    Line &add(const char *s) {
        while (*s && len < sizeof buf - 1) buf[len++] = *s++;
        return *this;
    }
    Line &add_unsigned(uintmax_t v, int base, int width = 0, char fill = ' ') {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v % base];
            v /= base;
        } while (v);
        while (width-- > n)
            if (len < sizeof buf - 1) buf[len++] = fill;
        while (n--)
            if (len < sizeof buf - 1) buf[len++] = digits[n];
        return *this;
    }
    void write_to(int fd) {
        buf[len++] = '\n';
        for (size_t done = 0; done < len;) {
            ssize_t n = ::write(fd, buf + done, len - done);
            if (n <= 0 && errno != EINTR) return;
            if (n > 0) done += size_t(n);
        }
    }
};

bool log_enabled() {
    return handler_log.level_on &&
           (Log::Detail::enableLoggingGlobally || Log::Detail::enableLoggingInContext);
}

// Starts a log line: time stamp and prefix when the log has them.
Line log_line() {
    Line line;
    if (handler_log.timestamp) {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        int64_t elapsed = int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec - Log::Detail::initTime;
        if (elapsed < 0) elapsed = 0;
        line.add_unsigned(uintmax_t(elapsed / 1000000000), 10)
            .add(".")
            .add_unsigned(uintmax_t(elapsed / 1000000 % 1000), 10, 3, '0')
            .add(":");
    }
    line.add(handler_log.prefix);
    return line;
}

void enter_handler() {
    if (shutdown_loop++) _exit(255);
}

void sigint_shutdown(int sig, siginfo_t *, void *) {
    enter_handler();
    if (log_enabled()) log_line().add("Exiting with SIG").add(signal_name(sig)).write_to(handler_log.fd);
    _exit(128 + sig);
}

int backtrace_log(void *, uintptr_t pc, const char *file, int line, const char *function) {
    char name[1024];
    log_line()
        .add("  0x")
        .add_unsigned(pc, 16)
        .add(" ")
        .add(frame_function_name(pc, function, name, sizeof name))
        .write_to(handler_log.fd);
    if (file) {
        log_line().add("    ").add(file).add(":").add_unsigned(uintmax_t(line), 10).write_to(
            handler_log.fd);
    }
    return 0;
}

// What perror would print, without stdio.
void backtrace_error(void *, const char *message, int) {
    const char *reason = strerrordesc_np(errno);
    Line line;
    line.add(message).add(": ").add(reason ? reason : "Unknown error").write_to(STDERR_FILENO);
}

void log_registers([[maybe_unused]] void *context) {
#if defined(__x86_64__) && defined(__linux__)
    const greg_t *regs = static_cast<ucontext_t *>(context)->uc_mcontext.gregs;
    struct Reg {
        const char *label;
        int index;
    };
    static const Reg rows[6][3] = {
        {{" rax=", REG_RAX}, {" rbx=", REG_RBX}, {" rcx=", REG_RCX}},
        {{" rdx=", REG_RDX}, {" rdi=", REG_RDI}, {" rsi=", REG_RSI}},
        {{" rbp=", REG_RBP}, {" rsp=", REG_RSP}, {"  r8=", REG_R8}},
        {{"  r9=", REG_R9}, {" r10=", REG_R10}, {" r11=", REG_R11}},
        {{" r12=", REG_R12}, {" r13=", REG_R13}, {" r14=", REG_R14}},
        {{" r15=", REG_R15}, {nullptr, 0}, {nullptr, 0}},
    };
    for (const auto &row : rows) {
        Line line = log_line();
        for (const Reg &reg : row)
            if (reg.label) line.add(reg.label).add_unsigned(uint64_t(regs[reg.index]), 16, 16, '0');
        line.write_to(handler_log.fd);
    }
#endif
}

void crash_shutdown(int sig, siginfo_t *info, void *context) {
    enter_handler();
    if (log_enabled()) {
        log_line().add("exiting with SIG").add(signal_name(sig)).add(", trace:").write_to(
            handler_log.fd);
        if (sig != SIGABRT)
            log_line()
                .add("  address = ")
                .add_unsigned(reinterpret_cast<uintptr_t>(info->si_addr), 16)
                .write_to(handler_log.fd);
        log_registers(context);
#if QZM_HAVE_LIBBACKTRACE
        if (global_backtrace_state)
            backtrace_full(global_backtrace_state, 1, backtrace_log, backtrace_error, nullptr);
#endif
    }
    if (sig == SIGABRT) _exit(134);
    // An internal failure, reported as the driver reports one; throwing out
    // of a signal handler is not safe, so the text is written here.
    Line line;
    line.add(failure_heading.c_str()).add("Exiting with SIG").add(signal_name(sig)).add("\n");
    line.write_to(STDERR_FILENO);
    _exit(1);
}

void install(int sig, void (*handler)(int, siginfo_t *, void *)) {
    struct sigaction action = {};
    action.sa_sigaction = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(sig, &action, nullptr);
}

}  // namespace

void setup_signals() {
    // Everything the handlers read is ready before the first can run.
    failure_heading = Util::detail::failureHeading(__LINE__, __FILE__, Util::ANSI_RED, "Compiler Bug");
    refresh_handler_log();
    static bool registered = false;
    if (!registered) {
        registered = true;
        Log::Detail::addInvalidateCallback([] {
            refresh_handler_log();
            // The walk needs the state; make it now rather than in a handler.
            if (handler_log.level_on) create_global_backtrace_state(nullptr, nullptr);
        });
    }

    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) install(sig, sigint_shutdown);
    for (int sig : {SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGBUS, SIGTRAP}) install(sig, crash_shutdown);
    signal(SIGPIPE, SIG_IGN);
    if (LOGGING(1)) create_global_backtrace_state(nullptr, nullptr);
    absl::InitializeSymbolizer(exename(nullptr));
}

namespace {

// The addr2line child: one per program asked about, kept for later calls.
pid_t child_pid = 0;  // -1: the start failed for `child_program`
int to_child = -1;
int from_child = -1;
char reply[4096];
char child_program[4096] = "";

void drop_child() {
    if (child_pid > 0) {
        close(to_child);
        close(from_child);
        to_child = from_child = -1;
    }
    child_pid = 0;
}

// The `which` of a name without "/": the first executable file on PATH.
bool find_on_path(const char *name, std::string &found) {
    const char *path = getenv("PATH");
    if (!path) return false;
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            found = candidate;
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Starts "addr2line -Cfspe PROGRAM" directly (no shell) with its output and
// errors on one pipe and its input on another.
bool start_child(const char *program) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    char *argv[] = {const_cast<char *>("addr2line"), const_cast<char *>("-Cfspe"),
                    const_cast<char *>(program), nullptr};
    pid_t pid;
    int rc;
    while ((rc = posix_spawnp(&pid, "addr2line", &actions, nullptr, argv, environ)) == EAGAIN) {
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    child_pid = pid;
    to_child = in[1];
    from_child = out[0];
    return true;
}

// A write to a child that has gone away must fail, not kill us with SIGPIPE.
bool write_request(const char *text, size_t len) {
    sigset_t pipe_only, saved;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
    ssize_t n;
    do n = write(to_child, text, len);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EPIPE) {
        timespec none = {0, 0};
        sigtimedwait(&pipe_only, nullptr, &none);  // consume our SIGPIPE
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return n == ssize_t(len);
}

}  // namespace

const char *addr2line(void *address, const char *text) {
    std::string program;
    const char *paren = text ? std::strchr(text, '(') : nullptr;
    if (paren) {
        program.assign(text, paren - text);
    } else {
        const char *self = exename(nullptr);
        if (!self) return nullptr;
        program = self;
    }
    // The limits of the program copy and of the command line it once made.
    static const size_t command_overhead = std::strlen("addr2line  -Cfspe ");
    size_t which_overhead = program.find('/') == std::string::npos ? std::strlen("$(which )") : 0;
    if (program.size() >= sizeof child_program ||
        command_overhead + which_overhead + program.size() >= sizeof reply)
        return nullptr;

    if (program != child_program) {
        drop_child();
        std::memcpy(child_program, program.c_str(), program.size() + 1);
    }
    if (child_pid == 0) {
        std::string path = program;
        bool found = program.find('/') != std::string::npos || find_on_path(program.c_str(), path);
        if (!found || !start_child(path.c_str())) child_pid = -1;
    }
    if (child_pid < 0) return nullptr;

    char request[2 * sizeof(uintptr_t) + 2];
    int len = std::snprintf(request, sizeof request, "%jx\n",
                            static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(address)));
    if (!write_request(request, size_t(len))) return nullptr;

    size_t filled = 0;
    while (filled < sizeof reply - 1) {
        ssize_t n = read(from_child, reply + filled, sizeof reply - 1 - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += size_t(n);
        if (std::memchr(reply + filled - n, '\n', size_t(n))) break;
    }
    reply[filled] = '\0';
    if (char *nl = std::strchr(reply, '\n')) *nl = '\0';
    if (reply[0] == '\0' || reply[0] == '?') return nullptr;
    return reply;
}

}  // namespace P4
