#pragma once

// The OnCustomMapping handlers that --mapping offers. Each gets the client pixel (AU, AV)
// and the point the control proposes in (AX, AY), and leaves the point it wants there.

#include "DemoMapping.h"

#include <cstdint>

namespace VorlaneCli {

// AX := AU, AY := AV: the picture pixel for pixel at the client's top-left corner.
inline void IdentityMapping(uint16_t AU, uint16_t AV, float& AX, float& AY)
{
    AX = AU;
    AY = AV;
}

// The proposed point unchanged: the unturned picture stretched over the client area.
inline void StretchMapping(uint16_t, uint16_t, float&, float&)
{
}

// The demo form's handler (DemoMapping.h): AX := AU / ((5 x AV) / height + 1), AY as proposed.
// height is the control's height in pixels (at least 1: a control without rows asks for no
// mapping).
inline void DemoMapping(uint16_t AU, uint16_t AV, int height, float& AX)
{
    AX = VorlaneDemo::DemoMappedColumn(AU, AV, height);
}

} // namespace VorlaneCli
