// Runs a piece of a test in a child process with a time limit, so that an
// operation that waits for ever (a FIFO, a device, an endless scan) fails
// the test instead of hanging it.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace mx::test {

// Success when `body` returned true in the child within `limit`.
template <class Body>
::testing::AssertionResult finishes_within(std::chrono::milliseconds limit, Body body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return ::testing::AssertionFailure() << "fork failed";
    if (pid == 0) {
        const bool ok = body();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return ::testing::AssertionFailure() << "still running after " << limit.count() << " ms";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    if (WIFSIGNALED(status)) return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
    return ::testing::AssertionFailure() << "the checks in the child failed";
}

}  // namespace mx::test
