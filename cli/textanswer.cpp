#include "textanswer.h"

#include "ffmpegcommands.h"
#include "quantitytext.h"

#include <iomanip>
#include <ostream>

namespace quillmere::cli {

void WriteWindowText(std::ostream& out, const VideoBitrateResult& result) {
    out << FormatVideoBitrate(result) << "\n";
}

void WriteVideoRateText(std::ostream& out, const TargetRequest& request,
                        const VideoRateAnswer& answer) {
    out << answer.kbps << " kbit/s\n";
    if (request.ffmpeg) {
        for (const std::string& line : FfmpegCommands(request.streams, answer.kbps)) {
            out << line << "\n";
        }
    }
}

void WriteSizeText(std::ostream& out, const SizeAnswer& answer) {
    const budget::Rational total(answer.totalBytes);
    out << answer.totalBytes << " B (" << DecimalText(total / budget::Rational(1 << 20), 2)
        << " MiB, " << DecimalText(total / budget::Rational(1000000), 2) << " MB)\n";
}

void WriteLongestText(std::ostream& out, const LongestAnswer& answer) {
    out << ClockText(answer.seconds);
    if (answer.frames) {
        out << " (" << *answer.frames << " frames)";
    }
    out << "\n";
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
