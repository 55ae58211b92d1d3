#pragma once

// Quillmere Fit's form as a model without Qt: what the user has opened,
// chosen and typed, and everything the window shows of it. The window
// forwards each act (a file read, a target chosen, a size typed, a track's
// choice) and shows what the session says: the budget, whether Make the file
// can go and why not, the output's name, the tracks' choices, and the
// sentences of the budget and of a finished job.

#include "budgetpreview.h"
#include "fitform.h"
#include "fitjob.h"
#include "peoplenumbers.h"
#include "sourcemedia.h"
#include "targetpresets.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmere::fitwindow {

// The containers offered, in the order offered, and their words.
struct ContainerOffer {
    budget::Container container;
    std::string name;      // the container's name in the engine ("mp4")
    std::string extension; // without the point ("mp4", "ts")
    std::string label;     // "MP4 video"
};
[[nodiscard]] std::span<const ContainerOffer> ContainerOffers();
[[nodiscard]] const ContainerOffer& OfferOf(budget::Container container);
// The container a file name's extension names, if any ("a.MKV": Matroska).
[[nodiscard]] std::optional<budget::Container> ContainerOfOutput(const std::string& name);

// A track's choice as the user made it: typed values, never a list's index.
struct TrackChoice {
    fit::AudioChoice choice = fit::AudioChoice::Encode;
    int kbps = 0;          // the rate to re-encode at
    bool usualRate = true; // the container's usual rate, not one the user set
};

// One audio track as the form offers it.
struct TrackOffer {
    std::string description; // "Track 1: AAC stereo, 48 kHz, 128 kbit/s (eng)"
    bool canKeep = true;     // the container holds the track as it is
    std::string whyNotKeep;  // when it cannot
    TrackChoice chosen;      // what the job does with it (Keep becomes Re-encode where it cannot)
};

// A video codec as the form offers it.
struct CodecOffer {
    budget::VideoCodec codec;
    std::string label; // "H.264"
};

// The margin as the spin box holds it (a double of two decimals), in
// hundredths of a percent, rounded to the nearest.
[[nodiscard]] budget::Rational MarginOf(double percent);

// What a margin of `percent` is too high (or low) for, and what is accepted,
// or nothing: at 50 % and above half the limit is left unused. It holds Make the file.
[[nodiscard]] std::optional<std::string> MarginProblem(double percent);

// The rates a re-encoded track may be given, in kbit/s; a rate typed outside
// them is said, and holds Make the file.
inline constexpr int kLowestTrackKbps = 8;
inline constexpr int kHighestTrackKbps = 512;
// What is wrong with track `track`'s (from 0) rate `kbps`, or nothing.
[[nodiscard]] std::optional<std::string> TrackRateProblem(std::size_t track, int kbps);

// A named target in words with its size: "Discord upload, free account — 10 MiB".
[[nodiscard]] std::string TargetLabel(const budget::TargetPreset& preset);

// The size box beside a named target: its limit as a number in a unit the box
// offers, the stated unit where it can ("18.27" MB for 18,268,635 B).
struct SizeShown {
    std::string number;
    std::string unit;
};
[[nodiscard]] SizeShown SizeOfTarget(const budget::TargetPreset& preset);

// A file that could not be read, in a sentence that says what to do, with
// the reader's own words after it.
[[nodiscard]] std::string ProbeFailureText(const fit::ProbeError& error);

// How a job ended, for people: one sentence first, what to do if it did not
// fit or failed, then the encoder's words where it failed.
struct ResultText {
    std::string summary; // "Done: clip-discord.mp4 is 19.5 MB of the 20 MB limit (98 %), ..."
    std::string details; // bytes and the encoder's lines, for a tooltip or a details box
};

class FitSession {
public:
    explicit FitSession(budget::TargetPresetList targets);

    // The source.
    void StartReading(const std::string& path);
    void SourceRead(fit::SourceMedia media);
    void SourceFailed(const std::string& path, const fit::ProbeError& error);
    // A file dropped or given that was refused before reading; the source opened before stays.
    void SetNotice(std::string text);
    // Facts typed where no file can be read (without ffprobe).
    void TypeFacts(std::string duration, std::string framesPerSecond, std::string audioRates);
    void SetEncoderMissing(bool missing);

    // The limit: a named target, or (empty name) a size typed in a unit.
    void ChooseTarget(const std::string& name);
    void TypeSize(std::string text, std::string unit, char decimalSeparator);

    // The choices. A new container carries each track's choice over: Keep
    // where the container holds the track, else Re-encode; a rate the user
    // set stays, the usual rate follows the container's.
    void ChooseContainer(budget::Container container);
    // A codec the user chose; kept while the container and the target's
    // players take it, and chosen again once they do.
    void ChooseCodec(budget::VideoCodec codec);
    void ChooseTrack(std::size_t track, fit::AudioChoice choice);
    void SetTrackKbps(std::size_t track, int kbps);
    void SetMargin(double percent);
    // A height, or the source's own (none); ChooseBestHeight leaves it to
    // sample encodes at the budget (the default).
    void ChooseHeight(std::optional<int> height);
    void ChooseBestHeight();
    // The height a finished job chose for "Best for this size".
    void PictureChosen(const fit::JobResult& result);
    // A name the user typed or chose. One whose extension names another
    // container switches the container.
    void TypeOutput(const std::string& name);
    // Where proposed names go (the folder remembered), when it exists.
    void SetOutputFolder(std::string folder);
    // Make the file although the source already fits (for another container,
    // another height or a copy of the streams).
    void SetMakeAnyway(bool anyway);
    // Take the offer: lower the audio, the height and the frame rate until
    // the file fits (ShrinkOffer). A new video ends it.
    void SetShrink(bool shrink);

    // What to show.
    [[nodiscard]] const FitForm& Form() const { return form_; }
    [[nodiscard]] const BudgetPreview& Preview() const { return preview_; }
    [[nodiscard]] const std::string& TargetName() const { return targetName_; }
    [[nodiscard]] budget::Container ChosenContainer() const { return form_.container; }
    [[nodiscard]] const std::string& Output() const { return output_; }
    [[nodiscard]] bool Reading() const { return reading_; }
    // What the window's boxes hold for this form: the file, the size typed, the margin.
    [[nodiscard]] const std::string& SourcePath() const { return sourcePath_; }
    [[nodiscard]] const std::string& SizeAsTyped() const { return sizeText_; }
    [[nodiscard]] const std::string& UnitAsTyped() const { return sizeUnit_; }
    [[nodiscard]] double MarginPercent() const { return marginPercent_; }
    [[nodiscard]] bool ProberMissing() const;
    [[nodiscard]] std::vector<TrackOffer> Tracks() const;
    // The codecs offered, in the table's order: those the container holds
    // and the chosen target's players show (all for a typed size), and
    // always the container's own.
    [[nodiscard]] std::vector<CodecOffer> Codecs() const;
    [[nodiscard]] budget::VideoCodec ChosenCodec() const;
    // Why the codecs not offered are missing, in sentences; empty when none is.
    [[nodiscard]] std::string CodecNote() const;
    // Where the target's codecs come from and when that was checked, for a tooltip.
    [[nodiscard]] std::string CodecSource() const;
    [[nodiscard]] std::vector<int> Heights() const; // lower heights to offer
    // The height "Best for this size" chose for this source and limit, once a job has.
    [[nodiscard]] std::optional<int> ChosenHeight() const;
    // Why Make the file cannot go, in a sentence; empty when it can.
    [[nodiscard]] std::string Blocked() const;
    // The lines under the budget, most pressing first, and whether they tell of a problem.
    [[nodiscard]] std::vector<std::string> Messages() const;
    [[nodiscard]] bool MessagesAreProblems() const;
    // Beside Make the file, before anything is encoded: that the picture will
    // look blocky or smeared, and what would help; empty when it will not.
    [[nodiscard]] std::string PictureWarning() const;
    // When the limit is too small for the choices but shrinking would fit:
    // the offer, in a sentence saying what it gives up; else empty.
    [[nodiscard]] std::string ShrinkOffer() const;
    // What the offer taken gave up, in a sentence; empty when nothing was.
    [[nodiscard]] std::string Shrunk() const;
    // The note under the target: what it is and when its figure was checked,
    // or why a typed size is refused.
    [[nodiscard]] std::string TargetNote() const;
    // The budget in words: the video's rate line and one line per part.
    [[nodiscard]] std::string RateText() const;
    [[nodiscard]] std::string RateDetails() const; // bits per pixel, for a tooltip
    [[nodiscard]] std::vector<std::string> PartTexts() const;
    [[nodiscard]] std::string FactsText() const; // what the source holds
    [[nodiscard]] SizeUnits Units() const;       // MB or MiB, as the limit is stated
    [[nodiscard]] bool AlreadyFits() const;
    // The source is within the limit, and the user asked to make a file all the same.
    [[nodiscard]] bool MakingAnyway() const { return makeAnyway_ && AlreadyFits(); }

    // How a job with this session's form ended, for `output`.
    [[nodiscard]] ResultText Result(const fit::JobResult& result,
                                    const std::vector<std::string>& leftAfterCancel) const;

private:
    void Update();
    void ReadLimit();
    void CarryTracks();
    void ProposeOutput();
    [[nodiscard]] int UsualKbps() const;
    [[nodiscard]] std::optional<std::string> RateProblem() const; // the first track's out of range
    [[nodiscard]] const budget::TargetPreset* ChosenTarget() const;
    [[nodiscard]] bool Offered(budget::VideoCodec codec) const;
    [[nodiscard]] std::string SizeOf(const budget::Rational& bytes) const;

    budget::TargetPresetList targets_;
    std::string targetName_;
    std::string sizeText_;
    std::string sizeUnit_ = "MB";
    char decimalSeparator_ = '.';
    std::string sizeRefusal_;
    SizeUnits units_ = SizeUnits::Decimal;

    std::string sourcePath_; // the file opened or being read
    bool reading_ = false;
    std::optional<fit::ProbeError> probeError_;
    std::string notice_;
    std::string typedDuration_, typedRate_, typedAudio_ = "128";
    std::string typedError_;
    bool encoderMissing_ = false;

    std::vector<TrackChoice> wanted_; // as the user chose, Keep included
    // The default margin, as the window's box starts.
    double marginPercent_ = static_cast<double>(budget::kDefaultMarginPercent.Numerator()) /
                            static_cast<double>(budget::kDefaultMarginPercent.Denominator());
    std::optional<budget::VideoCodec> wantedCodec_;
    std::string output_;
    std::string proposed_; // the name last proposed; a different one was typed
    std::string folder_;
    bool makeAnyway_ = false;
    struct HeightFound {
        std::string source;
        budget::Int128 limitBytes = 0;
        int height = 0;
    };
    std::optional<HeightFound> chosenHeight_;

    FitForm form_;
    BudgetPreview preview_;
};

} // namespace quillmere::fitwindow
