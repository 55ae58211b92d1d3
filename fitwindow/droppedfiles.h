#pragma once

// Which files a drop or an argument names: local files, or why not.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace quillmere::fitwindow {

struct DroppedFile {
    QString path;  // set when the drop names one local file
    QString error; // otherwise, why it cannot be opened
};

[[nodiscard]] DroppedFile FileOfDrop(const QList<QUrl>& urls);

// Several files dropped or opened at once: the local files among them, in
// their order, and why each of the others cannot be opened.
struct DroppedFiles {
    QStringList paths;
    QStringList errors;
};
[[nodiscard]] DroppedFiles FilesOfDrop(const QList<QUrl>& urls);
// A program argument: a path, or a file:// address as a file manager may pass.
[[nodiscard]] DroppedFile FileOfArgument(const QString& argument);

} // namespace quillmere::fitwindow
