#include "calcprogram.h"

#include "calcrequest.h"
#include "commandline.h"
#include "encoderun.h"
#include "explainanswer.h"
#include "jsonanswer.h"
#include "outcome.h"
#include "picturewarning.h"
#include "sourceanswer.h"
#include "sourceprobe.h"
#include "sourcereading.h"
#include "sourcerequest.h"
#include "targetanswers.h"
#include "textanswer.h"

#include <exception>
#include <ostream>
#include <sstream>

namespace quillmere::cli {
namespace {

// What a run printed and how it ended. The answer is written whole or not
// at all: a run refused halfway prints no part of an answer.
struct Run {
    Outcome outcome = Outcome::Answered;
    std::string message; // for stderr
};

Run Ended(const Refusal& refusal) {
    return {refusal.outcome, refusal.message};
}

Run AnswerWindow(const GivenWords& given, std::ostream& out) {
    const OrRefusal<WindowQuestion> question = ReadWindowQuestion(given);
    if (!question.HasValue()) {
        return Ended(question.GetRefusal());
    }
    const VideoBitrateResult result = AnswerWindowQuestion(*question);
    if (given.Has("--json")) {
        WriteWindowJson(out, result);
    } else {
        WriteWindowText(out, result);
    }
    return {result.possible ? Outcome::Answered : Outcome::NoAnswer, {}};
}

Run AnswerVideoRate(const TargetRequest& request, std::ostream& out) {
    const OrRefusal<VideoRateAnswer> answer = AnswerVideoRate(request);
    if (!answer.HasValue()) {
        return Ended(answer.GetRefusal());
    }
    if (request.json) {
        WriteVideoRateJson(out, request, *answer);
    } else {
        if (request.explain) {
            WriteVideoRateExplanation(out, request, *answer);
        }
        if (answer->Fits()) {
            WriteVideoRateText(out, request, *answer);
        }
    }
    if (!answer->Fits()) {
        return {Outcome::NoAnswer, answer->nothingFits};
    }
    return {};
}

Run AnswerSize(const TargetRequest& request, std::ostream& out) {
    const OrRefusal<SizeAnswer> answer = AnswerSize(request);
    if (!answer.HasValue()) {
        return Ended(answer.GetRefusal());
    }
    if (request.json) {
        WriteSizeJson(out, request, *answer);
        return {};
    }
    if (request.explain) {
        WriteSizeExplanation(out, request, *answer);
    }
    WriteSizeText(out, request, *answer);
    return {};
}

Run AnswerLongest(const TargetRequest& request, std::ostream& out) {
    const OrRefusal<LongestAnswer> answer = AnswerLongestDuration(request);
    if (!answer.HasValue()) {
        return Ended(answer.GetRefusal());
    }
    if (!answer->Fits()) {
        return {Outcome::NoAnswer, answer->nothingFits};
    }
    if (request.json) {
        WriteLongestJson(out, request, *answer);
    } else {
        WriteLongestText(out, request, *answer);
    }
    return {};
}

// The streams an answer is written to: `answer` is held until the run ends,
// `out` and `err` are the program's own, for a job that reports as it goes.
struct Streams {
    std::ostringstream& answer;
    std::ostream& out;
    std::ostream& err;
};

std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

// What --shrink would give up to fit a limit that is refused without it.
std::string ShrinkHint(const fit::PlanRefusal& refusal, const fit::FitRequest& request) {
    if (request.shrink || refusal.shrinkWould.empty()) {
        return "";
    }
    return "; --shrink makes it fit with " + Listed(refusal.shrinkWould);
}

// --from: the file's facts, the plan, then the rate or the file itself.
Run AnswerFromSource(const GivenWords& given, const CalcSettings& settings,
                     const Streams& streams) {
    OrRefusal<SourceRequest> request = ReadSourceRequest(given, settings.installedTargets);
    if (!request.HasValue()) {
        return Ended(request.GetRefusal());
    }
    fit::FitRequest& fit = request->fit;
    fit.ffmpeg = settings.ffmpeg;
    fit.ffprobe = settings.ffprobe;
    const SourceRead read =
        ReadSource(fit.source.string(), fit.ffprobe, streams.err, settings.stderrIsTerminal);
    const fit::ProbeResult& source = read.result;
    if (!source.HasValue()) {
        return {OutcomeOfRead(source.Error(), read.stopSignal), source.Error().message};
    }
    const std::variant<fit::FitPlan, fit::PlanRefusal> planned = fit::PlanFit(fit, *source);
    if (const auto* refusal = std::get_if<fit::PlanRefusal>(&planned)) {
        switch (refusal->stop) {
        case fit::PlanStop::AlreadyFits:
            streams.answer << refusal->message << "\n";
            return {Outcome::AlreadyFits, {}};
        case fit::PlanStop::NothingFits:
            return {Outcome::NoAnswer, refusal->message + ShrinkHint(*refusal, fit)};
        case fit::PlanStop::Refused:
            break;
        }
        return {Outcome::Refused, refusal->message};
    }
    const fit::FitPlan& plan = std::get<fit::FitPlan>(planned);
    const std::optional<fit::PictureWarning> warning =
        fit::WarnOfPicture(fit::PictureBudgetOf(plan));
    std::optional<std::string> warningText;
    if (warning) {
        warningText = fit::WarningText(*warning, plan.picture.width, plan.picture.height);
    }
    // Said before anything runs; the job goes on all the same.
    if (!request->json) {
        if (!plan.shrunk.empty() && !request->explain) {
            streams.err << "note: shrunk to fit the limit: " << Listed(plan.shrunk) << "\n";
        }
        if (warningText) {
            streams.err << "warning: " << *warningText << "\n";
        }
    }

    // The budget as the target form answers it, from the plan's streams.
    TargetRequest budget;
    budget.question = TargetQuestion::VideoRate;
    budget.streams = plan.streams;
    budget.sourceCeilingKbps = plan.sourceCeilingKbps;
    budget.limitBytes = fit.limitBytes;
    budget.limitText = fit.limitName;
    budget.marginPercent = fit.marginPercent;
    budget.marginGiven = given.Has("--margin");
    budget.containerGiven = request->containerGiven;
    budget.explain = request->explain;
    budget.json = request->json;
    budget.pictureWarning = warningText;
    budget.shrunk = plan.shrunk;
    budget.heightCandidates = plan.heightCandidates;
    if (request->explain) {
        WriteSourceExplanation(streams.answer, *source, plan);
        if (warningText) {
            streams.answer << "warning   " << *warningText << "\n";
        }
    }
    if (!request->encode) {
        return AnswerVideoRate(budget, streams.answer);
    }
    if (request->explain) {
        const OrRefusal<VideoRateAnswer> answer = AnswerVideoRate(budget);
        if (answer.HasValue()) {
            WriteVideoRateExplanation(streams.answer, budget, *answer);
        }
    }
    // What was answered so far is shown before the job starts.
    streams.out << streams.answer.str() << std::flush;
    streams.answer.str("");
    const EncodeEnd end =
        RunEncode(fit, plan, streams.out, streams.err, settings.stderrIsTerminal, request->explain);
    return {end.outcome, end.message};
}

Run AnswerTarget(const GivenWords& given, const CalcSettings& settings, const Streams& streams) {
    if (given.Has("--from")) {
        return AnswerFromSource(given, settings, streams);
    }
    std::ostream& out = streams.answer;
    const OrRefusal<TargetRequest> request = ReadTargetRequest(given, settings.installedTargets);
    if (!request.HasValue()) {
        return Ended(request.GetRefusal());
    }
    switch (request->question) {
    case TargetQuestion::VideoRate:
        return AnswerVideoRate(*request, out);
    case TargetQuestion::Size:
        return AnswerSize(*request, out);
    case TargetQuestion::LongestDuration:
        return AnswerLongest(*request, out);
    }
    return {Outcome::InternalFailure, "no such question"};
}

Run ListTargets(const GivenWords& given, const CalcSettings& settings, std::ostream& out) {
    const OrRefusal<budget::TargetPresetList> list = ReadTargetPresets(settings.installedTargets);
    if (!list.HasValue()) {
        return Ended(list.GetRefusal());
    }
    if (given.Has("--json")) {
        WriteTargetListJson(out, *list);
    } else {
        WriteTargetListText(out, *list);
    }
    return {};
}

Run Answer(const GivenWords& given, const CalcSettings& settings, const Streams& streams) {
    std::ostream& out = streams.answer;
    const OrRefusal<Form> form = FormOf(given);
    if (!form.HasValue()) {
        return Ended(form.GetRefusal());
    }
    switch (*form) {
    case Form::Window:
        return AnswerWindow(given, out);
    case Form::Target:
        return AnswerTarget(given, settings, streams);
    case Form::Alone:
        return ListTargets(given, settings, out);
    case Form::Both:
        break;
    }
    return {Outcome::InternalFailure, "no such form"};
}

} // namespace

int RunCalc(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
            const CalcSettings& settings) {
    constexpr const char* kProgram = "quillmere-calc";
    Run run;
    std::ostringstream answer;
    try {
        const CommandLine line = ReadCommandLine(arguments);
        if (const auto* text = std::get_if<ShowText>(&line)) {
            answer << text->text;
        } else if (const auto* refusal = std::get_if<Refusal>(&line)) {
            run = Ended(*refusal);
        } else {
            run = Answer(std::get<GivenWords>(line), settings, Streams{answer, out, err});
        }
    } catch (const std::exception& error) {
        // No input should get here; a message still beats an abort.
        run = {Outcome::InternalFailure, std::string("cannot compute this: ") + error.what()};
        answer.str("");
    }
    out << answer.str();
    if (!run.message.empty()) {
        err << kProgram << ": " << run.message << "\n";
    }
    return ExitStatusOf(run.outcome);
}

} // namespace quillmere::cli
