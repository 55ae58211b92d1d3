#include "answernotes.h"

#include "quantitytext.h"

namespace quillmere::cli {

bool MarginIsDefault(const TargetRequest& request) {
    return !request.marginGiven;
}

std::string MeasuredMissText() {
    const budget::Rational& miss = budget::kMeasuredEncoderMissPercent;
    if (miss <= budget::Rational(0)) {
        return "first tries measured at least " + DecimalText(-miss) +
               "% of the limit under their budget";
    }
    return "first tries measured at most " + DecimalText(miss) + "% of the limit over their budget";
}

bool MarginBelowMeasuredMiss(const budget::Rational& marginPercent) {
    return marginPercent <= budget::Rational(0) ||
           marginPercent < budget::kMeasuredEncoderMissPercent;
}

std::optional<std::string> MarginNote(const TargetRequest& request) {
    if (MarginIsDefault(request)) {
        return "margin: " + DecimalText(request.marginPercent) +
               "% of the limit by default, room for the encoders' miss (" + MeasuredMissText() +
               ")";
    }
    if (MarginBelowMeasuredMiss(request.marginPercent)) {
        return "margin: " + DecimalText(request.marginPercent) +
               "% leaves less room than the encoders' miss may need (" + MeasuredMissText() +
               "): the file may come out over the limit";
    }
    return std::nullopt;
}

bool ContainerOverheadCounted(const TargetRequest& request) {
    return request.streams.container != budget::Container::None;
}

std::optional<std::string> ContainerNote(const TargetRequest& request) {
    if (request.containerGiven) {
        return std::nullopt;
    }
    return "no container overhead counted: give --container";
}

} // namespace quillmere::cli
