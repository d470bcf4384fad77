// The one way to handle signals: noting, the self-pipe that wakes and is
// emptied, reactions, signals ignored at start, ending by a signal, the
// file-size limit, and the interpreter's wait.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/child_process.h"
#include "platform/exit_hooks.h"
#include "tests/support/program_ended.h"
#include "platform/signals.h"
#include "platform/whole_io.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<int> gReactions;

void Record(int signalNumber) { gReactions.push_back(signalNumber); }

class Signals : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::DropSignalReactions();
        gReactions.clear();
        ASSERT_EQ(::pipe(quiet_), 0);
    }
    void TearDown() override {
        testsupport::DropSignalReactions();
        ::close(quiet_[0]);
        ::close(quiet_[1]);
    }
    // A wait on a pipe nobody writes to.
    int WaitQuietly(int timeoutMs) {
        platform::WaitSource p{quiet_[0]};
        return platform::WaitWithSignals(&p, 1, timeoutMs);
    }
    bool PipeReadable() {
        pollfd p{platform::SignalDescriptor(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    int quiet_[2] = {-1, -1};
};

// A signal that arrives before the wait begins still ends it (a wait without
// a time limit would otherwise never return here), and is acted on once.
TEST_F(Signals, ASignalBeforeTheWaitEndsItAndIsActedOnOnce) {
    ASSERT_TRUE(platform::OnSignal(SIGUSR1, Record));
    std::raise(SIGUSR1);
    EXPECT_TRUE(platform::SignalNoted());
    EXPECT_EQ(WaitQuietly(-1), 0);
    EXPECT_EQ(gReactions, std::vector<int>{SIGUSR1});
    EXPECT_FALSE(platform::SignalNoted());
    // The pipe has been emptied: the next wait runs its time out instead of
    // waking again at once.
    EXPECT_FALSE(PipeReadable());
    EXPECT_EQ(WaitQuietly(30), 0);
    EXPECT_EQ(gReactions.size(), 1u);
}

// A wait that only notes: a signal before it or during it ends it at once,
// and stays noted, unacted on, until the caller acts on it; a ready
// descriptor is reported as by WaitWithSignals.
TEST_F(Signals, AWaitThatNotesLeavesTheSignalToTheCaller) {
    ASSERT_TRUE(platform::OnSignal(SIGUSR1, Record));
    platform::WaitSource p{quiet_[0]};
    std::raise(SIGUSR1);
    EXPECT_EQ(platform::WaitNotingSignals(&p, 1, -1), 0);
    EXPECT_TRUE(gReactions.empty());
    EXPECT_TRUE(platform::SignalNoted());
    platform::ActOnSignals();
    EXPECT_EQ(gReactions, std::vector<int>{SIGUSR1});
    EXPECT_EQ(platform::WaitNotingSignals(&p, 1, 30), 0);  // the time runs out
    ASSERT_EQ(::write(quiet_[1], "k", 1), 1);
    EXPECT_EQ(platform::WaitNotingSignals(&p, 1, -1), 1);
    EXPECT_TRUE(p.ready);
    // A signal during the wait: noted in the handler, it wakes the wait
    // through the self-pipe.
    char drained = 0;
    ASSERT_EQ(::read(quiet_[0], &drained, 1), 1);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::usleep(50'000);
        ::kill(parent, SIGUSR1);
        ::_exit(0);
    }
    EXPECT_EQ(platform::WaitNotingSignals(&p, 1, 10'000), 0);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(platform::SignalNoted());
    EXPECT_EQ(gReactions.size(), 1u);
    platform::ActOnSignals();
    EXPECT_EQ(gReactions.size(), 2u);
}

TEST_F(Signals, ADescriptorThatIsReadyIsReported) {
    ASSERT_TRUE(platform::OnSignal(SIGUSR1, Record));
    ASSERT_EQ(::write(quiet_[1], "k", 1), 1);
    int silent[2] = {-1, -1};
    ASSERT_EQ(::pipe(silent), 0);
    // Only the source with input is ready; one without a handle is passed over.
    platform::WaitSource sources[3] = {{silent[0]}, {platform::kNoHandle}, {quiet_[0]}};
    EXPECT_EQ(platform::WaitWithSignals(sources, 3, -1), 1);
    EXPECT_FALSE(sources[0].ready);
    EXPECT_FALSE(sources[1].ready);
    EXPECT_TRUE(sources[2].ready);
    EXPECT_TRUE(gReactions.empty());
    // A source whose other end is gone is ready too: its reader sees the end.
    ::close(silent[1]);
    platform::WaitSource hungUp{silent[0]};
    EXPECT_EQ(platform::WaitWithSignals(&hungUp, 1, 1000), 1);
    EXPECT_TRUE(hungUp.ready);
    ::close(silent[0]);
}

TEST_F(Signals, NotedSignalsAreActedOnLowestNumberFirstAtTheNextLook) {
    ASSERT_TRUE(platform::OnSignal(SIGUSR1, Record));
    ASSERT_TRUE(platform::OnSignal(SIGUSR2, Record));
    std::raise(SIGUSR2);
    std::raise(SIGUSR1);
    EXPECT_TRUE(gReactions.empty()) << "the handler only notes";
    platform::ActOnSignals();
    EXPECT_EQ(gReactions, (std::vector<int>{SIGUSR1, SIGUSR2}));
    platform::ActOnSignals();
    EXPECT_EQ(gReactions.size(), 2u);
}

// Clean-up code reached from a reaction may look at the signals again; it
// does not act a second time inside the first.
void ReactAndLookAgain(int signalNumber) {
    gReactions.push_back(signalNumber);
    std::raise(SIGUSR2);
    platform::ActOnSignals();
    gReactions.push_back(-signalNumber);
}

TEST_F(Signals, AReactionIsNotEnteredFromWithinAReaction) {
    ASSERT_TRUE(platform::OnSignal(SIGUSR1, ReactAndLookAgain));
    ASSERT_TRUE(platform::OnSignal(SIGUSR2, Record));
    std::raise(SIGUSR1);
    platform::ActOnSignals();
    EXPECT_EQ(gReactions, (std::vector<int>{SIGUSR1, -SIGUSR1, SIGUSR2}));
}

// A signal noted while the clean-up runs waits until it is done: the
// clean-up is never cut short (a hook that writes or waits looks at the
// signals too), and a wait inside it does not spin on the noted signal.
TEST_F(Signals, TheCleanUpIsNotCutShortBySignals) {
    ASSERT_TRUE(platform::OnSignal(SIGUSR1, Record));
    std::vector<int> seenInHook;
    int waitResult = -2;
    platform::RegisterExitHook([&] {
        std::raise(SIGUSR1);
        platform::ActOnSignals();
        waitResult = WaitQuietly(-1);  // returns: the signal ends the wait
        seenInHook = gReactions;
        EXPECT_FALSE(PipeReadable());
    });
    platform::RunExitHooks();
    EXPECT_TRUE(seenInHook.empty()) << "a reaction ran inside the clean-up";
    EXPECT_EQ(waitResult, 0);
    platform::ActOnSignals();
    EXPECT_EQ(gReactions, std::vector<int>{SIGUSR1});
}

// Under nohup (or as a background job) a signal is ignored when the program
// starts, and stays ignored.
TEST_F(Signals, ASignalIgnoredAtStartStaysIgnored) {
    ::signal(SIGUSR2, SIG_IGN);
    EXPECT_FALSE(platform::OnSignal(SIGUSR2, Record));
    struct sigaction now {};
    ::sigaction(SIGUSR2, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    std::raise(SIGUSR2);
    platform::ActOnSignals();
    EXPECT_TRUE(gReactions.empty());
    EXPECT_FALSE(platform::SignalNoted());
    ::signal(SIGUSR2, SIG_DFL);
}

// Runs `body` in a child; its wait status.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// "Clean up and end by the same signal": the clean-up runs, and the parent
// sees the signal, as if it had never been caught.
TEST_F(Signals, CleanUpAndEndBySignalEndsByThatSignal) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(signalNumber);
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const int status = InChild([&] {
            ::close(report[0]);
            platform::OnSignal(signalNumber, platform::CleanUpAndEndBySignal);
            platform::RegisterExitHook([&] { (void)!::write(report[1], "c", 1); });
            std::raise(signalNumber);
            WaitQuietly(-1);
            ::_exit(3);  // not reached
        });
        ::close(report[1]);
        char byte = 0;
        EXPECT_EQ(::read(report[0], &byte, 1), 1) << "the clean-up did not run";
        ::close(report[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
    }
}

// Every signal whose default action ends the process, from outside the
// program, gets the reaction: the clean-up runs and the program ends by that
// signal. The others keep their default: the faults of the program's own
// instructions (a handler could not return into them), SIGKILL, the
// file-size limit (ignored on its own) and the signals that do not end it.
TEST_F(Signals, EveryEndingSignalGetsTheReaction) {
    const std::vector<int> ending = {SIGHUP,  SIGINT,    SIGQUIT,  SIGABRT, SIGUSR1,  SIGUSR2,  SIGPIPE,
                                     SIGALRM, SIGTERM,   SIGXCPU,  SIGVTALRM, SIGPROF, SIGIO,  SIGSTKFLT,
                                     SIGPWR,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    for (const int signalNumber : ending) {
        SCOPED_TRACE(signalNumber);
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const int status = InChild([&] {
            ::close(report[0]);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            platform::OnEveryEndingSignal(platform::CleanUpAndEndBySignal);
            platform::RegisterExitHook([&] { (void)!::write(report[1], "c", 1); });
            std::raise(signalNumber);
            WaitQuietly(-1);
            ::_exit(3);  // not reached
        });
        ::close(report[1]);
        char byte = 0;
        EXPECT_EQ(::read(report[0], &byte, 1), 1) << "the clean-up did not run";
        ::close(report[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
    }
    // Whatever handles these (the default, or a sanitizer's own handler of
    // faults) stays.
    const std::vector<int> others = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGTRAP, SIGSYS, SIGXFSZ,
                                     SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH};
    std::vector<struct sigaction> before(others.size());
    for (std::size_t i = 0; i < others.size(); ++i) ::sigaction(others[i], nullptr, &before[i]);
    platform::OnEveryEndingSignal(Record);
    for (std::size_t i = 0; i < others.size(); ++i) {
        struct sigaction now {};
        ::sigaction(others[i], nullptr, &now);
        EXPECT_EQ(now.sa_handler, before[i].sa_handler) << "signal " << others[i];
    }
    // One ignored at start stays ignored.
    testsupport::DropSignalReactions();
    ::signal(SIGUSR2, SIG_IGN);
    platform::OnEveryEndingSignal(Record);
    struct sigaction usr2 {};
    ::sigaction(SIGUSR2, nullptr, &usr2);
    EXPECT_EQ(usr2.sa_handler, SIG_IGN);
    ::signal(SIGUSR2, SIG_DFL);
}

bool gStoppedAndBack = false;
void StopAndNote(int signalNumber) {
    platform::StopBySignal(signalNumber);
    gStoppedAndBack = true;
}

// A reaction to SIGTSTP that stops as the default would: the parent sees a
// stopped child; continued, the child goes on and still has its reaction.
TEST_F(Signals, StopBySignalStopsAndComesBack) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setpgid(0, 0);  // a group of its own whose parent is in this session: it may stop
        platform::OnSignal(SIGTSTP, StopAndNote);
        std::raise(SIGTSTP);
        WaitQuietly(-1);
        if (!gStoppedAndBack) ::_exit(4);
        gStoppedAndBack = false;
        std::raise(SIGTSTP);  // the reaction is still there: stops again
        WaitQuietly(-1);
        ::_exit(gStoppedAndBack ? 0 : 5);
    }
    for (int round = 0; round < 2; ++round) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "round " << round << ", status " << status;
        EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
        ::kill(pid, SIGCONT);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Under a file-size limit a write fails with EFBIG instead of ending the
// program, so that the program can report it.
TEST_F(Signals, AFileSizeLimitIsAFailedWrite) {
    testsupport::ScratchDir dir;
    const std::string file = (dir / "big").string();
    const int status = InChild([&] {
        platform::IgnoreFileSizeLimit();
        const rlimit limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string data(100, 'x');
        const ssize_t first = ::write(fd, data.data(), data.size());
        const ssize_t second = ::write(fd, data.data(), data.size());
        ::_exit(first == 10 && second < 0 && errno == EFBIG ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// How the interpreter ended, told apart: an exit code, and a signal (not
// mistaken for the exit code 128 + its number).
TEST_F(Signals, TheInterpretersEndIsReported) {
    testsupport::ScratchDir dir;
    struct Case {
        const char* script;
        int exitCode;
        int endSignal;
    };
    const std::vector<Case> cases = {
        {"exit 0\n", 0, 0},
        {"exit 3\n", 3, 0},
        {"exit 143\n", 143, 0},
        {"kill -TERM $$\n", 128 + SIGTERM, SIGTERM},
        {"kill -KILL $$\n", 128 + SIGKILL, SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        testsupport::WriteFile(dir / "cmd", std::string("#!/bin/sh\n") + c.script);
        fs::permissions(dir / "cmd", fs::perms::owner_all);
        const platform::ChildOutcome outcome = platform::RunCommandInterpreter((dir / "cmd").string(), "dir");
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.endSignal, c.endSignal);
    }
    const platform::ChildOutcome missing = platform::RunCommandInterpreter((dir / "none").string(), "dir");
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.startError, ENOENT);
}

// A signal that ends the program while the interpreter runs first ends the
// interpreter with everything it started and waits for it.
TEST_F(Signals, EndingDuringTheInterpretersRunEndsTheInterpreterFirst) {
    testsupport::ScratchDir dir;
    // The interpreter starts a helper that would write a file later, tells
    // its parent to stop, and waits.
    testsupport::WriteFile(dir / "cmd", "#!/bin/sh\n(sleep 1; touch '" + (dir / "late").string() + "') &\necho $! > '" +
                                            (dir / "helper").string() + "'\nkill -TERM $PPID\nwait\n");
    fs::permissions(dir / "cmd", fs::perms::owner_all);
    const int status = InChild([&] {
        platform::OnSignal(SIGTERM, platform::CleanUpAndEndBySignal);
        platform::RunCommandInterpreter((dir / "cmd").string(), "dir");
        ::_exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // The helper was ended with the interpreter: it is gone (or a zombie
    // nobody collects), and never writes its file.
    const pid_t helper = std::stoi(testsupport::ReadFile(dir / "helper"));
    const auto ended = [helper] {
        std::string stat;
        try {
            stat = testsupport::ReadFile("/proc/" + std::to_string(helper) + "/stat");
        } catch (...) {
            return true;
        }
        const auto close = stat.rfind(')');
        return close == std::string::npos || stat.size() < close + 3 || stat[close + 2] == 'Z';
    };
    for (int i = 0; i < 500 && !ended(); ++i) ::usleep(10'000);
    EXPECT_TRUE(ended()) << "the interpreter's helper still runs";
    EXPECT_FALSE(fs::exists(dir / "late"));
}

// A read that never ends (a file that is endless, or very large) is ended
// promptly by SIGTERM, SIGHUP or Ctrl-C: every platform read looks at the
// noted signals.
TEST_F(Signals, AnEndlessReadIsEndedBySignals) {
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(started[0]);
            platform::OnSignal(signalNumber, platform::CleanUpAndEndBySignal);
            const int zero = ::open("/dev/zero", O_RDONLY);
            char buffer[4096];
            (void)!::write(started[1], "s", 1);
            while (platform::ReadSome(zero, buffer, sizeof buffer) > 0) {}
            ::_exit(3);
        }
        ::close(started[1]);
        char byte = 0;
        ASSERT_EQ(::read(started[0], &byte, 1), 1);
        ::close(started[0]);
        ::kill(pid, signalNumber);
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 1000 && done == 0; ++i) {
            done = ::waitpid(pid, &status, WNOHANG);
            if (done == 0) ::usleep(10'000);
        }
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the read went on for 10 seconds after the signal";
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
    }
}

}  // namespace
