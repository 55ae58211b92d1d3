#include "progressreading.h"

#include <charconv>

namespace quillmere::fit {
namespace {

// No key=value line of ffmpeg's is anywhere near this long; a longer one is
// not a progress line and is dropped rather than held.
constexpr std::size_t kLongestLine = 4096;

std::optional<std::int64_t> WholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// "1.23x", with spaces before it at low speeds ("   0x"); N/A while unknown.
std::optional<double> Speed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    if (text.empty() || text.back() != 'x') {
        return std::nullopt;
    }
    text.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Beyond any encoder's speed is no measurement: it is shown as unknown.
    constexpr double kFastest = 10000;
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0) ||
        value > kFastest) {
        return std::nullopt;
    }
    return value;
}

// A position beyond a hundred years of output is no position.
constexpr std::int64_t kLatestMicroseconds = 100LL * 366 * 24 * 3600 * 1'000'000;

} // namespace

bool ProgressReader::Feed(std::string_view piece) {
    completed_ = false;
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            if (partial_.size() + piece.size() <= kLongestLine) {
                partial_.append(piece);
            } else {
                partial_ = std::string(kLongestLine + 1, ' '); // marked too long
            }
            break;
        }
        if (partial_.empty()) {
            TakeLine(piece.substr(0, end));
        } else {
            if (partial_.size() + end <= kLongestLine) {
                partial_.append(piece.substr(0, end));
                TakeLine(partial_);
            }
            partial_.clear();
        }
        piece.remove_prefix(end + 1);
    }
    return completed_;
}

void ProgressReader::TakeLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || line.size() > kLongestLine) {
        return;
    }
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "out_time_us") {
        // ffmpeg 5.1 also writes out_time_ms, in microseconds as well; one is enough.
        if (const std::optional<std::int64_t> time = WholeNumber(value);
            time && *time <= kLatestMicroseconds) {
            pending_.outTimeMicroseconds = *time;
        }
    } else if (key == "total_size") {
        if (const std::optional<std::int64_t> size = WholeNumber(value)) {
            pending_.totalBytes = *size;
        }
    } else if (key == "speed") {
        pending_.speed = Speed(value);
    } else if (key == "progress") {
        pending_.ended = value == "end";
        latest_ = pending_;
        completed_ = true;
    }
}

} // namespace quillmere::fit
