#include "childprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <thread>
#include <unistd.h>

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

// --- bounded runs ---

using namespace std::chrono_literals;

TEST(BoundedRun, StdoutPastTheBoundEndsTheChild) {
    RunLimits limits;
    limits.maxStdoutBytes = 1 << 20;
    const ChildRun run = RunToEnd({"cat", "/dev/zero"}, limits);
    EXPECT_EQ(run.ended, RunStop::OutputLimit);
    EXPECT_FALSE(run.exit.exited);
    EXPECT_EQ(run.exit.signal, SIGKILL);
    // Read at most one piece past the bound.
    EXPECT_LE(run.out.size(), limits.maxStdoutBytes + (1U << 20));
}

TEST(BoundedRun, StderrKeepsItsLastPart) {
    RunLimits limits;
    limits.keptStderrBytes = 4096;
    const ChildRun run = RunToEnd(
        {"sh", "-c", "head -c 5000000 /dev/zero | tr '\\0' x >&2; echo the-last-line >&2; exit 1"},
        limits);
    EXPECT_EQ(run.ended, RunStop::None);
    EXPECT_EQ(run.exit.status, 1);
    EXPECT_TRUE(run.errCut);
    EXPECT_EQ(run.err.size(), 4096U);
    EXPECT_EQ(run.err.substr(run.err.size() - 14), "the-last-line\n");
}

struct StallRow {
    const char* name;
    const char* script;
    RunStop ended;
};
void PrintTo(const StallRow& row, std::ostream* out) {
    *out << row.name;
}

class StallTest : public testing::TestWithParam<StallRow> {};
TEST_P(StallTest, OnlyAChildThatNeitherWritesNorWorksIsStalled) {
    RunLimits limits;
    limits.stallAfter = 500ms;
    limits.checkEvery = 50ms;
    const ChildRun run = RunToEnd({"sh", "-c", GetParam().script}, limits);
    EXPECT_EQ(run.ended, GetParam().ended);
    if (GetParam().ended == RunStop::None) {
        EXPECT_TRUE(run.exit.Succeeded()) << run.err;
    } else {
        EXPECT_EQ(run.exit.signal, SIGKILL);
    }
}
const StallRow kStalls[] = {
    {"Silent", "sleep 30", RunStop::Stalled},
    {"SilentWithItsOutputsClosed", "exec >&- 2>&-; sleep 30", RunStop::Stalled},
    // Longer than the bound in all, but never quiet for its length.
    {"WritingNowAndThen", "for i in 1 2 3 4 5 6; do echo $i; sleep 0.1; done", RunStop::None},
    {"BusyWithoutWriting", "i=0; while [ $i -lt 400000 ]; do i=$((i+1)); done", RunStop::None},
};
std::string StallName(const testing::TestParamInfo<StallRow>& row) {
    return row.param.name;
}
INSTANTIATE_TEST_SUITE_P(Children, StallTest, testing::ValuesIn(kStalls), StallName);

TEST(BoundedRun, StopEndsTheChildAndSaysSo) {
    RunLimits limits;
    int asked = 0;
    limits.stop = [&asked] { return ++asked == 3; };
    limits.checkEvery = 10ms;
    const ChildRun run = RunToEnd({"sleep", "30"}, limits);
    EXPECT_EQ(run.ended, RunStop::Stopped);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(run.exit.signal, SIGKILL);
}

TEST(BoundedRun, CpuTicksOfThisProcessAndOfNone) {
    EXPECT_TRUE(CpuTicks(::getpid()));
    EXPECT_FALSE(CpuTicks(-5));
}

} // namespace
} // namespace quillmere::platform
