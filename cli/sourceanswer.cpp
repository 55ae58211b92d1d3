#include "sourceanswer.h"

#include "picturesample.h"
#include "quantitytext.h"

namespace quillmere::cli {
namespace {

using budget::Rational;

std::string RateText(const Rational& bitsPerSecond) {
    return KbitText(bitsPerSecond);
}

std::string ChoiceText(const fit::PlannedAudio& track) {
    switch (track.choice) {
    case fit::AudioChoice::Copy:
        return "copied as it is, at its measured " + RateText(Rational(track.bitsPerSecond));
    case fit::AudioChoice::Encode:
        return "encoded as " + track.codec + " at " + RateText(Rational(track.bitsPerSecond)) +
               (track.channels == 1   ? ", mono"
                : track.channels == 2 ? ", stereo"
                                      : "");
    case fit::AudioChoice::Drop:
        break;
    }
    return "left out";
}

} // namespace

void WriteSourceExplanation(std::ostream& out, const fit::SourceMedia& source,
                            const fit::FitPlan& plan) {
    const fit::VideoStreamFacts& video = source.video;
    out << "source    " << source.path << " (" << source.formatName << "), " << source.fileBytes
        << " B, " << ClockText(source.durationSeconds) << ", read with ffprobe\n";
    out << "video     " << video.codec << " " << video.width << "x" << video.height;
    if (video.sampleAspect != Rational(1)) {
        out << " (pixels " << DecimalText(video.sampleAspect) << " wide)";
    }
    out << ", " << video.frames << " frames shown";
    if (video.hiddenFrames > 0) {
        out << " (and " << video.hiddenFrames << " of pre-roll that its edit list hides)";
    }
    if (video.durationSeconds > Rational(0)) {
        out << " in " << ClockText(video.durationSeconds) << ", "
            << DecimalText(Rational(video.frames) / video.durationSeconds, 3) << " fps";
    }
    if (video.realFrameRate > Rational(0)) {
        out << " (timed at " << DecimalText(video.realFrameRate, 3) << ")";
    }
    out << (video.variableFrameRate ? ", variable frame rate" : "");
    if (video.bytes > 0) {
        out << ", " << RateText(Rational(video.bytes) * Rational(8) / source.durationSeconds);
    }
    out << "\n";
    for (const fit::AudioStreamFacts& track : source.audio) {
        out << "audio " << track.audioIndex + 1 << "   " << track.codec << ", " << track.sampleRate
            << " Hz, " << track.channels << (track.channels == 1 ? " channel, " : " channels, ")
            << RateText(track.bitsPerSecond) << " measured from " << track.packets << " packets";
        if (!track.statedBitsPerSecond) {
            out << " (the file states no rate)";
        }
        out << "\n";
    }
    out << "output    " << plan.picture.width << "x" << plan.picture.height;
    if (plan.scaledFrom) {
        out << " (scaled from " << plan.scaledFrom->width << "x" << plan.scaledFrom->height << ")";
    }
    out << ", " << ClockText(plan.durationSeconds)
        << (plan.cutSeconds || plan.cutStartSeconds ? " (the cut" : "");
    if (plan.cutStartSeconds) {
        out << " from " << ClockText(*plan.cutStartSeconds);
    }
    out << (plan.cutSeconds || plan.cutStartSeconds ? ")" : "") << ", "
        << DecimalText(plan.framesPerSecond, 3) << " fps"
        << (plan.constantFrameRate ? " (constant)" : " (every frame as the source holds it)")
        << ", video " << budget::FactsOf(plan.videoCodec).label << "\n";
    for (std::size_t i = 0; i < plan.audio.size(); ++i) {
        out << "track " << i + 1 << "   audio " << plan.audio[i].sourceAudioIndex + 1 << ", "
            << ChoiceText(plan.audio[i]) << "\n";
    }
    for (std::size_t i = 0; i < plan.subtitles.size(); ++i) {
        out << "subtitle  stream " << plan.subtitles[i].sourceIndex << " ("
            << plan.subtitles[i].codec << "), "
            << (plan.subtitles[i].encoder == "copy" ? std::string("kept as it is")
                                                    : "converted to " + plan.subtitles[i].encoder)
            << "\n";
    }
    if (plan.keepsChapters) {
        out << "chapters  " << plan.chapters << " kept\n";
    }
    for (const std::string& note : plan.notes) {
        out << "note      " << note << "\n";
    }
    for (const std::string& dropped : plan.dropped) {
        out << "left out  " << dropped << "\n";
    }
    out << "pixels    " << DecimalText(fit::BitsPerPixel(plan, plan.firstKbps), 3)
        << " bits per pixel per frame at " << budget::ToDecimalString(plan.firstKbps)
        << " kbit/s\n";
    if (!plan.heightCandidates.empty()) {
        const fit::SampleSpan span = fit::SampleSpanOf(plan.videoSeconds);
        out << "scale     auto: some of the sizes below are tried, each by a "
            << DecimalText(span.TotalSeconds(), 3) << " s sample encoded at the budgeted rate"
            << " and compared with the source, before the first pass\n";
        bool enough = false;
        for (const fit::HeightCandidate& candidate : plan.heightCandidates) {
            out << "candidate " << fit::CandidateText(candidate) << ", "
                << DecimalText(candidate.bitsPerPixel, 3) << " bits per pixel"
                << (candidate.sourceHeight ? " (the source's size)" : "")
                << (enough ? ", not tried: a larger one has enough" : "") << "\n";
            enough = enough || candidate.bitsPerPixel >= fit::kEnoughBitsPerPixel;
        }
    }
    if (plan.sourceCeilingKbps) {
        out << "ceiling   the limit allows " << budget::ToDecimalString(plan.budget.videoKbps)
            << " kbit/s, above the source's own "
            << budget::ToDecimalString(*plan.sourceCeilingKbps)
            << " kbit/s: the source's rate is used\n";
    }
}

Outcome OutcomeOf(fit::ProbeFailure failure) {
    switch (failure) {
    case fit::ProbeFailure::ProberMissing:
        return Outcome::ToolMissing;
    case fit::ProbeFailure::Unreadable:
        return Outcome::SourceUnreadable;
    case fit::ProbeFailure::NotVideo:
        return Outcome::SourceNotVideo;
    case fit::ProbeFailure::NoVideoStream:
        return Outcome::SourceNoVideoStream;
    case fit::ProbeFailure::NoDuration:
        return Outcome::SourceNoDuration;
    case fit::ProbeFailure::Truncated:
        return Outcome::SourceTruncated;
    case fit::ProbeFailure::Cancelled:
        return Outcome::Interrupted;
    }
    return Outcome::SourceUnreadable;
}

} // namespace quillmere::cli
