#pragma once

#include "CommandLine.h"

namespace VorlaneCli {

// Runs `vorlane render` with parsed options and writes the result as PNG: the composed client
// area of one TVorlane offscreen over a solid background, or with --buffer the buffer of a
// TurnEngine given the picture, the settings and the client size that control would have.
// Reports its own failures on stderr; gives the exit status. Needs no QApplication: it makes
// its own.
int RunRender(const RenderOptions& options);

} // namespace VorlaneCli
