#pragma once

// What a container adds to the streams it carries, as counted figures: bytes
// per video frame, per audio packet, per second and once per file, and for
// packetised containers the share of each packet that carries payload. The
// figures and their sources are in containermodel.cpp.

#include "rational.h"

#include <optional>
#include <span>
#include <string_view>

namespace quillmere::budget {

enum class Container { None, Mp4, Mkv, Webm, Avi, MpegTs };

struct ContainerModel {
    Container container;
    std::string_view name;        // as given to --container
    Int128 bytesPerFile;          // headers and tables written once
    Int128 bytesPerVideoFrame;    // carried inside the payload
    Int128 bytesPerAudioPacket;   // carried inside the payload
    Int128 payloadBytesPerSecond; // periodic fields inside the payload
    Int128 packetBytesPerSecond;  // periodic whole packets or elements
    Int128 packetSize;            // bytes of a packet ...
    Int128 packetPayload;         // ... of which this many carry payload
    [[nodiscard]] bool CountsFrames() const { return bytesPerVideoFrame != 0; }
};

// Audio packets per second and track that the models count: 50, the most
// that common codecs emit at up to 48 kHz (see containermodel.cpp).
inline constexpr Int128 kAudioPacketsPerSecond = 50;

[[nodiscard]] std::span<const ContainerModel> ContainerModels();
[[nodiscard]] const ContainerModel* FindContainerModel(std::string_view name);
[[nodiscard]] const ContainerModel& ModelOf(Container container);

} // namespace quillmere::budget
