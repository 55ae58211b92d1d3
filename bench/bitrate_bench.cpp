// Times ComputeVideoBitrate against the same three steps on the x87 unit
// (where long double is that format), over one shared set of inputs, and
// prints how many times slower the soft arithmetic is.

#include "bitratemodel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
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

// The hardware sequence with the same audio and range handling.
quillmere::VideoBitrateResult HardwareBitrate(const Input& in) {
    if (in.length == 0 || in.size == 0) {
        return quillmere::NotPossible;
    }
    const long double q = static_cast<long double>(in.size) / static_cast<long double>(in.length);
    const long double p = q * static_cast<long double>(in.factor);
    std::int64_t r = static_cast<std::int64_t>(std::llrint(p)) - 96 + 2;
    if (r < std::numeric_limits<std::int32_t>::min() ||
        r > std::numeric_limits<std::int32_t>::max()) {
        return quillmere::NotPossible;
    }
    return quillmere::VideoBitrateResult::Rate(static_cast<std::int32_t>(r));
}

void BM_HardwareLongDouble(benchmark::State& state) {
    const auto& inputs = Inputs();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HardwareBitrate(inputs[i++ & 4095]));
    }
}
BENCHMARK(BM_HardwareLongDouble);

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
            std::printf("soft / hardware: %.2fx (%s)\n", soft_ / hardware_,
                        std::numeric_limits<long double>::digits == 64 ? "x87 long double"
                                                                       : "long double is not x87");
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
