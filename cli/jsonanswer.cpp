#include "jsonanswer.h"

#include "answernotes.h"
#include "containermodel.h"
#include "ffmpegcommands.h"
#include "mediaformats.h"
#include "quantitytext.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace quillmere::cli {
namespace {

using Json = nlohmann::ordered_json;
using budget::Rational;

// An integer where the value is whole, else the nearest number of 3 decimals.
// The answers have checked that every value shown fits 64 bits.
Json Number(const Rational& value) {
    if (value.IsWhole()) {
        return budget::ToInt64(value.Numerator());
    }
    const budget::Int128 thousandths = budget::RoundToNearest(value * Rational(1000));
    return static_cast<double>(budget::ToInt64(thousandths)) / 1000.0;
}

// The margin, whether it is the default one, and the encoders' measured
// miss (the least margin it calls for).
void AddMargin(Json& json, const TargetRequest& request) {
    json["margin_percent"] = Number(request.marginPercent);
    json["margin_default"] = MarginIsDefault(request);
    json["margin_needed_percent"] = Number(budget::kMeasuredEncoderMissPercent);
}

void AddContainer(Json& json, const TargetRequest& request) {
    json["container"] = budget::ModelOf(request.streams.container).name;
    json["container_overhead_counted"] = ContainerOverheadCounted(request);
}

// --scale auto: the sizes its samples choose from, largest first; the ones
// after the first with enough bits are never sampled.
void AddHeightCandidates(Json& json, const std::vector<fit::HeightCandidate>& candidates) {
    if (candidates.empty()) {
        return;
    }
    Json list = Json::array();
    bool enough = false;
    for (const fit::HeightCandidate& candidate : candidates) {
        Json entry;
        entry["width"] = candidate.width;
        entry["height"] = candidate.height;
        entry["frames_per_second"] = Number(candidate.framesPerSecond);
        entry["halved_rate"] = candidate.halvedRate;
        entry["source_size"] = candidate.sourceHeight;
        // To the ten-thousandth: a small limit's figures differ in the fourth place.
        entry["bits_per_pixel"] =
            static_cast<double>(
                budget::ToInt64(budget::RoundToNearest(candidate.bitsPerPixel * Rational(10000)))) /
            10000.0;
        entry["may_be_sampled"] = !enough;
        enough = enough || candidate.bitsPerPixel >= fit::kEnoughBitsPerPixel;
        list.push_back(entry);
    }
    json["height_candidates"] = list;
}

void Write(std::ostream& out, const Json& answer) {
    out << answer.dump(2) << "\n";
}

} // namespace

void WriteWindowJson(std::ostream& out, const VideoBitrateResult& result) {
    Json answer;
    answer["result"] = FormatVideoBitrate(result);
    answer["kbps"] = result.possible ? Json(result.kbps) : Json(nullptr);
    Write(out, answer);
}

void WriteVideoRateJson(std::ostream& out, const TargetRequest& request,
                        const VideoRateAnswer& answer) {
    const budget::TargetBudget& budget = answer.budget;
    Json json;
    json["limit_bytes"] = Number(budget.limitBytes);
    json["limit"] = request.limitText;
    AddMargin(json, request);
    json["margin_bytes"] = Number(budget.marginBytes);
    json["audio_bytes"] = Number(budget.parts.audio);
    json["audio_kbps"] = Json::array();
    for (const budget::Int128 rate : request.streams.audioBitsPerSecond) {
        json["audio_kbps"].push_back(Number(Rational(rate, 1000)));
    }
    json["extra_bytes"] = Number(budget.parts.extra);
    json["overhead_bytes"] = Number(budget.parts.overhead);
    AddContainer(json, request);
    json["duration_seconds"] = Number(request.streams.durationSeconds);
    if (budget.Fits()) {
        json["video_bytes"] = Number(budget.parts.video);
        json["unused_bytes"] = Number(budget.Unused());
        // The rate to encode at: the budget's, or a source's own when lower.
        json["video_kbps"] = answer.atSourceRate ? answer.kbps : budget::ToInt64(budget.videoKbps);
        if (request.sourceCeilingKbps) {
            json["budget_video_kbps"] = budget::ToInt64(budget.videoKbps);
            json["source_video_kbps"] = budget::ToInt64(*request.sourceCeilingKbps);
        }
    } else {
        json["video_bytes"] = nullptr;
        json["over_bytes"] = Number(-budget.Unused()); // even at the least rate
        json["video_kbps"] = nullptr;
    }
    if (request.pictureWarning) {
        json["picture_warning"] = *request.pictureWarning;
    }
    if (!request.shrunk.empty()) {
        json["shrunk"] = request.shrunk;
    }
    AddHeightCandidates(json, request.heightCandidates);
    if (answer.next) {
        const budget::RateStep& step = answer.next->step;
        Json encode;
        encode["used_kbps"] = Number(step.usedKbps);
        encode["actual_bytes"] = Number(step.actualBytes);
        encode["fits"] = step.fits; // within the limit: keep it
        encode["aim_bytes"] = Number(step.aimBytes);
        encode["beside_video_bytes"] = Number(answer.next->besideVideo);
        encode["gap_kbps"] = Number(step.gapKbps);
        encode["ratio_kbps"] = step.ratioKbps ? Number(*step.ratioKbps) : Json(nullptr);
        encode["room_kbps"] = Number(step.roomKbps);
        json["encode"] = encode;
        // Over the limit the next try's rate; within it a closer try's, or
        // null when none gains a whole kbit/s.
        json["next_kbps"] = answer.HasRate() ? Json(answer.kbps) : Json(nullptr);
    }
    if (request.ffmpeg && answer.HasRate()) {
        json["ffmpeg"] = FfmpegCommands(request.streams, answer.kbps);
    }
    Write(out, json);
}

void WriteSizeJson(std::ostream& out, const TargetRequest& request, const SizeAnswer& answer) {
    Json json;
    json["video_bytes"] = Number(answer.parts.video);
    json["audio_bytes"] = Number(answer.parts.audio);
    json["extra_bytes"] = Number(answer.parts.extra);
    json["overhead_bytes"] = Number(answer.parts.overhead);
    AddContainer(json, request);
    json["size_bytes"] = answer.totalBytes;
    Write(out, json);
}

void WriteLongestJson(std::ostream& out, const TargetRequest& request,
                      const LongestAnswer& answer) {
    Json json;
    json["duration_seconds"] = Number(answer.seconds);
    json["duration"] = ClockText(answer.seconds);
    if (answer.frames) {
        json["frames"] = *answer.frames;
    }
    AddMargin(json, request);
    AddContainer(json, request);
    Write(out, json);
}

void WriteTargetListJson(std::ostream& out, const budget::TargetPresetList& list) {
    Json json = Json::array();
    for (const budget::TargetPreset& preset : list.presets) {
        // What the target's players show, as --codec names it; empty when unknown.
        Json codecs = Json::array();
        for (const budget::VideoCodec codec : preset.playedCodecs) {
            codecs.push_back(std::string(budget::FactsOf(codec).name));
        }
        json.push_back({{"name", preset.name},
                        {"description", preset.description},
                        {"bytes", preset.bytes},
                        {"unit", preset.unit},
                        {"source", preset.source},
                        {"checked", preset.checked},
                        {"note", preset.note},
                        {"video_codecs", codecs}});
    }
    Write(out, json);
}

} // namespace quillmere::cli
