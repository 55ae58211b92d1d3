#include "explainanswer.h"

#include "containermodel.h"
#include "quantitytext.h"

#include <iomanip>
#include <ostream>

namespace quillmere::cli {
namespace {

using budget::Rational;

void Line(std::ostream& out, const char* label, char sign, const std::string& value,
          const char* unit, const std::string& detail) {
    out << std::left << std::setw(10) << label << std::right << sign << std::setw(18) << value
        << " " << unit << (detail.empty() ? "" : "   " + detail) << "\n";
}

void BytesLine(std::ostream& out, const char* label, char sign, const Rational& bytes,
               const std::string& detail) {
    Line(out, label, sign, DecimalText(bytes), "B", detail);
}

std::string ContainerDetail(const budget::StreamSet& streams) {
    std::string text(budget::ModelOf(streams.container).name);
    if (streams.framesPerSecond) {
        text += " at " + DecimalText(*streams.framesPerSecond) + " fps";
    }
    return text;
}

std::string AudioDetail(const budget::StreamSet& streams) {
    if (streams.audioBitsPerSecond.empty()) {
        return "no audio track";
    }
    std::string text;
    for (const budget::Int128 rate : streams.audioBitsPerSecond) {
        text += (text.empty() ? "" : " + ") + KbitText(Rational(rate));
    }
    return text;
}

// limit, margin, audio, extras and overhead of `parts`.
void BudgetHead(std::ostream& out, const TargetRequest& request, const budget::TargetBudget& budget,
                const budget::FileParts& parts, const std::string& overheadDetail) {
    const std::string duration = ClockText(request.streams.durationSeconds);
    BytesLine(out, "limit", ' ', Rational(budget.limitBytes), request.limitText);
    BytesLine(out, "margin", '-', budget.marginBytes,
              DecimalText(budget.marginPercent) + "% of the limit");
    BytesLine(out, "audio", '-', parts.audio, AudioDetail(request.streams) + " for " + duration);
    BytesLine(out, "extras", '-', Rational(parts.extra), "");
    BytesLine(out, "overhead", '-', parts.overhead, overheadDetail);
}

void CorrectionLines(std::ostream& out, const TargetRequest& request,
                     const VideoRateAnswer& answer) {
    const budget::Correction& correction = *answer.correction;
    const std::string used = KbitText(request.encoded->usedBitsPerSecond);
    BudgetHead(out, request, answer.budget, correction.planned,
               ContainerDetail(request.streams) + ", at " + used);
    BytesLine(out, "video", '=', correction.allowedVideo, "what the video may take");
    BytesLine(out, "made", ' ', Rational(request.encoded->actualBytes),
              "the encode at " + used + " (--actual)");
    BytesLine(out, "made video", ' ', correction.actualVideo,
              "of it video, beside the same audio, extras and overhead");
    std::string detail = used + " x " + DecimalText(correction.allowedVideo) + " / " +
                         DecimalText(correction.actualVideo) + ", rounded down";
    if (correction.heldAway) {
        detail += ", and kept at least 1 kbit/s from " + used;
    }
    Line(out, "next try", ' ', std::to_string(answer.kbps), "kbit/s", detail);
}

} // namespace

void WriteVideoRateExplanation(std::ostream& out, const TargetRequest& request,
                               const VideoRateAnswer& answer) {
    if (answer.correction && answer.Fits()) {
        CorrectionLines(out, request, answer);
        return;
    }
    const budget::TargetBudget& budget = answer.budget;
    const std::string duration = ClockText(request.streams.durationSeconds);
    BudgetHead(out, request, budget, budget.parts, ContainerDetail(request.streams));
    if (budget.Fits()) {
        BytesLine(out, "video", '-', budget.parts.video,
                  budget::ToDecimalString(budget.videoKbps) + " kbit/s for " + duration);
        BytesLine(out, "unused", '=', budget.Unused(), "less than 1 kbit/s of video");
    } else {
        BytesLine(out, "video", '-', budget.parts.video,
                  budget::ToDecimalString(budget::kLeastVideoKbps) + " kbit/s for " + duration +
                      ", the least there is");
        BytesLine(out, "over", '=', -budget.Unused(), "more than the limit less the margin");
    }
}

void WriteSizeExplanation(std::ostream& out, const TargetRequest& request,
                          const SizeAnswer& answer) {
    const budget::FileParts& parts = answer.parts;
    BytesLine(out, "video", ' ', parts.video,
              KbitText(*request.videoBitsPerSecond) + " for " +
                  ClockText(request.streams.durationSeconds));
    BytesLine(out, "audio", '+', parts.audio, AudioDetail(request.streams));
    BytesLine(out, "extras", '+', Rational(parts.extra), "");
    BytesLine(out, "overhead", '+', parts.overhead, ContainerDetail(request.streams));
}

} // namespace quillmere::cli
