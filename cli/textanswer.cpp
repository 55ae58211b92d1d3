#include "textanswer.h"

#include "answernotes.h"
#include "ffmpegcommands.h"
#include "quantitytext.h"

#include <initializer_list>
#include <iomanip>
#include <optional>
#include <ostream>

namespace quillmere::cli {

void WriteWindowText(std::ostream& out, const VideoBitrateResult& result) {
    out << FormatVideoBitrate(result) << "\n";
}

namespace {

void Notes(std::ostream& out, std::initializer_list<std::optional<std::string>> notes) {
    for (const std::optional<std::string>& note : notes) {
        if (note) {
            out << *note << "\n";
        }
    }
}

} // namespace

void WriteVideoRateText(std::ostream& out, const TargetRequest& request,
                        const VideoRateAnswer& answer) {
    if (answer.KeepsTheEncode()) {
        const std::string used = KbitText(request.encoded->usedBitsPerSecond);
        out << (answer.HasRate() ? std::to_string(answer.kbps) + " kbit/s for a closer try"
                                 : used + ": keep the encode")
            << "\nthe encode at " << used
            << " already fits: " << budget::ToDecimalString(request.encoded->actualBytes)
            << " B of the " << DecimalText(answer.budget.limitBytes) << " B limit\n";
    } else {
        out << answer.kbps << " kbit/s"
            << (answer.atSourceRate ? " (the source's own video rate; the budget allows " +
                                          budget::ToDecimalString(answer.budget.videoKbps) + ")"
                                    : "")
            << "\n";
    }
    if (request.ffmpeg && answer.HasRate()) {
        for (const std::string& line : FfmpegCommands(request.streams, answer.kbps)) {
            out << line << "\n";
        }
    }
    Notes(out, {MarginNote(request), ContainerNote(request)});
}

void WriteSizeText(std::ostream& out, const TargetRequest& request, const SizeAnswer& answer) {
    const budget::Rational total(answer.totalBytes);
    out << answer.totalBytes << " B (" << DecimalText(total / budget::Rational(1 << 20), 2)
        << " MiB, " << DecimalText(total / budget::Rational(1000000), 2) << " MB)\n";
    Notes(out, {ContainerNote(request)});
}

void WriteLongestText(std::ostream& out, const TargetRequest& request,
                      const LongestAnswer& answer) {
    out << ClockText(answer.seconds);
    if (answer.frames) {
        out << " (" << *answer.frames << " frames)";
    }
    out << "\n";
    Notes(out, {MarginNote(request), ContainerNote(request)});
}

void WriteTargetListText(std::ostream& out, const budget::TargetPresetList& list) {
    for (const budget::TargetPreset& preset : list.presets) {
        out << std::left << std::setw(20) << preset.name << std::right << std::setw(15)
            << preset.bytes << " B  " << std::left << std::setw(4) << preset.unit << "  checked "
            << preset.checked << "  " << preset.description << "\n"
            << std::setw(22) << ""
            << "source: " << preset.source << "\n";
        if (!preset.note.empty()) {
            out << std::setw(22) << ""
                << "note: " << preset.note << "\n";
        }
    }
}

} // namespace quillmere::cli
