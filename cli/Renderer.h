#pragma once

#include "CommandLine.h"

namespace VorlaneCli {

// Runs `vorlane render` with parsed options: one TVorlane offscreen over a solid background,
// the picture and the settings given to it, and the composed client area (or the requested
// buffer) written as PNG. Reports its own failures on stderr; gives the exit status.
// Needs no QApplication: it makes its own.
int RunRender(const RenderOptions& options);

} // namespace VorlaneCli
