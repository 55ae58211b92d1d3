#include "answernotes.h"

#include "quantitytext.h"

namespace quillmere::cli {

bool MarginIsDefault(const TargetRequest& request) {
    return !request.marginGiven;
}

std::optional<std::string> MarginNote(const TargetRequest& request) {
    const std::string needed = DecimalText(budget::kNeededMarginPercent) + "%";
    if (MarginIsDefault(request)) {
        return "margin: " + DecimalText(request.marginPercent) +
               "% of the limit by default, room for the encoders' miss (" + needed +
               " has been needed)";
    }
    if (request.marginPercent < budget::kNeededMarginPercent) {
        return "margin: " + DecimalText(request.marginPercent) + "% is less than the " + needed +
               " the encoders' miss has needed: the file may come out over the limit";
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
