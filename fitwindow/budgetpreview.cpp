/*
 * Works out what the Fit window's budget shows before anything is encoded. PreviewBudget wraps
 * Preview, which checks the form in turn for a source, then a limit. It then takes one of two
 * paths: typed facts are solved by the budget alone in FromTyped, and a read file is planned by
 * the engine's PlanFit. Both paths end in SetParts, which splits the limit into the five parts in
 * kBudgetParts' order. Any refusal becomes a state and a sentence for the window.
 */
#include "budgetpreview.h"

#include "targetbudget.h"

#include <variant>

namespace quillmere::fitwindow {

using budget::Int128;
using budget::Rational;

// A value outside the enum gives an empty string.
const char* BudgetPartName(BudgetPart part) {
    switch (part) {
    case BudgetPart::Video:
        return "video";
    case BudgetPart::Audio:
        return "audio";
    case BudgetPart::Overhead:
        return "container overhead";
    case BudgetPart::Margin:
        return "margin";
    case BudgetPart::Unused:
        return "unused";
    }
    return "";
}

namespace {

// The parts of a file whose video runs at `videoKbps` under `target`.
void SetParts(BudgetPreview& preview, const budget::StreamSet& streams,
              const budget::TargetBudget& target, Int128 videoKbps) {
    // PartsAt takes the rate in bits a second, so kbps is multiplied by 1000: 2500 kbps becomes
    // 2,500,000.
    const budget::FileParts file = budget::PartsAt(streams, Rational(videoKbps * 1000));
    preview.parts[static_cast<std::size_t>(BudgetPart::Video)] = file.video;
    preview.parts[static_cast<std::size_t>(BudgetPart::Audio)] = file.audio;
    // The file's extra bytes are counted as overhead, so the bar still has five parts.
    preview.parts[static_cast<std::size_t>(BudgetPart::Overhead)] =
        file.overhead + Rational(file.extra);
    preview.parts[static_cast<std::size_t>(BudgetPart::Margin)] = target.marginBytes;
    // Unused is whatever of the budget the file's total leaves.
    preview.parts[static_cast<std::size_t>(BudgetPart::Unused)] = target.budgetBytes - file.Total();
}

// Typed facts have no streams to read, so only the budget is solved. The preview gets no plan, no
// source ceiling and no bits per pixel.
BudgetPreview FromTyped(const FitForm& form, const TypedSource& typed) {
    BudgetPreview preview;
    preview.limitBytes = form.limitBytes;
    budget::StreamSet streams;
    streams.durationSeconds = typed.durationSeconds;
    streams.framesPerSecond = typed.framesPerSecond;
    streams.audioBitsPerSecond = typed.audioBitsPerSecond;
    streams.container = form.container;
    const budget::TargetBudget target =
        budget::SolveVideoRate(streams, form.limitBytes, form.marginPercent);
    if (!target.Fits()) {
        preview.state = PreviewState::NothingFits;
        // Rounding the needed bytes up and the available budget down means the shown need is never
        // understated and the shown room is never overstated.
        preview.message =
            "Nothing fits: the audio and the container's overhead alone take " +
            budget::ToGroupedString((target.parts.Total() - target.parts.video).Ceil()) +
            " B of the " + budget::ToGroupedString(target.budgetBytes.Floor()) +
            " B that the limit less the margin leaves.";
        return preview;
    }
    preview.state = PreviewState::Planned;
    preview.videoKbps = target.videoKbps;
    SetParts(preview, streams, target, target.videoKbps);
    return preview;
}

// The engine's messages start in lower case, as a line of the command line
// does, unless they start with the file's name, which stays as it is.
std::string AsSentence(std::string text, const std::string& path) {
    // rfind with position 0 tests whether text starts with path. Only an ASCII lower-case first
    // letter is raised, so "unsupported codec" becomes "Unsupported codec.", while a message
    // opening with the path keeps its case.
    if (!text.empty() && text.rfind(path, 0) != 0 && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}

} // namespace

namespace {

BudgetPreview Preview(const FitForm& form) {
    BudgetPreview preview;
    preview.limitBytes = form.limitBytes;
    // With neither a read file nor typed facts, the state stays at its default, NoSource.
    if (!form.source && !form.typed) {
        preview.message = "Open a video, or type its facts.";
        return preview;
    }
    // A limit of 0 or below cannot be split. It is checked before typed facts, so FromTyped never
    // solves against it.
    if (form.limitBytes <= 0) {
        preview.state = PreviewState::NoLimit;
        preview.message = "Choose a target, or type a size.";
        return preview;
    }
    // When both are set, a read source wins over typed facts.
    if (!form.source) {
        return FromTyped(form, *form.typed);
    }
    auto planned = fit::PlanFit(RequestOf(form), *form.source);
    if (auto* refusal = std::get_if<fit::PlanRefusal>(&planned)) {
        preview.message = AsSentence(refusal->message, form.source->path);
        preview.shrinkWould = refusal->shrinkWould;
        // Any stop other than AlreadyFits and NothingFits shows as Refused.
        preview.state = refusal->stop == fit::PlanStop::AlreadyFits   ? PreviewState::AlreadyFits
                        : refusal->stop == fit::PlanStop::NothingFits ? PreviewState::NothingFits
                                                                      : PreviewState::Refused;
        return preview;
    }
    fit::FitPlan& plan = std::get<fit::FitPlan>(planned);
    preview.state = PreviewState::Planned;
    preview.videoKbps = plan.firstKbps;
    preview.sourceCeilingKbps = plan.sourceCeilingKbps;
    preview.bitsPerPixel = fit::BitsPerPixel(plan, plan.firstKbps);
    // The parts come from the plan's own streams and budget at its first try's rate, so they match
    // videoKbps above.
    SetParts(preview, plan.streams, plan.budget, plan.firstKbps);
    // The plan is moved last, after every read of it above.
    preview.plan = std::move(plan);
    return preview;
}

} // namespace

BudgetPreview PreviewBudget(const FitForm& form) {
    try {
        // Only ArithmeticRangeError is turned into Refused here. The preview built for it still
        // carries the limit.
        return Preview(form);
    } catch (const budget::ArithmeticRangeError&) {
        // Typed figures far beyond any film (a duration of centuries, a
        // frame rate of billions) leave exact arithmetic's range.
        BudgetPreview preview;
        preview.state = PreviewState::Refused;
        preview.limitBytes = form.limitBytes;
        preview.message = "These figures are too large to work out exactly: check the duration, "
                          "the frame rate and the size.";
        return preview;
    }
}

} // namespace quillmere::fitwindow
