#include "containermodel.h"

#include <algorithm>
#include <array>

namespace quillmere::budget {
namespace {

constexpr Int128 kKiB = 1024;
constexpr Int128 kMiB = 1024 * kKiB;
constexpr Int128 kGiB = 1024 * kMiB;

Int128 CountOver(const Rational& seconds, const Rational& perSecond) {
    return (seconds * perSecond).Ceil(); // a started frame or packet counts whole
}

// What every model counts: frames, keyframes, packets and their mean sizes.
struct StreamCounts {
    Int128 frames = 0;
    Int128 keyframes = 0;
    Rational meanFrameBytes;
    Rational payloadBytes;       // video, audio and extras
    std::vector<Int128> packets; // per audio track
    std::vector<Rational> meanPacketBytes;
    Int128 allPackets = 0;
    [[nodiscard]] Int128 Tracks() const { return static_cast<Int128>(packets.size()); }
};

// Audio packets: AAC frames hold 1024 samples (46.9 per second at 48 kHz),
// MP3 frames 1152 (41.7), AC-3 frames 1536 (31.25), and Opus packets 20 ms by
// default (50; RFC 6716 section 2.1.4 allows 2.5 to 60 ms). Without a given
// rate, the count takes the most of these and the mean size the fewest. Two
// packets more per track: the encoder's delay (AAC's priming frame, Opus'
// pre-skip) and the last, partial packet.
StreamCounts CountsOf(const MuxedStreams& streams) {
    StreamCounts counts;
    const Rational& seconds = streams.seconds;
    counts.frames = CountOver(seconds, streams.framesPerSecond);
    counts.keyframes = Rational(counts.frames, std::max<Int128>(streams.keyframeSpacing, 1)).Ceil();
    if (streams.framesPerSecond > Rational(0)) {
        counts.meanFrameBytes = streams.videoBitsPerSecond / Rational(8) / streams.framesPerSecond;
    }
    const Rational counted = streams.audioPacketsPerSecond.value_or(kAudioPacketsPerSecond);
    const Rational sized = streams.audioPacketsPerSecond.value_or(kFewestAudioPacketsPerSecond);
    Rational audioBits;
    for (const Int128 rate : streams.audioBitsPerSecond) {
        const Int128 packets = CheckedAdd(CountOver(seconds, counted), 2);
        counts.packets.push_back(packets);
        counts.meanPacketBytes.push_back(Rational(rate) / Rational(8) / sized);
        counts.allPackets = CheckedAdd(counts.allPackets, packets);
        audioBits += Rational(rate);
    }
    counts.payloadBytes =
        (streams.videoBitsPerSecond + audioBits) * seconds / Rational(8) + streams.extraBytes;
    return counts;
}

Rational Min(const Rational& a, const Rational& b) {
    return a < b ? a : b;
}

// ---------------------------------------------------------------------------
// MP4 (ISO/IEC 14496-12), as ffmpeg writes it without fragments: the samples
// in mdat, and in moov one table entry per sample, chunk and change of
// chunk size. Fragmented files (moof boxes) are not modelled: they repeat a
// header per fragment.
//
// Per video frame a 4-byte size (stsz, 8.7.3) and an 8-byte composition
// offset (ctts, 8.6.1.3; one a frame once B-frames reorder), and 4 bytes in
// the sync table for each keyframe (stss, 8.6.2). Per audio packet its size.
// The time-to-sample tables (stts, 8.6.1.2) have an 8-byte entry for each run
// of frames of one duration: an entry or two, in the fixed bytes, when every
// frame lasts the same ticks; otherwise up to one a frame. libx264 keeps the
// source's timestamps, and 30 fps in Matroska's milliseconds (33, 33, 34 ms)
// took an entry for 2 frames of 3 (measured: 802 for 1200 frames).
//
// A chunk is a run of one track's samples in the file; its offset takes 4
// bytes (stco, 8.7.5), 8 once the file passes 4 GiB (co64). ffmpeg writes the
// packets in time order and closes a chunk at 1 MiB (measured): alone, any
// two neighbouring video chunks hold over 1 MiB, so there are at most the
// bytes over 512 KiB, and one more. Beside audio, every run of video ends at an audio packet and
// every run of audio at a frame: with one track of audio the two streams make
// at most min(frames, packets) + 1 chunks each; with more tracks that share
// one packet clock their packets alternate, one a chunk.
//
// The sample-to-chunk table (stsc, 8.7.4) has a 12-byte entry wherever the
// samples in a chunk change. Of two regular streams, the sparser has one
// sample in every chunk; the denser r = (denser rate / sparser rate) samples
// on average, floor(r) or ceil(r), and changes at most 2 min(frac r,
// 1 - frac r) times a chunk (8 entries allowed for a partial first and last
// chunk). Without a shared packet clock, every chunk is counted as a change.
//
// The boxes written once: ftyp, free and mdat headers, mvhd, udta with the
// encoder's name, and the video trak with its sample description (avcC or
// hvcC) and table headers come to about 850 bytes in ffmpeg's files, an audio
// trak to about 550 (measured): 2048 and 1024 are allowed.
constexpr Int128 kMp4FileBytes = 2048;
constexpr Int128 kMp4BytesPerAudioTrack = 1024;
constexpr Int128 kMp4BytesPerFrame = 4 + 8;
constexpr Int128 kMp4BytesPerUnsteadyFrame = 8;
constexpr Int128 kMp4BytesPerKeyframe = 4;
constexpr Int128 kMp4BytesPerPacket = 4;
constexpr Int128 kMp4ChunkAlone = 512 * kKiB;
constexpr Int128 kMp4BytesPerChunkChange = 12;
constexpr Int128 kMp4PartialChunkChanges = 8;
constexpr Int128 kMp4SmallOffsetsUpTo = Int128{1} << 32;

// Entries of the denser stream of two whose rates are `a` and `b`, over
// `chunks` chunks.
Int128 ChunkChanges(const Rational& a, const Rational& b, Int128 chunks) {
    const Rational ratio = a > b ? a / b : b / a;
    const Rational fraction = ratio - Rational(ratio.Floor());
    const Rational share = Min(fraction, Rational(1) - fraction);
    return CheckedAdd((Rational(2) * share * Rational(chunks)).Ceil(), kMp4PartialChunkChanges);
}

Rational Mp4Overhead(const MuxedStreams& streams, const StreamCounts& counts) {
    const Int128 tracks = counts.Tracks();
    Int128 bytes = CheckedAdd(kMp4FileBytes, CheckedMultiply(tracks, kMp4BytesPerAudioTrack));
    bytes = CheckedAdd(bytes, CheckedMultiply(counts.frames, kMp4BytesPerFrame));
    if (!streams.steadyFrameTicks) {
        bytes = CheckedAdd(bytes, CheckedMultiply(counts.frames, kMp4BytesPerUnsteadyFrame));
    }
    bytes = CheckedAdd(bytes, CheckedMultiply(counts.keyframes, kMp4BytesPerKeyframe));
    bytes = CheckedAdd(bytes, CheckedMultiply(counts.allPackets, kMp4BytesPerPacket));

    const bool sharedClock = streams.audioPacketsPerSecond.has_value() && tracks > 0;
    Int128 chunks = 0;
    Int128 changes = 0;
    if (tracks == 0) {
        chunks = (counts.payloadBytes / Rational(kMp4ChunkAlone)).Floor() + 1;
        changes = chunks;
    } else {
        // The audio packets that can end a run of video.
        const Int128 between = sharedClock ? counts.packets.front() : counts.allPackets;
        const Int128 videoChunks = std::min(counts.frames, between) + 1;
        const Int128 audioChunks =
            tracks == 1 ? std::min(counts.packets.front(), counts.frames) + 1 : counts.allPackets;
        chunks = CheckedAdd(videoChunks, audioChunks);
        if (!sharedClock) {
            // Of a single track and the video, only the denser one changes.
            changes = tracks == 1 ? CheckedAdd(videoChunks, 2) : chunks;
        } else {
            const Rational& packetRate = *streams.audioPacketsPerSecond;
            const bool videoDenser = streams.framesPerSecond > packetRate;
            if (tracks == 1 || videoDenser) {
                changes = ChunkChanges(streams.framesPerSecond, packetRate, videoChunks);
            }
            changes = CheckedAdd(changes, CheckedMultiply(tracks + 1, 2)); // the others' one or two
        }
    }
    bytes = CheckedAdd(bytes, CheckedMultiply(changes, kMp4BytesPerChunkChange));
    bytes = CheckedAdd(bytes, CheckedMultiply(chunks, 4));
    if (counts.payloadBytes + Rational(bytes) > Rational(kMp4SmallOffsetsUpTo)) {
        bytes = CheckedAdd(bytes, CheckedMultiply(chunks, 4)); // co64 instead of stco
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Matroska (RFC 9559) and its subset WebM. Every frame and audio packet is a
// SimpleBlock (ffmpeg does not lace): a 1-byte element ID (0xA3), its size as
// an EBML variable-size integer of 1 to 8 bytes, a 1-byte track number (below
// 127), a 2-byte relative timestamp and a 1-byte flags field.
//
// The size takes l + 1 bytes once it reaches 2^(7 l) - 1 (RFC 8794 section
// 4.4: the all-ones value is reserved). So the mean length is the sum over l
// of the share of blocks that large, and by Markov's inequality that share is
// at most (mean size) / (2^(7 l) - 1): an upper bound from the mean alone,
// whatever the sizes around it. Each share is rounded up to 1/1024.
//
// ffmpeg starts a Cluster at a video keyframe (once the last one holds
// 4 KiB), and after 5 s or 5 MiB (measured); each takes a 4-byte ID, a size
// of at most 4 bytes (below 256 MiB), a 6-byte CRC-32 element (Matroska only)
// and a Timestamp element of at most 6 bytes (milliseconds below 2^32): 20.
// Each keyframe also has a CuePoint: 2 bytes of ID and size, a CueTime of at
// most 6, CueTrackPositions (2) with a CueTrack (3), a CueClusterPosition of
// at most 10 and a CueRelativePosition of at most 6: 29 bytes.
//
// The EBML header, SeekHead, Info, Tracks with the video's codec data, Tags
// and the Cues' head come to about 650 bytes in ffmpeg's files, an audio
// track's entry and tag to about 160 (measured): 2048 and 512 are allowed.
constexpr Int128 kMatroskaFileBytes = 2048;
constexpr Int128 kMatroskaBytesPerAudioTrack = 512;
constexpr Int128 kBlockBytesBesideSize = 1 + 1 + 2 + 1;
constexpr Int128 kBlockHeadInSize = 1 + 2 + 1;
constexpr Int128 kLongestEbmlSize = 8;
constexpr Int128 kSizeShareSteps = 1024;
constexpr Int128 kClusterSeconds = 5;
constexpr Int128 kClusterBytes = 5 * kMiB;
constexpr Int128 kBytesPerCluster = 4 + 4 + 6 + 6;
constexpr Int128 kBytesPerCuePoint = 2 + 6 + 2 + 3 + 10 + 6;

// An upper bound on the mean length of the EBML sizes of blocks whose mean
// size is `meanSize`.
Rational SizeLengthBound(const Rational& meanSize) {
    Rational length(1);
    for (int bytes = 1; bytes < kLongestEbmlSize; ++bytes) {
        const Rational threshold((Int128{1} << (7 * bytes)) - 1);
        const Rational share = Min(Rational(1), meanSize / threshold);
        length += Rational((share * Rational(kSizeShareSteps)).Ceil(), kSizeShareSteps);
    }
    return length;
}

Rational BlockBytes(Int128 blocks, const Rational& meanPayload) {
    return Rational(blocks) * (Rational(kBlockBytesBesideSize) +
                               SizeLengthBound(meanPayload + Rational(kBlockHeadInSize)));
}

Rational MatroskaOverhead(const MuxedStreams& streams, const StreamCounts& counts) {
    Rational bytes(CheckedAdd(kMatroskaFileBytes,
                              CheckedMultiply(counts.Tracks(), kMatroskaBytesPerAudioTrack)));
    bytes += BlockBytes(counts.frames, counts.meanFrameBytes);
    for (std::size_t track = 0; track < counts.packets.size(); ++track) {
        bytes += BlockBytes(counts.packets[track], counts.meanPacketBytes[track]);
    }
    const Int128 clusters = CheckedAdd(
        CheckedAdd(counts.keyframes, CountOver(streams.seconds, Rational(1, kClusterSeconds))),
        (counts.payloadBytes / Rational(kClusterBytes)).Floor() + 1);
    bytes += Rational(CheckedMultiply(clusters, kBytesPerCluster));
    bytes += Rational(CheckedMultiply(counts.keyframes, kBytesPerCuePoint));
    return bytes;
}

// ---------------------------------------------------------------------------
// AVI (RIFF). Every frame and every audio packet is a chunk with an 8-byte
// header (FOURCC and size), padded to an even length (at most 1 byte), and has
// a 16-byte entry in the idx1 index (AVIOLDINDEX: four DWORDs): 25 bytes.
// ffmpeg closes a RIFF list at 1 GiB and goes on in AVIX lists (OpenDML AVI
// File Format Extensions 1.02): such a file also has an 8-byte entry for each
// chunk in the standard indexes (AVISTDINDEX_ENTRY), and per RIFF 24 bytes of
// list headers and a 32-byte index header per stream.
//
// Before the chunks ffmpeg writes the hdrl list with a strl per stream, each
// with room for an OpenDML super index (4128 bytes), then 1016 bytes of JUNK
// for later tags: with H.264 video that is 5798 bytes, the movi and idx1
// headers included, and 4242 more per MP3 track (measured). 6144 and 4352
// are allowed, for longer codec headers and tags.
constexpr Int128 kAviFileBytes = 6144;
constexpr Int128 kAviBytesPerAudioTrack = 4352;
constexpr Int128 kAviBytesPerChunk = 8 + 1 + 16;
constexpr Int128 kAviRiffBytes = kGiB;
constexpr Int128 kOpenDmlBytesPerChunk = 8;
constexpr Int128 kOpenDmlBytesPerRiff = 24;
constexpr Int128 kOpenDmlBytesPerIndex = 32;

Rational AviOverhead(const StreamCounts& counts) {
    const Int128 chunks = CheckedAdd(counts.frames, counts.allPackets);
    Int128 bytes =
        CheckedAdd(kAviFileBytes, CheckedMultiply(counts.Tracks(), kAviBytesPerAudioTrack));
    bytes = CheckedAdd(bytes, CheckedMultiply(chunks, kAviBytesPerChunk));
    if (counts.payloadBytes + Rational(bytes) > Rational(kAviRiffBytes)) {
        bytes = CheckedAdd(bytes, CheckedMultiply(chunks, kOpenDmlBytesPerChunk));
        const Int128 riffs =
            ((counts.payloadBytes + Rational(bytes)) / Rational(kAviRiffBytes)).Ceil() + 1;
        const Int128 perRiff = CheckedAdd(
            kOpenDmlBytesPerRiff, CheckedMultiply(counts.Tracks() + 1, kOpenDmlBytesPerIndex));
        bytes = CheckedAdd(bytes, CheckedMultiply(riffs, perRiff));
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// MPEG transport stream (ISO/IEC 13818-1, 2.4.3). Packets are 188 bytes with
// a 4-byte header, so 184 carry payload.
//
// Each frame is a PES packet (2.4.3.6): a 6-byte start (prefix, stream id,
// length), 3 bytes of flags and a 10-byte PTS and DTS. The muxer puts an
// access unit delimiter before each frame: 6 bytes for H.264 (start code,
// NAL header, primary_pic_type; ITU-T H.264 7.3.2.4), 7 for H.265 (a 2-byte
// NAL header; H.265 7.3.2.5); 7 are counted.
//
// A PCR is an 8-byte adaptation field in a frame's first packet (2.4.3.4:
// length, flags and the 6-byte PCR; a keyframe's random access flag shares
// it). ffmpeg's muxer documents its PCR interval without a set mux rate as
// the largest multiple of the frame duration below 100 ms, so PCRs come at
// least 100 ms less a frame apart; it also writes one with every keyframe
// (measured), and never more than one a frame.
//
// The last packet of each frame is filled up with stuffing. A frame of a few
// packets or more ends at a random point of its last packet: 0 to 183 bytes,
// 92 on average. 96 are counted, and 1600 bytes once: together three standard
// deviations (53 bytes a frame, 53 sqrt(n) over n frames) above the mean for
// any number of frames. A frame that fits one packet leaves 184 - 26 - its
// size, up to 158: the mean frame is known, the sizes around it are not, so
// below four packets (736 bytes) the count moves linearly towards 158 as the
// mean frame shrinks (a still picture's frames are a few dozen bytes).
//
// Audio: AAC carries a 7-byte ADTS header per frame (ISO/IEC 13818-7, 6.2:
// adts_fixed_header and adts_variable_header without CRC), counted for every
// packet. ffmpeg gathers packets into a PES until the next one would pass
// 2930 bytes (its pes_payload_size) or 0.35 s have passed (half its 0.7 s
// muxdelay): each PES but the last holds at least the smaller of those less
// one packet (measured). Each has a 14-byte header (PTS only) and at most 183
// bytes of stuffing: packets of about one size end the PES at about the same
// place every time, so no average is taken.
//
// Tables, each a whole packet: ffmpeg sends the PAT and the PMT every 100 ms
// and before every keyframe that follows other frames, and the SDT every
// 500 ms (its pat_period and sdt_period; ETSI TR 101 290 asks for at most
// 500 ms and 2 s).
constexpr Int128 kTsPacketBytes = 188;
constexpr Int128 kTsPayloadBytes = 184;
constexpr Int128 kVideoPesHeaderBytes = 6 + 3 + 10;
constexpr Int128 kAccessUnitDelimiterBytes = 7;
constexpr Int128 kPcrFieldBytes = 8;
constexpr Int128 kPcrsPerSecond = 10; // the interval's bound: 100 ms, less a frame
constexpr Int128 kSpreadStuffingBytes = 96;
constexpr Int128 kStuffingAllowanceBytes = 1600;
constexpr Int128 kOnePacketStuffingBytes =
    kTsPayloadBytes - kVideoPesHeaderBytes - kAccessUnitDelimiterBytes;
constexpr Int128 kSpreadFrameBytes = 4 * kTsPayloadBytes;
constexpr Int128 kAdtsHeaderBytes = 7;
constexpr Int128 kAudioPesPayloadBytes = 2930;
constexpr Int128 kAudioPesCentiseconds = 35;
constexpr Int128 kAudioPesHeaderBytes = 6 + 3 + 5;
constexpr Int128 kMostStuffingBytes = kTsPayloadBytes - 1;
constexpr Int128 kTablesPerSecond = 10;       // PAT and PMT
constexpr Int128 kServiceTablesPerSecond = 2; // SDT

Rational VideoStuffing(const Rational& meanFrameBytes) {
    const Rational small = Rational(1) - meanFrameBytes / Rational(kSpreadFrameBytes);
    if (small <= Rational(0)) {
        return kSpreadStuffingBytes;
    }
    return Rational(kSpreadStuffingBytes) +
           Rational(kOnePacketStuffingBytes - kSpreadStuffingBytes) * small;
}

Int128 PcrFields(const MuxedStreams& streams, const StreamCounts& counts) {
    const Rational gap =
        Rational(1, kPcrsPerSecond) - Rational(1) / streams.framesPerSecond; // seconds
    if (gap <= Rational(0)) {
        return counts.frames;
    }
    const Int128 periodic = (streams.seconds / gap).Ceil() + 1;
    return std::min(counts.frames, CheckedAdd(periodic, counts.keyframes));
}

// PES packets of one audio track with `packets` packets over `seconds`.
Int128 AudioPesPackets(const Rational& seconds, const Rational& bytesPerSecond,
                       const Rational& meanPacketBytes, Int128 packets) {
    const Rational least =
        Min(Rational(kAudioPesPayloadBytes) - meanPacketBytes,
            Rational(kAudioPesCentiseconds, 100) * bytesPerSecond - meanPacketBytes);
    if (least <= Rational(0)) {
        return packets;
    }
    return std::min(packets, (seconds * bytesPerSecond / least).Ceil() + 1);
}

Rational TransportStreamOverhead(const MuxedStreams& streams, const StreamCounts& counts) {
    const Rational& seconds = streams.seconds;
    Rational inside =
        Rational(counts.frames) * (Rational(kVideoPesHeaderBytes + kAccessUnitDelimiterBytes) +
                                   VideoStuffing(counts.meanFrameBytes)) +
        Rational(kStuffingAllowanceBytes) +
        Rational(CheckedMultiply(PcrFields(streams, counts), kPcrFieldBytes));
    const Rational countedRate = streams.audioPacketsPerSecond.value_or(kAudioPacketsPerSecond);
    for (std::size_t track = 0; track < counts.packets.size(); ++track) {
        const Int128 packets = counts.packets[track];
        inside += Rational(CheckedMultiply(packets, kAdtsHeaderBytes));
        const Rational bytesPerSecond = Rational(streams.audioBitsPerSecond[track]) / Rational(8) +
                                        countedRate * Rational(kAdtsHeaderBytes);
        const Int128 pes =
            AudioPesPackets(seconds, bytesPerSecond,
                            counts.meanPacketBytes[track] + Rational(kAdtsHeaderBytes), packets);
        inside += Rational(CheckedMultiply(pes, kAudioPesHeaderBytes + kMostStuffingBytes));
    }
    const Int128 tableRounds =
        CheckedAdd(CountOver(seconds, Rational(kTablesPerSecond)), counts.keyframes) + 1;
    const Int128 tables = CheckedAdd(CheckedMultiply(tableRounds, 2),
                                     CountOver(seconds, Rational(kServiceTablesPerSecond)) + 1);
    const Rational carried = (counts.payloadBytes + inside) *
                             Rational(kTsPacketBytes, kTsPayloadBytes); // every byte in a packet
    return carried + Rational(CheckedMultiply(tables, kTsPacketBytes)) - counts.payloadBytes;
}

constexpr std::array<ContainerModel, 6> kModels{
    {{Container::None, "none", 1, 1},
     {Container::Mp4, "mp4", 1, 1},
     {Container::Mkv, "mkv", 1, 1},
     {Container::Webm, "webm", 1, 1},
     {Container::Avi, "avi", 1, 1},
     {Container::MpegTs, "mpeg-ts", kTsPacketBytes, kTsPayloadBytes}}};

} // namespace

Rational OverheadBytes(Container container, const MuxedStreams& streams) {
    if (container == Container::None) {
        return Rational(0);
    }
    const StreamCounts counts = CountsOf(streams);
    switch (container) {
    case Container::Mp4:
        return Mp4Overhead(streams, counts);
    case Container::Mkv:
    case Container::Webm:
        return MatroskaOverhead(streams, counts);
    case Container::Avi:
        return AviOverhead(counts);
    case Container::MpegTs:
        return TransportStreamOverhead(streams, counts);
    case Container::None:
        break;
    }
    return Rational(0);
}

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
    return kModels.front();
}

} // namespace quillmere::budget
