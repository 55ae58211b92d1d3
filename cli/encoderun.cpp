/*
 * Runs a fit job from the command line and reports on it. RunEncode holds a StopSignals for the
 * whole run, connects the job's progress and note events to stderr, runs the job with the signals'
 * wake descriptor and a test for a caught signal, then maps the job's end to an Outcome. It writes
 * either the result on `out` or a failure message for the caller. Progress is a bar redrawn in
 * place on a terminal and one line per step elsewhere. The bar is erased before any note and
 * before the final output, so the bar and other text never share a line.
 */
#include "encoderun.h"

#include "picturewarning.h"
#include "quantitytext.h"
#include "stopsignals.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quillmere::cli {
namespace {

// Rounds to whole seconds and pads minutes to two digits only when there are hours: 3725.4 gives
// 3725, shown as "1:02:05"; 72 gives "1:12"; 5 gives "0:05".
std::string Clock(double seconds) {
    const auto whole = static_cast<long long>(std::lround(seconds));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    std::string text = hours > 0 ? std::to_string(hours) + ":" : "";
    text += (hours > 0 && minutes < 10 ? "0" : "") + std::to_string(minutes) + ":";
    text += (rest < 10 ? "0" : "") + std::to_string(rest);
    return text;
}

// Only the steps that repeat on each try carry the try number.
std::string StepName(const fit::JobProgress& progress) {
    if (progress.state == fit::JobState::SecondPass || progress.state == fit::JobState::Judging ||
        progress.state == fit::JobState::CheckingEnd) {
        return "try " + std::to_string(progress.tryNumber) + ", " +
               std::string(fit::JobStateName(progress.state));
    }
    return std::string(fit::JobStateName(progress.state));
}

} // namespace

std::string ProgressLine(const fit::JobProgress& progress) {
    std::string line = StepName(progress);
    if (progress.state == fit::JobState::AudioPass || progress.state == fit::JobState::FirstPass ||
        progress.state == fit::JobState::SecondPass) {
        // The percentage is truncated, not rounded, so a fraction of 0.999 shows as 99 %.
        line += "  " + std::to_string(static_cast<int>(progress.fraction * 100)) + " %";
        // One decimal is built from whole tenths: 1.94 gives 19, shown as "1.9x", and 1.95 gives
        // 20, shown as "2.0x". Speeds of a million or more are left out.
        if (progress.speed && *progress.speed < 1e6) {
            const long tenths = std::lround(*progress.speed * 10);
            line += "  " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "x";
        }
        if (progress.secondsLeft) {
            line += "  " + Clock(*progress.secondsLeft) + " left";
        }
    }
    return line;
}

Outcome OutcomeOf(fit::JobEnd end, int signal) {
    switch (end) {
    case fit::JobEnd::Fitted:
        return Outcome::Answered;
    case fit::JobEnd::DidNotFit:
        return Outcome::DidNotFit;
    case fit::JobEnd::EncoderMissing:
        return Outcome::ToolMissing;
    case fit::JobEnd::EncoderFailed:
        return Outcome::EncoderFailed;
    case fit::JobEnd::DiskFull:
        return Outcome::DiskFull;
    case fit::JobEnd::OutputRefused:
        return Outcome::OutputRefused;
    case fit::JobEnd::SourceChanged:
        return Outcome::SourceChanged;
    case fit::JobEnd::Stalled:
        return Outcome::Stalled;
    case fit::JobEnd::Cancelled:
        break;
    }
    // A cancel caused by SIGTERM is Terminated; any other signal, or none (0), counts as
    // Interrupted.
    return signal == SIGTERM ? Outcome::Terminated : Outcome::Interrupted;
}

void WriteHeightChoice(std::ostream& out, const fit::JobResult& result) {
    if (!result.heightChoice) {
        return;
    }
    // Three places always, as the choice's reason prints them.
    const auto figure = [](double ssim) {
        // Rounds to thousandths before printing three places: 0.98765 becomes 988/1000, shown as
        // "0.988".
        return budget::ToFixedString(
            budget::Rational(static_cast<budget::Int128>(std::llround(ssim * 1000)), 1000), 3);
    };
    for (std::size_t i = 0; i < result.heightCandidates.size(); ++i) {
        const fit::HeightCandidate& candidate = result.heightCandidates[i];
        out << "sampled   " << fit::CandidateText(candidate) << ", "
            << DecimalText(candidate.bitsPerPixel, 4) << " bits per pixel: ";
        if (candidate.ssim) {
            out << "SSIM " << figure(*candidate.ssim);
            if (candidate.sampleRateShare) {
                out << ", made at " << DecimalText(*candidate.sampleRateShare, 2)
                    << " times its rate";
            }
            // Carried back to the rate, less a halved rate's penalty.
            const double weighed = *fit::WeighedSsim(candidate);
            // The weighed figure is printed only when it differs from the measured one at three
            // places.
            if (figure(weighed) != figure(*candidate.ssim)) {
                out << ", weighed as " << figure(weighed);
            }
        } else {
            out << (candidate.sampleFailed ? "no figure" : "not tried");
        }
        out << (i == result.heightChoice->chosen ? "  <- chosen" : "") << "\n";
    }
    out << "chosen    " << result.heightChoice->why << "\n";
}

EncodeEnd RunEncode(const fit::FitRequest& request, const fit::FitPlan& plan, std::ostream& out,
                    std::ostream& err, bool terminal, bool explain) {
    const StopSignals signals;
    constexpr int kBarWidth = 24;
    bool barShown = false;
    fit::JobState lastState = fit::JobState::NotStarted;
    int lastTry = 0;
    // A carriage return followed by the ANSI erase-line sequence clears the bar; this is done only
    // if a bar is on screen.
    const auto endBar = [&] {
        if (barShown) {
            err << "\r\033[K";
            barShown = false;
        }
    };
    fit::JobEvents events;
    events.progress = [&](const fit::JobProgress& progress) {
        if (terminal) {
            // The bar is 24 cells wide and its fill is truncated: a fraction of 0.5 fills 12 '#'
            // and leaves 12 '.'.
            const int filled = static_cast<int>(progress.fraction * kBarWidth);
            err << "\r\033[K[" << std::string(static_cast<std::size_t>(filled), '#')
                << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] "
                << ProgressLine(progress) << std::flush;
            barShown = true;
        } else if (progress.state != lastState || progress.tryNumber != lastTry) {
            // Off a terminal, a plain line when each step begins.
            if (progress.state != fit::JobState::Done && progress.state != fit::JobState::Failed &&
                progress.state != fit::JobState::Cancelled) {
                err << ProgressLine(progress) << "\n" << std::flush;
            }
        }
        // Updated on every event in both modes, so off a terminal a step is printed once, when its
        // state or try first changes.
        lastState = progress.state;
        lastTry = progress.tryNumber;
    };
    events.note = [&](const std::string& line) {
        endBar();
        err << line << "\n" << std::flush;
    };
    fit::FitJob job(request, plan, events);
    job.Start();
    // Blocks until the job ends; the stop test lets the run loop wind the job down once a signal
    // has been caught.
    fit::RunFitJob(job, signals.WakeFd(), [] { return StopSignals::Caught() != 0; });
    endBar();
    const fit::JobResult& result = job.Result();
    if (explain) {
        WriteHeightChoice(out, result);
    }
    EncodeEnd end;
    // The caught signal is read after the run ends, so a cancel can be told apart as SIGTERM or an
    // interrupt.
    end.outcome = OutcomeOf(result.end, StopSignals::Caught());
    if (result.end == fit::JobEnd::Fitted) {
        out << result.message << "\n";
        if (result.pictureSsim) {
            // The picture warning is checked only for a fitted file whose picture SSIM was
            // measured, and it goes to stderr so `out` keeps only the result.
            if (const std::optional<std::string> warning =
                    fit::MadeWarningText(*result.pictureSsim, fit::PictureBudgetOf(plan))) {
                err << "warning: " << *warning << "\n";
            }
        }
        return end;
    }
    end.message = result.message;
    if (result.outputExists) {
        end.message += "; give --force to replace it";
    }
    // The failing program's own lines are appended, indented, followed by the command that was
    // run.
    if (!result.encoderLines.empty()) {
        end.message += "\n" + result.failedProgram + " said:";
        for (const std::string& line : result.encoderLines) {
            end.message += "\n  " + line;
        }
        end.message += "\nthe command was: " + result.failedCommand;
    }
    return end;
}

} // namespace quillmere::cli
