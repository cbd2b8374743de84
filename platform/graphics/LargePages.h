#pragma once

#include <QImage>

namespace Vorlane {

namespace BandedDraw {

// Asks the system to back a fresh image's memory with large pages where it can, before anything
// touches it: a 4000 x 3000 surface otherwise costs thousands of page faults on its first fill, and
// as many pages to free. The pixels are not touched.
void PreferLargePages(QImage& image);

} // namespace BandedDraw

} // namespace Vorlane
