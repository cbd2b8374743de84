#pragma once

// The program's own Types.h: with only the package's include/ on the path, <Types.h> is this one.
#define OUTSIDE_OWN_TYPES_H 1
