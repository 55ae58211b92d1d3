// ffprobe's JSON and packet listing read into the facts of a file. The JSON
// comes from real clips (fixtures/capture); rows edit one field of it to aim
// at what a reader gets wrong: "N/A", "0/0", a sign, a number of the wrong
// type. The listings are written here, packet by packet.

#include "probereading.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

namespace quillmere::fit {
namespace {

// A failing row is shown by its name, not its bytes.
template <typename Row>
requires requires(const Row& row) {
    // The constraint admits any row type with a name member. Rows whose name is a std::string and
    // rows whose name is a const char* both print this way.
    row.name;
}
// gtest finds PrintTo by argument-dependent lookup on the row's type, so it must stay in the rows'
// namespace.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

using budget::Rational;
using nlohmann::json;

json Fixture(const std::string& name) {
    // The directory comes from the QUILLMERE_FIT_FIXTURES macro. A missing file leaves the text
    // empty, and json::parse throws on empty input, so the test fails with an exception rather
    // than with wrong facts.
    std::ifstream file(std::string(QUILLMERE_FIT_FIXTURES) + "/" + name + ".json");
    std::stringstream text;
    text << file.rdbuf();
    return json::parse(text.str());
}

std::variant<StatedSource, ProbeError> Read(const std::string& name, const json& document) {
    // Edits are made on the json, so dump turns the edited document back into text, the form
    // ReadStatedSource takes.
    return ReadStatedSource(name, document.dump());
}

// The stated facts, with a test failure when there are none.
StatedSource Stated(const std::string& name, const json& document) {
    std::variant<StatedSource, ProbeError> read = Read(name, document);
    // ADD_FAILURE records the failure but does not stop the test. A default StatedSource is
    // returned, so the caller's own checks run and fail as well.
    if (const ProbeError* error = std::get_if<ProbeError>(&read)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    // Moves the facts out of the variant rather than copying them.
    return std::get<StatedSource>(std::move(read));
}

// Reads the fixture of the same name, so the media path in the facts is that name, e.g. "aac.mp4".
StatedSource Stated(const std::string& name) {
    return Stated(name, Fixture(name));
}

// `count` packets of `stream` from `start` s on, each `step` s long and of
// `size` bytes, as ffprobe lists them.
std::string Packets(int stream, int count, double start, double step, int size) {
    std::string listing;
    // Each line is stream,start,duration,size. For example, Packets(0, 2, 0, 0.04, 400) gives
    // "0,0.000000,0.040000,400" and "0,0.040000,0.040000,400".
    for (int i = 0; i < count; ++i) {
        char line[80];
        // Each start is computed as start + i x step rather than summed, so rounding in the double
        // does not build up from line to line. snprintf would cut any line longer than 79
        // characters.
        std::snprintf(line, sizeof line, "%d,%.6f,%.6f,%d\n", stream, start + i * step, step, size);
        listing += line;
    }
    return listing;
}

PacketTally Tally(const std::string& listing) {
    PacketTally tally;
    // The whole listing is fed at once and then finished, before the tally goes to
    // CompleteWithPackets.
    tally.Feed(listing);
    tally.Finish();
    return tally;
}

std::string Show(const Rational& value) {
    // A whole value prints as its numerator alone, other values as n/d, e.g. "25", "16/15" or
    // "309/100" for 3.09. The expected strings in the rows below are written in this form.
    return budget::ToDecimalString(value.Numerator()) +
           (value.IsWhole() ? "" : "/" + budget::ToDecimalString(value.Denominator()));
}

// --- the stated facts ---

TEST(StatedSourceTest, Mp4WithAac) {
    const StatedSource stated = Stated("aac.mp4");
    const SourceMedia& media = stated.media;
    EXPECT_EQ(media.path, "aac.mp4");
    EXPECT_EQ(media.formatName, "mov,mp4,m4a,3gp,3g2,mj2");
    // The later bit-rate check divides these 25395 bytes by the 2 s.
    EXPECT_EQ(media.fileBytes, 25395);
    EXPECT_EQ(media.durationSeconds, Rational(2));
    EXPECT_EQ(stated.startSeconds, Rational(0));
    EXPECT_EQ(media.video.index, 0);
    EXPECT_EQ(media.video.codec, "h264");
    EXPECT_EQ(media.video.width, 64);
    EXPECT_EQ(media.video.height, 48);
    EXPECT_EQ(media.video.sampleAspect, Rational(1));
    EXPECT_EQ(media.video.averageFrameRate, Rational(25));
    EXPECT_EQ(stated.videoRealRate, Rational(25));
    EXPECT_EQ(stated.videoDuration, Rational(2));
    ASSERT_EQ(media.audio.size(), 1U);
    const AudioStreamFacts& audio = media.audio[0];
    EXPECT_EQ(audio.index, 1);
    EXPECT_EQ(audio.audioIndex, 0);
    EXPECT_EQ(audio.codec, "aac");
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.channels, 1);
    EXPECT_EQ(audio.durationSeconds, Rational(2));
    // The stated rate is kept as read, 65029 bit/s, with no rounding.
    EXPECT_EQ(audio.statedBitsPerSecond, 65029);
    EXPECT_EQ(audio.language, "und");
    EXPECT_TRUE(media.others.empty());
}

// Durations come from the tracks' tags to the millisecond: 2.024 s for the file and the opus
// track, 2.023 s for the video and the aac track. Neither sound track states a bit rate.
TEST(StatedSourceTest, MatroskaTracksTakeTheirDurationTagsAndStateNoRates) {
    const StatedSource stated = Stated("opus-aac.mkv");
    const SourceMedia& media = stated.media;
    EXPECT_EQ(media.durationSeconds, Rational(2024, 1000));
    EXPECT_EQ(stated.videoDuration, Rational(2023, 1000));
    ASSERT_EQ(media.audio.size(), 2U);
    EXPECT_EQ(media.audio[0].index, 1);
    EXPECT_EQ(media.audio[0].audioIndex, 0);
    EXPECT_EQ(media.audio[0].codec, "opus");
    EXPECT_EQ(media.audio[0].sampleRate, 48000);
    EXPECT_EQ(media.audio[0].language, "eng");
    EXPECT_EQ(media.audio[0].durationSeconds, Rational(2024, 1000));
    EXPECT_FALSE(media.audio[0].statedBitsPerSecond);
    EXPECT_EQ(media.audio[1].index, 2);
    EXPECT_EQ(media.audio[1].audioIndex, 1);
    EXPECT_EQ(media.audio[1].codec, "aac");
    EXPECT_EQ(media.audio[1].language, "nld");
    EXPECT_EQ(media.audio[1].durationSeconds, Rational(2023, 1000));
    EXPECT_FALSE(media.audio[1].statedBitsPerSecond);
}

TEST(StatedSourceTest, WebmStartsBeforeZero) {
    const StatedSource stated = Stated("opus.webm");
    // The start is read exactly and may be negative: -7/1000 s.
    EXPECT_EQ(stated.startSeconds, Rational(-7, 1000));
    EXPECT_EQ(stated.media.video.codec, "vp8");
    ASSERT_EQ(stated.media.audio.size(), 1U);
    EXPECT_EQ(stated.media.audio[0].codec, "opus");
    // A track with no language tag reads as an empty language.
    EXPECT_EQ(stated.media.audio[0].language, "");
}

TEST(StatedSourceTest, StreamsBesideVideoAndSound) {
    json document = Fixture("opus-aac.mkv");
    json& streams = document["streams"];
    // Each appended stream carries few fields. The rows expect them in input order: an attached
    // picture is called "cover picture", a second real video stays "video", and an unknown type
    // becomes "data".
    streams.push_back({{"index", 3}, {"codec_type", "subtitle"}, {"codec_name", "ass"}});
    streams.push_back({{"index", 4},
                       {"codec_type", "video"},
                       {"codec_name", "mjpeg"},
                       {"disposition", {{"attached_pic", 1}}}});
    streams.push_back({{"index", 5}, {"codec_type", "video"}, {"codec_name", "h264"}});
    streams.push_back({{"index", 6}, {"codec_type", "attachment"}, {"codec_name", "ttf"}});
    streams.push_back({{"index", 7}, {"codec_type", "unknown"}});
    const StatedSource stated = Stated("opus-aac.mkv", document);
    const std::vector<OtherStreamFacts>& others = stated.media.others;
    ASSERT_EQ(others.size(), 5U);
    const std::pair<int, std::string> expected[] = {
        {3, "subtitle"}, {4, "cover picture"}, {5, "video"}, {6, "attachment"}, {7, "data"}};
    for (std::size_t i = 0; i < others.size(); ++i) {
        EXPECT_EQ(others[i].index, expected[i].first);
        EXPECT_EQ(others[i].kind, expected[i].second);
    }
    EXPECT_EQ(others[1].codec, "mjpeg");
    EXPECT_EQ(stated.media.video.index, 0); // the first video that is not a cover
}

TEST(StatedSourceTest, ChaptersAreCounted) {
    json document = Fixture("opus-aac.mkv");
    // One document is read three times, edited in between: no chapters key gives 0, a list of two
    // gives 2, a string gives 0.
    EXPECT_EQ(Stated("opus-aac.mkv", document).media.chapters, 0);
    document["chapters"] = json::array({{{"id", 1}}, {{"id", 2}}});
    EXPECT_EQ(Stated("opus-aac.mkv", document).media.chapters, 2);
    document["chapters"] = "two"; // not a list: none
    EXPECT_EQ(Stated("opus-aac.mkv", document).media.chapters, 0);
}

TEST(StatedSourceTest, CoverBeforeTheVideoIsPassedOver) {
    json document = Fixture("aac.mp4");
    // The fixture's video at index 0 is made a cover, so the hevc stream appended at index 2
    // becomes the video and the cover moves to the others.
    document["streams"][0]["disposition"]["attached_pic"] = 1;
    document["streams"].push_back({{"index", 2}, {"codec_type", "video"}, {"codec_name", "hevc"}});
    const StatedSource stated = Stated("aac.mp4", document);
    EXPECT_EQ(stated.media.video.index, 2);
    EXPECT_EQ(stated.media.video.codec, "hevc");
    ASSERT_EQ(stated.media.others.size(), 1U);
    EXPECT_EQ(stated.media.others[0].kind, "cover picture");
}

// edit changes the fixture's json before it is read. Both the failure kind and the exact message
// must match.
struct FailureRow {
    const char* name;
    const char* fixture;
    std::function<void(json&)> edit;
    ProbeFailure failure;
    std::string message;
};

std::string FailureName(const testing::TestParamInfo<FailureRow>& info) {
    return info.param.name;
}

class StatedFailureTest : public testing::TestWithParam<FailureRow> {};
TEST_P(StatedFailureTest, SaysWhatIsWrongWithTheFile) {
    json document = Fixture(GetParam().fixture);
    GetParam().edit(document);
    const std::variant<StatedSource, ProbeError> read = Read(GetParam().fixture, document);
    ASSERT_TRUE(std::holds_alternative<ProbeError>(read));
    EXPECT_EQ(std::get<ProbeError>(read).failure, GetParam().failure);
    EXPECT_EQ(std::get<ProbeError>(read).message, GetParam().message);
}

void Unchanged(json&) {}
std::function<void(json&)> SetDuration(json value) {
    // Captures the value by copy, so each row's lambda keeps its own duration.
    return [value](json& document) { document["format"]["duration"] = value; };
}

// The rows tell a file with no video at all (NotVideo) from one whose only picture is an attached
// cover (NoVideoStream). Removing codec_type from the video leaves only the sound, hence "holds
// only sound". A missing format is Unreadable, not NotVideo.
const FailureRow kStatedFailures[] = {
    {"WavHoldsOnlySound", "tone.wav", Unchanged, ProbeFailure::NotVideo,
     "\"tone.wav\" holds only sound, no video"},
    {"PngIsAPicture", "picture.png", Unchanged, ProbeFailure::NotVideo,
     "\"picture.png\" is a picture, not a video"},
    {"JpegByNameIsAPicture", "picture.png", [](json& d) { d["format"]["format_name"] = "image2"; },
     ProbeFailure::NotVideo, "\"picture.png\" is a picture, not a video"},
    {"Mp3CoverIsNoVideoStream", "cover.mp3", Unchanged, ProbeFailure::NoVideoStream,
     "\"cover.mp3\" holds no video stream: its only picture is an attached cover"},
    {"NoStreams", "aac.mp4", [](json& d) { d.erase("streams"); }, ProbeFailure::NotVideo,
     "\"aac.mp4\" holds no video"},
    {"StreamsNotAList", "aac.mp4",
     [](json& d) {
         // These braces make the json object {"index": 0}, not a list of streams, so "streams" is
         // present but not a list.
         d["streams"] = {{"index", 0}};
     },
     ProbeFailure::NotVideo, "\"aac.mp4\" holds no video"},
    {"VideoWithoutItsType", "aac.mp4", [](json& d) { d["streams"][0].erase("codec_type"); },
     ProbeFailure::NotVideo, "\"aac.mp4\" holds only sound, no video"},
    {"NoFormat", "aac.mp4", [](json& d) { d.erase("format"); }, ProbeFailure::Unreadable,
     "cannot read \"aac.mp4\": ffprobe described no format"},
    {"DurationZero", "aac.mp4", SetDuration("0.000000"), ProbeFailure::NoDuration,
     "\"aac.mp4\" lasts no time at all"},
    {"DurationNegative", "aac.mp4", SetDuration("-2.000000"), ProbeFailure::NoDuration,
     "\"aac.mp4\" lasts no time at all"},
};
INSTANTIATE_TEST_SUITE_P(Edits, StatedFailureTest, testing::ValuesIn(kStatedFailures), FailureName);

// A duration that is absent or does not read exactly is not stated: the
// packets' span is taken instead (a browser's WebM states none).
struct UnstatedDurationRow {
    std::string name;
    json duration; // null: the member is removed
};
class UnstatedDurationTest : public testing::TestWithParam<UnstatedDurationRow> {};
TEST_P(UnstatedDurationTest, IsTakenFromThePackets) {
    json document = Fixture("aac.mp4");
    // A row given nullptr builds a null json, and that is taken to mean the member is removed.
    if (GetParam().duration.is_null()) {
        document["format"].erase("duration");
    } else {
        document["format"]["duration"] = GetParam().duration;
    }
    StatedSource stated = Stated("aac.mp4", document);
    // The flag is already set after reading alone. The figure itself comes only once the packets
    // are tallied.
    EXPECT_TRUE(stated.media.durationFromPackets);
    const ProbeResult result = CompleteWithPackets(
        std::move(stated), Tally(Packets(0, 75, 0, 0.04, 400) + Packets(1, 130, 0.1, 0.023, 100)));
    ASSERT_TRUE(result.HasValue()) << result.Error().message;
    // From the first packet to the sound's last end, 0.1 + 130 x 0.023.
    EXPECT_EQ(result->durationSeconds, Rational(309, 100)) << Show(result->durationSeconds);
    EXPECT_TRUE(result->durationFromPackets);
}
// Each row is a duration the reader must not take as exact: a JSON number, an exponent, a unit, or
// ten fraction digits.
INSTANTIATE_TEST_SUITE_P(Edits, UnstatedDurationTest,
                         testing::ValuesIn(std::vector<UnstatedDurationRow>{
                             {"Absent", nullptr},
                             {"NotAvailable", "N/A"},
                             {"AsJsonNumber", 2.0},
                             {"WithExponent", "2e3"},
                             {"WithUnit", "2.0s"},
                             {"OfTenFractionDigits", "2.0000000001"},
                         }),
                         [](const testing::TestParamInfo<UnstatedDurationRow>& row) {
                             return row.param.name;
                         });

TEST(CompleteWithPacketsTest, NoStatedDurationAndNoTimesIsNoDuration) {
    json document = Fixture("opus.webm");
    document["format"].erase("duration");
    // With no stated duration and only N/A times, there is nothing to measure, so the result is
    // NoDuration rather than a span of zero.
    const ProbeResult result =
        CompleteWithPackets(Stated("opus.webm", document), Tally("0,N/A,N/A,400\n1,N/A,N/A,50\n"));
    ASSERT_FALSE(result.HasValue());
    EXPECT_EQ(result.Error().failure, ProbeFailure::NoDuration);
    EXPECT_NE(result.Error().message.find("does not state how long it lasts"), std::string::npos);
}

TEST(StatedSourceTest, TextThatIsNoDescriptionIsUnreadable) {
    // Empty text, an unclosed object, an array, a string, a format that is a number, and text left
    // over after an object must all be Unreadable.
    for (const char* text : {"", "{", "[]", "\"text\"", "{\"format\": 3}", "{\"a\":1}{"}) {
        const std::variant<StatedSource, ProbeError> read = ReadStatedSource("x.mkv", text);
        ASSERT_TRUE(std::holds_alternative<ProbeError>(read)) << text;
        EXPECT_EQ(std::get<ProbeError>(read).failure, ProbeFailure::Unreadable) << text;
    }
}

// Rates and aspects of the video stream; nullptr removes the field.
struct VideoRow {
    const char* name;
    // The first three are ffprobe's strings, or nullptr to remove the field. The expected two are
    // in Show's form.
    const char* sampleAspect;
    const char* averageRate;
    const char* realRate;
    const char* expectedAspect;
    const char* expectedAverage;
};

std::string VideoName(const testing::TestParamInfo<VideoRow>& info) {
    return info.param.name;
}

void SetOrErase(json& object, const char* key, const char* value) {
    // Removing an absent key leaves the object as it was. Assigning through [] adds the key when
    // it is absent.
    if (value == nullptr) {
        object.erase(key);
    } else {
        object[key] = value;
    }
}

class VideoRateTest : public testing::TestWithParam<VideoRow> {};
TEST_P(VideoRateTest, ReadsRatesAndAspectsStrictly) {
    json document = Fixture("aac.mp4");
    json& video = document["streams"][0];
    // Only the video stream's three fields change. The real rate is the fallback the rows expect
    // when the average cannot be read.
    SetOrErase(video, "sample_aspect_ratio", GetParam().sampleAspect);
    SetOrErase(video, "avg_frame_rate", GetParam().averageRate);
    SetOrErase(video, "r_frame_rate", GetParam().realRate);
    const StatedSource stated = Stated("aac.mp4", document);
    EXPECT_EQ(Show(stated.media.video.sampleAspect), GetParam().expectedAspect);
    EXPECT_EQ(Show(stated.media.video.averageFrameRate), GetParam().expectedAverage);
}
// An aspect is read only as n:d with a non-zero d and is reduced, so 64:60 gives 16/15. An
// unreadable or 0:1 aspect gives square pixels. An average that is 0/0, absent, signed, spaced,
// past 32 bits or N/A falls back to r_frame_rate. With both at 0/0 the rate is 0.
const VideoRow kVideoRows[] = {
    {"SquarePixels", "1:1", "25/1", "25/1", "1", "25"},
    {"UnknownAspectIsSquare", "0:1", "25/1", "25/1", "1", "25"},
    {"AbsentAspectIsSquare", nullptr, "25/1", "25/1", "1", "25"},
    {"AnamorphicAspect", "16:15", "25/1", "25/1", "16/15", "25"},
    {"AspectReduced", "64:60", "25/1", "25/1", "16/15", "25"},
    {"AspectWithSlashIsNotRead", "16/15", "25/1", "25/1", "1", "25"},
    {"AspectWithZeroBelow", "16:0", "25/1", "25/1", "1", "25"},
    {"NtscRate", "1:1", "30000/1001", "30000/1001", "1", "30000/1001"},
    {"UnknownAverageTakesRealRate", "1:1", "0/0", "24/1", "1", "24"},
    {"AbsentAverageTakesRealRate", "1:1", nullptr, "24000/1001", "1", "24000/1001"},
    {"SignedAverageIsNotRead", "1:1", "-25/1", "24/1", "1", "24"},
    {"AverageWithBlanksIsNotRead", "1:1", "25 / 1", "24/1", "1", "24"},
    {"AverageBeyond32Bits", "1:1", "4294967296/1", "24/1", "1", "24"},
    {"AverageNotAvailable", "1:1", "N/A", "24/1", "1", "24"},
    {"NoRateStated", "1:1", "0/0", "0/0", "1", "0"},
};
INSTANTIATE_TEST_SUITE_P(Edits, VideoRateTest, testing::ValuesIn(kVideoRows), VideoName);

// An audio track's duration and stated rate; nullptr removes the field.
struct AudioRow {
    const char* name;
    const char* duration;
    const char* durationTag;
    // Held as json, so a row can give a string, a number or null (removed).
    json bitRate;
    const char* expectedDuration;
    std::optional<std::int64_t> expectedBitRate;
};

std::string AudioName(const testing::TestParamInfo<AudioRow>& info) {
    return info.param.name;
}

class AudioTrackTest : public testing::TestWithParam<AudioRow> {};
TEST_P(AudioTrackTest, TakesItsOwnDurationElseTheFiles) {
    json document = Fixture("aac.mp4");
    // The file's duration is set to 3 s, so rows that fall back to it show "3".
    document["format"]["duration"] = "3.000000";
    json& audio = document["streams"][1];
    SetOrErase(audio, "duration", GetParam().duration);
    SetOrErase(audio["tags"], "DURATION", GetParam().durationTag);
    if (GetParam().bitRate.is_null()) {
        audio.erase("bit_rate");
    } else {
        audio["bit_rate"] = GetParam().bitRate;
    }
    const StatedSource stated = Stated("aac.mp4", document);
    ASSERT_EQ(stated.media.audio.size(), 1U);
    EXPECT_EQ(Show(stated.media.audio[0].durationSeconds), GetParam().expectedDuration);
    EXPECT_EQ(stated.media.audio[0].statedBitsPerSecond, GetParam().expectedBitRate);
}
// The stream's own duration wins over the DURATION tag, and zero falls back to the file's 3 s. A
// tag reads as h:mm:ss with an optional fraction: 01:02:03.5 is 3600 + 120 + 3.5 = 3723.5 s, shown
// 7447/2. A tag that is one-digit, lacks hours, has 60 minutes or seconds, or ends in a point
// falls back. A rate reads from "64000" or 128000, but not from "N/A", "128k" or -1.
const AudioRow kAudioRows[] = {
    {"OwnDuration", "1.500000", nullptr, "64000", "3/2", 64000},
    {"DurationBeforeTag", "1.500000", "00:00:01.250000000", "64000", "3/2", 64000},
    {"TagWithoutDuration", nullptr, "00:00:01.250000000", nullptr, "5/4", std::nullopt},
    {"TagWithHours", nullptr, "01:02:03.5", nullptr, "7447/2", std::nullopt},
    {"TagOfWholeSeconds", nullptr, "00:00:02", nullptr, "2", std::nullopt},
    {"TagWithOneDigitMinutes", nullptr, "0:1:02", nullptr, "3", std::nullopt},
    {"TagOfSixtyMinutes", nullptr, "00:60:00", nullptr, "3", std::nullopt},
    {"TagOfSixtySeconds", nullptr, "00:00:60.0", nullptr, "3", std::nullopt},
    {"TagWithoutHours", nullptr, "01:02.5", nullptr, "3", std::nullopt},
    {"TagEndingInAPoint", nullptr, "00:00:02.", nullptr, "3", std::nullopt},
    {"ZeroDurationTakesTheFiles", "0.000000", nullptr, nullptr, "3", std::nullopt},
    {"NothingStated", nullptr, nullptr, nullptr, "3", std::nullopt},
    {"RateNotAvailable", nullptr, nullptr, "N/A", "3", std::nullopt},
    {"RateAsJsonNumber", nullptr, nullptr, 128000, "3", 128000},
    {"RateWithUnit", nullptr, nullptr, "128k", "3", std::nullopt},
    {"RateNegative", nullptr, nullptr, -1, "3", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Edits, AudioTrackTest, testing::ValuesIn(kAudioRows), AudioName);

// --- completed with the packets ---

TEST(CompleteWithPacketsTest, Mp4VideoAndSoundMeasured) {
    // 50 video packets of 400 bytes and 0.04 s give 20000 bytes over 2 s, 25 frames/s. 88 sound
    // packets of 100 bytes, starting one packet before zero, give 8800 bytes, and 8800 x 8 / 2 =
    // 35200 bit/s.
    const PacketTally tally =
        Tally(Packets(0, 50, 0, 0.04, 400) + Packets(1, 88, -0.023220, 0.023220, 100));
    const ProbeResult result = CompleteWithPackets(Stated("aac.mp4"), tally);
    ASSERT_TRUE(result.HasValue()) << result.Error().message;
    EXPECT_EQ(result->video.frames, 50);
    EXPECT_EQ(result->video.bytes, 20000);
    EXPECT_EQ(result->video.durationSeconds, Rational(2));
    EXPECT_EQ(result->video.averageFrameRate, Rational(25));
    EXPECT_FALSE(result->video.variableFrameRate);
    ASSERT_EQ(result->audio.size(), 1U);
    EXPECT_EQ(result->audio[0].packets, 88);
    EXPECT_EQ(result->audio[0].bytes, 8800);
    EXPECT_EQ(result->audio[0].bitsPerSecond, Rational(35200)); // over its own 2 s
    // The file's rate is its bytes over its stated duration: 25395 x 8 / 2 = 101580 bit/s.
    EXPECT_EQ(result->BitsPerSecond(), Rational(25395 * 8, 2));
}

TEST(CompleteWithPacketsTest, MatroskaSoundRatesAreMeasuredOverTheirTracks) {
    // Each sound track's bits go over its own tagged duration: opus has 101 x 50 x 8 = 40400 bits
    // over 2.024 s, and aac has 87 x 60 x 8 = 41760 over 2.023 s.
    const PacketTally tally =
        Tally(Packets(0, 50, 0.023, 0.04, 400) + Packets(1, 101, 0.009, 0.02, 50) +
              Packets(2, 87, 0, 0.023, 60));
    const ProbeResult result = CompleteWithPackets(Stated("opus-aac.mkv"), tally);
    ASSERT_TRUE(result.HasValue()) << result.Error().message;
    ASSERT_EQ(result->audio.size(), 2U);
    EXPECT_EQ(result->audio[0].bitsPerSecond, Rational(101 * 50 * 8 * 1000, 2024));
    EXPECT_EQ(result->audio[1].bitsPerSecond, Rational(87 * 60 * 8 * 1000, 2023));
}

TEST(CompleteWithPacketsTest, WithoutTimesTheVideoLastsAsStated) {
    std::string listing;
    // Every packet lacks times, so the expected duration is the video stream's own stated 1.96 s,
    // not one measured from packets.
    for (int i = 0; i < 50; ++i) {
        listing += "0,N/A,N/A,10\n1,N/A,N/A,10\n";
    }
    json document = Fixture("aac.mp4");
    document["streams"][0]["duration"] = "1.960000";
    const ProbeResult result = CompleteWithPackets(Stated("aac.mp4", document), Tally(listing));
    ASSERT_TRUE(result.HasValue()) << result.Error().message;
    EXPECT_EQ(result->video.durationSeconds, Rational(196, 100));
}

// The frame rate judged variable or not.
struct RateRow {
    // fixture and edit give the stated facts, and listing gives the packets. variable is the
    // judgement expected from their disagreement.
    const char* name;
    const char* fixture;
    std::function<void(json&)> edit;
    std::string listing;
    bool variable;
};

std::string RateName(const testing::TestParamInfo<RateRow>& info) {
    return info.param.name;
}

// As a Matroska file lists them: every duration is the track's default.
std::string MatroskaVfrListing() {
    // 60 frames at 1/30 s cover 0 to 2 s, then 20 frames 0.1 s apart run from 2.0 to 3.9 s. Each
    // of these states 0.033 s, so the last ends at 3.933 s.
    std::string listing = Packets(0, 60, 0, 1.0 / 30, 100);
    for (int i = 0; i < 20; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "0,%.6f,0.033000,100\n", 2.0 + i * 0.1);
        listing += line;
    }
    return listing;
}

std::string NoTimes(int frames) {
    // Video frames with N/A times, then 80 sound packets of 0.025 s, which give 2 s of sound.
    std::string listing;
    for (int i = 0; i < frames; ++i) {
        listing += "0,N/A,N/A,100\n";
    }
    return listing + Packets(1, 80, 0, 0.025, 50);
}

class FrameRateTest : public testing::TestWithParam<RateRow> {};
TEST_P(FrameRateTest, VariableWhenCountAndRatesDisagree) {
    json document = Fixture(GetParam().fixture);
    GetParam().edit(document);
    const ProbeResult result =
        CompleteWithPackets(Stated(GetParam().fixture, document), Tally(GetParam().listing));
    ASSERT_TRUE(result.HasValue()) << result.Error().message;
    EXPECT_EQ(result->video.variableFrameRate, GetParam().variable);
}
// aac.mp4 states 25 frames/s over 2 s, so 50 frames are expected: 49 passes, while 48 or 52 is
// variable. A real rate of 50 against an average of 25 is taken as fields. 25.25 is 1 % from 25
// and passes; 25.26 is just over and is variable.
const RateRow kRateRows[] = {
    // 80 frames over 3.933 s that state 30 frames a second.
    {"MatroskaCountsFewerFramesThanItsRate", "vfr.mkv", Unchanged, MatroskaVfrListing(), true},
    // The mp4 reader states 80 frames over the duration, but every timestamp
    // fits 30 a second.
    {"Mp4AverageApartFromItsRealRate", "vfr.mp4", Unchanged,
     Packets(0, 60, 0, 1.0 / 30, 100) + Packets(0, 19, 2.0, 0.1, 100) +
         Packets(0, 1, 3.9, 1.0 / 30, 100),
     true},
    {"ConstantRate", "aac.mp4", Unchanged, Packets(0, 50, 0, 0.04, 100), false},
    {"FieldRateTwiceTheFrameRate", "aac.mp4",
     [](json& d) { d["streams"][0]["r_frame_rate"] = "50/1"; }, Packets(0, 50, 0, 0.04, 100),
     false},
    {"RealRateOnePercentApart", "aac.mp4",
     [](json& d) { d["streams"][0]["r_frame_rate"] = "2525/100"; }, Packets(0, 50, 0, 0.04, 100),
     false},
    {"RealRateMoreThanOnePercentApart", "aac.mp4",
     [](json& d) { d["streams"][0]["r_frame_rate"] = "2526/100"; }, Packets(0, 50, 0, 0.04, 100),
     true},
    {"OneFrameShortOfTheStatedSpan", "aac.mp4", Unchanged, NoTimes(49), false},
    {"TwoFramesShortOfTheStatedSpan", "aac.mp4", Unchanged, NoTimes(48), true},
    {"TwoFramesOverTheStatedSpan", "aac.mp4", Unchanged, NoTimes(52), true},
};
INSTANTIATE_TEST_SUITE_P(Listings, FrameRateTest, testing::ValuesIn(kRateRows), RateName);

TEST(CompleteWithPacketsTest, VariableRateKeepsBothFigures) {
    // Both figures are kept: the stated 30 frames/s beside 80 counted frames over 3.933 s, about
    // 20.3 a second.
    const ProbeResult result = CompleteWithPackets(Stated("vfr.mkv"), Tally(MatroskaVfrListing()));
    ASSERT_TRUE(result.HasValue()) << result.Error().message;
    EXPECT_TRUE(result->video.variableFrameRate);
    EXPECT_EQ(result->video.frames, 80);
    EXPECT_EQ(result->video.averageFrameRate, Rational(30));
    EXPECT_EQ(result->video.durationSeconds, Rational(3933, 1000));
}

// Packets that end short of the stated duration.
struct EndRow {
    // start and duration are written into the format as strings. videoEnd and audioEnd are where
    // each stream's last packet ends.
    const char* name;
    const char* start;
    const char* duration;
    double videoEnd;
    double audioEnd;
    bool truncated;
};

std::string EndName(const testing::TestParamInfo<EndRow>& info) {
    return info.param.name;
}

class TruncationTest : public testing::TestWithParam<EndRow> {};
TEST_P(TruncationTest, CutShortWhenEveryStreamEndsWellBeforeTheStatedEnd) {
    json document = Fixture("aac.mp4");
    document["format"]["start_time"] = GetParam().start;
    document["format"]["duration"] = GetParam().duration;
    const double start = std::stod(GetParam().start);
    // One packet from the start to each stream's end.
    const std::string listing = Packets(0, 1, start, GetParam().videoEnd - start, 100) +
                                Packets(0, 1, start, 0.04, 100) +
                                Packets(1, 1, start, GetParam().audioEnd - start, 100);
    const ProbeResult result = CompleteWithPackets(Stated("aac.mp4", document), Tally(listing));
    // Only a Truncated error counts as cut short. Any other error, or a result, counts as not.
    EXPECT_EQ(!result.HasValue() && result.Error().failure == ProbeFailure::Truncated,
              GetParam().truncated)
        << (result.HasValue() ? "read" : result.Error().message);
}
// One stream reaching the end is enough. The rows allow 0.5 s short of a 2 s file and 10 s, 1 %,
// short of a 1000 s one: 1.49 is 0.51 short and 989.9 is 10.1 short, so both are cut. The end is
// start + duration: 12 s for a start of 10, 1.4 s for a start of -0.6.
const EndRow kEnds[] = {
    {"EndsAtTheStatedEnd", "0.000000", "2.000000", 2.0, 2.0, false},
    {"HalfASecondShort", "0.000000", "2.000000", 1.5, 1.5, false},
    {"MoreThanHalfASecondShort", "0.000000", "2.000000", 1.49, 1.49, true},
    {"SoundCarriesOnPastTheVideo", "0.000000", "2.000000", 1.0, 2.0, false},
    {"VideoCarriesOnPastTheSound", "0.000000", "2.000000", 2.0, 1.0, false},
    {"OnePercentOfALongFilmShort", "0.000000", "1000.000000", 990.0, 990.0, false},
    {"MoreThanOnePercentShort", "0.000000", "1000.000000", 989.9, 989.9, true},
    {"LateStartMovesTheEnd", "10.000000", "2.000000", 12.0, 12.0, false},
    {"LateStartCutShort", "10.000000", "2.000000", 11.0, 11.0, true},
    {"EarlyStartIsCounted", "-0.600000", "2.000000", 1.4, 1.4, false},
};
INSTANTIATE_TEST_SUITE_P(Ends, TruncationTest, testing::ValuesIn(kEnds), EndName);

TEST(CompleteWithPacketsTest, CutShortSaysWhereThePacketsEnd) {
    // 37 video packets of 0.04 s end at 1.48 s, and 60 sound packets of 0.02322 s end at 1.3932 s.
    // The later end, 1.48 s, is 0.52 s short of 2 s, and both figures are shown to two decimals.
    const ProbeResult result = CompleteWithPackets(
        Stated("aac.mp4"), Tally(Packets(0, 37, 0, 0.04, 100) + Packets(1, 60, 0, 0.02322, 10)));
    ASSERT_FALSE(result.HasValue());
    EXPECT_EQ(result.Error().failure, ProbeFailure::Truncated);
    EXPECT_EQ(result.Error().message,
              "\"aac.mp4\" is cut short: its packets end at 1.48 s of the 2.00 s it states");
}

TEST(CompleteWithPacketsTest, FailuresOfTheListing) {
    json silent = Fixture("aac.mp4");
    // Erasing streams[1] drops the sound and leaves video only.
    silent["streams"].erase(1);
    // A listing with no video packets, even an empty one, is Truncated. A lone frame is a single
    // picture only when there is no sound. A line of fewer than 4 fields is Unreadable, quoted
    // with its line number counted from 1.
    const struct {
        const char* name;
        StatedSource stated;
        std::string listing;
        ProbeFailure failure;
        std::string message;
    } rows[] = {
        {"NoVideoPackets", Stated("aac.mp4"), Packets(1, 88, 0, 0.02322, 10),
         ProbeFailure::Truncated, "\"aac.mp4\" is cut short: it holds no video frames"},
        {"NothingListed", Stated("aac.mp4"), "", ProbeFailure::Truncated,
         "\"aac.mp4\" is cut short: it holds no video frames"},
        {"OneFrameWithoutSound", Stated("aac.mp4", silent), Packets(0, 1, 0, 2, 10),
         ProbeFailure::NotVideo, "\"aac.mp4\" is a single picture, not a video"},
        {"MalformedListing", Stated("aac.mp4"), "0,0.0,0.04,10\n0,10\n", ProbeFailure::Unreadable,
         "cannot read the packets of \"aac.mp4\": line 2 of the packet listing (\"0,10\") has "
         "fewer than 4 fields"},
    };
    for (const auto& row : rows) {
        const ProbeResult result = CompleteWithPackets(row.stated, Tally(row.listing));
        ASSERT_FALSE(result.HasValue()) << row.name;
        EXPECT_EQ(result.Error().failure, row.failure) << row.name;
        EXPECT_EQ(result.Error().message, row.message) << row.name;
    }
}

TEST(CompleteWithPacketsTest, OneFrameWithSoundIsAVideo) {
    // A still picture shown over a song: worth encoding.
    const ProbeResult result = CompleteWithPackets(
        Stated("aac.mp4"), Tally(Packets(0, 1, 0, 2, 10) + Packets(1, 1, 0, 2, 10)));
    ASSERT_TRUE(result.HasValue()) << result.Error().message;
    EXPECT_EQ(result->video.frames, 1);
}

// --- ffprobe's own failures ---

TEST(ProberFailedTest, LastLineIsTheReason) {
    // The reason is the last non-blank line, without its "file:name: " or "name: " prefix and a
    // trailing \r. In parentheses comes the text of the last line with a bracketed tag, when there
    // is one. Blank or empty stderr gives "ffprobe failed". Every case is Unreadable.
    const struct {
        const char* stderrText;
        const char* message;
    } rows[] = {
        {"file:x.mp4: No such file or directory\n",
         "cannot read \"x.mp4\": No such file or directory"},
        {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5606b5d32880] moov atom not found\n"
         "file:x.mp4: Invalid data found when processing input\n",
         "cannot read \"x.mp4\": Invalid data found when processing input (moov atom not found)"},
        {"[matroska,webm @ 0x55a979b001c0] EBML header parsing failed\n"
         "[matroska,webm @ 0x55a979b001c0] Something else\n"
         "file:x.mp4: Invalid data found when processing input\n",
         "cannot read \"x.mp4\": Invalid data found when processing input (Something else)"},
        {"Some note\nfile:x.mp4: Invalid data found when processing input\n",
         "cannot read \"x.mp4\": Invalid data found when processing input"},
        {"\n\n", "cannot read \"x.mp4\": ffprobe failed"},
        {"x.mp4: Permission denied\r\n\n", "cannot read \"x.mp4\": Permission denied"},
        {"", "cannot read \"x.mp4\": ffprobe failed"},
    };
    for (const auto& row : rows) {
        const ProbeError error = ProberFailed("x.mp4", row.stderrText);
        EXPECT_EQ(error.failure, ProbeFailure::Unreadable);
        EXPECT_EQ(error.message, row.message);
    }
}

} // namespace
} // namespace quillmere::fit
