// The control's whole turned buffer of the shared 4000 x 3000 picture with soft alpha, as a
// program that reads it gets it (RotatedBuffer() gives the whole box, however little of it a
// paint needs), offscreen, all cores. Nothing here is painted: the widget rows that paint are
// compare_widget's.
//     compare_rebuild turn4000x3000-all      median ms of one angle step until the whole turned
//                                            buffer is read (the capture is reused)
//     compare_rebuild rebuild4000x3000-all   median ms of the rebuild after the picture is
//                                            edited until the whole turned buffer is read
//                                            (capture over red and blue, recovery, rotation)
//     compare_rebuild memory                 rebuild-memory: peak MiB of that rebuild beyond
//                                            what stays; rebuild-musthold: MiB it must hold at
//                                            its peak
//     compare_rebuild parts                  the steps' shares: capture, recovery, rotation

#include "CompareCommon.h"

#include "AlphaRecovery.h"
#include "Bitmap.h"
#include "PelkVorlane2.h"
#include "Rotation.h"

#include <QApplication>

using namespace Vorlane;

namespace {

long long BufferBytes(const Vorlane::PixelBuffer& buffer)
{
    return static_cast<long long>(buffer.WordCount()) * 4;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TVorlane control;
    control.resize(640, 480);
    control.SetPictureSource(Compare::PicturePath(4000, 3000));

    double angle = 30.0;
    if (Compare::Wanted(argc, argv, "turn4000x3000-all")) {
        const double ms = Compare::MedianMs(Compare::Runs(), [&] {
            control.SetRotationAngle(angle += 0.5);
            if (control.RotatedBuffer().IsEmpty())
                std::abort();
        });
        Compare::Report("turn4000x3000-all", ms);
    }
    if (Compare::Wanted(argc, argv, "rebuild4000x3000-all")) {
        control.SetRotationAngle(angle += 0.5);
        (void)control.RotatedBuffer();
        // An edit of the picture: everything is drawn and worked out again.
        const double ms = Compare::MedianMs(Compare::Runs(), [&] {
            control.Picture()->Graphic()->Changed();
            if (control.RotatedBuffer().IsEmpty())
                std::abort();
        });
        Compare::Report("rebuild4000x3000-all", ms);
    }
    if (argc > 1 && std::strcmp(argv[1], "memory") == 0) {
        control.SetRotationAngle(angle += 0.5);
        const long long source = BufferBytes(control.SourceBuffer());
        const long long turned = BufferBytes(control.RotatedBuffer());
        // The edit lets go of the source and the turned buffer and builds them again. What it must
        // hold at its peak is the larger of its two steps: the recovery's two 24-bit captures and
        // the source it writes, then the source and the turned buffer that is read.
        const long long captures = 2LL * 4000 * 3000 * 3;
        const long long before = Compare::StatusBytes("VmRSS:");
        Compare::ResetPeak();
        control.Picture()->Graphic()->Changed();
        (void)control.RotatedBuffer();
        const long long peak = Compare::StatusBytes("VmHWM:") - (before - source - turned);
        std::printf("rebuild-memory %.3f\nrebuild-musthold %.3f\n", peak / Compare::MiB,
                    (source + std::max(captures, turned)) / Compare::MiB);
    }
    if (argc > 1 && std::strcmp(argv[1], "parts") == 0) {
        // The capture as the control makes it: the graphic drawn over a solid colour, in 24 bits.
        TGraphic* graphic = control.Picture()->Graphic();
        const double capture = Compare::MedianMs(Compare::Runs(), [&] {
            TBitmap red;
            red.Canvas()->Brush()->SetColor(clRed);
            red.SetWidth(4000);
            red.SetHeight(3000);
            red.Canvas()->FillRect(red.Canvas()->ClipRect());
            red.Canvas()->Draw(0, 0, graphic);
            red.SetPixelFormat(TBitmap::pf24bit);
        });
        control.SetRotationAngle(angle += 0.5);
        const Vorlane::PixelBuffer& source = control.SourceBuffer();
        const double rotate = Compare::MedianMs(Compare::Runs(), [&] {
            const double a = control.AngleRadians();
            Vorlane::PixelBuffer out = Vorlane::RotateBuffer(source, a, control.RotatedWidth(), control.RotatedHeight(),
                                                             control.BlendPixel());
        });
        // Captures as the platform hands them over: 24-bit rows padded to four bytes.
        const ptrdiff_t stride = (4000 * 3 + 3) / 4 * 4;
        const std::vector<uint8_t> red = Compare::RandomBytes(size_t(stride) * 3000, 8);
        const std::vector<uint8_t> blue = Compare::RandomBytes(size_t(stride) * 3000, 9);
        const double unmix = Compare::MedianMs(Compare::Runs(), [&] {
            Vorlane::PixelBuffer out = Vorlane::UnmixCaptures(red.data(), stride, blue.data(), stride, 4000, 3000, 0);
        });
        std::printf("capture %.3f (one of two)\nrecovery %.3f\nrotation %.3f\n", capture, unmix, rotate);
    }
    return 0;
}
