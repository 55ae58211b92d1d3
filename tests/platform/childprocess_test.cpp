#include "childprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace quillmere::platform {
namespace {

TEST(ChildProcess, ArgumentsReachTheProgramAsTheyAre) {
    // Quotes, semicolons and spaces are no shell's business: no shell runs.
    const ChildRun run = RunToEnd({"printf", "%s|", "a b", "; rm -rf x", "$(id)", "'q'"});
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_TRUE(run.exit.Succeeded());
    EXPECT_EQ(run.out, "a b|; rm -rf x|$(id)|'q'|");
}

TEST(ChildProcess, ExitStatusSignalAndBothOutputs) {
    const ChildRun failed = RunToEnd({"sh", "-c", "echo out; echo err >&2; exit 3"});
    ASSERT_TRUE(failed.started);
    EXPECT_TRUE(failed.exit.exited);
    EXPECT_EQ(failed.exit.status, 3);
    EXPECT_EQ(failed.out, "out\n");
    EXPECT_EQ(failed.err, "err\n");

    const ChildRun killed = RunToEnd({"sh", "-c", "kill -TERM $$"});
    EXPECT_FALSE(killed.exit.exited);
    EXPECT_EQ(killed.exit.signal, SIGTERM);
}

TEST(ChildProcess, AMissingProgramIsReportedNotRun) {
    const ChildRun run = RunToEnd({"quillmere-no-such-program"});
    EXPECT_FALSE(run.started);
    EXPECT_NE(run.startError.find("not found"), std::string::npos);
    EXPECT_FALSE(FindProgram("quillmere-no-such-program"));
    EXPECT_FALSE(FindProgram("/etc/passwd")); // not executable
    EXPECT_TRUE(FindProgram("sh"));
}

TEST(ChildProcess, LongOutputStreamsPieceByPiece) {
    std::size_t bytes = 0;
    int pieces = 0;
    const ChildRun run =
        RunToEnd({"head", "-c", "30000000", "/dev/zero"}, [&](std::string_view piece) {
            bytes += piece.size();
            ++pieces;
        });
    EXPECT_TRUE(run.exit.Succeeded());
    EXPECT_EQ(bytes, 30000000U);
    EXPECT_GT(pieces, 1);
    EXPECT_TRUE(run.out.empty());
}

TEST(ChildProcess, TerminateEndsTheWholeGroup) {
    // The child starts a grandchild that would outlive it; both must end.
    std::string error;
    std::optional<ChildProcess> child =
        ChildProcess::Start({"sh", "-c", "sleep 30 & echo $!; wait"}, error);
    ASSERT_TRUE(child) << error;
    std::string out;
    while (out.find('\n') == std::string::npos && child->ReadStdout(out)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const pid_t grandchild = std::stoi(out);
    EXPECT_FALSE(child->TryWait());
    child->Terminate();
    const ChildExit exit = child->Wait();
    EXPECT_EQ(exit.signal, SIGTERM);
    for (int i = 0; i < 200 && ::kill(grandchild, 0) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(::kill(grandchild, 0), 0) << "the grandchild survived";
}

TEST(ChildProcess, DroppingARunningChildKillsAndReapsIt) {
    std::string error;
    pid_t pid = 0;
    {
        std::optional<ChildProcess> child = ChildProcess::Start({"sleep", "30"}, error);
        ASSERT_TRUE(child) << error;
        pid = child->Pid();
    }
    EXPECT_NE(::kill(pid, 0), 0); // gone, and no zombie left to signal
}

} // namespace
} // namespace quillmere::platform
