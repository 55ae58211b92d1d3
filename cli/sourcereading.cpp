#include "sourcereading.h"

#include "sourceanswer.h"
#include "stopsignals.h"

#include <cmath>
#include <filesystem>

namespace quillmere::cli {

SourceRead ReadSource(const std::string& path, const std::string& ffprobe, std::ostream& err,
                      bool terminal) {
    const StopSignals signals;
    constexpr int kBarWidth = 24;
    const std::string name = std::filesystem::path(path).filename().string();
    bool barShown = false;
    fit::ProbeOptions options;
    options.ffprobe = ffprobe;
    options.stop = [] { return StopSignals::Caught() != 0; };
    long shownPercent = -1;
    if (terminal) {
        options.progress = [&](double fraction) {
            const long percent = std::lround(std::floor(fraction * 100));
            if (percent == shownPercent) {
                return;
            }
            shownPercent = percent;
            const auto filled = static_cast<std::size_t>(fraction * kBarWidth);
            err << "\r\033[K[" << std::string(filled, '#')
                << std::string(static_cast<std::size_t>(kBarWidth) - filled, '.') << "] reading "
                << name << "  " << percent << " %" << std::flush;
            barShown = true;
        };
    }
    SourceRead read{fit::ProbeSource(path, options), 0};
    if (barShown) {
        err << "\r\033[K" << std::flush;
    }
    read.stopSignal = StopSignals::Caught();
    return read;
}

Outcome OutcomeOfRead(const fit::ProbeError& error, int stopSignal) {
    if (error.failure == fit::ProbeFailure::Cancelled) {
        return stopSignal == SIGTERM ? Outcome::Terminated : Outcome::Interrupted;
    }
    return OutcomeOf(error.failure);
}

} // namespace quillmere::cli
