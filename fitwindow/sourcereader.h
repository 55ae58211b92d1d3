#pragma once

// Reads a video file with ffprobe away from the window's thread: a long
// file's packet listing takes seconds, and the window must not freeze. A new
// read makes the one before it stale: that one is stopped (its ffprobe
// ended) and unheard, and only the latest is reported.

#include "sourcemedia.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace quillmere::fitwindow {

class SourceReader : public QObject {
    Q_OBJECT

public:
    explicit SourceReader(QObject* parent = nullptr);
    ~SourceReader() override;

    void Read(const QString& path);
    [[nodiscard]] bool Reading() const;

    // The prober to run: "ffprobe" on PATH unless set.
    void SetProber(std::string ffprobe) { ffprobe_ = std::move(ffprobe); }

signals:
    void Done(const QString& path, const quillmere::fit::ProbeResult& result);

private:
    std::string ffprobe_ = "ffprobe";
    std::unique_ptr<QFutureWatcher<fit::ProbeResult>> watcher_;
    std::shared_ptr<std::atomic<bool>> stopRead_; // the running read's stop
    QString path_;
};

} // namespace quillmere::fitwindow
