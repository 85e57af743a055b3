#pragma once
// The client's UI face. The screens are laid out for a narrow face of Arial's metrics at 9
// points (the size the fixed-pitch labels also use); Liberation Sans has those metrics, where
// the platform's default (often DejaVu Sans) is about a tenth wider and cuts the grids' columns.
#include "framework/framework_export.h"

#include <QString>

namespace sup {

inline constexpr int kUiFontPointSize = 9;
SUP_FRAMEWORK_EXPORT QString uiFontFamily(); // "Liberation Sans"

// Makes family, at kUiFontPointSize, the application's font when the face is installed; else
// leaves the platform's default and answers false. Called once, before the first window.
SUP_FRAMEWORK_EXPORT bool applyUiFont(const QString &family = uiFontFamily());

} // namespace sup
