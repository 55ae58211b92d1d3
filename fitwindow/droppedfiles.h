#pragma once

// Which file a drop or an argument names: exactly one local file, or why not.

#include <QList>
#include <QString>
#include <QUrl>

namespace quillmere::fitwindow {

struct DroppedFile {
    QString path;  // set when the drop names one local file
    QString error; // otherwise, why it cannot be opened
};

[[nodiscard]] DroppedFile FileOfDrop(const QList<QUrl>& urls);
// A program argument: a path, or a file:// address as a file manager may pass.
[[nodiscard]] DroppedFile FileOfArgument(const QString& argument);

} // namespace quillmere::fitwindow
