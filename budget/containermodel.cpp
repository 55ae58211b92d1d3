#include "containermodel.h"

#include <array>

namespace quillmere::budget {
namespace {

// Audio packets: AAC frames hold 1024 samples (21.3 ms at 48 kHz, 46.9 per
// second), MP3 frames 1152 (41.7 per second at 48 kHz), AC-3 frames 1536
// (31.25 per second), and Opus packets 20 ms by default (50 per second;
// RFC 6716 section 2.1.4 allows 2.5 to 60 ms). kAudioPacketsPerSecond counts
// the largest of these.

// MP4 (ISO/IEC 14496-12, the ISO base media file format). Per sample, the
// sample tables hold a 4-byte size (stsz, 8.7.3), an 8-byte composition
// offset entry (ctts, 8.6.1.3; one per frame once B-frames reorder) and, at
// worst one chunk per sample, an 8-byte 64-bit chunk offset (co64, 8.7.5):
// 20 bytes per video frame, 12 per audio packet (no ctts). The boxes written
// once (ftyp, moov, mvhd, trak, tkhd, mdia, stsd...) are a few hundred bytes
// per track; 4096 bytes are allowed for them.
constexpr ContainerModel kMp4{Container::Mp4, "mp4", 4096, 4 + 8 + 8, 4 + 8, 0, 0, 1, 1};

// Matroska (RFC 9559) and its subset WebM. Every frame is a SimpleBlock: a
// 1-byte element ID (0xA3), an EBML size of at most 8 bytes (RFC 8794
// section 4), a 1-byte track number (below 127), a 2-byte relative timestamp
// and a 1-byte flags field: 13 bytes. The relative timestamp is a signed
// 16-bit count of ticks (1 ms by default), so a Cluster starts at least every
// 32.767 s; muxers start one at each keyframe, so one Cluster per second is
// counted: a 4-byte ID, an 8-byte size and an 11-byte Timestamp element
// (1-byte ID, 1-byte size, up to 8 bytes of value), plus a CuePoint for it
// (2 bytes of ID and size, an 11-byte CueTime, and CueTrackPositions with a
// 3-byte CueTrack and an 11-byte CueClusterPosition behind 2 bytes of ID and
// size): 23 + 29 = 52 bytes per second. EBML header, SeekHead, Info and
// Tracks: 4096 bytes allowed.
constexpr ContainerModel kMatroska{Container::Mkv, "mkv", 4096, 13, 13, 0, 23 + 29, 1, 1};
constexpr ContainerModel kWebm{Container::Webm, "webm", 4096, 13, 13, 0, 23 + 29, 1, 1};

// AVI (RIFF). Every frame and every audio packet is a chunk with an 8-byte
// header (FOURCC and size), padded to an even length (at most 1 byte), and
// has a 16-byte entry in the idx1 index (AVIOLDINDEX: four DWORDs) and, in
// files that carry the OpenDML index too, an 8-byte AVISTDINDEX_ENTRY:
// 8 + 1 + 16 + 8 = 33 bytes. The hdrl list and the stream headers: 4096
// bytes allowed.
constexpr ContainerModel kAvi{Container::Avi, "avi", 4096, 33, 33, 0, 0, 1, 1};

// MPEG transport stream (ISO/IEC 13818-1, 2.4.3). Packets are 188 bytes with
// a 4-byte header, so 184 carry payload. Each frame and each audio packet is a
// PES packet: a 6-byte start (prefix, stream id, length), 3 bytes of flags and
// a 10-byte PTS and DTS for video, 5-byte PTS for audio: 19 and 14 bytes. The
// last TS packet of each PES packet is filled up with stuffing, on average
// half a payload (92 bytes). A PCR is an 8-byte adaptation field (2 bytes of
// length and flags, 6 of PCR), sent every 20 ms by common muxers (ISO/IEC
// 13818-1 asks for at most 100 ms): 50 per second, 400 bytes. PAT and PMT
// take one whole packet each, repeated every 100 ms (ETSI TR 101 290 flags
// more than 500 ms as an error; the shorter period is counted), and an SDT
// one packet every 500 ms: 20 + 2 = 22 packets, 4136 bytes per second.
constexpr ContainerModel kMpegTs{Container::MpegTs, "mpeg-ts", 0,  19 + 92, 14 + 92, 50 * 8,
                                 22 * 188,          188,       184};

constexpr ContainerModel kNone{Container::None, "none", 0, 0, 0, 0, 0, 1, 1};

constexpr std::array<ContainerModel, 6> kModels{kNone, kMp4, kMatroska, kWebm, kAvi, kMpegTs};

} // namespace

std::span<const ContainerModel> ContainerModels() {
    return kModels;
}

const ContainerModel* FindContainerModel(std::string_view name) {
    for (const ContainerModel& model : kModels) {
        if (model.name == name) {
            return &model;
        }
    }
    return nullptr;
}

const ContainerModel& ModelOf(Container container) {
    for (const ContainerModel& model : kModels) {
        if (model.container == container) {
            return model;
        }
    }
    return kNone;
}

} // namespace quillmere::budget
