/*
 * Turns dropped URLs and program arguments into a local file path, or into a sentence saying why
 * not. FileOfDrop wants exactly one local URL, and FilesOfDrop checks several, one by one, through
 * it. Both, like FileOfArgument, end in LocalFile, which checks the path on disk.
 */
#include "droppedfiles.h"

#include <QFileInfo>

namespace quillmere::fitwindow {

namespace {

DroppedFile LocalFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return {{}, QStringLiteral("There is no file %1.").arg(path)};
    }
    if (info.isDir()) {
        return {{}, QStringLiteral("%1 is a folder: open a video file.").arg(path)};
    }
    // A pipe or a device would hold the reader for ever.
    if (!info.isFile()) {
        return {{}, QStringLiteral("%1 is not a regular file: open a video file.").arg(path)};
    }
    // The path is made absolute against the current working folder.
    return {info.absoluteFilePath(), {}};
}

} // namespace

DroppedFile FileOfDrop(const QList<QUrl>& urls) {
    if (urls.isEmpty()) {
        return {{}, QStringLiteral("Nothing that was dropped names a file.")};
    }
    if (urls.size() > 1) {
        return {
            {},
            QStringLiteral("%1 files were dropped: drop one video at a time.").arg(urls.size())};
    }
    const QUrl& url = urls.front();
    if (!url.isLocalFile()) {
        return {{},
                QStringLiteral("%1 is not a file on this computer: save it first, then open "
                               "the saved file.")
                    .arg(url.toDisplayString())};
    }
    return LocalFile(url.toLocalFile());
}

DroppedFiles FilesOfDrop(const QList<QUrl>& urls) {
    DroppedFiles files;
    // None or one URL goes through FileOfDrop as it is, so an empty drop gives its one error and
    // no paths.
    if (urls.size() <= 1) {
        const DroppedFile file = FileOfDrop(urls);
        (file.error.isEmpty() ? files.paths : files.errors)
            << (file.error.isEmpty() ? file.path : file.error);
        return files;
    }
    for (const QUrl& url : urls) {
        const DroppedFile file = FileOfDrop({url});
        if (!file.error.isEmpty()) {
            files.errors << file.error;
        } else if (!files.paths.contains(file.path)) {
            files.paths << file.path;
        }
    }
    return files;
}

DroppedFile FileOfArgument(const QString& argument) {
    const QUrl url(argument, QUrl::StrictMode);
    // A one-letter scheme, as a drive letter such as C: would parse, is not treated as an address:
    // the argument goes to LocalFile as a path.
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1) {
        return FileOfDrop({url});
    }
    return LocalFile(argument);
}

} // namespace quillmere::fitwindow
