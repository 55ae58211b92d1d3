/*
 * Copies the form's fields into the engine's FitRequest one to one, except for the source path and
 * the automatic height.
 */
#include "fitform.h"

namespace quillmere::fitwindow {

fit::FitRequest RequestOf(const FitForm& form) {
    fit::FitRequest request;
    if (form.source) {
        request.source = form.source->path;
    }
    request.output = form.output;
    request.container = form.container;
    request.videoCodec = form.videoCodec;
    request.limitBytes = form.limitBytes;
    request.limitName = form.limitName;
    request.marginPercent = form.marginPercent;
    request.audio = form.audio;
    request.scaleHeight = form.height;
    // Automatic height is asked for only when no height was chosen, so a chosen height always
    // wins.
    request.scaleAuto = form.autoHeight && !form.height;
    request.evenIfItFits = form.evenIfItFits;
    request.shrink = form.shrink;
    return request;
}

} // namespace quillmere::fitwindow
