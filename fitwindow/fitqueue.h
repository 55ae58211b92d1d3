#pragma once

// Quillmere Fit's queue of videos, without Qt: one row per video, each with
// its own form (a FitSession: its source, target and choices, so its file
// follows every rule a single video does), its state, and the sentence it
// ended with. The rows are made one after another; the queue says which runs
// next, its progress over all rows, and what Cancel and Remove do. The
// window shows the rows and forwards the user's acts.

#include "fitjob.h"
#include "fitsession.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::fitwindow {

enum class RowState {
    Waiting,  // not made yet (being read, ready, or held by its form)
    Making,   // its job runs
    Done,     // its file was made and fits
    Failed,   // its job ended without a file, or it could not be made at all
    Cancelled // the user cancelled its job
};

struct QueueRow {
    int id = 0; // stable while the row lives; never reused
    std::unique_ptr<FitSession> session;
    RowState state = RowState::Waiting;
    int percent = 0;        // of its own job, while Making
    std::string ended;      // how it ended: the result's sentence, or why it could not go
    std::int64_t bytes = 0; // the file made, when Done
};

// What the window does when a row ends or the user starts the queue.
struct NextStep {
    enum class Kind {
        Run,            // start row `id`
        WaitForReading, // a waiting row is still being read; ask again once it is
        Finished        // nothing left to run: the queue stops
    };
    Kind kind = Kind::Finished;
    int id = 0;
};

class FitQueue {
public:
    // `form` is the session new rows copy their target and choices from until
    // a row exists; afterwards a new row copies the selected row's.
    explicit FitQueue(FitSession form);

    // Adds a row for `path`, being read, with the selected row's target and
    // choices (not its tracks' or its output's: those are the video's own);
    // the first row added is selected. Refused (nullopt) while the queue runs.
    std::optional<int> Add(const std::string& path);
    // The one video of a queue of at most one row is replaced, as a single
    // window replaces its video; returns the row's id. Refused while running.
    std::optional<int> Replace(const std::string& path);
    // Removes a row that is not being made; false otherwise.
    bool Remove(int id);
    void Select(int id);

    // Starts the queue over the waiting rows; the first step to take.
    NextStep Start();
    // The step after the running row ended or a read finished.
    [[nodiscard]] NextStep Next();
    // The window started row `id`'s job.
    void Began(int id);
    void Progressed(int id, int percent);
    // Row `id`'s job ended; a cancelled row stops the queue, any other end
    // lets it go on. `summary` is the result's sentence.
    void Ended(int id, fit::JobEnd end, std::string summary, std::int64_t bytes);
    // A row that ended (made, failed or cancelled) waits again, to be made on
    // the next Start: with other choices, or once what held it is put right.
    bool Retry(int id);

    [[nodiscard]] const std::vector<QueueRow>& Rows() const { return rows_; }
    [[nodiscard]] const QueueRow* Find(int id) const;
    [[nodiscard]] FitSession* SessionOf(int id);
    // The form the window shows and edits: the selected row's, or, with no
    // row, the one the next video starts from.
    [[nodiscard]] FitSession& Shown();
    [[nodiscard]] const FitSession& Shown() const;
    [[nodiscard]] int Selected() const { return selected_; }
    [[nodiscard]] bool Running() const { return running_; }
    // The row being made, if any.
    [[nodiscard]] std::optional<int> Making() const;
    // Why row `id` cannot be made now, in a sentence; empty when it can. Its
    // form's reason first; then another row saving under the same name.
    [[nodiscard]] std::string Blocked(int id) const;

    // The whole run's share done, 0 to 100: the rows in the run weighed
    // alike, an ended row whole, the row being made by its own share.
    // Rows removed or cancelled leave the run; it never counts back for a
    // row that ends.
    [[nodiscard]] int Percent() const;
    // "Video 2 of 3 — 45 % of the queue" while running; after it, what came of it.
    [[nodiscard]] std::string Text() const;
    // The row's state in words: "Waiting", "Making — 40 %", its ended sentence.
    [[nodiscard]] std::string StateText(int id) const;

private:
    QueueRow* Row(int id);
    [[nodiscard]] bool InRun(const QueueRow& row) const;

    FitSession form_;
    std::vector<QueueRow> rows_;
    int nextId_ = 1;
    int selected_ = 0;
    bool running_ = false;
    std::vector<int> run_; // the rows the current (or last) run set out to make
};

} // namespace quillmere::fitwindow
