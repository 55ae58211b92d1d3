#include "answernotes.h"

#include "quantitytext.h"

namespace quillmere::cli {

bool MarginIsDefault(const TargetRequest& request) {
    return !request.marginGiven;
}

std::optional<std::string> MarginNote(const TargetRequest& request) {
    const std::string measured = DecimalText(budget::kMeasuredEncoderMissPercent) + "%";
    if (MarginIsDefault(request)) {
        return "margin: " + DecimalText(request.marginPercent) +
               "% of the limit by default, room for the encoders' miss (up to " + measured +
               " measured)";
    }
    if (request.marginPercent < budget::kMeasuredEncoderMissPercent) {
        return "margin: " + DecimalText(request.marginPercent) +
               "% is less than the encoders' measured miss of up to " + measured +
               ": the file may come out over the limit";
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
