#pragma once

// The window asks for "MS Sans Serif" at 8 pt (11 px) and "Arial" by name.
// Where they are missing, free stand-ins of the same metrics take their
// place, so the layout's texts keep fitting their boxes:
// - "MS Sans Serif": Wine's free bitmap clone (Debian's fonts-wine) on
//   screens of device pixel ratio 1, where its pixel-exact widths match the
//   layout; Liberation Sans otherwise, or where the clone is absent. The
//   clone has no bold face, so bold texts ask for outline fonts only.
// - "Arial": Liberation Sans, which has Arial's metrics.
// Call once after the application object exists.
void InstallFontSubstitutes();
