/*
 * Keeps the Fit window's choices in an INI file through QSettings. The default constructor points
 * at the user's config location; the other takes any file. Load reads six keys under "target/" and
 * "output/", and Save writes the same six and syncs them to disk.
 */
#include "fitsettings.h"

#include <QStandardPaths>

namespace quillmere::fitwindow {

namespace {

// The generic config folder with a folder of the program's own; QSettings creates the file on the
// first save.
QString UserFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quillmere/fit.conf");
}

} // namespace

FitSettings::FitSettings() : FitSettings(UserFile()) {}

FitSettings::FitSettings(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

// A key the file lacks, as on a first run, reads as an empty QString, which callers take as
// nothing remembered.
RememberedChoices FitSettings::Load() const {
    RememberedChoices choices;
    choices.target = settings_->value("target/name").toString();
    choices.size = settings_->value("target/size").toString();
    choices.unit = settings_->value("target/unit").toString();
    choices.container = settings_->value("output/container").toString();
    choices.codec = settings_->value("output/codec").toString();
    choices.folder = settings_->value("output/folder").toString();
    return choices;
}

void FitSettings::Save(const RememberedChoices& choices) {
    settings_->setValue("target/name", choices.target);
    settings_->setValue("target/size", choices.size);
    settings_->setValue("target/unit", choices.unit);
    settings_->setValue("output/container", choices.container);
    settings_->setValue("output/codec", choices.codec);
    settings_->setValue("output/folder", choices.folder);
    // Written at once rather than whenever QSettings would, so the choices are on disk even if the
    // program ends right after Save.
    settings_->sync();
}

} // namespace quillmere::fitwindow
