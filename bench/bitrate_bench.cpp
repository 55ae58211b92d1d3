// Times ComputeVideoBitrate against the same three steps on the x87 unit
// (where long double is that format), over one shared set of inputs, and
// prints how many times slower the soft arithmetic is.

#include "bitratemodel.h"
#include "x87oracle.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Input {
    std::int32_t length;
    std::int32_t size;
    double factor;
};

const std::vector<Input>& Inputs() {
    static const std::vector<Input> inputs = [] {
        std::mt19937 random(42);
        std::uniform_int_distribution<std::int32_t> lengths(1, 1440);
        std::uniform_int_distribution<std::int32_t> sizes(1, 100000);
        const double factors[] = {quillmere::kDivX3RateFactor, quillmere::kDivX4RateFactor,
                                  quillmere::kMpegRateFactor};
        std::vector<Input> result(4096);
        for (std::size_t i = 0; i < result.size(); ++i) {
            result[i] = {lengths(random), sizes(random), factors[i % 3]};
        }
        return result;
    }();
    return inputs;
}

void BM_SoftExtended(benchmark::State& state) {
    const auto& inputs = Inputs();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& in = inputs[i++ & 4095];
        benchmark::DoNotOptimize(quillmere::ComputeVideoBitrate(in.length, in.size, in.factor, true,
                                                                false, false, 96, 2));
    }
}
BENCHMARK(BM_SoftExtended);

// The same computation on the x87 unit, as the tests use it for their oracle.
quillmere::VideoBitrateResult HardwareBitrate(const Input& in) {
    return quillmere::testing::X87VideoBitrate(in.length, in.size, in.factor, true, false, false,
                                               96, 2);
}

void BM_HardwareLongDouble(benchmark::State& state) {
    const auto& inputs = Inputs();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HardwareBitrate(inputs[i++ & 4095]));
    }
}
BENCHMARK(BM_HardwareLongDouble);

// The processor's name, since the ratio depends on its divider and multiplier.
std::string CpuName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown processor";
}

// Collects the two timings so the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double ns = run.GetAdjustedRealTime();
            if (run.benchmark_name() == "BM_SoftExtended") {
                soft_ = ns;
            } else if (run.benchmark_name() == "BM_HardwareLongDouble") {
                hardware_ = ns;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (soft_ > 0 && hardware_ > 0) {
            std::printf("soft / hardware: %.2fx (%s) on %s\n", soft_ / hardware_,
                        quillmere::testing::kHaveX87 ? "x87 long double" : "long double is not x87",
                        CpuName().c_str());
        }
    }

private:
    double soft_ = 0;
    double hardware_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
