/*
 * Runs fit::ProbeSource on Qt's thread pool and emits Done on this object's thread. Each Read
 * makes the read before it stale. The old stop flag is set so that probe can end early. Its
 * watcher is disconnected so its result is never reported, and it is deleted once finished. Each
 * read gets its own shared stop flag, which the worker holds by copy.
 */
#include "sourcereader.h"

#include "sourceprobe.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quillmere::fitwindow {

SourceReader::SourceReader(QObject* parent) : QObject(parent) {}

SourceReader::~SourceReader() {
    // A read still running is stopped; it holds copies only.
    if (stopRead_) {
        *stopRead_ = true;
    }
    if (watcher_) {
        watcher_->disconnect();
    }
}

void SourceReader::Read(const QString& path) {
    if (stopRead_) {
        *stopRead_ = true;
    }
    if (watcher_) {
        // The read running is stopped; its answer is dropped.
        watcher_->disconnect();
        auto* old = watcher_.release();
        // Deleted when it finishes; one already finished will not emit finished again, so it is
        // deleted now.
        connect(old, &QFutureWatcherBase::finished, old, &QObject::deleteLater);
        if (old->isFinished()) {
            old->deleteLater();
        }
    }
    path_ = path;
    watcher_ = std::make_unique<QFutureWatcher<fit::ProbeResult>>();
    connect(watcher_.get(), &QFutureWatcherBase::finished, this,
            [this] { emit Done(path_, watcher_->result()); });
    stopRead_ = std::make_shared<std::atomic<bool>>(false);
    watcher_->setFuture(
        QtConcurrent::run([ffprobe = ffprobe_, file = path.toStdString(), stop = stopRead_] {
            fit::ProbeOptions options;
            options.ffprobe = ffprobe;
            options.stop = [stop] { return stop->load(); };
            return fit::ProbeSource(file, options);
        }));
}

bool SourceReader::Reading() const {
    return watcher_ && !watcher_->isFinished();
}

} // namespace quillmere::fitwindow
