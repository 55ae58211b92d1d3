#pragma once

// What the form gives before anything is encoded: the video rate, the bits
// each pixel gets, and the limit split into the parts of the file. The
// engine's plan decides it for a file; typed facts go to the budget alone.

#include "fitform.h"
#include "fitplan.h"
#include "rational.h"

#include <array>
#include <optional>
#include <string>

namespace quillmere::fitwindow {

enum class BudgetPart { Video, Audio, Overhead, Margin, Unused };
inline constexpr std::array<BudgetPart, 5> kBudgetParts{BudgetPart::Video, BudgetPart::Audio,
                                                        BudgetPart::Overhead, BudgetPart::Margin,
                                                        BudgetPart::Unused};

[[nodiscard]] const char* BudgetPartName(BudgetPart part); // "video", "audio"...

enum class PreviewState {
    NoSource,    // nothing opened or typed yet
    NoLimit,     // no size to fit
    Planned,     // a video rate fits; the parts are set
    AlreadyFits, // the file is within the limit as it is
    NothingFits, // the audio and the overhead alone take the budget
    Refused      // a choice the source or the container cannot take
};

struct BudgetPreview {
    PreviewState state = PreviewState::NoSource;
    std::string message; // why, for every state but Planned
    budget::Int128 limitBytes = 0;
    budget::Int128 videoKbps = 0; // the first try's rate
    std::optional<budget::Rational> bitsPerPixel;
    // The source's own video rate, when the budget allowed more: no try goes above it.
    std::optional<budget::Int128> sourceCeilingKbps;
    // Bytes of each part, in kBudgetParts' order; together exactly the limit.
    std::array<budget::Rational, kBudgetParts.size()> parts{};
    std::optional<fit::FitPlan> plan; // for a source that was read, when Planned
    // When NothingFits: what shrinking would give up to fit, if it would.
    std::vector<std::string> shrinkWould;

    [[nodiscard]] const budget::Rational& Part(BudgetPart part) const {
        return parts[static_cast<std::size_t>(part)];
    }
};

// Never throws: figures beyond exact arithmetic's range give Refused.
[[nodiscard]] BudgetPreview PreviewBudget(const FitForm& form);

} // namespace quillmere::fitwindow
