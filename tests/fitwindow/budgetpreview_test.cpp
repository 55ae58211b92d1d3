/*
 * Checks the window's budget preview. A form holding the source facts, a limit, a container, a
 * margin and audio choices goes through PreviewBudget, which returns a state and a message. When
 * the state is Planned it also returns a video rate, an optional plan and parts that add up to the
 * limit. The parameterized cases check that the parts sum exactly to the limit and that the video
 * part is the planned rate over the duration. Single tests cover each state that plans nothing,
 * the source's own rate as a ceiling, typed facts and figures too large for exact arithmetic.
 * ReadTypedSource's parsing of typed text is checked last.
 */
#include "budgetpreview.h"
#include "statedclip.h"
#include "typedsource.h"

#include "targetbudget.h"

#include <gtest/gtest.h>

#include <numeric>

namespace quillmere::fitwindow {
namespace {

using budget::Container;
using budget::Int128;
using budget::Rational;
using fixtures::StatedClip;

// Only the source, limit and output are set; every other field keeps FitForm's default, which each
// test changes as it needs.
FitForm FormFor(fit::SourceMedia media, Int128 limit) {
    FitForm form;
    form.source = std::move(media);
    form.limitBytes = limit;
    form.output = "clip-fit.mp4";
    return form;
}

// Adds every part in exact rationals, so the total can equal the limit with no rounding.
Rational Sum(const BudgetPreview& preview) {
    return std::accumulate(preview.parts.begin(), preview.parts.end(), Rational(0));
}

struct PartsCase {
    const char* name;
    Container container;
    Rational margin;
    fit::AudioChoice audio;
    std::optional<int> height;
};

class PartsTest : public testing::TestWithParam<PartsCase> {};

TEST_P(PartsTest, AddUpToTheLimitExactlyAtThePlannedRate) {
    FitForm form = FormFor(StatedClip("clip.mp4"), 20'000'000);
    form.container = GetParam().container;
    form.marginPercent = GetParam().margin;
    // One audio track at 96,000 bit/s, using the case's choice.
    form.audio = {{GetParam().audio, 96'000}};
    form.height = GetParam().height;
    const BudgetPreview preview = PreviewBudget(form);
    ASSERT_EQ(preview.state, PreviewState::Planned) << preview.message;
    EXPECT_EQ(Sum(preview), Rational(20'000'000));
    for (const Rational& part : preview.parts) {
        EXPECT_GE(part, Rational(0));
    }
    ASSERT_TRUE(preview.plan);
    EXPECT_EQ(preview.videoKbps, preview.plan->firstKbps);
    EXPECT_EQ(preview.Part(BudgetPart::Margin), preview.plan->budget.marginBytes);
    // The video part is the rate over the duration; no rate one higher fits.
    EXPECT_EQ(preview.Part(BudgetPart::Video), Rational(preview.videoKbps * 1000 * 20, 8));
    // Unused stays under 20 × 1000 / 8 × 2 = 5,000 B, the bytes of 2 kbit/s over 20 s.
    EXPECT_LT(preview.Part(BudgetPart::Unused), Rational(20 * 1000 / 8 * 2));
    // The audio part is zero exactly when the audio is dropped.
    EXPECT_EQ(preview.Part(BudgetPart::Audio) == Rational(0),
              GetParam().audio == fit::AudioChoice::Drop);
    ASSERT_TRUE(preview.bitsPerPixel);
    EXPECT_GT(*preview.bitsPerPixel, Rational(0));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PartsTest,
    testing::Values(
        PartsCase{"Mp4Encoded", Container::Mp4, Rational(1), fit::AudioChoice::Encode, {}},
        PartsCase{"MkvCopied", Container::Mkv, Rational(5, 2), fit::AudioChoice::Copy, {}},
        PartsCase{"WebmDropped", Container::Webm, Rational(0), fit::AudioChoice::Drop, {}},
        PartsCase{"TsAt360", Container::MpegTs, Rational(1), fit::AudioChoice::Encode, 360}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BudgetPreviewTest, SaysWhatTheEngineSaysWhenNothingIsPlanned) {
    EXPECT_EQ(PreviewBudget(FitForm{}).state, PreviewState::NoSource);
    // A limit of zero is reported as NoLimit, ahead of any planning.
    EXPECT_EQ(PreviewBudget(FormFor(StatedClip("clip.mp4"), 0)).state, PreviewState::NoLimit);

    const BudgetPreview fits = PreviewBudget(FormFor(StatedClip("clip.mp4"), 200'000'000));
    EXPECT_EQ(fits.state, PreviewState::AlreadyFits);
    // rfind at position 0 checks that the message begins with this text.
    EXPECT_EQ(fits.message.rfind("clip.mp4 already fits", 0), 0U) << fits.message;

    // 128 kbit/s for 20 s is 320,000 B: more than the whole limit.
    FitForm over = FormFor(StatedClip("clip.mp4"), 300'000);
    over.audio = {{fit::AudioChoice::Encode, 128'000}};
    const BudgetPreview none = PreviewBudget(over);
    EXPECT_EQ(none.state, PreviewState::NothingFits);
    EXPECT_NE(none.message.find("is too small"), std::string::npos) << none.message;

    FitForm webm = FormFor(StatedClip("clip.mp4"), 20'000'000);
    webm.container = Container::Webm;
    webm.audio = {{fit::AudioChoice::Copy, 0}};
    // The engine's refusal of copied audio in WebM shows up as the Refused state.
    EXPECT_EQ(PreviewBudget(webm).state, PreviewState::Refused);
}

TEST(BudgetPreviewTest, NoTryGoesAboveTheSourcesOwnRate) {
    fit::SourceMedia media = StatedClip("clip.mp4");
    media.video.bytes = 2'500'000; // 1,000 kbit/s over 20 s
    FitForm form = FormFor(media, 20'000'000);
    form.height = 360; // so that a file under the limit is still made
    const BudgetPreview preview = PreviewBudget(form);
    ASSERT_EQ(preview.state, PreviewState::Planned);
    EXPECT_EQ(preview.sourceCeilingKbps, Int128(1000));
    EXPECT_EQ(preview.videoKbps, 1000);
    EXPECT_EQ(Sum(preview), Rational(20'000'000));
    // The video stops at 1,000 kbit/s, which is 2,500,000 B, so more than half of the 20,000,000 B
    // limit is left unused.
    EXPECT_GT(preview.Part(BudgetPart::Unused), Rational(10'000'000));
}

TEST(BudgetPreviewTest, TypedFactsAreBudgetedAsTheBudgetAlone) {
    FitForm form;
    form.typed = TypedSource{Rational(5400), Rational(25), {128'000, 96'000}};
    // 700 × 1024 × 1024 = 734,003,200 B.
    form.limitBytes = Int128(700) * 1024 * 1024;
    form.container = Container::Mkv;
    const BudgetPreview preview = PreviewBudget(form);
    ASSERT_EQ(preview.state, PreviewState::Planned) << preview.message;
    budget::StreamSet streams;
    streams.durationSeconds = Rational(5400);
    streams.framesPerSecond = Rational(25);
    streams.audioBitsPerSecond = {128'000, 96'000};
    streams.container = Container::Mkv;
    // The preview's rate equals the budget solver's rate on the same streams, so typed facts add
    // nothing of their own.
    EXPECT_EQ(preview.videoKbps,
              budget::SolveVideoRate(streams, form.limitBytes, form.marginPercent).videoKbps);
    EXPECT_EQ(Sum(preview), Rational(form.limitBytes));
    // Typed facts give no picture size, so there are no bits per pixel and no plan.
    EXPECT_FALSE(preview.bitsPerPixel);
    EXPECT_FALSE(preview.plan);
}

TEST(BudgetPreviewTest, FiguresBeyondExactArithmeticAreRefusedInWords) {
    FitForm form;
    // The largest a typed duration and frame rate can be, and a rate with a
    // denominator that makes every sum enormous.
    form.typed = TypedSource{Rational(999'999'999'999'999'999),
                             Rational(999'999'999'999'999'999, 7),
                             {999'999'999'999'999'999}};
    // 2^62 bytes as the limit.
    form.limitBytes = Int128(1) << 62;
    form.container = Container::MpegTs;
    const BudgetPreview preview = PreviewBudget(form);
    EXPECT_EQ(preview.state, PreviewState::Refused);
    EXPECT_NE(preview.message.find("too large"), std::string::npos);
}

struct TypedCase {
    const char* name;
    const char* duration;
    const char* rate;
    const char* audio;
    // When `seconds` is empty the text must be rejected, and `error` is then the prefix the
    // message has to start with.
    std::optional<Rational> seconds; // nothing for an error
    std::vector<Int128> audioRates;
    const char* error;
};

class TypedSourceTest : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedSourceTest, ReadsOrSaysWhichFactIsWrong) {
    const TypedCase& c = GetParam();
    const auto typed = ReadTypedSource(c.duration, c.rate, c.audio);
    if (c.seconds) {
        ASSERT_TRUE(std::holds_alternative<TypedSource>(typed)) << std::get<std::string>(typed);
        EXPECT_EQ(std::get<TypedSource>(typed).durationSeconds, *c.seconds);
        EXPECT_EQ(std::get<TypedSource>(typed).audioBitsPerSecond, c.audioRates);
    } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(typed));
        // The check is on the prefix only: the field's name comes first, then the details.
        EXPECT_EQ(std::get<std::string>(typed).rfind(c.error, 0), 0U)
            << std::get<std::string>(typed);
    }
}

// The cases show spaces trimmed, 1:30:00 read as 5400 s, "128, 96k" read as 128,000 and 96,000
// bit/s, and all-blank audio read as no tracks.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypedSourceTest,
    testing::Values(
        TypedCase{"Clock", " 1:30:00 ", "25", "128, 96k", Rational(5400), {128'000, 96'000}, ""},
        TypedCase{"NoAudio", "90", "24000/1001", "  ", Rational(90), {}, ""},
        TypedCase{"BadDuration", "an hour", "25", "", {}, {}, "Duration:"},
        TypedCase{"BadRate", "90", "0", "", {}, {}, "Frame rate:"},
        TypedCase{"BadAudio", "90", "25", "128,,96", {}, {}, "Audio rates:"},
        TypedCase{"AudioWithWords", "90", "25", "128 kbps", {}, {}, "Audio rates:"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace quillmere::fitwindow
