#pragma once

#include <cstdint>

namespace Vorlane {

struct NormalizedAngles {
    double NormalizedAngle; // the written angle brought into [0, 360]
    double AngleRadians;
};

// Finite input only: the control refuses non-finite angles before they get here.
// The remainder is exact for any magnitude; a negative angle a hair below a multiple
// of 360 comes out as exactly 360 because R + 360 is stored in double.
NormalizedAngles NormalizeAngle(double degrees);

// The bounding box of a picture turned by angleRadians. A picture side below 0 or over
// 65535 counts as a picture of size 0; a box over 65535 in either direction gives 0.
// 0 means there is nothing to show.
uint16_t RotatedWidth(int pictureWidth, int pictureHeight, double angleRadians);
uint16_t RotatedHeight(int pictureWidth, int pictureHeight, double angleRadians);

// The size the turned picture is shown at. A negative client side counts as 0, one
// over 65535 as 65535 (a size is 16-bit). Proportional only shrinks, and the smaller
// factor governs both directions; Stretch takes the client size as it is.
uint16_t DisplayWidth(uint16_t rotatedWidth, uint16_t rotatedHeight, int clientWidth, int clientHeight, bool stretch,
                      bool proportional);
uint16_t DisplayHeight(uint16_t rotatedWidth, uint16_t rotatedHeight, int clientWidth, int clientHeight, bool stretch,
                       bool proportional);

} // namespace Vorlane
