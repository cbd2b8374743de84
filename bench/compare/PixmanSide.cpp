// pixman's side: a bilinear-filtered rotation of a premultiplied a8r8g8b8 image into
// the turned box (PIXMAN_OP_SRC), one thread.

#include "CompareCommon.h"

#include <pixman.h>

#include <cmath>

namespace {

double Rotate(int side)
{
    std::vector<uint32_t> argb = Compare::PremultipliedArgb(Compare::MixedWords(side, side, 1));
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, argb.data(), side * 4);
    int rw, rh;
    Compare::TurnedBox(side, side, 30.0, rw, rh);
    // Output point -> source point: centre the box on the picture's centre and turn back.
    const double a = 30.0 * M_PI / 180.0;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-rw / 2.0), pixman_double_to_fixed(-rh / 2.0));
    pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(a)), pixman_double_to_fixed(std::sin(a)));
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(side / 2.0), pixman_double_to_fixed(side / 2.0));
    pixman_image_set_transform(source, &t);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const double ms = Compare::MedianMs(Compare::Runs(), [&] {
        pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, rw, rh, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, out, 0, 0, 0, 0, 0, 0, rw, rh);
        pixman_image_unref(out);
    });
    pixman_image_unref(source);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (Compare::Wanted(argc, argv, "rotate2048-1"))
        Compare::Report("rotate2048-1", Rotate(2048));
    return 0;
}
