#pragma once

// The progress of a whole fit job, from the audio pass to the last check, as
// one share that never goes back and a time left measured from the job's own
// pace. The engine reports each pass on its own (0 to 1, then the next); this
// weighs the passes by what they cost and adds a try each time one starts.

#include "fitjob.h"

#include <optional>
#include <string>

namespace quillmere::fitwindow {

class WholeJobProgress {
public:
    // `encodesAudio`: the job starts with an audio pass.
    explicit WholeJobProgress(bool encodesAudio);

    // The engine's event, `elapsedSeconds` after the job started.
    void Update(const fit::JobProgress& progress, double elapsedSeconds);

    // 0 to 100, never lower than before; 100 only once Finish() is called.
    [[nodiscard]] int Percent() const { return percent_; }
    void Finish() { percent_ = 100; }
    // The time left for the whole job, once the pace is known.
    [[nodiscard]] std::optional<double> SecondsLeft() const { return secondsLeft_; }
    // "Making the video, try 2 — 64 %, about 0:40 left".
    [[nodiscard]] std::string Text() const;
    // The step in words: "Studying the video (first pass)".
    [[nodiscard]] std::string Step() const;

private:
    [[nodiscard]] double WeightDone(const fit::JobProgress& progress) const;
    [[nodiscard]] double WeightTotal() const;

    bool encodesAudio_;
    fit::JobProgress last_;
    int tries_ = 0;
    int percent_ = 0;
    std::optional<double> secondsLeft_;
};

} // namespace quillmere::fitwindow
