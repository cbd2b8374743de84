// Loads arbitrary bytes as each picture format, then shows what loaded through a control:
// a full rebuild at the angle and settings the input names, and a paint offscreen.
// A load must either succeed or throw the picture error with the picture unchanged.
//
//   byte 0     the format (an index into PictureFormats(): every extension the command line
//              accepts, and none)
//   byte 1     the angle (an index into the table below)
//   byte 2     settings: Stretch, Proportional, Center, Transparent, AutoSize
//   the rest   the file

#include "PictureFormats.h"
#include "QtHarness.h"

#include "Bitmap.h"
#include "Exception.h"
#include "Picture.h"

#include <QFile>

#include <cstdint>
#include <memory>

using namespace Vorlane;
using namespace VorlaneFuzz;

namespace {

const double kAngles[] = {0, 45, 90, 180, 270, 30, 359.5, -1e-20, 725.5, 1e300, -0.0, 1.0};

// Bigger pictures load (the loaders are the point) but are not shown: a capture and a
// turn of a picture of many megapixels would only slow the run down. The bound is on the
// turned box, not the picture: a long thin picture (24882 x 1) turned by 45 degrees needs a
// buffer of 17594 x 17594.
constexpr int64_t kMaxShownPixels = 1 << 18;

bool TooLargeToShow(int width, int height)
{
    // (w + h)^2 / 2 bounds the turned box at any angle.
    const int64_t sum = int64_t(width) + height;
    return sum * sum / 2 > 2 * kMaxShownPixels;
}

struct Scene {
    QWidget Parent;
    TVorlane* Control;
    std::unique_ptr<TPicture> Previous; // what a failed load must leave in place

    Scene()
    {
        Parent.resize(140, 120);
        Control = new TVorlane(&Parent);
        Control->SetBounds(7, 5, 120, 100);
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetWidth(3);
        bitmap->SetHeight(2);
        Previous = std::make_unique<TPicture>();
        Previous->SetGraphic(bitmap.get());
    }
};

Scene& TheScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartApplication();
    PictureFormats(); // Qt's plugins are looked up once, not in the first run
    TheScene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const QString& format = PictureFormats()[data[0] % PictureFormats().size()];
    const double angle = kAngles[data[1] % (sizeof kAngles / sizeof kAngles[0])];
    const uint8_t settings = data[2];

    const QString path
        = ScratchDir().filePath(format.isEmpty() ? QStringLiteral("input") : QStringLiteral("input.") + format);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fail("cannot write the scratch file");
        file.write(reinterpret_cast<const char*>(data + 3), qint64(size - 3));
    }

    Scene& scene = TheScene();
    TPicture picture;
    picture.Assign(scene.Previous.get());
    TGraphic* before = picture.Graphic();
    int changes = 0;
    picture.OnChange = [&changes](TObject*) { ++changes; };
    try {
        if (format.isEmpty())
            picture.LoadFromFileByContent(path); // as Widget::load and the QML item read any name
        else
            picture.LoadFromFile(path);
    } catch (const EInvalidGraphic& e) {
        if (picture.Graphic() != before || picture.Width() != 3 || picture.Height() != 2 || changes != 0)
            Fail("a failed load changed the picture");
        if (e.Message().isEmpty())
            Fail("a failed load gave no message");
        return 0;
    }
    if (changes != 1)
        Fail("a successful load did not report one change");
    if (TooLargeToShow(picture.Width(), picture.Height()))
        return 0;

    TVorlane& control = *scene.Control;
    control.SetAutoSize(false);
    control.SetBounds(7, 5, 120, 100);
    control.SetStretch(settings & 1);
    control.SetProportional(settings & 2);
    control.SetCenter(settings & 4);
    control.SetTransparent(settings & 8);
    control.SetRotationAngle(angle);
    control.SetPicture(&picture);
    control.SetAutoSize(settings & 16);
    PaintOffscreen(scene.Parent, control);
    // The next input starts from an empty control, so nothing of this one is kept alive.
    control.SetPicture(nullptr);
    return 0;
}
