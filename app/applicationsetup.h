#pragma once

// What the application object needs before the window is built: names, the
// program icon, the style, the font stand-ins and the window's font as the
// default font. Shared by the program and
// its window tests, so both see the same layout.

#include "fontsubstitutes.h"

// msSansSerifClone: see InstallFontSubstitutes; tests build worlds without it.
void SetUpApplication(const QString& msSansSerifClone = DefaultMsSansSerifClone());
