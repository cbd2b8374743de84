#pragma once

// A TCursor made the pointer of a widget; the controls' own, not installed.

#include "Cursor.h"

#include <QWidget>

namespace Vorlane {

// Applies a pointer shape to a widget (crDefault unsets it).
void ApplyCursor(QWidget* widget, TCursor cursor);

} // namespace Vorlane
