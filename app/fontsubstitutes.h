#pragma once

#include <QString>

// Where fonts-wine installs the clone of "MS Sans Serif".
[[nodiscard]] QString DefaultMsSansSerifClone();

// The window asks for "MS Sans Serif" at 8 pt (11 px) and "Arial" by name.
// Free stand-ins of the same metrics take their place, so the layout's texts
// keep fitting their boxes:
// - "MS Sans Serif": Wine's free bitmap clone (Debian's fonts-wine), registered
//   on screens of device pixel ratio 1, where its pixel-exact widths match the
//   layout; Liberation Sans where the clone is absent or not registered. The
//   clone has no bold face, so bold texts ask for outline fonts only.
// - "Arial": Liberation Sans, which has Arial's metrics, where Arial is missing.
// Call once after the application object exists. msSansSerifClone names the
// clone's file; an empty name, or a file that does not exist, leaves it out.
void InstallFontSubstitutes(const QString& msSansSerifClone = DefaultMsSansSerifClone());
