/*
 * Holds the state of one video's form and derives from it the sentences and choices the window
 * shows. Each setter stores the user's raw input and calls Update, which re-derives the limit,
 * margin, audio choices, codec and output name, then asks PreviewBudget for a new preview. All the
 * text methods read only that stored state and preview, so they stay consistent after any setter.
 * Reading a video goes StartReading, then SourceRead or SourceFailed; a finished job is turned
 * into words by Result. Free helpers format codec names, channel counts, sample rates, sizes,
 * margins and reader failures for those sentences.
 */
#include "fitsession.h"

#include "fitplan.h"
#include "heightladder.h"
#include "jobfolder.h"
#include "mediaformats.h"
#include "picturequality.h"
#include "typedsize.h"

#include <array>
#include <cmath>

namespace quillmere::fitwindow {

using budget::Container;
using budget::Int128;
using budget::Rational;

namespace {

// The containers of the engine's table, as the form offers them.
std::vector<ContainerOffer> MakeOffers() {
    // One offer per entry of the engine's container table, in table order. The extension is the
    // first listed one without its leading character, because ProposeOutput puts the "." back
    // itself.
    std::vector<ContainerOffer> offers;
    for (const budget::ContainerFacts& facts : budget::Containers()) {
        offers.push_back({facts.container, std::string(budget::ModelOf(facts.container).name),
                          std::string(facts.extensions.front().substr(1)),
                          std::string(facts.label)});
    }
    return offers;
}

std::string Capitalised(std::string text) {
    // Only an ASCII lower-case first letter changes, so "cannot read" becomes "Cannot read"; an
    // empty string is returned as is.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    return text;
}

// The engine's messages are lines of the command line: lower case, no full stop.
std::string AsSentence(std::string text) {
    text = Capitalised(std::move(text));
    // An empty message stays empty rather than becoming a lone "."; a message already ending in a
    // full stop gets no second one.
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}

// The picture as players show it: a phone's portrait clip stored turned reads 1080×1920.
std::string ShownSize(const fit::VideoStreamFacts& video) {
    // Turned swaps the stored sides, so a 1920×1080 stream marked turned is shown as 1080×1920.
    const int width = video.Turned() ? video.height : video.width;
    const int height = video.Turned() ? video.width : video.height;
    return std::to_string(width) + "×" + std::to_string(height);
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string CodecName(const std::string& codec) {
    // Looks first in the engine's video codec table, then in the fixed audio names. Any other code
    // is shown in ASCII upper case, as "pcm_s16le" gives "PCM_S16LE".
    for (const budget::VideoCodecFacts& video : budget::VideoCodecs()) {
        if (video.name == codec) {
            return std::string(video.label);
        }
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kAudio{{
        {"aac", "AAC"},
        {"opus", "Opus"},
        {"mp3", "MP3"},
        {"ac3", "AC-3"},
        {"eac3", "E-AC-3"},
        {"vorbis", "Vorbis"},
        {"flac", "FLAC"},
    }};
    for (const auto& [code, name] : kAudio) {
        if (code == codec) {
            return std::string(name);
        }
    }
    std::string upper = codec;
    for (char& c : upper) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return upper;
}

std::string Channels(int channels) {
    // 1 gives "mono", 2 gives "stereo", and any other count, 6 for one, gives "6 channels".
    return channels == 1   ? std::string("mono")
           : channels == 2 ? std::string("stereo")
                           : std::to_string(channels) + " channels";
}

// "48 kHz", "44.1 kHz".
std::string Kilohertz(int hertz) {
    // Rounded to one decimal, then a trailing ".0" is dropped: 44100 gives "44.1", while 48000
    // gives "48.0" and then "48".
    std::string text = budget::ToRoundedString(Rational(hertz, 1000), 1);
    if (text.size() > 2 && text.ends_with(".0")) {
        text.resize(text.size() - 2);
    }
    return text + " kHz";
}

std::string Kbps(Int128 kbps) {
    return budget::ToGroupedString(kbps) + " kbit/s";
}

// What the reader said, without the "cannot read "file": " it starts with.
std::string ReaderWords(const std::string& message) {
    // "cannot read \"a.mp4\": moov atom not found" gives "moov atom not found". Without the `": `
    // part, the whole message is kept.
    if (message.starts_with("cannot read ")) {
        const auto colon = message.find("\": ");
        if (colon != std::string::npos) {
            return message.substr(colon + 3);
        }
    }
    return message;
}

// Blocked returns this very text and Messages adds it on its own as the last line. Messages
// compares against it by content, so the sentence is not shown twice.
constexpr const char* kFfmpegMissing = "ffmpeg was not found: install the Debian package ffmpeg "
                                       "(sudo apt-get install ffmpeg) to make files.";

} // namespace

std::span<const ContainerOffer> ContainerOffers() {
    // Built once, on the first call, and kept for the life of the program, so the span returned
    // always views the same offers.
    static const std::vector<ContainerOffer> offers = MakeOffers();
    return offers;
}

const ContainerOffer& OfferOf(Container container) {
    // A container missing from the table gets the first offer rather than no offer, so callers
    // always receive a label and an extension.
    for (const ContainerOffer& offer : ContainerOffers()) {
        if (offer.container == container) {
            return offer;
        }
    }
    return ContainerOffers().front();
}

std::optional<Container> ContainerOfOutput(const std::string& name) {
    const auto container = budget::ContainerOfName(name);
    // A name the engine maps to Container::None is treated like an unknown extension. Callers
    // comparing with the chosen container therefore see no match either way.
    if (container && *container == Container::None) {
        return std::nullopt;
    }
    return container;
}

Rational MarginOf(double percent) {
    // NaN, either infinity and negative values all become a zero margin. MarginProblem reports
    // negatives separately.
    if (!std::isfinite(percent) || percent < 0) {
        return Rational(0);
    }
    // 0.29 is 28.999999999999996 hundredths as a double: rounded, not cut.
    return Rational(static_cast<Int128>(std::llround(percent * 100)), 100);
}

// The bounds are inclusive. `track` is zero-based, so index 0 is reported as "Track 1".
std::optional<std::string> TrackRateProblem(std::size_t track, int kbps) {
    if (kbps >= kLowestTrackKbps && kbps <= kHighestTrackKbps) {
        return std::nullopt;
    }
    return "Track " + std::to_string(track + 1) + " cannot be re-encoded at " +
           std::to_string(kbps) + " kbit/s: a rate from " + std::to_string(kLowestTrackKbps) +
           " to " + std::to_string(kHighestTrackKbps) + " kbit/s is accepted.";
}

std::optional<std::string> MarginProblem(double percent) {
    // A NaN percent fails both tests and passes. Exactly 50 is refused, while 49.99 is accepted.
    if (percent < 0) {
        return std::string("A margin below 0 % cannot be kept: from 0 % to under 50 % is "
                           "accepted, 1 % to 3 % is usual.");
    }
    if (percent >= 50) {
        // Shown through MarginOf at two decimals without trailing zeros, so 62.5 reads "62.5".
        const std::string shown =
            budget::WithoutTrailingZeros(budget::ToRoundedString(MarginOf(percent), 2));
        return "A margin of " + shown +
               " % leaves more than half the limit unused: from 0 % to under 50 % is accepted, "
               "1 % to 3 % is usual.";
    }
    return std::nullopt;
}

std::string TargetLabel(const budget::TargetPreset& preset) {
    // The description up to its details: "CD-R, 74 minutes ("650 MB")".
    std::string words = preset.description.substr(0, preset.description.find(": "));
    words = words.substr(0, words.find(" ("));
    if (words.empty()) {
        words = preset.name;
    }
    return words + " — " + SizeText(Rational(preset.bytes), UnitsOf(preset.unit));
}

SizeShown SizeOfTarget(const budget::TargetPreset& preset) {
    // The preset's unit is kept only when it is one of the typed units worth at least 1,000,000
    // bytes. Otherwise presets of 1,000,000,000 bytes or more are shown in GB and smaller ones in
    // MB.
    std::string unit = preset.unit;
    bool offered = false;
    for (const TypedSizeUnit& typed : TypedSizeUnits()) {
        offered = offered || (typed.name == unit && typed.bytes >= 1'000'000);
    }
    if (!offered) {
        unit = preset.bytes >= 1'000'000'000 ? "GB" : "MB";
    }
    Int128 factor = 1;
    // The last typed unit with that name sets the factor. If the name is not listed, the factor
    // stays 1 and the size is shown in bytes.
    for (const TypedSizeUnit& typed : TypedSizeUnits()) {
        if (typed.name == unit) {
            factor = typed.bytes;
        }
    }
    // Two fixed decimals with trailing zeros dropped: 650,000,000 bytes in MB reads "650".
    return {budget::WithoutTrailingZeros(budget::ToFixedString(Rational(preset.bytes, factor), 2)),
            unit};
}

std::string ProbeFailureText(const fit::ProbeError& error) {
    const std::string words = ReaderWords(error.message);
    // Each failure kind gets its own advice, with the reader's own words in parentheses. The
    // missing-prober and cancelled cases leave those words out.
    switch (error.failure) {
    case fit::ProbeFailure::ProberMissing:
        return "ffprobe was not found, so videos cannot be read: install the Debian package "
               "ffmpeg (sudo apt-get install ffmpeg). Meanwhile, type the video's facts below "
               "to see its budget.";
    case fit::ProbeFailure::Unreadable:
        return "This file cannot be read as a video; it may be incomplete or damaged (" + words +
               "). Open another copy of it, or another video.";
    case fit::ProbeFailure::NotVideo:
    case fit::ProbeFailure::NoVideoStream:
        return "This file holds no video to fit (" + words + "). Open a video file.";
    case fit::ProbeFailure::NoDuration:
        return "This video does not say how long it is, so its budget cannot be worked out (" +
               words + "). Open another copy of it.";
    case fit::ProbeFailure::Truncated:
        return "This video is incomplete or damaged (" + words + "). Open a whole copy of it.";
    case fit::ProbeFailure::Cancelled:
        return "Reading the video was stopped. Open it again to read it.";
    }
    // Reached only for a failure value the switch does not name; the raw message is then shown as
    // a sentence.
    return AsSentence(error.message);
}

FitSession::FitSession(budget::TargetPresetList targets) : targets_(std::move(targets)) {
    // With presets, the first one is chosen. Without any, the target name stays empty, so
    // ReadLimit falls back to the typed size.
    if (!targets_.presets.empty()) {
        targetName_ = targets_.presets.front().name;
    }
    form_.container = ContainerOffers().front().container;
    // Runs once here so that the preview and the proposed name are valid before the first setter
    // is called.
    Update();
}

void FitSession::StartReading(const std::string& path) {
    // Clears everything that belonged to the last video: its facts, track choices, failure, notice
    // and make-anyway tick. Target, container, codec, margin, height and folder are kept for the
    // next video.
    sourcePath_ = path;
    reading_ = true;
    probeError_.reset();
    notice_.clear();
    form_.source.reset();
    wanted_.clear();
    makeAnyway_ = false;
    // A name for the last video is no name for this one.
    output_.clear();
    // Clearing both names makes output_ equal proposed_, so ProposeOutput treats the name as
    // unedited and proposes a fresh one once the video is read.
    proposed_.clear();
    Update();
}

void FitSession::SourceRead(fit::SourceMedia media) {
    // Takes the path from the media rather than from StartReading, and sets one default track
    // choice per audio stream. Shrinking is turned off for each new video.
    sourcePath_ = media.path;
    reading_ = false;
    probeError_.reset();
    form_.source = std::move(media);
    wanted_.assign(form_.source->audio.size(), TrackChoice{});
    form_.shrink = false;
    const fit::VideoStreamFacts& video = form_.source->video;
    // A chosen height that is not below the shown height is dropped. For example, 1080 chosen for
    // a 720-tall source falls back to none.
    if (form_.height && *form_.height >= (video.Turned() ? video.width : video.height)) {
        form_.height.reset();
    }
    Update();
}

void FitSession::SourceFailed(const std::string& path, const fit::ProbeError& error) {
    // The failure is kept for Messages and Blocked. The output name was already cleared when
    // reading started, so none is proposed for a file that could not be read.
    sourcePath_ = path;
    reading_ = false;
    form_.source.reset();
    wanted_.clear();
    probeError_ = error;
    Update();
}

void FitSession::SetNotice(std::string text) {
    notice_ = std::move(text);
    Update();
}

// These typed facts are read in Update only while no video was read and the prober is missing.
void FitSession::TypeFacts(std::string duration, std::string framesPerSecond,
                           std::string audioRates) {
    typedDuration_ = std::move(duration);
    typedRate_ = std::move(framesPerSecond);
    typedAudio_ = std::move(audioRates);
    Update();
}

void FitSession::SetEncoderMissing(bool missing) {
    encoderMissing_ = missing;
    Update();
}

// An empty name means no named target, so the typed size sets the limit.
void FitSession::ChooseTarget(const std::string& name) {
    targetName_ = name;
    Update();
}

// The text is kept raw and read in ReadLimit, and only when no target is named.
void FitSession::TypeSize(std::string text, std::string unit, char decimalSeparator) {
    sizeText_ = std::move(text);
    sizeUnit_ = std::move(unit);
    decimalSeparator_ = decimalSeparator;
    Update();
}

void FitSession::ChooseContainer(Container container) {
    form_.container = container;
    Update();
}

void FitSession::ChooseCodec(budget::VideoCodec codec) {
    wantedCodec_ = codec;
    Update();
}

void FitSession::ChooseTrack(std::size_t track, fit::AudioChoice choice) {
    // An index past the source's tracks is ignored without an Update.
    if (track < wanted_.size()) {
        wanted_[track].choice = choice;
        Update();
    }
}

void FitSession::SetTrackKbps(std::size_t track, int kbps) {
    if (track < wanted_.size()) {
        wanted_[track].kbps = kbps;
        // A rate equal to the container's usual one is marked as usual. Tracks then shows the new
        // container's usual rate after a container change, instead of the old number.
        wanted_[track].usualRate = kbps == UsualKbps();
        Update();
    }
}

void FitSession::SetMargin(double percent) {
    marginPercent_ = percent;
    Update();
}

void FitSession::ChooseHeight(std::optional<int> height) {
    // Choosing a height by hand, or none, turns the automatic choice off. ChooseBestHeight clears
    // both.
    form_.height = height;
    form_.autoHeight = false;
    Update();
}

void FitSession::ChooseBestHeight() {
    form_.height.reset();
    form_.autoHeight = true;
    Update();
}

void FitSession::PictureChosen(const fit::JobResult& result) {
    // Ignored when the job made no height choice, when its index is past the candidates, or when
    // there is no source.
    if (!result.heightChoice || result.heightChoice->chosen >= result.heightCandidates.size() ||
        !form_.source) {
        return;
    }
    // Keyed to the source path and limit, so ChosenHeight forgets it once either changes.
    chosenHeight_ = HeightFound{form_.source->path, form_.limitBytes,
                                result.heightCandidates[result.heightChoice->chosen].height};
}

std::optional<int> FitSession::ChosenHeight() const {
    // Returns nothing when another video or another limit is now in the form. The height found
    // applies only to the pair it was searched for.
    if (!chosenHeight_ || !form_.source || chosenHeight_->source != form_.source->path ||
        chosenHeight_->limitBytes != form_.limitBytes) {
        return std::nullopt;
    }
    return chosenHeight_->height;
}

void FitSession::TypeOutput(const std::string& name) {
    output_ = name;
    // A name ending in a known extension switches the container to match. An unknown extension
    // leaves the container alone, and Blocked then refuses the name.
    if (const auto named = ContainerOfOutput(name); named && *named != form_.container) {
        form_.container = *named;
    }
    Update();
}

void FitSession::SetOutputFolder(std::string folder) {
    folder_ = std::move(folder);
    Update();
}

void FitSession::SetMakeAnyway(bool anyway) {
    makeAnyway_ = anyway;
    Update();
}

void FitSession::SetShrink(bool shrink) {
    form_.shrink = shrink;
    Update();
}

namespace {

std::string Listed(const std::vector<std::string>& items) {
    // {"a"} gives "a", {"a","b"} gives "a and b", {"a","b","c"} gives "a, b and c".
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

} // namespace

std::string FitSession::PictureWarning() const {
    // Only a planned preview with a plan can warn. The engine's warning gets ". You can still make
    // the file" and AsSentence closes it with a full stop.
    if (preview_.state != PreviewState::Planned || !preview_.plan) {
        return {};
    }
    const fit::FitPlan& plan = *preview_.plan;
    const std::optional<fit::PictureWarning> warning =
        fit::WarnOfPicture(fit::PictureBudgetOf(plan));
    if (!warning) {
        return {};
    }
    return AsSentence(fit::WarningText(*warning, plan.picture.width, plan.picture.height) +
                      ". You can still make the file");
}

std::string FitSession::ShrinkOffer() const {
    // Offered only when nothing fits, the preview names what shrinking would change, and shrinking
    // is not already on.
    if (preview_.state != PreviewState::NothingFits || preview_.shrinkWould.empty() ||
        form_.shrink) {
        return {};
    }
    return "It fits with " + Listed(preview_.shrinkWould) + ".";
}

std::string FitSession::Shrunk() const {
    // Lists what the plan shrank, and only when it shrank something.
    if (preview_.state != PreviewState::Planned || !preview_.plan ||
        preview_.plan->shrunk.empty()) {
        return {};
    }
    return "Made smaller to fit: " + Listed(preview_.plan->shrunk) + ".";
}

bool FitSession::ProberMissing() const {
    return probeError_ && probeError_->failure == fit::ProbeFailure::ProberMissing;
}

int FitSession::UsualKbps() const {
    // The container's usual audio rate, in kbit/s; it is used as the default track rate.
    return static_cast<int>(budget::FactsOf(form_.container).audioBitsPerSecond / 1000);
}

std::vector<TrackOffer> FitSession::Tracks() const {
    // Empty until a video is read. Each offer describes one audio stream, numbered by its
    // audioIndex plus one.
    std::vector<TrackOffer> offers;
    if (!form_.source) {
        return offers;
    }
    for (std::size_t i = 0; i < form_.source->audio.size(); ++i) {
        const fit::AudioStreamFacts& track = form_.source->audio[i];
        TrackOffer offer;
        offer.description = "Track " + std::to_string(track.audioIndex + 1) + ": " +
                            CodecName(track.codec) + " " + Channels(track.channels) + ", " +
                            Kilohertz(track.sampleRate) + ", " +
                            Kbps(budget::RoundToNearest(track.bitsPerSecond / Rational(1000)));
        // "und" and an empty language are left out of the description.
        if (!track.language.empty() && track.language != "und") {
            offer.description += " (" + track.language + ")";
        }
        offer.canKeep = budget::HoldsAudio(form_.container, track.codec);
        if (!offer.canKeep) {
            offer.whyNotKeep = OfferOf(form_.container).label + " cannot hold this track's " +
                               CodecName(track.codec) + " as it is, so it is re-encoded.";
        }
        // wanted_ matches the track count after SourceRead. The guard gives a default choice to
        // any track without one.
        offer.chosen = i < wanted_.size() ? wanted_[i] : TrackChoice{};
        // Copy becomes Encode only on the offer. wanted_ keeps Copy, so a later container that can
        // hold the codec brings Copy back.
        if (offer.chosen.choice == fit::AudioChoice::Copy && !offer.canKeep) {
            offer.chosen.choice = fit::AudioChoice::Encode;
        }
        if (offer.chosen.usualRate) {
            offer.chosen.kbps = UsualKbps();
        }
        offers.push_back(std::move(offer));
    }
    return offers;
}

const budget::TargetPreset* FitSession::ChosenTarget() const {
    // Null with no name chosen, or with a name not in the presets.
    return targetName_.empty() ? nullptr : budget::FindTargetPreset(targets_, targetName_);
}

bool FitSession::Offered(budget::VideoCodec codec) const {
    // A codec the container cannot hold is never offered. A held codec is offered when it is the
    // container's default, when no target is chosen, or when the target's players show it.
    if (!budget::HoldsVideo(form_.container, codec)) {
        return false;
    }
    const budget::TargetPreset* target = ChosenTarget();
    return codec == budget::DefaultVideoCodec(form_.container) || target == nullptr ||
           budget::PlayersShow(*target, codec);
}

std::vector<CodecOffer> FitSession::Codecs() const {
    std::vector<CodecOffer> offers;
    for (const budget::VideoCodecFacts& codec : budget::VideoCodecs()) {
        // Kept in the engine's table order.
        if (Offered(codec.codec)) {
            offers.push_back({codec.codec, std::string(codec.label)});
        }
    }
    return offers;
}

budget::VideoCodec FitSession::ChosenCodec() const {
    // form_.videoCodec is set in Update only while the wanted codec is offered. Otherwise the
    // container's default is used.
    return form_.videoCodec.value_or(budget::DefaultVideoCodec(form_.container));
}

std::string FitSession::CodecNote() const {
    std::vector<std::string> notShown;
    std::vector<std::string> notHeld;
    // Sorts each codec into at most one list: not held by the container, or held but not offered
    // for the target.
    for (const budget::VideoCodecFacts& codec : budget::VideoCodecs()) {
        if (!budget::HoldsVideo(form_.container, codec.codec)) {
            notHeld.emplace_back(codec.label);
        } else if (!Offered(codec.codec)) {
            notShown.emplace_back(codec.label);
        }
    }
    const auto listed = [](const std::vector<std::string>& labels) {
        std::string text;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            text += (i == 0 ? "" : i + 1 == labels.size() ? " or " : ", ") + labels[i];
        }
        return text;
    };
    std::string note;
    // notShown can be filled only when a target is chosen, because Offered accepts every held
    // codec without one. ChosenTarget is therefore not null here.
    if (!notShown.empty()) {
        note = listed(notShown) + (notShown.size() == 1 ? " is" : " are") +
               " not offered: the players of " + ChosenTarget()->description + " do not show " +
               (notShown.size() == 1 ? "it." : "them.");
    }
    if (!notHeld.empty()) {
        // Both notes can appear, joined by a space. Lists end in "or": "A, B or C".
        note += (note.empty() ? "" : " ") + OfferOf(form_.container).label + " cannot hold " +
                listed(notHeld) + ".";
    }
    return note;
}

std::string FitSession::CodecSource() const {
    const budget::TargetPreset* target = ChosenTarget();
    // Empty without a target, or when the target names no codecs its players show.
    if (target == nullptr || target->playedCodecs.empty()) {
        return {};
    }
    return target->playedSource + " (checked on " + target->playedChecked + ")";
}

std::vector<int> FitSession::Heights() const {
    std::vector<int> heights;
    const fit::VideoStreamFacts* video = form_.source ? &form_.source->video : nullptr;
    // The height as shown: a turned phone clip's is its long side.
    const int source = video == nullptr ? 0 : video->Turned() ? video->width : video->height;
    for (const int height : fit::kHeightLadder) {
        // Only the ladder's steps strictly below the shown height are offered, since the same
        // height would not shrink the picture.
        if (height < source) {
            heights.push_back(height);
        }
    }
    return heights;
}

void FitSession::ReadLimit() {
    // Recomputed from scratch on each Update, so a stale limit or refusal never survives. units_
    // is not reset, so it keeps the last units found.
    form_.limitBytes = 0;
    form_.limitName.clear();
    sizeRefusal_.clear();
    // A named target wins even if the presets do not hold it. In that case the limit stays 0 and
    // no refusal is set.
    if (!targetName_.empty()) {
        if (const budget::TargetPreset* preset = budget::FindTargetPreset(targets_, targetName_)) {
            form_.limitBytes = preset->bytes;
            form_.limitName = preset->name;
            units_ = UnitsOf(preset->unit);
        }
        return;
    }
    // A blank or all-whitespace size means no limit and no refusal.
    if (sizeText_.find_first_not_of(" \t") == std::string::npos) {
        return;
    }
    const auto size = ReadTypedSize(sizeText_, sizeUnit_, decimalSeparator_);
    if (const auto* typed = std::get_if<TypedSize>(&size)) {
        form_.limitBytes = typed->bytes;
        // The limit's name is the raw typed text plus the unit read.
        form_.limitName = sizeText_ + " " + typed->unit;
        units_ = UnitsOf(typed->unit);
    } else {
        sizeRefusal_ = std::get<std::string>(size);
    }
}

void FitSession::ProposeOutput() {
    const std::string& extension = OfferOf(form_.container).extension;
    // A name the user typed (or cleared) differs from the one last proposed.
    const bool edited = output_ != proposed_;
    if (edited) {
        // A name typed keeps its stem; a known extension follows the container.
        const auto named = ContainerOfOutput(output_);
        // A typed name keeps its stem, and only a known extension of another container is changed.
        // A name whose filename part is empty is left as it is.
        if (!std::filesystem::path(output_).filename().empty() && named &&
            *named != form_.container) {
            output_ = budget::WithExtension(output_, form_.container).string();
        }
        return;
    }
    if (!form_.source) {
        output_.clear();
        proposed_.clear();
        return;
    }
    const std::filesystem::path source(form_.source->path);
    std::filesystem::path folder = source.parent_path();
    std::error_code error;
    // The chosen folder is used only if it exists as a directory now. The error_code keeps a
    // failed check from throwing, and the source's own folder is used instead.
    if (!folder_.empty() && std::filesystem::is_directory(folder_, error)) {
        folder = folder_;
    }
    std::string tag;
    const std::string wanted = targetName_.empty() ? sizeText_ + sizeUnit_ : targetName_;
    // Characters other than ASCII letters, digits, '-' and bytes of 0x80 or more become '-'. For
    // example, size "1.5" with unit "GB" gives the tag "1-5GB".
    for (const char c : wanted) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' ||
                           static_cast<unsigned char>(c) >= 0x80;
        tag += plain ? c : '-';
    }
    // No usable tag, or no limit, gives "fit", as in "holiday-fit.mp4".
    if (tag.empty() || form_.limitBytes <= 0) {
        tag = "fit";
    }
    proposed_ = (folder / (source.stem().string() + "-" + tag + "." + extension)).string();
    // The proposal is remembered so the next call can tell it from a name the user typed.
    output_ = proposed_;
}

void FitSession::Update() {
    // ReadLimit comes first because ProposeOutput tags the name with the limit. PreviewBudget
    // comes last because it reads all of form_.
    ReadLimit();
    form_.marginPercent = MarginOf(marginPercent_);
    form_.audio.clear();
    for (const TrackOffer& track : Tracks()) {
        fit::AudioTrackChoice choice;
        choice.choice = track.chosen.choice;
        if (choice.choice == fit::AudioChoice::Encode) {
            // Only an encoded track carries a rate, in bits per second: 128 kbit/s gives 128000.
            choice.bitsPerSecond = Int128(track.chosen.kbps) * 1000;
        }
        form_.audio.push_back(choice);
    }
    // The codec chosen while it is offered, else the container's own.
    form_.videoCodec.reset();
    if (wantedCodec_ && Offered(*wantedCodec_)) {
        form_.videoCodec = wantedCodec_;
    }
    ProposeOutput();
    form_.output = output_;
    form_.evenIfItFits = makeAnyway_;
    form_.typed.reset();
    typedError_.clear();
    // Typed facts are read only when no video was read because ffprobe is missing. Their error is
    // shown only once a duration or a frame rate has been typed.
    if (!form_.source && ProberMissing()) {
        const auto typed = ReadTypedSource(typedDuration_, typedRate_, typedAudio_);
        if (const auto* facts = std::get_if<TypedSource>(&typed)) {
            form_.typed = *facts;
        } else if (typedDuration_.find_first_not_of(" \t") != std::string::npos ||
                   typedRate_.find_first_not_of(" \t") != std::string::npos) {
            typedError_ = std::get<std::string>(typed);
        }
    }
    preview_ = PreviewBudget(form_);
}

SizeUnits FitSession::Units() const {
    return units_;
}

// Uses the units of the last limit read, so sizes read as the target was given.
std::string FitSession::SizeOf(const Rational& bytes) const {
    return SizeText(bytes, units_);
}

bool FitSession::AlreadyFits() const {
    // A file exactly at the limit already fits. A chosen height means a new file is wanted, so it
    // does not count as fitting.
    return form_.source && form_.limitBytes > 0 && form_.source->fileBytes <= form_.limitBytes &&
           !form_.height;
}

std::optional<std::string> FitSession::RateProblem() const {
    // Returns the first encoded track whose rate is out of range. Copied tracks are not checked.
    const std::vector<TrackOffer> tracks = Tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].chosen.choice == fit::AudioChoice::Encode) {
            if (auto problem = TrackRateProblem(i, tracks[i].chosen.kbps)) {
                return problem;
            }
        }
    }
    return std::nullopt;
}

std::string FitSession::Blocked() const {
    // The checks run in order and the first reason wins. The missing encoder comes last, so every
    // other reason is named before it.
    if (reading_) {
        return "The video is still being read.";
    }
    if (!form_.source) {
        if (probeError_ && !ProberMissing()) {
            return "This file cannot be used: open another video.";
        }
        if (ProberMissing()) {
            return "A file can only be made from a video that can be read: install the Debian "
                   "package ffmpeg.";
        }
        return "Open a video first: drop one on this window, or use Open a video.";
    }
    if (const auto margin = MarginProblem(marginPercent_)) {
        return *margin;
    }
    if (const auto rate = RateProblem()) {
        return *rate;
    }
    if (form_.limitBytes <= 0) {
        return sizeRefusal_.empty() ? std::string("Choose a target, or type a size.")
                                    : sizeRefusal_;
    }
    if (preview_.state != PreviewState::Planned) {
        // A preview that planned nothing is explained either as a video that already fits, or by
        // the preview's own message.
        return AlreadyFits() ? "The video already fits; tick Make it anyway to make a file all "
                               "the same."
                             : AsSentence(preview_.message);
    }
    if (output_.empty()) {
        return "Give the output file a name.";
    }
    // An unknown extension gives nullopt, which never equals a container. Such a name is refused
    // here as well.
    if (ContainerOfOutput(output_) != form_.container) {
        const ContainerOffer& offer = OfferOf(form_.container);
        return "The output's name must end in ." + offer.extension + " for " + offer.label + ".";
    }
    if (fit::SameFile(output_, form_.source->path)) {
        return "The output would write over the video itself: choose another name.";
    }
    if (encoderMissing_) {
        return kFfmpegMissing;
    }
    return {};
}

std::vector<std::string> FitSession::Messages() const {
    // Collects the lines in a fixed order: the notice, the read failure and the typed-facts error
    // first. Then come the limit or preview lines, the blocking reason, the rate and margin
    // problems, and the missing encoder last.
    std::vector<std::string> lines;
    if (!notice_.empty()) {
        lines.push_back(notice_);
    }
    if (probeError_) {
        lines.push_back(ProbeFailureText(*probeError_));
    }
    if (!typedError_.empty()) {
        lines.push_back(typedError_);
    }
    // Typed facts count as well, so a budget can be shown without a video read.
    const bool facts = form_.source || form_.typed;
    if (facts && form_.limitBytes <= 0) {
        lines.push_back(sizeRefusal_.empty() ? std::string("Choose a target, or type a size.")
                                             : sizeRefusal_);
    } else if (facts) {
        switch (preview_.state) {
        case PreviewState::AlreadyFits: {
            const Rational bytes(form_.source->fileBytes);
            lines.push_back(FileName(form_.source->path) + " already fits: " + SizeOf(bytes) +
                            " of the " + SizeOf(Rational(form_.limitBytes)) + " limit (" +
                            PercentText(bytes, Rational(form_.limitBytes)) +
                            "), so it needs no new file. To make one all the same, in another "
                            "container or at a lower height, tick Make it anyway.");
            break;
        }
        case PreviewState::NothingFits:
        case PreviewState::Refused:
            lines.push_back(AsSentence(preview_.message));
            break;
        case PreviewState::Planned:
            if (preview_.sourceCeilingKbps) {
                lines.push_back("The target allows more than the video's own " +
                                Kbps(*preview_.sourceCeilingKbps) +
                                "; the file is made at that rate, as more would not look "
                                "better.");
            }
            if (preview_.plan) {
                // What the engine does with this source beyond the rate: a turn,
                // a deinterlace, a tone map, a cut edge, a converted subtitle.
                for (const std::string& note : preview_.plan->notes) {
                    lines.push_back(AsSentence(note));
                }
            }
            if (MakingAnyway()) {
                lines.push_back("The video already fits; a new file is made all the same.");
            }
            if (ChosenCodec() != budget::VideoCodec::H264) {
                lines.push_back(std::string(budget::FactsOf(ChosenCodec()).label) +
                                " is made with a slower encoder: expect it to take several "
                                "times as long as H.264.");
            }
            break;
        case PreviewState::NoSource:
        case PreviewState::NoLimit:
            break;
        }
    }
    // With a planned preview, the reason the file still cannot be made is shown. The encoder
    // sentence is left for the end.
    if (form_.source && preview_.state == PreviewState::Planned) {
        const std::string blocked = Blocked();
        if (!blocked.empty() && blocked != kFfmpegMissing) {
            lines.push_back(blocked);
        }
    }
    if (const auto rate = RateProblem()) {
        lines.push_back(*rate);
    }
    if (const auto margin = MarginProblem(marginPercent_)) {
        lines.push_back(*margin);
    }
    if (encoderMissing_) {
        lines.push_back(kFfmpegMissing);
    }
    return lines;
}

bool FitSession::MessagesAreProblems() const {
    // True when any line is a problem. A planned preview with no block, or a video that already
    // fits, is only information.
    if (!notice_.empty() || probeError_ || !typedError_.empty() || !sizeRefusal_.empty() ||
        encoderMissing_ || MarginProblem(marginPercent_) || RateProblem()) {
        return true;
    }
    if (preview_.state == PreviewState::NothingFits || preview_.state == PreviewState::Refused) {
        return true;
    }
    return form_.source && preview_.state == PreviewState::Planned && !Blocked().empty();
}

std::string FitSession::TargetNote() const {
    // A named target gives its description, the date it was checked and its exact bytes. A name
    // not in the presets gives nothing.
    if (!targetName_.empty()) {
        if (const budget::TargetPreset* preset = budget::FindTargetPreset(targets_, targetName_)) {
            return preset->description + ", as checked on " + preset->checked + ": " +
                   GroupedBytes(preset->bytes) + ".";
        }
        return {};
    }
    // Without a named target, a size refusal comes first, then a failure to read the presets, then
    // the typed limit in bytes.
    if (!sizeRefusal_.empty()) {
        return sizeRefusal_;
    }
    if (!targets_.error.empty()) {
        return "The named targets could not be read: " + targets_.error + ".";
    }
    if (form_.limitBytes > 0) {
        return "A limit of " + GroupedBytes(form_.limitBytes) + ".";
    }
    return {};
}

std::string FitSession::RateText() const {
    // Empty unless the preview planned a file.
    if (preview_.state != PreviewState::Planned) {
        return {};
    }
    std::string text = "Video: " + Kbps(preview_.videoKbps);
    if (preview_.plan) {
        // The picture as it is shown, after turning, cropping and scaling.
        text += " at " + std::to_string(preview_.plan->picture.width) + "×" +
                std::to_string(preview_.plan->picture.height);
    }
    return text;
}

std::string FitSession::RateDetails() const {
    // Three decimals; empty unless planned with a bits-per-pixel figure.
    if (preview_.state != PreviewState::Planned || !preview_.bitsPerPixel) {
        return {};
    }
    return budget::ToRoundedString(*preview_.bitsPerPixel, 3) +
           " bits per pixel of each frame: below about 0.05 the picture turns blocky.";
}

std::vector<std::string> FitSession::PartTexts() const {
    std::vector<std::string> texts;
    if (preview_.state != PreviewState::Planned) {
        return texts;
    }
    // The words follow kBudgetParts index by index, and each part is shown with its share of the
    // preview's limit.
    static constexpr std::array<const char*, kBudgetParts.size()> kWords{
        "Video", "Audio", "The container's own data", "Kept free (margin)", "Left unused"};
    for (std::size_t i = 0; i < kBudgetParts.size(); ++i) {
        texts.push_back(std::string(kWords[i]) + ": " + SizeOf(preview_.parts[i]) + " (" +
                        PercentText(preview_.parts[i], Rational(preview_.limitBytes)) + ")");
    }
    return texts;
}

std::string FitSession::FactsText() const {
    if (!form_.source) {
        return {};
    }
    const fit::SourceMedia& media = *form_.source;
    const Rational& rate = media.video.averageFrameRate;
    // A whole rate shows as an integer, as 30/1 gives "30"; any other is rounded to two decimals,
    // as 30000/1001 gives "29.97".
    std::string frames = rate.IsWhole() ? budget::ToGroupedString(rate.Numerator())
                                        : budget::ToRoundedString(rate, 2);
    // The duration is floored to whole seconds before ClockText formats it.
    std::string text = ClockText(static_cast<double>(media.durationSeconds.Floor())) + " long · " +
                       ShownSize(media.video) + " at " + frames + " frames/s" +
                       (media.video.variableFrameRate ? " (variable)" : "") + " · " +
                       CodecName(media.video.codec) + " · " + SizeOf(Rational(media.fileBytes));
    if (media.audio.empty()) {
        text += "\nNo audio.";
    }
    return text;
}

ResultText FitSession::Result(const fit::JobResult& result,
                              const std::vector<std::string>& leftAfterCancel) const {
    ResultText text;
    const Rational limit(form_.limitBytes);
    // The summary is the sentence shown for the row. The details gather exact bytes, the SSIM, the
    // encoder's lines and the command to repeat.
    switch (result.end) {
    case fit::JobEnd::Fitted: {
        const Rational bytes(result.outputBytes);
        const std::size_t tries = result.tries.size();
        // A single try reads "1 try."; any other count reads "tries.".
        text.summary = "Done: " + FileName(output_) + " is " + SizeOf(bytes) + " of the " +
                       SizeOf(limit) + " limit (" + PercentText(bytes, limit) + "), made in " +
                       std::to_string(tries) + (tries == 1 ? " try." : " tries.");
        text.details =
            GroupedBytes(result.outputBytes) + " of " + GroupedBytes(form_.limitBytes) + ".";
        if (result.pictureSsim) {
            // How it looks, in words; the figure is for the details. A
            // picture in the worst band is said as a warning, with what helps.
            const std::optional<std::string> warning = fit::MadeWarningText(
                *result.pictureSsim,
                preview_.plan ? std::optional(fit::PictureBudgetOf(*preview_.plan)) : std::nullopt);
            // A warning replaces the quality words in the summary.
            text.summary += warning ? " " + AsSentence(*warning)
                                    : " The picture " +
                                          std::string(fit::QualityWords(*result.pictureSsim)) + ".";
            // The SSIM is rounded to three decimals: 0.98765 gives 988/1000, shown as "0.988".
            const Rational ssim(static_cast<Int128>(std::llround(*result.pictureSsim * 1000)),
                                1000);
            text.details +=
                " Likeness to the source (SSIM): " + budget::ToRoundedString(ssim, 3) + ".";
        }
        break;
    }
    case fit::JobEnd::Cancelled:
        // With no leftovers, the summary says nothing was left behind. Otherwise it lists the
        // paths that remain, separated by commas.
        if (leftAfterCancel.empty()) {
            text.summary = "Cancelled. The partial files are removed; nothing was left behind.";
        } else {
            text.summary = "Cancelled, but these could not be removed: ";
            for (std::size_t i = 0; i < leftAfterCancel.size(); ++i) {
                text.summary += (i > 0 ? ", " : "") + leftAfterCancel[i];
            }
        }
        break;
    case fit::JobEnd::DidNotFit:
        text.summary = "It did not fit";
        // The smallest try is quoted only when the job reported one.
        if (result.smallestBytes) {
            text.summary += ": the smallest try was " + SizeOf(Rational(*result.smallestBytes)) +
                            " for the " + SizeOf(limit) + " limit";
        }
        text.summary += ". Choose a lower height, leave out or lower an audio track, or a larger "
                        "target.";
        text.details = AsSentence(result.message);
        break;
    case fit::JobEnd::DiskFull:
        text.summary = "The disk is full: free some space, or save the file on another disk, and "
                       "make it again.";
        text.details = AsSentence(result.message);
        break;
    case fit::JobEnd::EncoderFailed:
        text.summary = "ffmpeg could not make the file (" + result.message +
                       "). Its own words are in the details; the command can be repeated in a "
                       "terminal.";
        break;
    case fit::JobEnd::SourceChanged:
        text.summary = "The video changed while it was being read (" + result.message +
                       "). Wait until it is copied or saved whole, then make the file again.";
        break;
    case fit::JobEnd::Stalled:
        text.summary = "The encoder stopped making progress and was ended (" + result.message +
                       "). Make the file again; if it stops again, the details say where.";
        break;
    case fit::JobEnd::EncoderMissing:
    case fit::JobEnd::OutputRefused:
        text.summary = AsSentence(result.message);
        break;
    }
    if (!result.encoderLines.empty()) {
        // The encoder's lines go under the name of the program that failed, or "ffmpeg" when none
        // is named. A blank line separates them from any details before.
        const std::string program =
            result.failedProgram.empty() ? std::string("ffmpeg") : result.failedProgram;
        text.details += (text.details.empty() ? "" : "\n") + program + " said:";
        for (const std::string& line : result.encoderLines) {
            text.details += "\n" + line;
        }
    }
    // The failing command is added on its own line so it can be run again by hand.
    if (!result.failedCommand.empty()) {
        text.details += "\nTo repeat it: " + result.failedCommand;
    }
    return text;
}

} // namespace quillmere::fitwindow
