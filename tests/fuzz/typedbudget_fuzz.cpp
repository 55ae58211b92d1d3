// Anything typed into Quillmere Fit's facts and size (one line each: the
// duration, the frame rate, the audio rates, the size, the margin; the first
// byte picks the container): the preview never throws or crashes, and a
// planned budget's parts are never negative and add up to the limit exactly.

#include "budgetpreview.h"
#include "quantityparsing.h"
#include "typedsource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    using quillmere::budget::Container;
    constexpr std::array<Container, 6> kContainers{Container::None, Container::Mp4,
                                                   Container::Mkv,  Container::Webm,
                                                   Container::Avi,  Container::MpegTs};
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::array<std::string_view, 5> lines{};
    for (std::string_view& line : lines) {
        const auto end = text.find('\n');
        line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    const auto typed = quillmere::fitwindow::ReadTypedSource(lines[0], lines[1], lines[2]);
    const auto limit = quillmere::budget::ParseByteSize(lines[3]);
    const auto margin = quillmere::budget::ParsePercent(lines[4]);
    const auto* facts = std::get_if<quillmere::fitwindow::TypedSource>(&typed);
    if (facts == nullptr || !limit.value || !margin.value) {
        return 0;
    }
    quillmere::fitwindow::FitForm form;
    form.typed = *facts;
    form.limitBytes = *limit.value;
    form.marginPercent = *margin.value;
    form.container = kContainers[data[0] % kContainers.size()];
    const auto preview = quillmere::fitwindow::PreviewBudget(form);
    if (preview.state == quillmere::fitwindow::PreviewState::Planned) {
        quillmere::budget::Rational sum(0);
        for (const auto& part : preview.parts) {
            if (part < quillmere::budget::Rational(0)) {
                std::abort();
            }
            sum += part;
        }
        if (sum != quillmere::budget::Rational(form.limitBytes) || preview.videoKbps < 1) {
            std::abort();
        }
    } else if (preview.message.empty()) {
        std::abort();
    }
    return 0;
}
