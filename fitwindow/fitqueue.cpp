/*
 * Keeps a list of videos, each row with its own session, and makes them one at a time. form_ is
 * the session shown when no row is selected, and the template for new rows; selected_ names the
 * row that is shown. Start fixes the run from the rows that are Waiting, and Next hands back the
 * next row to wait for or to run. The window reports Began, Progressed and Ended for that row,
 * then asks Next again. Percent and Text sum up the run from run_, while StateText describes one
 * row.
 */
#include "fitqueue.h"

#include <algorithm>

namespace quillmere::fitwindow {

FitQueue::FitQueue(FitSession form) : form_(std::move(form)) {}

// Row and Find are the same lookup by id, one mutable and one const; each gives nullptr for an id
// not in the queue.
QueueRow* FitQueue::Row(int id) {
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [id](const QueueRow& row) { return row.id == id; });
    return found == rows_.end() ? nullptr : &*found;
}

const QueueRow* FitQueue::Find(int id) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [id](const QueueRow& row) { return row.id == id; });
    return found == rows_.end() ? nullptr : &*found;
}

FitSession* FitQueue::SessionOf(int id) {
    QueueRow* row = Row(id);
    return row == nullptr ? nullptr : row->session.get();
}

FitSession& FitQueue::Shown() {
    FitSession* selected = SessionOf(selected_);
    // With nothing selected, form_ is shown, so edits then go to the template for the next video.
    return selected != nullptr ? *selected : form_;
}

const FitSession& FitQueue::Shown() const {
    const QueueRow* selected = Find(selected_);
    return selected != nullptr ? *selected->session : form_;
}

std::optional<int> FitQueue::Add(const std::string& path) {
    // Rows cannot be added during a run.
    if (running_) {
        return std::nullopt;
    }
    const QueueRow* selected = Find(selected_);
    // The target and choices carry over; StartReading drops the tracks' and the name.
    auto session = std::make_unique<FitSession>(selected ? *selected->session : form_);
    session->StartReading(path);
    QueueRow row;
    row.id = nextId_++;
    row.session = std::move(session);
    rows_.push_back(std::move(row));
    // The first row added to an unselected queue becomes selected; later adds leave the selection
    // where it is.
    if (selected == nullptr) {
        selected_ = rows_.back().id;
    }
    return rows_.back().id;
}

std::optional<int> FitQueue::Replace(const std::string& path) {
    // Replace acts only outside a run and on a queue of at most one row. The row keeps its id, but
    // its result is cleared.
    if (running_ || rows_.size() > 1) {
        return std::nullopt;
    }
    if (rows_.empty()) {
        return Add(path);
    }
    QueueRow& row = rows_.front();
    row.session->StartReading(path);
    row.state = RowState::Waiting;
    row.percent = 0;
    row.ended.clear();
    row.bytes = 0;
    selected_ = row.id;
    return row.id;
}

bool FitQueue::Remove(int id) {
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [id](const QueueRow& row) { return row.id == id; });
    // A row that is being made cannot be removed.
    if (found == rows_.end() || found->state == RowState::Making) {
        return false;
    }
    if (rows_.size() == 1) {
        // The last row's choices are the next video's.
        form_ = *found->session;
    }
    const auto next = rows_.erase(found);
    if (selected_ == id) {
        // The selection moves to the row after the removed one, else to the new last row, and to 0
        // when the queue is empty.
        selected_ = rows_.empty() ? 0 : (next != rows_.end() ? next->id : rows_.back().id);
    }
    return true;
}

void FitQueue::Select(int id) {
    if (Find(id) != nullptr) {
        selected_ = id;
    }
}

NextStep FitQueue::Start() {
    if (running_) {
        return Next();
    }
    // run_ keeps the previous run's ids until the next Start, so Text can still sum up a run after
    // it ends.
    run_.clear();
    for (const QueueRow& row : rows_) {
        if (row.state == RowState::Waiting) {
            run_.push_back(row.id);
        }
    }
    // With no Waiting row the run does not start, and Next returns an empty step.
    running_ = !run_.empty();
    return Next();
}

NextStep FitQueue::Next() {
    // Nothing new starts while a row is Making, so Next can be called after any event.
    if (!running_ || Making()) {
        return {};
    }
    for (const int id : run_) {
        QueueRow* row = Row(id);
        if (row == nullptr || row->state != RowState::Waiting) {
            continue;
        }
        // A row still being read holds back the rows after it: the run waits for it rather than
        // skipping ahead.
        if (row->session->Reading()) {
            return {NextStep::Kind::WaitForReading, id};
        }
        const std::string why = Blocked(id);
        if (why.empty()) {
            return {NextStep::Kind::Run, id};
        }
        // Held by its form: the others go on, and it says why it was not made.
        row->state = RowState::Failed;
        row->ended = "Not made: " + why;
    }
    // Every row of the run is past Waiting, so the run ends.
    running_ = false;
    return {};
}

void FitQueue::Began(int id) {
    if (QueueRow* row = Row(id)) {
        row->state = RowState::Making;
        row->percent = 0;
        row->ended.clear();
    }
}

void FitQueue::Progressed(int id, int percent) {
    QueueRow* row = Row(id);
    if (row != nullptr && row->state == RowState::Making) {
        // Clamped between the current percent and 100, so progress never goes back: 40 followed by
        // 35 stays 40.
        row->percent = std::clamp(percent, row->percent, 100);
    }
}

void FitQueue::Ended(int id, fit::JobEnd end, std::string summary, std::int64_t bytes) {
    QueueRow* row = Row(id);
    if (row == nullptr) {
        return;
    }
    row->ended = std::move(summary);
    // Bytes are kept only for a fitted file; any other end leaves 0.
    row->bytes = 0;
    switch (end) {
    case fit::JobEnd::Fitted:
        row->state = RowState::Done;
        row->percent = 100;
        row->bytes = bytes;
        break;
    case fit::JobEnd::Cancelled:
        row->state = RowState::Cancelled;
        // The user stopped: the rows after it wait for Start, or Remove.
        running_ = false;
        break;
    // Any other end counts as Failed, at 100 %, so the run's percent treats it as finished.
    default:
        row->state = RowState::Failed;
        row->percent = 100;
        break;
    }
}

bool FitQueue::Retry(int id) {
    QueueRow* row = Row(id);
    // Retry works only outside a run and only on a row that has ended. It makes the row Waiting
    // again for the next Start.
    if (row == nullptr || running_ || row->state == RowState::Waiting ||
        row->state == RowState::Making) {
        return false;
    }
    row->state = RowState::Waiting;
    row->percent = 0;
    row->ended.clear();
    return true;
}

std::optional<int> FitQueue::Making() const {
    for (const QueueRow& row : rows_) {
        if (row.state == RowState::Making) {
            return row.id;
        }
    }
    return std::nullopt;
}

std::string FitQueue::Blocked(int id) const {
    const QueueRow* row = Find(id);
    if (row == nullptr) {
        return "This video is no longer in the queue.";
    }
    // The session's own reason comes first; the name clash is checked only when it has none.
    std::string why = row->session->Blocked();
    if (!why.empty()) {
        return why;
    }
    // Two rows under one name: the second would replace the first's file.
    const std::filesystem::path output =
        std::filesystem::path(row->session->Output()).lexically_normal();
    // Only rows before this one are compared, so the earlier of two rows with one name runs and
    // the later one is held. Failed and cancelled rows are left out.
    for (const QueueRow& other : rows_) {
        if (other.id == id) {
            break;
        }
        if (other.state != RowState::Failed && other.state != RowState::Cancelled &&
            std::filesystem::path(other.session->Output()).lexically_normal() == output) {
            return "Another video in the queue is saved as " + output.filename().string() +
                   ": choose another name.";
        }
    }
    return {};
}

bool FitQueue::InRun(const QueueRow& row) const {
    // A cancelled row leaves the run's counts, so the percent covers only rows still meant to be
    // made.
    return row.state != RowState::Cancelled &&
           std::find(run_.begin(), run_.end(), row.id) != run_.end();
}

int FitQueue::Percent() const {
    int rows = 0;
    int sum = 0;
    for (const QueueRow& row : rows_) {
        if (!InRun(row)) {
            continue;
        }
        ++rows;
        sum += row.state == RowState::Waiting  ? 0
               : row.state == RowState::Making ? row.percent
                                               : 100;
    }
    // Integer mean: rows at 100, 50 and 0 give 150/3 = 50.
    return rows == 0 ? 0 : sum / rows;
}

std::string FitQueue::Text() const {
    int rows = 0;
    int at = 0;
    int done = 0;
    int failed = 0;
    int cancelled = 0;
    for (const QueueRow& row : rows_) {
        // Rows outside run_ are skipped. Cancelled rows in the run are counted here, before InRun
        // drops them.
        if (std::find(run_.begin(), run_.end(), row.id) == run_.end()) {
            continue;
        }
        cancelled += row.state == RowState::Cancelled ? 1 : 0;
        if (!InRun(row)) {
            continue;
        }
        ++rows;
        done += row.state == RowState::Done ? 1 : 0;
        failed += row.state == RowState::Failed ? 1 : 0;
        // at is the place, among rows still in the run, of the Making row, or else of the first
        // Waiting one. The max with 1 below shows "Video 1" when none is found.
        if (row.state == RowState::Making || (at == 0 && row.state == RowState::Waiting)) {
            at = rows;
        }
    }
    if (running_) {
        return "Video " + std::to_string(std::max(at, 1)) + " of " + std::to_string(rows) + " — " +
               std::to_string(Percent()) + " % of the queue";
    }
    if (run_.empty()) {
        return {};
    }
    // Cancelled rows come back into the total. For example, 3 done, 1 failed and 1 cancelled give
    // "3 of 5 videos made, 1 not, 1 cancelled".
    const int ran = rows + cancelled;
    std::string text = std::to_string(done) + " of " + std::to_string(ran) +
                       (ran == 1 ? " video made" : " videos made");
    if (failed > 0) {
        text += ", " + std::to_string(failed) + " not";
    }
    if (cancelled > 0) {
        text += ", " + std::to_string(cancelled) + " cancelled";
    }
    // Waiting rows are counted over the whole queue, not just the run, so rows added after the run
    // also show.
    const int waiting =
        static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const QueueRow& row) {
            return row.state == RowState::Waiting;
        }));
    if (waiting > 0) {
        text += "; " + std::to_string(waiting) + " waiting";
    }
    return text + ".";
}

std::string FitQueue::StateText(int id) const {
    const QueueRow* row = Find(id);
    if (row == nullptr) {
        return {};
    }
    switch (row->state) {
    case RowState::Waiting:
        // A Waiting row whose file is still being read says so.
        return row->session->Reading() ? "Being read" : "Waiting";
    case RowState::Making:
        return "Making — " + std::to_string(row->percent) + " %";
    case RowState::Done:
    case RowState::Failed:
        // Done and Failed rows show the summary that Ended or Next left.
        return row->ended;
    case RowState::Cancelled:
        return "Cancelled";
    }
    return {};
}

} // namespace quillmere::fitwindow
