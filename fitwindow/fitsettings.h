#pragma once

// What the Fit window remembers between runs, in a file of its own
// ($XDG_CONFIG_HOME/quillmere/fit.conf): the last target (a named one, or a
// size as typed with its unit), the container, the video codec chosen and the
// output folder.

#include <QSettings>
#include <QString>

#include <memory>

namespace quillmere::fitwindow {

struct RememberedChoices {
    QString target; // a named target, or empty for a typed size
    QString size;   // the typed size's number
    QString unit;   // its unit: "MB", "MiB"...
    QString container;
    QString codec; // the codec chosen ("hevc"), or empty for the container's own
    QString folder;
};

class FitSettings {
public:
    FitSettings(); // the user's file
    explicit FitSettings(const QString& file);

    [[nodiscard]] RememberedChoices Load() const;
    void Save(const RememberedChoices& choices);

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace quillmere::fitwindow
