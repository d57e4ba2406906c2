/*
 * Each crash scenario runs in a forked child that installs the handlers and then raises, aborts or
 * faults, while the parent collects its standard error through a pipe and judges the exit status
 * and text. Expectations stay in the parent, because the child ends in a handler or in _exit. The
 * last tests work in the test process itself: they check the hex stream helper, and count child
 * processes through /proc to see how many programs addr2line starts.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "lib/crash.h"
#include "lib/log.h"

namespace P4 {
namespace {

struct ChildResult {
    int status;  // the exit status, or -1 when the child did not exit
    std::string err;
};

// Runs `body` in a child process whose standard error is captured;
// `meanwhile` (optional) runs in the parent before the output is read.
ChildResult run_child(const std::function<void()> &body,
                      const std::function<void(pid_t)> &meanwhile = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, "pipe failed"};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        body();
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice. Status 0 means that the body returned.
        _exit(0);
    }
    // The parent has to drop its own write end, or the read loop below would never see end of
    // file.
    close(fds[1]);
    // Nothing has been drained yet, so a child that fills the pipe stays blocked while this runs.
    if (meanwhile) meanwhile(pid);
    std::string err;
    char buf[4096];
    // Reading to the end before waitpid keeps a child with more output than the pipe holds from
    // blocking forever.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by an unhandled signal gives -1, which differs from each status the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

TEST(CrashHandlers, InterruptsEndWithTheirStatus) {
    struct Case {
        int sig;
        const char *spec;  // null: no logging
        const char *err;  // a pattern of the whole standard error
    };
    // The log level decides the prefix: log:1 adds topic and level, log:2 puts a number with three
    // decimals before them. An empty pattern demands silence, since regex_match must cover the
    // whole text.
    const Case cases[] = {
        {SIGINT, nullptr, ""},
        {SIGTERM, nullptr, ""},
        {SIGHUP, nullptr, ""},
        {SIGQUIT, nullptr, ""},
        {SIGINT, "crash:1", "Exiting with SIGINT\n"},
        {SIGTERM, "crash:1", "Exiting with SIGTERM\n"},
        {SIGINT, "log:1,crash:1", "crash:1:Exiting with SIGINT\n"},
        {SIGINT, "log:2,crash:1", "[0-9]+\\.[0-9]{3}:crash:1:Exiting with SIGINT\n"},
        {SIGINT, "crash:0", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.sig) + " " + (c.spec ? c.spec : "-"));
        auto result = run_child([&] {
            setup_signals();
            if (c.spec) Log::addDebugSpec(c.spec);  // after setup: levels are followed
            raise(c.sig);
        });
        // SIGINT is 2, so its child must exit with 130; SIGTERM is 15 and gives 143.
        EXPECT_EQ(result.status, 128 + c.sig);
        EXPECT_TRUE(std::regex_match(result.err, std::regex(c.err))) << result.err;
    }
}

TEST(CrashHandlers, AbortLogsRegistersAndTrace) {
    auto result = run_child([] {
        Log::addDebugSpec("crash:1");
        setup_signals();
        abort();
    });
    // 128 + 6, the number of SIGABRT.
    EXPECT_EQ(result.status, 134);
    const std::string &err = result.err;
    // With start position 0, rfind can match at the very beginning and nowhere else, so this is a
    // prefix test.
    EXPECT_EQ(err.rfind("exiting with SIGABRT, trace:\n", 0), 0u) << err;
    // An abort has no faulting address, so the address line of the SIGSEGV report must be absent.
    EXPECT_EQ(err.find("address"), std::string::npos) << err;
    // These are the x86-64 general registers, each padded with zeros to 16 digits.
    std::regex registers(
        " rax=[0-9a-f]{16} rbx=[0-9a-f]{16} rcx=[0-9a-f]{16}\n"
        " rdx=[0-9a-f]{16} rdi=[0-9a-f]{16} rsi=[0-9a-f]{16}\n"
        " rbp=[0-9a-f]{16} rsp=[0-9a-f]{16}  r8=[0-9a-f]{16}\n"
        "  r9=[0-9a-f]{16} r10=[0-9a-f]{16} r11=[0-9a-f]{16}\n"
        " r12=[0-9a-f]{16} r13=[0-9a-f]{16} r14=[0-9a-f]{16}\n"
        " r15=[0-9a-f]{16}\n");
    EXPECT_TRUE(std::regex_search(err, registers)) << err;
#if QZM_HAVE_LIBBACKTRACE
    EXPECT_NE(err.find("\n  0x"), std::string::npos) << err;
    EXPECT_NE(err.find("crash_test.cpp:"), std::string::npos) << err;
#endif
}

// The pointer is volatile, so the compiler must load it at run time and cannot treat the store as
// one to a known bad address. The value reappears in the log as "address = 10".
int *volatile fault_address = reinterpret_cast<int *>(0x10);

TEST(CrashHandlers, FaultIsAnInternalFailure) {
    struct Case {
        const char *spec;
        bool logged;
    };
    for (const Case &c : {Case{"crash:1", true}, Case{"crash:0", false}}) {
        SCOPED_TRACE(c.spec);
        auto result = run_child([&] {
            Log::addDebugSpec(c.spec);
            setup_signals();
            *fault_address = 1;
        });
        // Unlike the interrupts, a fault does not end with 128 plus the signal number.
        EXPECT_EQ(result.status, 1);
        const std::string &err = result.err;
        // Comparing with c.logged also covers crash:0, where the trace must not open the output,
        // though the message checked below still appears.
        EXPECT_EQ(err.find("exiting with SIGSEGV, trace:\n  address = 10\n") == 0, c.logged)
            << err;
        // The colour sequences are optional in the pattern, so it matches coloured and plain
        // output.
        EXPECT_TRUE(std::regex_search(
            err, std::regex("In file: [^\n]*crash\\.cpp:[0-9]+\n(\033\\[31m)?Compiler Bug(\033\\[0m)?: "
                            "Exiting with SIGSEGV\n\n$")))
            << err;
    }
}

TEST(CrashHandlers, RedirectedLogGetsTheLines) {
    // The process id keeps test runs that share the temporary directory from using the same file.
    std::string file = testing::TempDir() + "crash_log_" + std::to_string(getpid()) + ".txt";
    std::string spec = "crash:1>" + file;
    auto result = run_child([&] {
        setup_signals();
        Log::addDebugSpec(spec.c_str());
        raise(SIGINT);
    });
    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(result.err, "");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Exiting with SIGINT\n");
    std::remove(file.c_str());
}

// Returns the state letter from a line such as "42 (a) b) S 1". The name in parentheses may itself
// contain ')', so the search starts from the right; the letter follows one space later. An
// unreadable or short line gives '?'.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close_paren = line.rfind(')');
    return close_paren == std::string::npos || close_paren + 2 >= line.size() ? '?'
                                                                             : line[close_paren + 2];
}

TEST(CrashHandlers, SecondSignalDuringShutdown) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    auto result = run_child(
        [&] {
            // Fill standard error, so that the handler's log line blocks.
            int flags = fcntl(STDERR_FILENO, F_GETFL);
            // While non-blocking, write fails once the pipe is full, which ends the loop. The old
            // flags are then restored so that the handler's write blocks instead of failing.
            fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
            char junk[4096] = {};
            while (write(STDERR_FILENO, junk, sizeof junk) > 0) {
            }
            fcntl(STDERR_FILENO, F_SETFL, flags);
            Log::addDebugSpec("crash:1");
            setup_signals();
            // The byte tells the parent that the pipe is full and the handlers are installed.
            if (write(ready[1], "r", 1) != 1) _exit(3);
            raise(SIGINT);
        },
        [&](pid_t pid) {
            char byte;
            if (read(ready[0], &byte, 1) != 1) return;
            // Waits up to 500 times 10 ms, five seconds, for the child to sleep in its blocked
            // write, so that SIGTERM arrives while SIGINT is still being handled.
            for (int i = 0; i < 500 && process_state(pid) != 'S'; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kill(pid, SIGTERM);
        });
    close(ready[0]);
    close(ready[1]);
    // 255 differs from 130 and 143, the statuses of a single SIGINT or SIGTERM.
    EXPECT_EQ(result.status, 255);
}

TEST(CrashHandlers, HexOutput) {
    struct Case {
        intptr_t value;
        int width;
        char fill;
        const char *expected;
    };
    const Case cases[] = {
        {0xabc, 0, ' ', "abc"},
        {0, 0, ' ', "0"},
        {0x1f, 16, '0', "000000000000001f"},
        {0x1f, 4, ' ', "  1f"},
    };
    for (const auto &c : cases) {
        std::ostringstream out;
        // The trailing 10 would print as "a" if hex left its base behind in the stream.
        out << std::setfill('*') << std::dec << hex(c.value, c.width, c.fill) << "|" << 10;
        EXPECT_EQ(out.str(), std::string(c.expected) + "|10");
        EXPECT_EQ(out.fill(), '*');
    }
}

// Counts the children started by the main thread, whose thread id equals the process id. A file
// that cannot be opened counts as 0.
int count_children() {
    std::ifstream in("/proc/self/task/" + std::to_string(getpid()) + "/children");
    int count = 0;
    for (long pid; in >> pid;) ++count;
    return count;
}

// Must not be inlined: the test needs a real function with an address and a symbol of its own.
__attribute__((noinline)) int located_function(int x) { return x * 3 + 1; }

// The address addr2line knows a function of this executable by: its offset
// from the load address in a position-independent one.
void *file_address(void *runtime) {
    Dl_info info;
    if (!dladdr(runtime, &info)) return runtime;
    const auto *header = static_cast<const ElfW(Ehdr) *>(info.dli_fbase);
    // ET_DYN marks an object loaded at a variable base: with base 0x5000 and a function at 0x6149
    // the result is 0x1149. Otherwise run-time and file addresses agree.
    if (header->e_type != ET_DYN) return runtime;
    return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(runtime) -
                                    reinterpret_cast<uintptr_t>(info.dli_fbase));
}

TEST(Addr2line, AnswersFromOneChildPerProgram) {
    if (access("/usr/bin/addr2line", X_OK) != 0) GTEST_SKIP() << "no addr2line";
    void *address = file_address(reinterpret_cast<void *>(&located_function));
    int before = count_children();
    const char *answer = addr2line(address);
    ASSERT_NE(answer, nullptr);
    EXPECT_NE(std::string(answer).find("located_function"), std::string::npos) << answer;
    EXPECT_NE(std::string(answer).find("crash_test.cpp:"), std::string::npos) << answer;
    EXPECT_EQ(count_children(), before + 1);

    // The repeated questions must go to the child already running, so the count stays the same.
    std::string again = addr2line(address) ? addr2line(address) : "";
    EXPECT_NE(again.find("located_function"), std::string::npos);
    EXPECT_EQ(count_children(), before + 1);

    // A stack-dump line names another program; an address it does not know
    // gives null.
    EXPECT_EQ(addr2line(reinterpret_cast<void *>(0x1), "/bin/true(+0x1) [0x1]"), nullptr);
    EXPECT_EQ(count_children(), before + 2);
}

TEST(Addr2line, RefusesOverlongPaths) {
    // The path comes to 5001 characters, beyond the 4096 of Linux's PATH_MAX, and the answer must
    // be null.
    std::string text(5000, 'p');
    text = "/" + text + "(f+0x1) [0x1]";
    EXPECT_EQ(addr2line(reinterpret_cast<void *>(0x1), text.c_str()), nullptr);
}

}  // namespace
}  // namespace P4
