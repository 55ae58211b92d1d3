/*
 * Holds the fixed table of every command-line word of the window and target forms, along with the
 * examples and the units text, and turns them into help and manual text. CalcWords and FindWord
 * expose the word table, and CalcExamples and UnitsText return the other two constants.
 * ChoiceValues builds a word's allowed values at call time from the format, audio-rate, CD-size,
 * container, codec and preset tables. HelpLine and ManualText pass a word's text through
 * WithFigures, which swaps brace placeholders for figures taken from budget constants, and
 * HelpLine then appends the choices as an English list. Apart from these constant tables the code
 * keeps no state, so the functions can be called in any order.
 */
#include "calcwords.h"

#include "answernotes.h"
#include "bitratemodel.h"
#include "containermodel.h"
#include "fitplan.h"
#include "quantitytext.h"
#include "ratestep.h"
#include "targetbudget.h"
#include "windowquestion.h"

#include <array>
#include <utility>

namespace quillmere::cli {
namespace {

// Every word either form accepts, in the order CalcWords hands them out; FindWord returns the
// first entry with a matching name, so each name must appear once. The counterpart fields are set
// in pairs both ways (--length and --duration, --size and --limit, --cd and --target, --audio and
// --audio-track). Excludes is listed on one side only, as --size on --cd and --to on --end. Needs
// can be mutual, as --actual and --used are. Any {placeholder} in help or manual text must be one
// that WithFigures knows, or it is printed as typed.
constexpr std::array kWords{
    // The window form.
    Word{.name = "--length",
         .form = Form::Window,
         .valueName = "MINUTES",
         .help = "the movie's length in whole minutes",
         .counterpart = "--duration",
         .required = true},
    Word{.name = "--size",
         .form = Form::Window,
         .valueName = "MB",
         .help = "the size in whole MB (the window's MB)",
         .excludes = "--cd",
         .counterpart = "--limit",
         .required = true},
    Word{.name = "--cd",
         .form = Form::Window,
         .valueName = "MBxCOUNT",
         .help = "a CD size of the window's list times a count, as in 710x2",
         .choices = Choices::CdPresets,
         .counterpart = "--target",
         .required = true},
    Word{.name = "--format",
         .form = Form::Window,
         .valueName = "FORMAT",
         .help = "the format (divx4 when not given)",
         .choices = Choices::Formats},
    Word{.name = "--audio",
         .form = Form::Window,
         .valueName = "KBPS",
         .help = "one of the window's audio rates (96 when not given)",
         .choices = Choices::WindowAudioRates,
         .excludes = "--no-audio",
         .counterpart = "--audio-track"},
    Word{.name = "--no-audio", .form = Form::Window, .help = "no audio track"},

    // The target form.
    Word{.name = "--duration",
         .form = Form::Target,
         .valueName = "TIME",
         .help = "seconds (90.5), m:ss (1:30), h:mm:ss (1:02:03.5) or FRAMES@FPS "
                 "(2700@24000/1001)",
         .counterpart = "--length"},
    Word{.name = "--limit",
         .form = Form::Target,
         .valueName = "SIZE",
         .help = "the size the file must fit, with a unit",
         .excludes = "--target",
         .counterpart = "--size"},
    Word{.name = "--target",
         .form = Form::Target,
         .valueName = "NAME",
         .help = "a named limit instead (--list-targets shows them)",
         .choices = Choices::TargetNames,
         .counterpart = "--cd"},
    Word{.name = "--video-rate",
         .form = Form::Target,
         .valueName = "RATE",
         .help = "a video rate: with --duration the size, with a limit the longest duration"},
    Word{.name = "--audio-track",
         .form = Form::Target,
         .valueName = "RATE",
         .help = "an audio track's rate; once per track, or several rates after one word",
         .counterpart = "--audio",
         .repeatable = true},
    Word{.name = "--extra",
         .form = Form::Target,
         .valueName = "SIZE",
         .help = "subtitles and other streams"},
    Word{.name = "--margin",
         .form = Form::Target,
         .valueName = "PERCENT",
         .help = "room left free, in percent of the limit ({default-margin} when not given: room "
                 "for the encoders' miss; {measured-miss})",
         .manual = "Room left free, in percent of the limit: {default-margin} when not given. "
                   "Encoders miss the rates they are given. Over the synthetic clips of the "
                   "project's benchmark, made into mp4 at the default preset, the first tries of "
                   "--encode against their budget, the limit less the margin (the video's and "
                   "the audio's miss and the container model's error together): "
                   "{measured-miss}. With --margin 0, or a margin below a miss over the budget, "
                   "a file may come out over the limit; --encode then tries again at a lower "
                   "rate. The answer names the default margin, and such a margin."},
    Word{.name = "--fps",
         .form = Form::Target,
         .valueName = "RATE",
         .help = "the frame rate, as 25, 29.97 or 24000/1001"},
    Word{.name = "--container",
         .form = Form::Target,
         .valueName = "NAME",
         .help = "the container whose overhead is counted (none when not given, and the answer "
                 "says so)",
         .manual = "The container whose overhead is counted: none (the streams alone), or a model "
                   "of one as ffmpeg writes it. When it is not given no overhead is counted, and "
                   "the answer says so on a line of its own after the answer "
                   "(\"container_overhead_counted\": false in JSON). Every model but none counts "
                   "frames and needs the frame rate, from --fps or FRAMES@FPS; no frame rate is "
                   "guessed. The models count up to 50 packets a second for each audio track, "
                   "whatever its codec, and keyframes as close as every 25 frames. The mp4 model "
                   "is for an ordinary, non-fragmented file: fragmented MP4 (-movflags "
                   "frag_keyframe and the like) is not modelled.",
         .choices = Choices::Containers},
    Word{.name = "--actual",
         .form = Form::Target,
         .valueName = "SIZE",
         .help = "the size an encode really produced; with --used, the rate for the next try, "
                 "or that the encode fits",
         .manual = "The size an encode at the rate of --used really produced. The answer then "
                   "steps on the measured gap: the gap rate is the used rate plus the limit less "
                   "the margin less the actual size, times 8, over the duration (times 184/188 "
                   "in mpeg-ts, whose packets carry that share of payload). {miss-room} of the "
                   "used rate is held back for the encoder's next miss, which changes from one "
                   "rate to the next. Over the limit, the answer is the lower of the gap rate and "
                   "the used rate scaled by the ratio of the video bytes the budget allows to "
                   "those the encode made, less that room, rounded down, and at least 1 kbit/s "
                   "below the used rate. Within the limit, the answer says that the encode "
                   "already fits, and gives the gap rate less the room, rounded down, for a "
                   "closer try only where that is above the used rate.",
         .needs = "--used"},
    Word{.name = "--used",
         .form = Form::Target,
         .valueName = "RATE",
         .help = "the video rate of that encode",
         .needs = "--actual"},
    Word{.name = "--explain",
         .form = Form::Target,
         .help = "the budget line by line: limit, margin, audio, extras, overhead, video; after "
                 "an encode, the step to the next try",
         .excludes = "--json"},
    Word{.name = "--ffmpeg",
         .form = Form::Target,
         .help = "a two-pass libx264 command pair at the answer's rate, for the --container given",
         .manual = "A two-pass libx264 command pair at the answer's rate that writes the file "
                   "that was budgeted: the container of --container (mp4, mkv, avi or mpeg-ts; "
                   "webm cannot hold H.264, and none is no container), and every audio track at "
                   "its rate in bit/s, as AAC (MP3 in avi). Replace INPUT and OUTPUT; both "
                   "passes keep their log under OUTPUT-2pass, so that jobs in one folder do not "
                   "share one."},

    // The target form from a video file, and making the file.
    Word{.name = "--from",
         .form = Form::Target,
         .valueName = "FILE",
         .help = "a video file: its duration, frames, picture and audio tracks are read from it",
         .manual = "A video file, read with ffprobe: its duration, its frames as the file holds "
                   "them (counted, so that a variable frame rate is budgeted as it is), its "
                   "picture and its audio tracks, whose rates are measured from their packets. "
                   "--explain shows what was read. With --from, --duration cuts the output to "
                   "that length and --fps converts it to that rate; --audio-track takes copy "
                   "(kept as it is, at its measured size), a rate (re-encoded in the "
                   "container's usual codec: AAC, or Opus for webm, MP3 for avi) or none, once "
                   "for every track or once per track. Each track starts where it does against "
                   "the picture, and one that outlasts the picture is kept whole. Tracks of more "
                   "than two channels are downmixed to stereo when encoded; a track's default "
                   "rate is the container's stereo rate, half that for mono. Chapters are kept "
                   "in mp4, mkv and webm; subtitles where the container holds their format "
                   "(mkv: text and pictures; mp4: text, as mov_text; webm: text, as WebVTT), and "
                   "else left out with a word in --explain. A rotated video is encoded upright; "
                   "an odd picture size loses its last column or row; HDR is tone-mapped to SDR "
                   "BT.709.",
         .choices = Choices::Files},
    Word{.name = "--encode",
         .form = Form::Target,
         .valueName = "OUT",
         .help = "make OUT from --from: two-pass encodes, checked, until the file fits",
         .manual = "Make OUT from the file of --from: the audio is encoded first and the video "
                   "is budgeted against its real bytes; then libx264 (VP9 for webm) encodes in "
                   "two passes. Each finished try is measured; one over the limit is encoded "
                   "again at a lower rate from the same first pass, never back up past a rate "
                   "that went over, for at most --tries tries. The work is done in a private "
                   "folder beside OUT, and only a checked file that fits is moved onto OUT, so "
                   "no file over the limit is ever under that name and the source is never "
                   "touched. The container comes from OUT's extension (.mp4, .mkv, .webm, .avi, "
                   ".ts), or from --container. Ctrl+C or SIGTERM stops ffmpeg and removes every "
                   "partial file.",
         .choices = Choices::Files,
         .needs = "--from"},
    Word{.name = "--force",
         .form = Form::Target,
         .help = "replace OUT if it exists (never the source)",
         .needs = "--encode"},
    Word{.name = "--fill",
         .form = Form::Target,
         .valueName = "PERCENT",
         .help = "try higher rates until the file is at least PERCENT of the limit",
         .manual = "After a first file that fits, try higher rates until the file is at least "
                   "PERCENT of the limit. Each step up is only what the measured gap allows, "
                   "less room for the encoder's miss; only a checked file that fits replaces "
                   "the one kept, and the filling stops when a higher rate no longer makes the "
                   "file larger. Without --fill the first file that fits is kept.",
         .needs = "--encode"},
    Word{.name = "--scale",
         .form = Form::Target,
         .valueName = "HEIGHT|auto",
         .help = "encode at this picture height, keeping the shape (never above the source's); "
                 "auto: the height that looks best at the budget",
         .manual = "Encode at HEIGHT pixels of the picture as it is shown (a turned phone clip's "
                   "height is its long side), keeping its shape in square pixels, even sizes "
                   "as 4:2:0 needs; never above the source's own height. Without --scale the "
                   "source's height is kept. auto chooses among the source's own height and "
                   "the common heights below it (--explain lists them), each "
                   "also at half the frame rate for a source of 48 fps or more unless --fps is "
                   "given: before the first pass, a short sample of the cut (a tenth of it, "
                   "in up to three pieces) is encoded in one pass at the budgeted rate and "
                   "compared with the source at its own size by SSIM: at the source's size, "
                   "at the largest size with bits to spare, then at the neighbours of the best "
                   "so far until it has both measured; no size below one with bits enough "
                   "that none smaller could look better. The size that measured best is "
                   "made; figures within the samples' noise go to the larger. "
                   "--explain lists the sizes with their figures and says why one was chosen.",
         .needs = "--from"},
    Word{.name = "--start",
         .form = Form::Target,
         .valueName = "TIME",
         .help = "begin the output this far into the source: seconds or a clock time (1:02.5)",
         .manual = "Begin the output this far into the source, in seconds or as a clock time "
                   "(m:ss, h:mm:ss), counted from the file's start as players show it. The "
                   "budget is for the cut alone. The source is read from there (input seeking); "
                   "a transport or program stream (.ts, .vob), whose seeking lands on no frame "
                   "exactly, is decoded from its start instead. A start at or past the end is "
                   "refused.",
         .needs = "--from"},
    Word{.name = "--end",
         .form = Form::Target,
         .valueName = "TIME",
         .help = "end the output at this time of the source (after --start)",
         .manual = "End the output at this time of the source, in seconds or as a clock time; "
                   "it must come after --start and not after the source's end. --duration "
                   "gives the cut's length instead.",
         .excludes = "--duration",
         .needs = "--from"},
    Word{.name = "--to",
         .form = Form::Target,
         .valueName = "TIME",
         .help = "the same as --end",
         .excludes = "--end",
         .needs = "--from"},
    Word{.name = "--keep-interlaced",
         .form = Form::Target,
         .help = "encode an interlaced source as it is, without deinterlacing",
         .manual = "Encode an interlaced source as progressive frames that still hold both "
                   "fields, as they are. Without it, an interlaced source (as ffprobe states its "
                   "field order) is deinterlaced with bwdif, one frame a frame, in the field "
                   "order the source states.",
         .needs = "--from"},
    Word{.name = "--shrink",
         .form = Form::Target,
         .help = "lower the audio, the height and the frame rate until the file fits",
         .manual = "When the limit is too small for the audio and the least picture the encoder "
                   "makes, give up, in this order, until the file fits: each audio track's rate "
                   "down to the least its encoder really writes, stereo to mono, the height one "
                   "step at a time (1440, 1080, 720, 540, 480, 360, 240, 144) and the frame rate "
                   "(30, 15, 10). Without it such a limit is refused, with what would fit.",
         .needs = "--from"},
    Word{.name = "--tries",
         .form = Form::Target,
         .valueName = "COUNT",
         .help = "the most second passes to try (6 when not given)",
         .needs = "--encode"},
    Word{.name = "--codec",
         .form = Form::Target,
         .valueName = "NAME",
         .help = "the video codec (the container's own when not given: h264, vp9 for webm)",
         .manual = "The video codec the file is made in: h264 (libx264), hevc (libx265), av1 "
                   "(libaom-av1) or vp9 (libvpx-vp9), each in two passes. Without it, the "
                   "container's own: H.264, and VP9 for WebM, since every player plays them. "
                   "MP4 and Matroska hold all four, WebM VP9 and AV1, a transport stream H.264 "
                   "and HEVC, AVI H.264 only; a codec the container does not hold is refused "
                   "before anything runs. HEVC in MP4 is tagged hvc1, as Apple's players need. "
                   "HEVC and AV1 take longer than H.264 for the same picture.",
         .choices = Choices::VideoCodecs,
         .needs = "--from"},
    Word{.name = "--preset",
         .form = Form::Target,
         .valueName = "NAME",
         .help = "the encoder's speed, as libx264 names it (medium when not given)",
         .choices = Choices::EncoderPresets,
         .needs = "--encode"},

    // Either form, or none.
    Word{.name = "--json",
         .form = Form::Both,
         .help = "the answer as one JSON object",
         .manual = "The answer as one JSON object (with --list-targets, an array). Byte counts "
                   "are whole numbers where the budget is exact in bytes, and otherwise rounded "
                   "to three decimals."},
    Word{.name = "--list-targets",
         .form = Form::Alone,
         .help = "the named limits, with their sources and the dates they were checked",
         .required = true},
    Word{.name = "--help", .form = Form::Alone, .help = "the words and examples", .builtIn = true},
    Word{.name = "--version", .form = Form::Alone, .help = "the version", .builtIn = true},
};

// Each example pairs a form with a command line and a caption; some captions are empty. Every word
// a line uses belongs to the form given, or to either form.
constexpr std::array kExamples{
    Example{Form::Window, "--length 90 --size 710 --format divx4 --audio 96", ""},
    Example{Form::Window, "--length 90 --cd 710x2 --no-audio", ""},
    Example{Form::Target,
            "--duration 1:30 --limit 10MiB --audio-track 128k --container mp4 --fps 30", ""},
    Example{Form::Target,
            "--duration 1:30:00 --target dvd-5 --audio-track 192k --margin 2 --explain", ""},
    Example{Form::Target, "--duration 90 --video-rate 800k --audio-track 128k", "the size"},
    Example{Form::Target, "--limit 25MB --video-rate 800k --audio-track 128k",
            "the longest duration"},
    Example{Form::Target, "--duration 90 --limit 10MiB --used 900k --actual 11100000B",
            "the next try"},
    Example{Form::Target, "--from clip.mp4 --target discord --explain", "the budget of a file"},
    Example{Form::Target, "--from clip.mp4 --target discord --encode small.mp4",
            "make the file, checked"},
    Example{
        Form::Target,
        "--from film.mkv --limit 700MiB --audio-track copy none --scale 720 --encode film-cd.mp4",
        ""},
    Example{Form::Target, "--from clip.mp4 --limit 8MB --scale auto --encode small.mp4 --explain",
            "the picture size that looks best"},
};

// UnitsText returns this as it stands, without WithFigures, so no placeholder written here would
// be filled.
constexpr std::string_view kUnits =
    "Sizes take a unit: B, kB, MB and GB are powers of 1000; KiB, MiB and GiB powers of 1024. "
    "Rates take k (1000 bit/s) or M (1000000 bit/s), as in 128k or 1.5M. A bare number is "
    "refused. Durations are seconds, m:ss, h:mm:ss or FRAMES@FPS; frame rates such as 25, "
    "29.97 or 24000/1001.";

// The figures the texts name, from the constants that hold them, so that
// the help and the manual never drift from the answers.
std::string WithFigures(std::string_view text) {
    // Built on each call from the constants, so the help text always shows the figures the budget
    // really uses. The miss room is a fraction, so it is scaled by 100 before the percent sign is
    // added: a room of 1/50 becomes 2 and then 2%.
    const std::array<std::pair<std::string_view, std::string>, 3> figures{{
        {"{default-margin}", DecimalText(budget::kDefaultMarginPercent) + "%"},
        {"{measured-miss}", MeasuredMissText()},
        {"{miss-room}", DecimalText(budget::kEncoderMissRoom * budget::Rational(100)) + "%"},
    }};
    // A copy is needed because the input is a view and the replacements change the text's length.
    std::string out(text);
    // Each placeholder is replaced in turn, so a figure holding another placeholder's name would
    // itself be replaced by a later pass.
    for (const auto& [placeholder, figure] : figures) {
        // The search picks up just past the figure just inserted, so every occurrence is replaced.
        // A figure that contained its own placeholder is neither replaced again nor searched in a
        // loop.
        for (std::size_t at = out.find(placeholder); at != std::string::npos;
             at = out.find(placeholder, at + figure.size())) {
            // The placeholder and its figure can differ in length; replace shifts the rest of the
            // text, and the next search accounts for this through figure.size().
            out.replace(at, placeholder.size(), figure);
        }
    }
    // Text without placeholders, including empty text, comes back unchanged.
    return out;
}

// Joins values as English prose: {"a", "b", "c"} gives "a, b or c", {"a", "b"} gives "a or b", one
// value gives just that value, and none gives an empty string.
std::string JoinAsList(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The first value gets no separator, the last gets " or ", and any value between them gets
        // ", ".
        text += (i == 0 ? "" : (i + 1 == values.size() ? " or " : ", ")) + values[i];
    }
    return text;
}

} // namespace

// The span views a static constexpr array, so it stays valid for the life of the program.
std::span<const Word> CalcWords() {
    return kWords;
}

// A linear, exact, case-sensitive match on the full name, dashes included. An unknown name gives
// nullptr, which callers must check before they use the result.
const Word* FindWord(std::string_view name) {
    for (const Word& word : kWords) {
        if (word.name == name) {
            return &word;
        }
    }
    // Reached for any name not in the table, such as a misspelt word or a bare value.
    return nullptr;
}

// Gives the phrase that names a form in messages. Alone words belong to no form, so they fall
// through to the text after the switch.
std::string_view FormName(Form form) {
    switch (form) {
    case Form::Window:
        return "the window form";
    case Form::Target:
        return "the target form";
    case Form::Both:
        return "either form";
    case Form::Alone:
        // Alone leaves the switch and gets "no form", as would any value outside the enum.
        break;
    }
    return "no form";
}

// Returns a new vector on each call, in the order of the table it is built from. Numeric tables
// are turned into decimal text, so the values read like what a user types.
std::vector<std::string> ChoiceValues(Choices choices) {
    std::vector<std::string> values;
    switch (choices) {
    case Choices::Formats:
        for (const FormatName& format : FormatNames()) {
            values.emplace_back(format.name);
        }
        break;
    case Choices::WindowAudioRates:
        // Only the rate column of each audio entry is listed, so the help shows what --audio
        // accepts and nothing else.
        for (const AudioRateEntry& entry : AudioRateTable) {
            values.push_back(std::to_string(entry.AudioRate));
        }
        break;
    case Choices::CdPresets:
        // Only the MB sizes are listed, not MBxCOUNT forms, since any count can follow a size.
        for (const std::int32_t size : CdSizeTable) {
            values.push_back(std::to_string(size));
        }
        break;
    case Choices::Containers:
        for (const budget::ContainerModel& model : budget::ContainerModels()) {
            values.emplace_back(model.name);
        }
        break;
    case Choices::VideoCodecs:
        for (const budget::VideoCodecFacts& codec : budget::VideoCodecs()) {
            values.emplace_back(codec.name);
        }
        break;
    case Choices::EncoderPresets:
        for (const std::string_view preset : budget::kEncoderPresets) {
            values.emplace_back(preset);
        }
        break;
    // These give an empty vector, so HelpLine adds no list to their text and ChoicesText returns
    // an empty string.
    case Choices::None:
    case Choices::Files:
    case Choices::TargetNames: // from the named-targets file, not a fixed list
        break;
    }
    return values;
}

// Uses the same " or " joining as HelpLine, so a refusal that lists the choices reads like the
// help line does.
std::string ChoicesText(Choices choices) {
    return JoinAsList(ChoiceValues(choices));
}

// Fills in the figures first, then appends the choices when there are any. Words with no fixed
// list, such as --from or --target, show their help alone.
std::string HelpLine(const Word& word) {
    const std::string help = WithFigures(word.help);
    const std::vector<std::string> values = ChoiceValues(word.choices);
    if (values.empty()) {
        return help;
    }
    // A --cd value is a size times a count, so the list is introduced as "sizes" and not as the
    // accepted values themselves.
    if (word.choices == Choices::CdPresets) {
        return help + "; sizes " + JoinAsList(values);
    }
    // For example, --format's line becomes its help text, a colon, and the format names joined as
    // in "a, b or c".
    return help + ": " + JoinAsList(values);
}

// Fills the figure placeholders the same way HelpLine does but appends no choices, since the
// manual texts that list values already name them in the prose.
std::string ManualText(const Word& word) {
    return WithFigures(word.manual);
}

// The examples, in table order, with each command line kept as the raw text of the words.
std::span<const Example> CalcExamples() {
    return kExamples;
}

// The text is returned as stored and lives for the whole program, like the other constant tables.
std::string_view UnitsText() {
    return kUnits;
}

} // namespace quillmere::cli
