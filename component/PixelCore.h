#pragma once

// Everything the pixel core offers, for callers that want it in one include.
#include "AlphaRecovery.h"
#include "BilinearTaps.h"
#include "Compositing.h"
#include "Geometry.h"
#include "Mapping.h"
#include "PixelBuffer.h"
#include "PixelWord.h"
#include "Rotation.h"
#include "Scaling.h"
