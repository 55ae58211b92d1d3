/*
 * Checks FitSession, the per-video form behind the Fit window. Each test feeds it presets, a
 * clip's facts or a probe failure, and the user's choices, then reads back what it says: Blocked,
 * Messages, the preview's state and plan, the output name, the tracks and codecs offered, and the
 * result sentences. Most tests start from SessionTest, which reads the stated clip into a session
 * over three presets sized in decimal, binary and plain bytes. The choices depend on one another:
 * the container decides which audio can be kept and which codecs are offered, and a target's
 * players narrow the codecs further. Reading a new video drops the choices tied to the old one,
 * such as make-anyway, shrinking and the measured height.
 */
#include "fitsession.h"
#include "statedclip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace quillmere::fitwindow {
namespace {

using budget::Container;
using budget::Int128;
using budget::Rational;
using fit::AudioChoice;
using fixtures::StatedClip;

// Builds a preset with a fixed checked value; only the name, description, bytes and unit differ
// between the presets used here.
budget::TargetPreset Preset(const char* name, const char* description, std::int64_t bytes,
                            const char* unit) {
    budget::TargetPreset preset;
    preset.name = name;
    preset.description = description;
    preset.bytes = bytes;
    preset.unit = unit;
    preset.checked = "2026-12-17";
    return preset;
}

budget::TargetPresetList Targets() {
    budget::TargetPresetList list;
    // The three units cover the label forms. 20,000,000 B reads as 20 MB; 681,574,400 B is exactly
    // 650 × 1,048,576 and reads as 650 MiB; 18,268,635 B, given in plain bytes, is shown in MB.
    list.presets = {
        Preset("discord", "Discord upload, free account", 20'000'000, "MB"),
        Preset("cd-650", "CD-R, 74 minutes (\"650 MB\"): one file as ISO 9660", 681'574'400, "MiB"),
        Preset("gmail", "Gmail attachment (the file before encoding)", 18'268'635, "B")};
    return list;
}

// A session with the clip read, for the discord target.
class SessionTest : public testing::Test {
protected:
    // Built from Targets() when the fixture is made, before SetUp reads the clip into it.
    FitSession session{Targets()};

    void SetUp() override {
        // StartReading comes first, as the window calls it before the prober answers; SourceRead
        // then fills in the clip's facts.
        session.StartReading("/videos/clip.mp4");
        session.SourceRead(StatedClip());
    }
};

TEST(Margin, RoundedToHundredthsNotCut) {
    // As doubles these are a hair below their hundredths (0.29 * 100 = 28.999...).
    EXPECT_EQ(MarginOf(0.29), Rational(29, 100));
    EXPECT_EQ(MarginOf(1.15), Rational(115, 100));
    EXPECT_EQ(MarginOf(4.35), Rational(435, 100));
    EXPECT_EQ(MarginOf(0), Rational(0));
    // Zero stays zero, and a negative input also comes out as zero.
    EXPECT_EQ(MarginOf(-1), Rational(0));
}

TEST(Margin, HalfTheLimitAndAboveIsSaid) {
    // The bound is half the limit: 49.99 passes, while 99 is reported with its own number in the
    // text.
    EXPECT_FALSE(MarginProblem(49.99));
    ASSERT_TRUE(MarginProblem(99));
    EXPECT_NE(MarginProblem(99)->find("99 %"), std::string::npos);
    EXPECT_EQ(MarginProblem(62.5).value_or("").rfind("A margin of 62.5 %", 0), 0U);
}

// Values typed out of range are said, with what is accepted, and hold Make
// the file; the edges of what is accepted pass.
struct OutOfRange {
    const char* name;
    double margin;
    int kbps;         // track 1's rate, re-encoded; 0: the usual rate
    const char* said; // in Blocked() and the messages; empty: nothing held
};

class TypedOutOfRange : public testing::TestWithParam<OutOfRange> {};

TEST_P(TypedOutOfRange, IsSaidWithWhatIsAccepted) {
    FitSession session(Targets());
    session.StartReading("/videos/clip.mp4");
    session.SourceRead(StatedClip());
    // The discord target is chosen so that only the margin or the rate can be out of range.
    session.ChooseTarget("discord");
    session.SetMargin(GetParam().margin);
    if (GetParam().kbps != 0) {
        // A rate is taken only for a re-encoded track, so the track is set to Encode first.
        session.ChooseTrack(0, AudioChoice::Encode);
        session.SetTrackKbps(0, GetParam().kbps);
    }
    const std::string said = GetParam().said;
    // An empty expectation marks a value at an accepted edge: nothing is held and the messages are
    // not problems.
    if (said.empty()) {
        EXPECT_EQ(session.Blocked(), "");
        EXPECT_FALSE(session.MessagesAreProblems());
        return;
    }
    // The sentence must appear both in Blocked, which holds Make, and among the messages; Blocked
    // is printed if the check fails.
    EXPECT_NE(session.Blocked().find(said), std::string::npos) << session.Blocked();
    const auto lines = session.Messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.find(said) != line.npos; }));
    EXPECT_TRUE(session.MessagesAreProblems());
}

// Margin rows keep the usual rate, and rate rows use a margin of 0.5 % so that only the rate is
// out of range. The edges of 8 and 512 kbit/s and a margin of 49.99 % all pass.
const OutOfRange kOutOfRange[] = {
    {"MarginOf99", 99, 0,
     "A margin of 99 % leaves more than half the limit unused: from 0 % to "
     "under 50 % is accepted"},
    {"MarginOver100", 150, 0, "A margin of 150 %"},
    {"MarginBelow0", -1, 0, "A margin below 0 % cannot be kept"},
    {"MarginJustUnderHalf", 49.99, 0, ""},
    {"RateTooHigh", 0.5, 600,
     "Track 1 cannot be re-encoded at 600 kbit/s: a rate from 8 to 512 kbit/s is accepted."},
    {"RateTooLow", 0.5, 7, "Track 1 cannot be re-encoded at 7 kbit/s"},
    {"RateAtTheTop", 0.5, 512, ""},
    {"RateAtTheBottom", 0.5, 8, ""},
};

INSTANTIATE_TEST_SUITE_P(Form, TypedOutOfRange, testing::ValuesIn(kOutOfRange),
                         [](const testing::TestParamInfo<OutOfRange>& row) {
                             return std::string(row.param.name);
                         });

TEST(Targets, ReadAsWordsWithTheirSize) {
    const auto targets = Targets();
    // The expected labels keep the description up to its first parenthesis and add the size in the
    // preset's own unit.
    EXPECT_EQ(TargetLabel(targets.presets[0]), "Discord upload, free account — 20 MB");
    EXPECT_EQ(TargetLabel(targets.presets[1]), "CD-R, 74 minutes — 650 MiB");
    // 18,268,635 B is 18.268635 MB, rounded to 18.3 in the label; the size box below cuts the same
    // number to 18.26.
    EXPECT_EQ(TargetLabel(targets.presets[2]), "Gmail attachment — 18.3 MB");
    // The size box beside a named target shows that target's size, never a stale number.
    EXPECT_EQ(SizeOfTarget(targets.presets[1]).number, "650");
    EXPECT_EQ(SizeOfTarget(targets.presets[1]).unit, "MiB");
    EXPECT_EQ(SizeOfTarget(targets.presets[2]).number, "18.26"); // cut: never above the limit
    EXPECT_EQ(SizeOfTarget(targets.presets[2]).unit, "MB");
}

struct CarryCase {
    const char* name;
    AudioChoice chosen;
    std::optional<int> kbpsSet; // a rate the user set, else the usual one
    std::vector<Container> containers;
    AudioChoice expected;
    int expectedKbps; // for Encode
};

class CarryTest : public SessionTest, public testing::WithParamInterface<CarryCase> {};

TEST_P(CarryTest, ATracksChoiceFollowsTheContainer) {
    const CarryCase& row = GetParam();
    // The track's choice is made while the clip's own container is still chosen, and then the
    // listed containers are chosen in order.
    session.ChooseTrack(0, row.chosen);
    if (row.kbpsSet) {
        session.SetTrackKbps(0, *row.kbpsSet);
    }
    for (const Container container : row.containers) {
        session.ChooseContainer(container);
    }
    const auto tracks = session.Tracks();
    ASSERT_EQ(tracks.size(), 1U);
    // The track list and the form must agree, so both are checked.
    EXPECT_EQ(tracks[0].chosen.choice, row.expected);
    ASSERT_EQ(session.Form().audio.size(), 1U);
    EXPECT_EQ(session.Form().audio[0].choice, row.expected);
    if (row.expected == AudioChoice::Encode) {
        EXPECT_EQ(tracks[0].chosen.kbps, row.expectedKbps);
        // The form holds the rate in bits per second as Int128, so 96 kbit/s is 96,000.
        EXPECT_EQ(session.Form().audio[0].bitsPerSecond, Int128(row.expectedKbps) * 1000);
    }
    // What the session asks for is what the engine plans.
    EXPECT_EQ(session.Preview().state, PreviewState::Planned) << session.Preview().message;
}

// Copy into WebM becomes Encode at WebM's usual 96 kbit/s, and going on to MKV brings Copy back,
// so the user's Copy survives the change. A rate the user set, 160, also survives a change of
// container, and Drop stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Containers, CarryTest,
    testing::ValuesIn(std::vector<CarryCase>{
        {"KeepIntoAContainerThatCannotHoldItIsReencoded",
         AudioChoice::Copy,
         {},
         {Container::Webm},
         AudioChoice::Encode,
         96},
        {"KeepComesBackInAContainerThatHoldsIt",
         AudioChoice::Copy,
         {},
         {Container::Webm, Container::Mkv},
         AudioChoice::Copy,
         0},
        {"LeaveOutStaysLeftOut", AudioChoice::Drop, {}, {Container::Webm}, AudioChoice::Drop, 0},
        {"TheUsualRateFollowsTheContainer",
         AudioChoice::Encode,
         {},
         {Container::Webm},
         AudioChoice::Encode,
         96},
        {"ARateSetStays", AudioChoice::Encode, 160, {Container::Webm}, AudioChoice::Encode, 160},
    }),
    [](const testing::TestParamInfo<CarryCase>& row) { return row.param.name; });

TEST_F(SessionTest, KeepIsOfferedOnlyWhereTheContainerHoldsTheCodec) {
    // WebM cannot hold the clip's AAC track, so Keep is not offered for it, and the reason names
    // the codec.
    session.ChooseContainer(Container::Webm);
    // And the wait it means is said before the start.
    EXPECT_NE(session.Messages().back().find("slower encoder"), std::string::npos);
    // The slower-encoder note is information, not a problem, so it holds nothing.
    EXPECT_FALSE(session.MessagesAreProblems());
    const auto tracks = session.Tracks();
    EXPECT_FALSE(tracks[0].canKeep);
    EXPECT_NE(tracks[0].whyNotKeep.find("cannot hold this track's AAC"), std::string::npos);
    // The description comes from the stated clip: the track number counted from 1, the codec, the
    // channel layout, the sample rate and the rate.
    EXPECT_EQ(tracks[0].description, "Track 1: AAC stereo, 48 kHz, 128 kbit/s");
}

// The targets with what their players show, as the shipped file says it.
budget::TargetPresetList TargetsWithPlayers() {
    // Discord shows every codec but HEVC, Gmail shows only H.264 and VP9, and cd-650 says nothing
    // about its players, so it narrows nothing.
    budget::TargetPresetList list = Targets();
    list.presets[0].playedCodecs = {budget::VideoCodec::H264, budget::VideoCodec::Vp9,
                                    budget::VideoCodec::Av1};
    list.presets[2].playedCodecs = {budget::VideoCodec::H264, budget::VideoCodec::Vp9};
    for (budget::TargetPreset& preset : list.presets) {
        preset.playedSource = "the players' own documentation";
        preset.playedChecked = "2026-12-17";
    }
    return list;
}

struct CodecOfferRow {
    std::string name;
    std::string target; // empty: a size typed
    Container container;
    std::vector<budget::VideoCodec> offered;
    // The text expected from CodecNote; it is empty when nothing is left out.
    std::string note;
};

class CodecOfferTest : public testing::TestWithParam<CodecOfferRow> {};

TEST_P(CodecOfferTest, OnlyWhatTheContainerHoldsAndThePlayersShow) {
    const CodecOfferRow& row = GetParam();
    FitSession session{TargetsWithPlayers()};
    session.StartReading("/videos/clip.mp4");
    session.SourceRead(StatedClip());
    session.ChooseTarget(row.target);
    // With no target chosen, a typed 12 MB gives the session its limit.
    if (row.target.empty()) {
        session.TypeSize("12", "MB", '.');
    }
    session.ChooseContainer(row.container);
    std::vector<budget::VideoCodec> offered;
    for (const CodecOffer& offer : session.Codecs()) {
        offered.push_back(offer.codec);
    }
    // Order matters: offers come as H.264, HEVC, AV1, VP9, with any codec left out dropped from
    // that order.
    EXPECT_EQ(offered, row.offered);
    EXPECT_EQ(session.CodecNote(), row.note);
    // What is made is the container's own until another is chosen.
    EXPECT_EQ(session.ChosenCodec(), budget::DefaultVideoCodec(row.container));
}

// Where both the players and the container leave codecs out, the note gives the players' reason
// first and the container's second, as the Gmail WebM and Discord transport stream rows show.
INSTANTIATE_TEST_SUITE_P(
    Session, CodecOfferTest,
    testing::ValuesIn(std::vector<CodecOfferRow>{
        {"TypedSizeIntoMp4OffersAll",
         "",
         Container::Mp4,
         {budget::VideoCodec::H264, budget::VideoCodec::Hevc, budget::VideoCodec::Av1,
          budget::VideoCodec::Vp9},
         ""},
        {"DiscordLeavesOutHevc",
         "discord",
         Container::Mp4,
         {budget::VideoCodec::H264, budget::VideoCodec::Av1, budget::VideoCodec::Vp9},
         "HEVC is not offered: the players of Discord upload, free account do not show it."},
        {"ATargetThatSaysNothingOffersAll",
         "cd-650",
         Container::Mkv,
         {budget::VideoCodec::H264, budget::VideoCodec::Hevc, budget::VideoCodec::Av1,
          budget::VideoCodec::Vp9},
         ""},
        {"GmailInWebmSaysBothReasons",
         "gmail",
         Container::Webm,
         {budget::VideoCodec::Vp9},
         "AV1 is not offered: the players of Gmail attachment (the file before encoding) do not "
         "show it. WebM video cannot hold H.264 or HEVC."},
        {"AviHoldsH264Only",
         "",
         Container::Avi,
         {budget::VideoCodec::H264},
         "AVI video cannot hold HEVC, AV1 or VP9."},
        {"DiscordInATransportStream",
         "discord",
         Container::MpegTs,
         {budget::VideoCodec::H264},
         "HEVC is not offered: the players of Discord upload, free account do not show it. "
         "MPEG transport stream cannot hold AV1 or VP9."},
    }),
    [](const testing::TestParamInfo<CodecOfferRow>& row) { return row.param.name; });

// A codec chosen stays chosen while it is offered, gives way to the
// container's own where it is not, and comes back with a target that shows it.
TEST(Session, AChosenCodecFollowsTheTargetAndTheContainer) {
    FitSession session{TargetsWithPlayers()};
    session.StartReading("/videos/clip.mp4");
    session.SourceRead(StatedClip());
    session.ChooseTarget("discord");
    // AV1 is offered for discord in MP4, so choosing it puts it in the request and brings the
    // slower-encoder note.
    session.ChooseCodec(budget::VideoCodec::Av1);
    EXPECT_EQ(RequestOf(session.Form()).videoCodec, budget::VideoCodec::Av1);
    EXPECT_NE(session.Messages().back().find("AV1 is made with a slower encoder"),
              std::string::npos);
    session.ChooseContainer(Container::Webm); // WebM holds AV1 too
    EXPECT_EQ(session.ChosenCodec(), budget::VideoCodec::Av1);
    session.ChooseTarget("gmail"); // whose preview does not show it
    // With AV1 not shown, the codec falls back to WebM's own VP9, and the request names no codec.
    EXPECT_EQ(session.ChosenCodec(), budget::VideoCodec::Vp9);
    EXPECT_EQ(RequestOf(session.Form()).videoCodec, std::nullopt);
    session.ChooseContainer(Container::Mp4);
    // Gmail still does not show AV1, so MP4's own H.264 is what is chosen.
    EXPECT_EQ(session.ChosenCodec(), budget::VideoCodec::H264);
    session.ChooseTarget("discord");
    // The AV1 choice was kept through both changes and returns once discord shows it again, all
    // the way into the plan.
    EXPECT_EQ(session.ChosenCodec(), budget::VideoCodec::Av1);
    EXPECT_EQ(session.Preview().state, PreviewState::Planned);
    ASSERT_TRUE(session.Preview().plan);
    EXPECT_EQ(session.Preview().plan->videoCodec, budget::VideoCodec::Av1);
}

TEST_F(SessionTest, TheOutputsNameFollowsTheFileTheTargetAndTheContainer) {
    session.ChooseTarget("discord");
    // The automatic name is the source's stem, a dash, the target's name and the container's
    // extension.
    EXPECT_EQ(session.Output(), "/videos/clip-discord.mp4");
    session.ChooseContainer(Container::Webm);
    EXPECT_EQ(session.Output(), "/videos/clip-discord.webm");
    session.ChooseTarget("");
    session.TypeSize("12.5", "MiB", '.');
    // With a typed size, the target part of the name is the size itself with its dot turned to a
    // dash: 12.5 MiB gives 12-5MiB.
    EXPECT_EQ(session.Output(), "/videos/clip-12-5MiB.webm");

    // A name typed keeps its stem; its known extension follows the container,
    // and a typed extension chooses the container.
    session.TypeOutput("/out/mine.m4v");
    // A typed .m4v sets the container to MP4, yet the name keeps .m4v because it is a known MP4
    // extension.
    EXPECT_EQ(session.ChosenContainer(), Container::Mp4);
    session.ChooseTarget("discord");
    EXPECT_EQ(session.Output(), "/out/mine.m4v");
    session.ChooseContainer(Container::Mkv);
    // Choosing MKV replaces the known extension but keeps the typed folder and stem.
    EXPECT_EQ(session.Output(), "/out/mine.mkv");
    session.TypeOutput("/out/mine.ts");
    EXPECT_EQ(session.ChosenContainer(), Container::MpegTs);
    EXPECT_EQ(session.Form().output, "/out/mine.ts");

    // Another video gets a name of its own.
    session.StartReading("/videos/other.mkv");
    // While the new video is being read there is no output name at all.
    EXPECT_EQ(session.Output(), "");
    fit::SourceMedia other = StatedClip();
    other.path = "/videos/other.mkv";
    session.SourceRead(other);
    // The typed name belonged to the old video. The new one gets an automatic name, with the
    // transport stream container chosen earlier still in force.
    EXPECT_EQ(session.Output(), "/videos/other-discord.ts");
}

TEST_F(SessionTest, AFileThatCannotBeReadLeavesNoOldFacts) {
    session.ChooseTarget("discord");
    ASSERT_FALSE(session.Output().empty());
    session.StartReading("/videos/broken.mp4");
    // Between StartReading and the failure, Blocked says the file is still being read.
    EXPECT_NE(session.Blocked().find("still being read"), std::string::npos);
    session.SourceFailed(
        "/videos/broken.mp4",
        {fit::ProbeFailure::Unreadable, "cannot read \"/videos/broken.mp4\": moov atom not found"});
    // After the failure nothing of the earlier clip is left: no source, output name, tracks or
    // preview.
    EXPECT_FALSE(session.Form().source);
    EXPECT_EQ(session.Output(), "");
    EXPECT_TRUE(session.Tracks().empty());
    EXPECT_EQ(session.Preview().state, PreviewState::NoSource);
    ASSERT_EQ(session.Messages().size(), 1U);
    // The one message takes the prober's detail after the path, moov atom not found, and adds what
    // the user can do.
    EXPECT_EQ(session.Messages()[0],
              "This file cannot be read as a video; it may be incomplete or damaged (moov atom "
              "not found). Open another copy of it, or another video.");
    EXPECT_TRUE(session.MessagesAreProblems());
    EXPECT_FALSE(session.Blocked().empty());
}

TEST_F(SessionTest, ARefusedSizeIsSaidAsSuchNotAsAMissingOne) {
    session.ChooseTarget("");
    // 1e3 is refused as a size. The limit stays 0, and Blocked, the first message and the target
    // note all give the refusal, not a missing-size message.
    session.TypeSize("1e3", "MB", '.');
    EXPECT_EQ(session.Form().limitBytes, 0);
    const std::string refusal = session.Blocked();
    EXPECT_NE(refusal.find("such as 20 or 7.5"), std::string::npos) << refusal;
    ASSERT_FALSE(session.Messages().empty());
    EXPECT_EQ(session.Messages()[0], refusal);
    EXPECT_EQ(session.TargetNote(), refusal);
    session.TypeSize("1.1", "MiB", '.');
    // 1.1 MiB is 1.1 × 1,048,576 = 1,153,433.6 B, kept as 1,153,433: the fraction is dropped,
    // leaving the limit at or under what was typed.
    EXPECT_EQ(session.Form().limitBytes, 1'153'433);
    EXPECT_EQ(session.Preview().state, PreviewState::Planned) << session.Preview().message;
    // Typing a size in MiB switches the session's units to binary.
    EXPECT_EQ(session.Units(), SizeUnits::Binary);
}

TEST(Session, TheFirstScreenSaysWhatToDo) {
    const FitSession session(Targets());
    // A fresh session has no messages and no budget parts, only the Blocked prompt to open a
    // video.
    EXPECT_TRUE(session.Messages().empty());
    EXPECT_NE(session.Blocked().find("Open a video"), std::string::npos);
    EXPECT_TRUE(session.PartTexts().empty());
}

TEST(Session, WithoutFfprobeTypedFactsGiveABudgetButNoFile) {
    FitSession session(Targets());
    session.StartReading("/videos/clip.mp4");
    // A missing prober is a failure of its own kind, after which the facts can be typed by hand
    // instead.
    session.SourceFailed("/videos/clip.mp4", {fit::ProbeFailure::ProberMissing, "no ffprobe"});
    EXPECT_TRUE(session.ProberMissing());
    // A duration, frame rate and audio rate typed by hand are enough to plan a budget, yet Make
    // stays held until ffmpeg is installed.
    session.TypeFacts("0:30", "25", "128");
    EXPECT_EQ(session.Preview().state, PreviewState::Planned);
    EXPECT_NE(session.Blocked().find("install the Debian package ffmpeg"), std::string::npos);
    // A frame rate that is not a number is named in the last message.
    session.TypeFacts("0:30", "fast", "128");
    EXPECT_NE(session.Messages().back().find("Frame rate"), std::string::npos);
}

TEST_F(SessionTest, TheOutputMayNotBeTheSourceItself) {
    // A real file is written so that the output can name that very file under another spelling,
    // dir/./clip.mp4.
    const std::filesystem::path dir = testing::TempDir() + "fitsession-same";
    std::filesystem::create_directories(dir);
    const std::filesystem::path source = dir / "clip.mp4";
    std::ofstream(source) << "video";
    fit::SourceMedia media = StatedClip();
    media.path = source.string();
    // SourceRead is given the file's real path, so the session has the source to compare the
    // output with.
    session.SourceRead(media);
    EXPECT_EQ(session.Blocked(), "");
    session.TypeOutput((dir / "." / "clip.mp4").string());
    EXPECT_NE(session.Blocked().find("write over the video itself"), std::string::npos);
    session.TypeOutput((dir / "clip").string());
    // A name with no extension is refused too, asking for the .mp4 of the chosen container.
    EXPECT_NE(session.Blocked().find("must end in .mp4"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(Session, AlreadyFitsIsAChoiceNotADeadEnd) {
    FitSession session(Targets());
    session.StartReading("/videos/clip.mp4");
    // 11,271,615 B is 11.3 MB, 56 % of the 20,000,000 B limit, so the preview reports that the
    // clip already fits instead of planning.
    session.SourceRead(StatedClip("/videos/clip.mp4", 11'271'615));
    EXPECT_EQ(session.Preview().state, PreviewState::AlreadyFits);
    ASSERT_FALSE(session.Messages().empty());
    EXPECT_NE(
        session.Messages()[0].find("clip.mp4 already fits: 11.3 MB of the 20 MB limit (56 %)"),
        std::string::npos)
        << session.Messages()[0];
    // A clip that already fits holds Make until the user asks to make the file anyway.
    EXPECT_FALSE(session.Blocked().empty());
    session.SetMakeAnyway(true);
    EXPECT_EQ(session.Preview().state, PreviewState::Planned) << session.Preview().message;
    EXPECT_EQ(session.Blocked(), "");
    session.ChooseContainer(Container::Mkv); // a change of container is still made
    EXPECT_EQ(session.Preview().state, PreviewState::Planned);
    // Another video starts without the choice.
    session.StartReading("/videos/clip.mp4");
    session.SourceRead(StatedClip("/videos/clip.mp4", 11'271'615));
    EXPECT_EQ(session.Preview().state, PreviewState::AlreadyFits);
}

TEST_F(SessionTest, TheHeightIsBestForTheSizeUntilOneIsChosen) {
    // The default leaves the height to the sample encodes; a height or the
    // source's own turns that off, and Best for this size turns it on again.
    EXPECT_TRUE(RequestOf(session.Form()).scaleAuto);
    // The stated clip is 960×540, so the heights offered are the usual ones below 540.
    EXPECT_EQ(session.Heights(), (std::vector<int>{480, 360, 240, 144}));
    session.ChooseHeight(360);
    EXPECT_FALSE(RequestOf(session.Form()).scaleAuto);
    EXPECT_EQ(RequestOf(session.Form()).scaleHeight, 360);
    // A null height means the source's own: the request is neither automatic nor fixed to a
    // height.
    session.ChooseHeight(std::nullopt);
    EXPECT_FALSE(RequestOf(session.Form()).scaleAuto);
    EXPECT_FALSE(RequestOf(session.Form()).scaleHeight);
    session.ChooseBestHeight();
    EXPECT_TRUE(RequestOf(session.Form()).scaleAuto);
    EXPECT_FALSE(RequestOf(session.Form()).scaleHeight);

    // The height a job chose is shown for this clip and limit only.
    EXPECT_FALSE(session.ChosenHeight());
    fit::JobResult result;
    result.end = fit::JobEnd::Fitted;
    result.heightCandidates.resize(3);
    result.heightCandidates[2].height = 360;
    // heightChoice names candidate 2 by its index, and that candidate's height, 360, is what
    // ChosenHeight gives.
    result.heightChoice = fit::HeightChoice{2, "measured best"};
    session.PictureChosen(result);
    EXPECT_EQ(session.ChosenHeight(), 360);
    session.ChooseTarget("gmail");
    // The measured height belongs to the limit it was measured for: hidden for gmail, back for
    // discord, and gone for a new video.
    EXPECT_FALSE(session.ChosenHeight());
    session.ChooseTarget("discord");
    EXPECT_EQ(session.ChosenHeight(), 360);
    fit::SourceMedia other = StatedClip();
    other.path = "/videos/other.mp4";
    session.StartReading(other.path);
    session.SourceRead(other);
    EXPECT_FALSE(session.ChosenHeight());
}

TEST(Session, ATurnedClipOffersHeightsBelowItsShownHeight) {
    FitSession session(Targets());
    fit::SourceMedia phone = StatedClip();
    phone.video.width = 1280; // stored wide, shown 720x1280
    phone.video.height = 720;
    phone.video.rotationDegrees = 90;
    session.StartReading(phone.path);
    session.SourceRead(phone);
    // Turned by 90°, the stored 1280×720 is shown as 720×1280, so the heights start at 1080, the
    // first usual height below 1280.
    EXPECT_EQ(session.Heights(), (std::vector<int>{1080, 720, 540, 480, 360, 240, 144}));
}

TEST_F(SessionTest, TheResultIsOneSentenceWithBytesInItsDetails) {
    session.ChooseTarget("discord");
    fit::JobResult done;
    done.end = fit::JobEnd::Fitted;
    done.outputBytes = 19'512'345;
    done.tries = {{4085, 21'000'000, false}, {3707, 19'512'345, true}};
    const ResultText text = session.Result(done, {});
    EXPECT_EQ(text.summary,
              "Done: clip-discord.mp4 is 19.5 MB of the 20 MB limit (98 %), made in 2 tries.");
    EXPECT_EQ(text.details, "19,512,345 B of 20,000,000 B.");
    // An SSIM of 0.9512 adds a softer-picture sentence to the same summary, and the details give
    // the value to three places.
    done.pictureSsim = 0.9512;
    const ResultText looked = session.Result(done, {});
    EXPECT_EQ(looked.summary, text.summary + " The picture looks a little softer than the source.");
    EXPECT_NE(looked.details.find("(SSIM): 0.951"), std::string::npos) << looked.details;

    fit::JobResult failed;
    failed.end = fit::JobEnd::EncoderFailed;
    failed.message = "ffmpeg failed in the first pass";
    failed.encoderLines = {"Error while opening encoder"};
    failed.failedCommand = "ffmpeg -i clip.mp4";
    const ResultText why = session.Result(failed, {});
    // A failure's summary starts with the job's message, while the encoder lines and the command
    // to repeat it go to the details.
    EXPECT_EQ(
        why.summary.rfind("ffmpeg could not make the file (ffmpeg failed in the first pass).", 0),
        0U)
        << why.summary;
    EXPECT_NE(why.details.find("Error while opening encoder"), std::string::npos);
    EXPECT_NE(why.details.find("To repeat it: ffmpeg -i clip.mp4"), std::string::npos);
}

// 20 s of 1280x720 without audio, for 100 kB: 0.001 bits per pixel.
TEST(SessionWarning, ThePictureIsSaidToLookBadBeforeAnythingIsMade) {
    FitSession session{Targets()};
    fit::SourceMedia wide = StatedClip();
    wide.video.width = 1280;
    wide.video.height = 720;
    // With no audio there is nothing to leave out, so the warning must not suggest leaving it out.
    wide.audio.clear();
    session.StartReading(wide.path);
    session.SourceRead(wide);
    session.ChooseTarget("");
    // 0.1 MB is far too little for this picture, so the warning comes before anything is made.
    session.TypeSize("0.1", "MB", '.');
    const std::string warning = session.PictureWarning();
    EXPECT_EQ(warning.rfind("The picture will look blocky or smeared (SSIM about 0.", 0), 0U)
        << warning;
    EXPECT_NE(warning.find("a lower height"), std::string::npos) << warning;
    EXPECT_EQ(warning.find("audio"), std::string::npos) << "no audio to leave out: " << warning;
    EXPECT_NE(warning.find("You can still make the file."), std::string::npos) << warning;
    EXPECT_EQ(session.Blocked(), "") << "a warning, not a block";

    session.ChooseTarget("discord");
    // With the 20 MB limit the same picture has room enough, and the warning is gone.
    EXPECT_EQ(session.PictureWarning(), "");
}

TEST_F(SessionTest, ALimitTooSmallOffersToShrinkUntilItFits) {
    session.ChooseTarget("");
    session.TypeSize("150000", "B", '.'); // the stereo track alone at 128k takes 320 kB
    EXPECT_EQ(session.Preview().state, PreviewState::NothingFits);
    EXPECT_NE(session.Blocked().find("needs a limit of at least"), std::string::npos)
        << session.Blocked();
    // The offer names the audio rate at which the clip fits: 23 kbit/s over the clip's 20 s is
    // 57,500 B.
    EXPECT_EQ(session.ShrinkOffer(), "It fits with audio 1 at 23.0 kbit/s.");
    EXPECT_EQ(session.Shrunk(), "");

    // Accepting the offer turns the preview into a plan at that rate and moves the sentence from
    // the offer to Shrunk.
    session.SetShrink(true);
    EXPECT_EQ(session.Preview().state, PreviewState::Planned) << session.Preview().message;
    EXPECT_EQ(session.ShrinkOffer(), "");
    EXPECT_EQ(session.Shrunk(), "Made smaller to fit: audio 1 at 23.0 kbit/s.");
    EXPECT_EQ(session.Blocked(), "");
    ASSERT_TRUE(session.Preview().plan);
    EXPECT_EQ(session.Preview().plan->audio.at(0).bitsPerSecond, 23000);

    // A new video is asked afresh.
    session.SourceRead(StatedClip());
    // SourceRead alone, without StartReading, is enough to drop the accepted shrink.
    EXPECT_EQ(session.Preview().state, PreviewState::NothingFits);
}

TEST_F(SessionTest, AMadeFileThatLooksBadSaysSoInItsSentence) {
    session.ChooseTarget("discord");
    fit::JobResult done;
    done.end = fit::JobEnd::Fitted;
    done.outputBytes = 96'270;
    done.tries = {{35, 96'270, true}};
    // An SSIM of 0.612 gives the blocky sentence, with the changes that would help, instead of the
    // softer one.
    done.pictureSsim = 0.612;
    const ResultText text = session.Result(done, {});
    EXPECT_NE(text.summary.find(" The picture looks blocky or smeared (SSIM 0.612): a lower "
                                "height, a lower frame rate, a shorter cut or no audio "
                                "would help."),
              std::string::npos)
        << text.summary;
}

TEST_F(SessionTest, TheBudgetsPartsReadInPlainWords) {
    session.ChooseTarget("discord");
    const auto parts = session.PartTexts();
    ASSERT_EQ(parts.size(), kBudgetParts.size());
    // The default margin, as the window's box starts with it.
    EXPECT_EQ(session.Form().marginPercent, budget::kDefaultMarginPercent);
    // The default margin of 0.25 % of 20,000,000 B is 50,000 B, said as 50 kB.
    EXPECT_EQ(parts[3], "Kept free (margin): 50 kB (0.25 %)");
    EXPECT_EQ(session.RateText().rfind("Video: ", 0), 0U);
    EXPECT_NE(session.RateText().find(" at 960×540"), std::string::npos) << session.RateText();
    EXPECT_NE(session.RateDetails().find("bits per pixel"), std::string::npos);
    // The facts line joins the duration, shown size, frame rate, codec and file size with middle
    // dots.
    EXPECT_EQ(session.FactsText(), "0:20 long · 960×540 at 30 frames/s · H.264 · 100 MB");
}

TEST(SessionNotes, TheEnginesNotesAndTheShownSizeAreSaid) {
    // A phone clip stored landscape and shown portrait: the window names the
    // upright size it makes and says why, as --explain does.
    fit::SourceMedia turned = StatedClip();
    // Only the rotation changes, so the stored 960×540 is shown and made as 540×960.
    turned.video.rotationDegrees = 90;
    FitSession session{Targets()};
    session.StartReading("/videos/clip.mp4");
    session.SourceRead(turned);
    session.ChooseTarget("discord");
    EXPECT_NE(session.RateText().find(" at 540×960"), std::string::npos) << session.RateText();
    EXPECT_NE(session.FactsText().find(" · 540×960 at "), std::string::npos) << session.FactsText();
    const auto lines = session.Messages();
    // The note on the turned picture is a message but not a problem.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("The picture is shown turned", 0) == 0;
    }));
    EXPECT_FALSE(session.MessagesAreProblems());
}

} // namespace
} // namespace quillmere::fitwindow
