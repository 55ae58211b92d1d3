// The command line as a whole: which words go together, what is printed
// where, and the exit status.

#include "answernotes.h"
#include "calcprogram.h"
#include "calcwords.h"
#include "quantitytext.h"
#include "targetbudget.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillmere::cli {
namespace {

// What one run of the program produced: its exit status and everything it wrote to stdout and
// stderr.
struct CalcRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the command line in process through RunCalc, with string streams in place of stdout and
// stderr. The arguments do not include a program name. QUILLMERE_SOURCE_TARGETS is passed as the
// last argument on every run, so the rows that use --target all depend on what it supplies.
CalcRun Calc(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    // RunCalc returns its status rather than exiting, so every row runs inside the same test
    // process.
    const int status = RunCalc(arguments, out, err, {QUILLMERE_SOURCE_TARGETS});
    return {status, out.str(), err.str()};
}

// One table case: the arguments, plus the exact status, stdout and stderr they must give. An empty
// expected string means that stream must stay empty.
struct Row {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
};

// The lines after an answer in the target form.
// The encoders' measured miss, as the answers name it: the figure is the
// benchmark's, so the texts are checked to carry it, whatever it is.
const std::string kMiss = DecimalText(budget::kMeasuredEncoderMissPercent);
// Printed after a target-form answer when --margin is not given. It is built from
// MeasuredMissText, so the rows follow whatever figure that constant names.
const std::string kDefaultMargin =
    "margin: 0.25% of the limit by default, room for the encoders' miss (" + MeasuredMissText() +
    ")\n";
// Follows a margin line when the given margin is smaller than the measured miss. The rows write
// the start of that line themselves, as in "margin: 0% ".
const std::string kBelowMiss = "leaves less room than the encoders' miss may need (" +
                               MeasuredMissText() + "): the file may come out over the limit\n";
// Printed whenever no --container is given, because the answer then counts no container overhead.
const std::string kNoContainer = "no container overhead counted: give --container\n";
// Both notes, margin first, for target-form answers that give neither --margin nor --container.
const std::string kBothNotes = kDefaultMargin + kNoContainer;

// Exit 0 comes with an answer on stdout. Exit 1 comes with "not possible" on stdout or "nothing
// fits" on stderr. Exit 2 comes with a refused argument on stderr. The Explain row's budget:
// 10000000 B less the 200000 margin, 960000 of audio (128 kbit/s × 60 s / 8) and 100000 of extras
// leaves 8740000 B. 1165 kbit/s × 60 s / 8 is 8737500 B, leaving 2500 B unused, because 1166 would
// need 8745000 B. In NothingFits, 1MB less 0.25% is 997500 B, and 320 kbit/s of audio for 60 s
// already takes 2400000 B.
const Row kRows[] = {
    {"WindowFormOpeningState",
     {"--length", "90", "--size", "710", "--format", "divx4", "--audio", "96"},
     0,
     "1007 kbps\n",
     ""},
    {"WindowDefaultsAreItsOpeningState", {"--length", "90", "--size", "710"}, 0, "1007 kbps\n", ""},
    {"NegativeValues", {"--length", "-90", "--size=-710"}, 0, "1007 kbps\n", ""},
    {"HexadecimalAsTheSpinBoxReadsIt", {"--length", "$5A", "--size", "710"}, 0, "1007 kbps\n", ""},
    {"CdPresetTimesCount", {"--length", "90", "--cd", "710x2"}, 0, "2110 kbps\n", ""},
    {"CdProductBeyond32BitsReadsAsZero",
     {"--length", "90", "--cd", "710x3100000"},
     1,
     "not possible\n",
     ""},
    {"NoAudioSvcd",
     {"--length", "90", "--size", "710", "--format", "svcd", "--no-audio"},
     0,
     "1054 kbps\n",
     ""},
    {"ZeroLengthNotPossible", {"--length", "0", "--size", "710"}, 1, "not possible\n", ""},
    {"WindowJson",
     {"--length", "90", "--size", "710", "--json"},
     0,
     "{\n  \"result\": \"1007 kbps\",\n  \"kbps\": 1007\n}\n",
     ""},
    {"FractionIsAnError",
     {"--length", "90.5", "--size", "710"},
     2,
     "",
     "quillmere-calc: --length: \"90.5\" is not a whole number of minutes from -2147483648 to "
     "2147483647\n"},
    {"BeyondThirtyTwoBitsIsAnError",
     {"--length", "90", "--size", "2147483648"},
     2,
     "",
     "quillmere-calc: --size: \"2147483648\" is not a whole number of MB from -2147483648 to "
     "2147483647\n"},
    {"UnknownAudioRate",
     {"--length", "90", "--size", "710", "--audio", "100"},
     2,
     "",
     "quillmere-calc: --audio: \"100\" is not one of the window's audio rates: 56, 64, 96, 112, "
     "128, 160, 192, 224, 256 or 320\n"},
    {"UnknownFormat",
     {"--length", "90", "--size", "710", "--format", "mp4"},
     2,
     "",
     "quillmere-calc: --format: \"mp4\" is not a format: expected divx3, divx4, vcd, svcd or "
     "xvcd\n"},
    {"UnknownCd",
     {"--length", "90", "--cd", "700x1"},
     2,
     "",
     "quillmere-calc: --cd: \"700x1\" is not a CD preset and count: expected 650, 710, 745 or "
     "810, \"x\" and a whole number, as in 710x2\n"},
    {"SizeAndCd",
     {"--length", "90", "--size", "710", "--cd", "710x1"},
     2,
     "",
     "quillmere-calc: --size excludes --cd\nTry 'quillmere-calc --help' for the words it takes.\n"},
    {"AudioAndNoAudio",
     {"--length", "90", "--size", "710", "--audio", "96", "--no-audio"},
     2,
     "",
     "quillmere-calc: --audio excludes --no-audio\nTry 'quillmere-calc --help' for the words it "
     "takes.\n"},
    {"FormsMixed",
     {"--length", "90", "--limit", "10MiB"},
     2,
     "",
     "quillmere-calc: --length belongs to the window form and --limit to the target form; use "
     "the words of one form (the target form says --duration for --length)\n"},
    {"FormsMixedTheOtherWay",
     {"--length", "90", "--size", "700", "--audio-track", "128k"},
     2,
     "",
     "quillmere-calc: --length belongs to the window form and --audio-track to the target form; "
     "use the words of one form (the window form says --audio for --audio-track)\n"},
    {"TargetExample",
     {"--duration", "1:30", "--limit", "10MiB", "--audio-track", "128k", "--container", "mp4",
      "--fps", "30"},
     0,
     "790 kbit/s\n" + kDefaultMargin,
     ""},
    {"NamedTarget",
     {"--duration", "60", "--target", "discord"},
     0,
     "2660 kbit/s\n" + kBothNotes,
     ""},
    {"UnknownTarget",
     {"--duration", "60", "--target", "myspace"},
     2,
     "",
     "quillmere-calc: --target: \"myspace\" is no named target; --list-targets shows them\n"},
    {"NoFrameRateGuessed",
     {"--duration", "60", "--limit", "10MB", "--container", "mkv"},
     2,
     "",
     "quillmere-calc: --container mkv counts video frames: give --fps, or the duration as "
     "FRAMES@FPS (no frame rate is guessed)\n"},
    {"FrameRateFromDuration",
     {"--duration", "1500@25", "--limit", "10MB", "--container", "mkv"},
     0,
     "1327 kbit/s\n" + kDefaultMargin,
     ""},
    {"DisagreeingFrameRates",
     {"--duration", "1500@25", "--fps", "30", "--limit", "10MB"},
     2,
     "",
     "quillmere-calc: --fps 30 differs from the frame rate in --duration 1500@25\n"},
    {"NothingFits",
     {"--duration", "60", "--limit", "1MB", "--audio-track", "320k"},
     1,
     "",
     "quillmere-calc: nothing fits: the audio, extras and overhead take 2400000 B of the 997500 "
     "B that the limit less the margin leaves\n"},
    {"SizeAtARate",
     {"--duration", "90", "--video-rate", "800k", "--audio-track", "128k"},
     0,
     "10440000 B (9.96 MiB, 10.44 MB)\n" + kNoContainer,
     ""},
    {"LongestThatFits",
     {"--limit", "25MB", "--video-rate", "800k", "--audio-track", "128k"},
     0,
     "0:03:34.978\n" + kBothNotes,
     ""},
    // 800 + (9975000 - 11000000) x 8 / 100 s = 718 (the ratio gives 725), less 4 of room.
    {"NextTry",
     {"--duration", "100", "--limit", "10MB", "--used", "800k", "--actual", "11MB"},
     0,
     "714 kbit/s\n" + kBothNotes,
     ""},
    // 800 + 975000 x 8 / 100 s = 878, less 4 of room: above the used rate.
    {"EncodeThatFitsGivesACloserTry",
     {"--duration", "100", "--limit", "10MB", "--used", "800k", "--actual", "9MB"},
     0,
     "874 kbit/s for a closer try\n"
     "the encode at 800 kbit/s already fits: 9000000 B of the 10000000 B limit\n" +
         kBothNotes,
     ""},
    // Within the margin: the gap points down, and the file is kept.
    {"EncodeThatFitsIsKept",
     {"--duration", "100", "--limit", "10MB", "--used", "800k", "--actual", "9980000B", "--ffmpeg",
      "--container", "mpeg-ts", "--fps", "25"},
     0,
     "800 kbit/s: keep the encode\n"
     "the encode at 800 kbit/s already fits: 9980000 B of the 10000000 B limit\n" +
         kDefaultMargin,
     ""},
    {"EncodeThatFitsInJson",
     {"--duration", "100", "--limit", "10MB", "--used", "800k", "--actual", "9975000B", "--json",
      "--container", "none"},
     0,
     "{\n  \"limit_bytes\": 10000000,\n  \"limit\": \"10MB\",\n  \"margin_percent\": 0.25,\n"
     "  \"margin_default\": true,\n  \"margin_needed_percent\": " +
         kMiss +
         ",\n"
         "  \"margin_bytes\": 25000,\n  \"audio_bytes\": 0,\n  \"audio_kbps\": [],\n"
         "  \"extra_bytes\": 0,\n  \"overhead_bytes\": 0,\n  \"container\": \"none\",\n"
         "  \"container_overhead_counted\": false,\n  \"duration_seconds\": 100,\n"
         "  \"video_bytes\": 9975000,\n  \"unused_bytes\": 0,\n  \"video_kbps\": 798,\n"
         "  \"encode\": {\n    \"used_kbps\": 800,\n    \"actual_bytes\": 9975000,\n"
         "    \"fits\": true,\n    \"aim_bytes\": 9975000,\n    \"beside_video_bytes\": 0,\n"
         "    \"gap_kbps\": 800,\n    \"ratio_kbps\": null,\n    \"room_kbps\": 4\n  },\n"
         "  \"next_kbps\": null\n}\n",
     ""},
    // The model finds no room even at 1 kbit/s, but the real file fits.
    {"RealFileJudgedWhereTheModelFindsNoRoom",
     {"--duration", "8", "--limit", "1000B", "--used", "1k", "--actual", "990B"},
     0,
     "1 kbit/s: keep the encode\n"
     "the encode at 1 kbit/s already fits: 990 B of the 1000 B limit\n" +
         kBothNotes,
     ""},
    {"ActualWithoutUsed",
     {"--duration", "100", "--limit", "10MB", "--actual", "11MB"},
     2,
     "",
     "quillmere-calc: --actual requires --used\nTry 'quillmere-calc --help' for the words it "
     "takes.\n"},
    {"ThreeOfTheThree",
     {"--duration", "100", "--limit", "10MB", "--video-rate", "1M"},
     2,
     "",
     "quillmere-calc: give two of --duration, --limit (or --target) and --video-rate: duration "
     "and limit give the video rate, duration and rate the size, limit and rate the longest "
     "duration\n"},
    {"ZeroVideoRate",
     {"--limit", "10MB", "--video-rate", "0k"},
     2,
     "",
     "quillmere-calc: --video-rate: \"0k\" must be above 0\n"},
    {"MarginWithoutLimit",
     {"--duration", "100", "--video-rate", "1M", "--margin", "2"},
     2,
     "",
     "quillmere-calc: --margin is a share of the limit: give --limit or --target too\n"},
    {"Nothing",
     {},
     2,
     "",
     "quillmere-calc: nothing to compute: give the window form (--length, --size...) or the "
     "target form (--duration, --limit...); --help shows both\n"},
    {"UnknownWord",
     {"--bitrate", "1"},
     2,
     "",
     "quillmere-calc: The following arguments were not expected: 1 --bitrate\n"
     "Try 'quillmere-calc --help' for the words it takes.\n"},
    {"FfmpegTwoPass",
     {"--duration", "60", "--limit", "10MB", "--audio-track", "128k", "--container", "mp4", "--fps",
      "30", "--ffmpeg"},
     0,
     "1190 kbit/s\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libx264 -preset medium -x264-params ratetol=0.1 -b:v "
     "1190k -pass 1 "
     "-passlogfile OUTPUT-2pass "
     "-an -f null /dev/null\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libx264 -preset medium -x264-params ratetol=0.1 "
     "-maxrate 1725500 -bufsize 2380000 -b:v 1190k -pass 2 "
     "-passlogfile OUTPUT-2pass "
     "-map 0:a:0 -c:a aac -b:a:0 128000 -f mp4 OUTPUT.mp4\n" +
         kDefaultMargin,
     ""},
    {"FfmpegAviTakesMp3",
     {"--duration", "60", "--limit", "10MB", "--audio-track", "128k", "96.5k", "--container", "avi",
      "--fps", "30", "--margin", "2", "--ffmpeg"},
     0,
     "1054 kbit/s\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libx264 -preset medium -x264-params ratetol=0.1 -b:v "
     "1054k -pass 1 "
     "-passlogfile OUTPUT-2pass -an "
     "-f null /dev/null\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libx264 -preset medium -x264-params ratetol=0.1 "
     "-maxrate 1528300 -bufsize 2108000 -b:v 1054k -pass 2 "
     "-passlogfile OUTPUT-2pass "
     "-map 0:a:0 -map 0:a:1 -c:a libmp3lame -b:a:0 128000 -b:a:1 96500 -f avi OUTPUT.avi\n",
     ""},
    {"FfmpegTransportStreamWithoutAudio",
     {"--duration", "60", "--limit", "10MB", "--container", "mpeg-ts", "--fps", "25", "--margin",
      "1", "--ffmpeg"},
     0,
     "1230 kbit/s\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libx264 -preset medium -x264-params ratetol=0.1 -b:v "
     "1230k -pass 1 "
     "-passlogfile OUTPUT-2pass "
     "-an -f null /dev/null\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libx264 -preset medium -x264-params ratetol=0.1 "
     "-maxrate 1783500 -bufsize 2460000 -b:v 1230k -pass 2 "
     "-passlogfile OUTPUT-2pass "
     "-an -f mpegts OUTPUT.ts\n",
     ""},
    {"FfmpegRefusedWithoutContainer",
     {"--duration", "60", "--limit", "10MB", "--ffmpeg"},
     2,
     "",
     "quillmere-calc: --ffmpeg: give --container: the commands write a container, and its "
     "overhead must be counted\n"},
    {"Explain",
     {"--duration", "60", "--limit", "10MB", "--margin", "2", "--audio-track", "128k", "--extra",
      "100kB", "--explain"},
     0,
     "limit                10000000 B   10MB\n"
     "margin    -            200000 B   2% of the limit\n"
     "audio     -            960000 B   128 kbit/s for 0:01:00\n"
     "extras    -            100000 B\n"
     "overhead  -                 0 B   none: no overhead counted, give --container\n"
     "video     -           8737500 B   1165 kbit/s for 0:01:00\n"
     "unused    =              2500 B   less than 1 kbit/s of video\n"
     "1165 kbit/s\n" +
         kNoContainer,
     ""},
    {"ExactlyTheLeastRateFits",
     {"--duration", "8", "--limit", "1000B", "--margin", "0"},
     0,
     "1 kbit/s\n"
     "margin: 0% " +
         kBelowMiss + kNoContainer,
     ""},
    {"AGivenMarginAboveTheMeasuredMissIsNotNamed",
     {"--duration", "8", "--limit", "10000B", "--margin", "0.5", "--container", "none"},
     0,
     "9 kbit/s\n",
     ""},
    {"NothingFitsBecauseOfTheDuration",
     {"--duration", "10:00:00", "--limit", "1MB"},
     1,
     "",
     "quillmere-calc: nothing fits: even 1 kbit/s of video for 10:00:00 makes a file of 4500000 B, "
     "over the 997500 B that the limit less the margin leaves\n"},
    {"ExplainWhenNothingFits",
     {"--duration", "10:00:00", "--limit", "1MB", "--explain"},
     1,
     "limit                 1000000 B   1MB\n"
     "margin    -              2500 B   0.25% of the limit, the default: room for the encoders' "
     "miss (" +
         MeasuredMissText() +
         ")\n"
         "audio     -                 0 B   no audio track for 10:00:00\n"
         "extras    -                 0 B\n"
         "overhead  -                 0 B   none: no overhead counted, give --container\n"
         "video     -           4500000 B   1 kbit/s for 10:00:00, the least there is\n"
         "over      =           3502500 B   more than the limit less the margin\n",
     "quillmere-calc: nothing fits: even 1 kbit/s of video for 10:00:00 makes a file of 4500000 B, "
     "over the 997500 B that the limit less the margin leaves\n"},
    {"LongestLeavesTheMargin",
     {"--limit", "25MB", "--video-rate", "800k", "--audio-track", "128k", "--margin", "10"},
     0,
     "0:03:13.965\n" + kNoContainer,
     ""},
    // 50.5 kbit/s for 90 s is 568125 B: one byte over steps less than the
    // room and the fraction, but a whole kbit/s is taken.
    {"FractionalUsedRateOverTheLimitStepsAWholeKbps",
     {"--duration", "90", "--limit", "568125B", "--margin", "0", "--used", "50.5k", "--actual",
      "568126B", "--container", "none"},
     0,
     "49 kbit/s\n"
     "margin: 0% " +
         kBelowMiss,
     ""},
    {"ZeroUsedRateIsBlamed",
     {"--duration", "90", "--limit", "11MB", "--actual", "11MB", "--used", "0k"},
     2,
     "",
     "quillmere-calc: --used: \"0k\" must be above 0: the rate the encode was made at\n"},
    {"ExplainFollowsTheStep",
     {"--duration", "100", "--limit", "10MB", "--used", "800k", "--actual", "11MB", "--explain",
      "--audio-track", "128k", "--margin", "2", "--container", "none"},
     0,
     "limit                10000000 B   10MB\n"
     "margin    -            200000 B   2% of the limit\n"
     "audio     -           1600000 B   128 kbit/s for 0:01:40\n"
     "extras    -                 0 B\n"
     "overhead  -                 0 B   none (at 800 kbit/s)\n"
     "aim       =           9800000 B   what the next try aims at\n"
     "made                 11000000 B   the encode at 800 kbit/s (--actual), over the limit by "
     "1000000 B\n"
     "gap rate                  704 kbit/s   800 kbit/s + (9800000 - 11000000) B x 8 / 100 s\n"
     "ratio rate            697.872 kbit/s   800 kbit/s x (9800000 - 1600000) / (11000000 - "
     "1600000) B\n"
     "room      -                 4 kbit/s   0.5% of 800 kbit/s for the encoder's next miss\n"
     "next try                  693 kbit/s   the lower rate less the room, rounded down\n"
     "693 kbit/s\n",
     ""},
    {"ExplainACloserTryInTransportStream",
     {"--duration", "100", "--limit", "10MB", "--used", "800k", "--actual", "9MB", "--explain",
      "--margin", "1", "--container", "mpeg-ts", "--fps", "25"},
     0,
     "limit                10000000 B   10MB\n"
     "margin    -            100000 B   1% of the limit\n"
     "audio     -                 0 B   no audio track for 0:01:40\n"
     "extras    -                 0 B\n"
     "overhead  -            996872 B   mpeg-ts at 25 fps (at 800 kbit/s)\n"
     "aim       =           9900000 B   what the next try aims at\n"
     "made                  9000000 B   the encode at 800 kbit/s (--actual), within the limit: "
     "keep it\n"
     "gap rate              870.468 kbit/s   800 kbit/s + (9900000 - 9000000) B x 8 / 100 s x "
     "184/188\n"
     "room      -                 4 kbit/s   0.5% of 800 kbit/s for the encoder's next miss\n"
     "closer try                866 kbit/s   the gap rate less the room, rounded down: only to "
     "come closer\n"
     "866 kbit/s for a closer try\n"
     "the encode at 800 kbit/s already fits: 9000000 B of the 10000000 B limit\n",
     ""},
    {"ExponentIsNamedAsSuch",
     {"--duration", "90", "--limit", "1e30B"},
     2,
     "",
     "quillmere-calc: --limit: \"1e30B\" is not a size: write the number out, without an "
     "exponent\n"},
    {"FfmpegWebmTakesVp9",
     {"--duration", "60", "--limit", "10MB", "--container", "webm", "--fps", "30", "--ffmpeg"},
     0,
     "1327 kbit/s\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libvpx-vp9 -deadline good -cpu-used 4 -row-mt 1 "
     "-undershoot-pct 0 -b:v 1327k -pass 1 -passlogfile OUTPUT-2pass -an -f null /dev/null\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 "
     "-undershoot-pct 0 -b:v 1327k -pass 2 -passlogfile OUTPUT-2pass -an -f webm OUTPUT.webm\n" +
         kDefaultMargin,
     ""},
    {"FfmpegMatroskaFractionalAudioRateInBitsPerSecond",
     {"--duration", "60", "--limit", "10MB", "--audio-track", "128.5k", "--container", "mkv",
      "--fps", "25", "--margin", "1", "--ffmpeg"},
     0,
     "1186 kbit/s\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libx264 -preset medium -x264-params ratetol=0.1 -b:v "
     "1186k -pass 1 "
     "-passlogfile OUTPUT-2pass "
     "-an -f null /dev/null\n"
     "ffmpeg -y -i INPUT -map 0:v:0 -c:v libx264 -preset medium -x264-params ratetol=0.1 "
     "-maxrate 1719700 -bufsize 2372000 -b:v 1186k -pass 2 "
     "-passlogfile OUTPUT-2pass "
     "-map 0:a:0 -c:a aac -b:a:0 128500 -f matroska OUTPUT.mkv\n",
     ""},
    {"TextRefusesBeyond64Bits",
     {"--duration", "0.001", "--limit", "4000000000GB"},
     2,
     "",
     "quillmere-calc: the numbers are too large to compute exactly: check the duration, the sizes "
     "and the rates\n"},
    {"JsonRefusesBeyond64BitsAlike",
     {"--duration", "0.001", "--limit", "4000000000GB", "--json"},
     2,
     "",
     "quillmere-calc: the numbers are too large to compute exactly: check the duration, the sizes "
     "and the rates\n"},
    {"JsonBytesAreIntegers",
     {"--duration", "90", "--limit", "10MB", "--margin", "2.5", "--audio-track", "128.5k",
      "--json"},
     0,
     "{\n  \"limit_bytes\": 10000000,\n  \"limit\": \"10MB\",\n  \"margin_percent\": 2.5,\n"
     "  \"margin_default\": false,\n  \"margin_needed_percent\": " +
         kMiss +
         ",\n"
         "  \"margin_bytes\": 250000,\n  \"audio_bytes\": 1445625,\n  \"audio_kbps\": [\n    "
         "128.5\n  "
         "],\n"
         "  \"extra_bytes\": 0,\n  \"overhead_bytes\": 0,\n  \"container\": \"none\",\n"
         "  \"container_overhead_counted\": false,\n  \"duration_seconds\": 90,\n  "
         "\"video_bytes\": "
         "8302500,\n  \"unused_bytes\": 1875,\n"
         "  \"video_kbps\": 738\n}\n",
     ""},
    {"ExplainAndJsonExcludeEachOther",
     {"--duration", "60", "--limit", "10MB", "--explain", "--json"},
     2,
     "",
     "quillmere-calc: --explain excludes --json\nTry 'quillmere-calc --help' for the words it "
     "takes.\n"},
    {"OneLimitOnly",
     {"--duration", "60", "--limit", "10MB", "--limit", "20MB"},
     2,
     "",
     "quillmere-calc: --limit: At Most 1 required but received 2\nTry 'quillmere-calc --help' for "
     "the words it takes.\n"},
    {"SeveralAudioTracksAfterOneWord",
     {"--duration", "90", "--limit", "10MB", "--audio-track", "128k", "96k"},
     0,
     "662 kbit/s\n" + kBothNotes,
     ""},
    // The cut's words are checked before the file is read.
    {"CutEndNotAfterItsStart",
     {"--from", "clip.mp4", "--limit", "1MB", "--start", "1:05", "--end", "65"},
     2,
     "",
     "quillmere-calc: --end 65 is not after --start 1:05: the cut would hold nothing\n"},
    {"CutToBeforeTheStart",
     {"--from", "clip.mp4", "--limit", "1MB", "--start", "10", "--to", "0:04.5"},
     2,
     "",
     "quillmere-calc: --to 0:04.5 is not after --start 10: the cut would hold nothing\n"},
    {"CutTimeThatIsNoTime",
     {"--from", "clip.mp4", "--limit", "1MB", "--start", "ten"},
     2,
     "",
     "quillmere-calc: --start: \"ten\" is not a time in the source: give seconds (90.5) or a clock "
     "time (1:30, 1:02:03.5)\n"},
};

// Parameterised over kRows. Each row becomes one test named after its name field, so names must
// stay unique and fit gtest's naming rules.
class CalcProgramTest : public testing::TestWithParam<Row> {};

TEST_P(CalcProgramTest, PrintsAndExits) {
    // The arguments go in as written in the row, with no shell splitting or quoting.
    const CalcRun run = Calc(GetParam().arguments);
    // EXPECT_EQ goes on after a mismatch, so a failing row reports every stream and the status
    // that differ at once.
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.status, GetParam().status);
}

// The lambda gives each generated test its row's name, under the Table prefix.
INSTANTIATE_TEST_SUITE_P(Table, CalcProgramTest, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

// --help must exit 0 and name each exit status from 0 to 3 with its meaning. The texts are
// searched as substrings, so the words around them may change freely.
TEST(CalcProgramTest, HelpNamesEveryExitStatus) {
    const CalcRun run = Calc({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* text : {"0   an answer was printed", "1   \"not possible\" or nothing fits",
                             "2   an argument was refused", "3   the named-targets file"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
    }
}

// The help and the manual name the default margin and the encoders' measured
// miss from the constants the answers use; a placeholder that names no
// figure would show as "{...}".
TEST(CalcProgramTest, HelpAndManualNameTheMarginFigures) {
    const CalcRun run = Calc({"--help"});
    // The help's --margin line must carry both the default and the measured miss, built from the
    // same constants the answers use.
    EXPECT_NE(run.out.find("(0.25% when not given: room for the encoders' miss; " +
                           MeasuredMissText() + ")"),
              std::string::npos)
        << run.out;
    // FindWord's result is dereferenced without a check, so the test relies on --margin being one
    // of the words.
    const std::string manual = ManualText(*FindWord("--margin"));
    EXPECT_NE(manual.find("0.25% when not given"), std::string::npos) << manual;
    EXPECT_NE(manual.find(MeasuredMissText()), std::string::npos) << manual;
    // Every word's help line and manual text are checked for a brace, which would mark a
    // placeholder left unfilled.
    for (const Word& word : CalcWords()) {
        EXPECT_EQ(HelpLine(word).find('{'), std::string::npos) << word.name;
        EXPECT_EQ(ManualText(word).find('{'), std::string::npos) << word.name;
    }
}

// Every example that --help and the manual page show gives an answer; those
// that read a video file (--from) are run on a real clip by make-it-fit.
TEST(CalcProgramTest, EveryExampleAnswers) {
    for (const Example& example : CalcExamples()) {
        // Examples that read a video file through --from are skipped here.
        if (example.arguments.find("--from") != std::string_view::npos) {
            continue;
        }
        std::vector<std::string> arguments;
        // Each example is split at whitespace with no quoting, so an example's argument cannot
        // itself hold a space.
        std::istringstream words{std::string(example.arguments)};
        for (std::string word; words >> word;) {
            arguments.push_back(word);
        }
        const CalcRun run = Calc(arguments);
        // Each example must exit 0; stderr is printed alongside, to show why an argument was
        // refused.
        EXPECT_EQ(run.status, 0) << example.arguments << "\n" << run.err;
        // Status 0 alone is not enough: an example must also print an answer.
        EXPECT_FALSE(run.out.empty()) << example.arguments;
    }
}

TEST(CalcProgramTest, ExplainAndJsonCarryTheSameBudget) {
    // A target-form request with --container mpeg-ts and --fps 30, run once as JSON and once as
    // text, so that both outputs must come from the same budget.
    const std::vector<std::string> request{"--duration",    "1:30", "--limit",     "10MiB",
                                           "--audio-track", "128k", "--container", "mpeg-ts",
                                           "--fps",         "30"};
    // A copy with --json appended, leaving the original request for the text run.
    std::vector<std::string> json = request;
    json.push_back("--json");
    const CalcRun run = Calc(json);
    // The status is checked first: a refused request would print no JSON to search.
    EXPECT_EQ(run.status, 0);
    // Substring checks pick the video rate and the container out of the JSON without pinning down
    // the whole document.
    EXPECT_NE(run.out.find("\"video_kbps\": 700"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"container\": \"mpeg-ts\""), std::string::npos) << run.out;
    // The text form must print the same 700 kbit/s followed only by the default-margin note.
    // --container is given, so no container note follows.
    EXPECT_EQ(Calc(request).out, "700 kbit/s\n" + kDefaultMargin);
}

} // namespace
} // namespace quillmere::cli
