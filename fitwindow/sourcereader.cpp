#include "sourcereader.h"

#include "sourceprobe.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quillmere::fitwindow {

SourceReader::SourceReader(QObject* parent) : QObject(parent) {}

SourceReader::~SourceReader() {
    // A read still running ends on its own; it holds copies only.
    if (watcher_) {
        watcher_->disconnect();
    }
}

void SourceReader::Read(const QString& path) {
    if (watcher_) {
        // The read running is left to end on its own; its answer is dropped.
        watcher_->disconnect();
        auto* old = watcher_.release();
        connect(old, &QFutureWatcherBase::finished, old, &QObject::deleteLater);
        if (old->isFinished()) {
            old->deleteLater();
        }
    }
    path_ = path;
    watcher_ = std::make_unique<QFutureWatcher<fit::ProbeResult>>();
    connect(watcher_.get(), &QFutureWatcherBase::finished, this,
            [this] { emit Done(path_, watcher_->result()); });
    watcher_->setFuture(QtConcurrent::run([ffprobe = ffprobe_, file = path.toStdString()] {
        return fit::ProbeSource(file, ffprobe);
    }));
}

bool SourceReader::Reading() const {
    return watcher_ && !watcher_->isFinished();
}

} // namespace quillmere::fitwindow
