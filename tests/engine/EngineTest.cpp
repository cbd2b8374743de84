// The engine without a widget: it needs no QApplication, it builds on a worker thread exactly what
// it builds on the GUI thread, and the stamp of what is shown moves with every build of it.

#include "Canvas.h"
#include "Mapping.h"
#include "RasterImage.h"
#include "Rotation.h"
#include "Scaling.h"
#include "TurnEngine.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace Vorlane;

namespace {

// A picture with straight and soft alpha, so the capture, the alpha recovery and the turn all
// have work to do.
QImage Picture()
{
    // A new QImage holds undefined pixels, so it is filled before anything is drawn. Pixels
    // outside both shapes then have alpha 0, a case the captures have to recover as well.
    QImage image(37, 23, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Antialiasing gives the ellipse's rim intermediate alphas, beside the even 180 of its brush
    // and the opaque block in the corner.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 40, 90, 180));
    painter.drawEllipse(QRectF(2.5, 1.5, 30, 19));
    painter.fillRect(QRect(0, 0, 9, 6), QColor(10, 160, 220));
    return image;
}

// One row of a test table. Rows are filled by position, four flags in a run, so a field added or
// moved here silently shifts the meaning of each table below.
struct Settings {
    const char* name;
    double angle;
    bool stretch;
    bool proportional;
    bool center;
    bool mapping;
    int clientWidth;
    int clientHeight;
};

// Tests pick rows by index: 1 has to stay a plain turn, since its rotated buffer is expected to be
// shown, 2 has to keep stretch and 4 the mapping.
const Settings kSettings[] = {
    {"at rest", 0, false, false, false, false, 60, 40},       {"turned", 30, false, false, true, false, 60, 60},
    {"stretched", -125.5, true, false, false, false, 31, 47}, {"shrunk", 200, false, true, true, false, 20, 25},
    {"mapped", 45, false, false, false, true, 19, 13},
};

// Holds copies of the words rather than references to buffers, so a result outlives its engine and
// can be handed from one thread to another.
struct Built {
    std::vector<uint32_t> source, rotated, scaled, mapped;
    TShownBuffer::TKind shown = TShownBuffer::Nothing;
};

std::vector<uint32_t> Words(const PixelBuffer& buffer)
{
    // The cast comes before the multiplication, so the count is worked out in size_t and not in
    // int. A buffer without pixels gives an empty vector, which the tests use to tell built from
    // not built.
    std::vector<uint32_t> words(size_t(buffer.Width()) * buffer.Height());
    for (int row = 0; row < buffer.Height(); ++row)
        for (int col = 0; col < buffer.Width(); ++col)
            words[size_t(row) * buffer.Width() + col] = PixelAt(buffer, col, row);
    return words;
}

// Changes x and y in place, each from the other axis, so swapped coordinates show up. With u = 4,
// v = 2, x = 4 and y = 2 it leaves x = 4 * 0.5 + 2 = 4 and y = 2 + 4 * 0.25 = 3. It keeps no
// state, so engines on several threads can call it at once.
void Shear(uint16_t u, uint16_t v, float& x, float& y)
{
    x = x * 0.5f + float(v);
    y = y + float(u) * 0.25f;
}

// Only makes the settings and builds nothing itself. Callers can therefore still change a setting,
// or choose between Rebuild and the shorter path, before the first build.
void Prepare(TurnEngine& engine, const Settings& s)
{
    TRasterImage raster;
    raster.SetImage(Picture());
    engine.Picture()->SetGraphic(&raster);
    engine.SetBlendColor(0x336699);
    engine.SetRotationAngle(s.angle);
    engine.SetStretch(s.stretch);
    engine.SetProportional(s.proportional);
    engine.SetCenter(s.center);
    // The flag varies by row, while the mapping function is given in every row.
    engine.SetCustomMapping(s.mapping);
    engine.SetMapping(Shear);
    engine.SetClientSize(s.clientWidth, s.clientHeight);
}

// Everything it works on is local apart from the constant row it reads, which is what lets the
// thread tests call it from several threads at once.
Built Build(const Settings& s)
{
    TurnEngine engine;
    Prepare(engine, s);
    engine.Rebuild();
    // The words are copied out here, before the engine and its buffers go at the end of the
    // function. The order has to be that of the fields of Built.
    return {Words(engine.SourceBuffer()), Words(engine.RotatedBuffer()), Words(engine.ScaledBuffer()),
            Words(engine.MappedBuffer()), engine.ShownBuffer().Kind};
}

TEST(Engine, NeedsNoApplicationOfWidgets)
{
    // instance() returns whatever application object exists, and className() comes from its real
    // type. With a QApplication in main this would read "QApplication" and fail.
    EXPECT_EQ(QApplication::instance()->metaObject()->className(), QStringLiteral("QGuiApplication"));
    const Built built = Build(kSettings[1]);
    EXPECT_FALSE(built.source.empty());
    EXPECT_FALSE(built.rotated.empty());
    EXPECT_EQ(built.shown, TShownBuffer::Rotated);
}

TEST(Engine, BuildsOnAWorkerThreadWhatItBuildsOnTheGuiThread)
{
    for (const Settings& s : kSettings) {
        SCOPED_TRACE(s.name);
        const Built here = Build(s);
        Built there;
        // The worker writes there and the test reads it only after join(), so no lock is needed.
        // One worker runs at a time here; the next test has them overlap.
        std::thread worker([&] { there = Build(s); });
        worker.join();
        EXPECT_FALSE(here.source.empty());
        EXPECT_EQ(here.source, there.source);
        EXPECT_EQ(here.rotated, there.rotated);
        EXPECT_EQ(here.scaled, there.scaled);
        EXPECT_EQ(here.mapped, there.mapped);
        EXPECT_EQ(here.shown, there.shown);
    }
}

TEST(Engine, EnginesOnSeveralThreadsAtOnceStayApart)
{
    // The expected results are built one after another on this thread, before any worker starts.
    std::vector<Built> expected;
    for (const Settings& s : kSettings)
        expected.push_back(Build(s));
    // Sized in full before the threads start: 5 rows times 3 gives 15 slots, each written by one
    // worker, and the vector never reallocates under them. Slot 7 takes row 7 % 5 = 2,
    // "stretched".
    std::vector<Built> got(std::size(kSettings) * 3);
    std::vector<std::thread> workers;
    // i is captured by value because the loop moves on while the worker runs; by reference,
    // workers would read a changing index.
    for (size_t i = 0; i < got.size(); ++i)
        workers.emplace_back([&, i] { got[i] = Build(kSettings[i % std::size(kSettings)]); });
    // All are joined before the first result is read. A std::thread destroyed while still joinable
    // would end the program.
    for (std::thread& worker : workers)
        worker.join();
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(kSettings[i % std::size(kSettings)].name);
        EXPECT_EQ(got[i].rotated, expected[i % std::size(kSettings)].rotated);
        EXPECT_EQ(got[i].scaled, expected[i % std::size(kSettings)].scaled);
        EXPECT_EQ(got[i].mapped, expected[i % std::size(kSettings)].mapped);
    }
}

// Turned and scaled in one step, turning only what the scaler reads: the pipeline's scaled buffer.
TEST(Engine, ScaledFromTheSourceIsThePipelinesScaledBuffer)
{
    // Each row stretches or shrinks, so that the scaled buffer is the one shown. The sizes go both
    // ways from the 37 x 23 picture, with angles of 0 and 90 beside the uneven ones.
    const Settings table[] = {
        {"stretched", -125.5, true, false, false, false, 31, 47},
        {"enlarged", 10, true, false, false, false, 140, 95},
        {"shrunk", 200, false, true, true, false, 20, 25},
        {"shrunk at rest", 0, false, true, false, false, 9, 30},
        {"a quarter turn", 90, true, false, false, false, 50, 50},
    };
    for (const Settings& s : table) {
        SCOPED_TRACE(s.name);
        const Built whole = Build(s);
        TurnEngine engine;
        Prepare(engine, s);
        // BuildScaledFromSource reads the captured source, so the capture comes first, and a
        // failed one ends the test here.
        ASSERT_TRUE(engine.CaptureSource());
        engine.BuildScaledFromSource();
        // Without this, two empty results would compare as equal.
        EXPECT_FALSE(whole.scaled.empty());
        EXPECT_EQ(Words(engine.ScaledBuffer()), whole.scaled);
        // The empty rotated buffer shows that the scaled one was made without the whole turn in
        // between.
        EXPECT_TRUE(engine.RotatedBuffer().IsEmpty());
        EXPECT_EQ(engine.ShownBuffer().Kind, TShownBuffer::Scaled);
    }
}

// Premultiplied rims reach the capture (undrawn pixels are 0, not the blend colour) and every
// kernel; switched off, the capture is drawn again and the straight buffers come back.
TEST(Engine, PremultipliedRimsReachTheCaptureAndEveryKernel)
{
    // One row for each kernel: the turn alone, the turn then scaled, and the mapping.
    for (const Settings& s : {kSettings[1], kSettings[2], kSettings[4]}) {
        SCOPED_TRACE(s.name);
        const Built straight = Build(s);
        TurnEngine engine;
        Prepare(engine, s);
        engine.SetPremultipliedRims(true);
        engine.Rebuild();
        EXPECT_TRUE(engine.PremultipliedRims());
        // Prepare set the blend colour to 0x336699, so 0 here comes from the switch and not from
        // the settings.
        EXPECT_EQ(engine.BlendPixel(), 0u);
        const PixelBuffer& source = engine.SourceBuffer();
        ASSERT_FALSE(source.IsEmpty());
        EXPECT_EQ(PixelAt(source, 36, 22), 0u); // outside the ellipse: nothing drawn
        const TapBlend premultiplied = PremultipliedTapBlend();
        // The kernels are called directly with the engine's own angle, size and centres, so the
        // words can be compared exactly, with no tolerance.
        const PixelBuffer turned = RotateBuffer(source, engine.AngleRadians(), engine.RotatedWidth(),
                                                engine.RotatedHeight(), premultiplied, engine.Centres());
        EXPECT_EQ(Words(engine.RotatedBuffer()), Words(turned));
        // Guards against a switch that is accepted but has no effect on the pixels.
        EXPECT_NE(Words(engine.RotatedBuffer()), straight.rotated);
        // Scaling starts from the turned buffer, whereas the mapping below starts from the source,
        // so that row's angle of 45 does not enter its mapped pixels.
        if (s.stretch)
            EXPECT_EQ(Words(engine.ScaledBuffer()),
                      Words(ScaleBuffer(turned, engine.DisplayWidth(), engine.DisplayHeight(), premultiplied)));
        if (s.mapping)
            EXPECT_EQ(
                Words(engine.MappedBuffer()),
                Words(MapBuffer(source, uint16_t(s.clientWidth), uint16_t(s.clientHeight), premultiplied, Shear)));

        // Read before switching back, since the count runs on over the engine's life and only the
        // one added capture matters.
        const int captures = engine.RebuildCounters().Captures;
        engine.SetPremultipliedRims(false);
        engine.Rebuild();
        EXPECT_EQ(engine.RebuildCounters().Captures, captures + 1);
        EXPECT_EQ(engine.BlendPixel(), BlendPixelOf(uint32_t(ColorToRGB(0x336699))));
        EXPECT_EQ(Words(engine.SourceBuffer()), straight.source);
        EXPECT_EQ(Words(engine.RotatedBuffer()), straight.rotated);
        // Compared in each row, whether or not it stretches or maps: a premultiplied leftover in a
        // buffer would differ from what a fresh engine holds.
        EXPECT_EQ(Words(engine.ScaledBuffer()), straight.scaled);
        EXPECT_EQ(Words(engine.MappedBuffer()), straight.mapped);
    }
}

TEST(Engine, TheShownStampMovesWithEveryBuildOfTheShownBufferOnly)
{
    TurnEngine engine;
    TRasterImage raster;
    raster.SetImage(Picture());
    engine.Picture()->SetGraphic(&raster);
    engine.SetClientSize(80, 80);
    engine.SetRotationAngle(30);
    engine.Rebuild();
    // A copy, so that its stamp stays as it was while the engine goes on building.
    const TShownBuffer first = engine.ShownBuffer();
    ASSERT_EQ(first.Kind, TShownBuffer::Rotated);
    // A new client size rebuilds the scaled buffer only, which is not shown.
    engine.SetClientSize(90, 70);
    engine.BuildScaledBuffer();
    EXPECT_EQ(engine.ShownBuffer().Stamp, first.Stamp);
    engine.SetRotationAngle(31);
    engine.Rebuild();
    EXPECT_NE(engine.ShownBuffer().Stamp, first.Stamp);
    // Back at angle 0 the captured source is shown; a rebuild that reuses the capture keeps it.
    engine.SetRotationAngle(0);
    engine.Rebuild();
    const TShownBuffer rest = engine.ShownBuffer();
    ASSERT_EQ(rest.Kind, TShownBuffer::Source);
    engine.Rebuild();
    EXPECT_EQ(engine.ShownBuffer().Stamp, rest.Stamp);
    // Four rebuilds at angles 30, 31, 0 and 0 share one capture, because the picture never
    // changed.
    EXPECT_EQ(engine.RebuildCounters().Captures, 1);
}

// Paints what the engine shows into image, the painter clipped to region, as a face's paint does.
void PaintInto(QImage& image, const QRect& region, const std::function<void(TCanvas&)>& paint)
{
    // The canvas borrows the painter, so it is detached before the painter ends. It gets the whole
    // image as its area, while the clip alone carries the region to be painted.
    QPainter painter(&image);
    painter.setClipRect(region);
    TCanvas canvas;
    canvas.Attach(&painter, image.rect());
    paint(canvas);
    canvas.Detach();
}

// A paint works out only the tiles of 128 x 128 of the client area that it lacks, and each pixel it
// paints is that of the whole buffers composed. The picture's turned box (593 x 527 at 30 degrees)
// covers the client area of 400 x 300, whose cells are 4 columns (the last 16 wide) by 3 rows (the
// last 44 high).
TEST(Engine, APaintWorksOutOnlyTheTilesItLacks)
{
    // Colour and alpha follow from x and y, so a tile put in the wrong place shows in the
    // comparison. Every eleventh pixel along a row has alpha 70, the rest are opaque.
    QImage picture(500, 320, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x / 2, y * 255 / 319, (x ^ y) & 255, (x + 3 * y) % 11 == 0 ? 70 : 255));
    // tiles and pixels are what this one paint adds to the counters, not running totals.
    struct Step {
        const char* name;
        double angle;
        QRect region;
        int tiles;
        int64_t pixels;
    };
    // The steps build on each other and their order matters. At 31 degrees, 100..159 touches
    // columns 0..1 of rows 0..1, four cells. Then 120..319 by 120..139 touches columns 0..2 of the
    // same rows, six cells with four kept. Six of the twelve remain, with 120000 - 98304 = 21696
    // pixels. The last region runs past the client area, and its visible part is already there.
    const Step steps[] = {
        {"the whole view", 30, QRect(0, 0, 400, 300), 12, 400 * 300},
        {"again", 30, QRect(0, 0, 400, 300), 0, 0},
        {"a part of it", 30, QRect(50, 50, 100, 100), 0, 0},
        {"a new turn, four cells", 31, QRect(100, 100, 60, 60), 4, 4 * 128 * 128},
        {"two more, four kept", 31, QRect(120, 120, 200, 20), 2, 2 * 128 * 128},
        {"the rest of the view", 31, QRect(0, 0, 400, 300), 6, 400 * 300 - 6 * 128 * 128},
        {"a part past the picture's box", 31, QRect(380, 280, 100, 100), 0, 0},
    };
    for (const bool stretch : {false, true}) {
        SCOPED_TRACE(stretch ? "stretched" : "at its own size");
        TurnEngine engine;
        TurnEngine whole;
        for (TurnEngine* e : {&engine, &whole}) {
            TRasterImage raster;
            raster.SetImage(picture);
            e->Picture()->SetGraphic(&raster);
            e->SetBlendColor(0x204060);
            e->SetStretch(stretch);
            e->SetClientSize(400, 300);
        }
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Steps that keep the angle leave the engine untouched, so that tiles from earlier
            // steps can serve them.
            if (engine.RotationAngle() != step.angle) {
                engine.SetRotationAngle(step.angle);
                engine.MarkStale(TurnEngine::TurnedPicture);
            }
            const TRebuildCounters before = engine.RebuildCounters();
            QImage painted(400, 300, QImage::Format_RGB32);
            painted.fill(qRgb(200, 180, 10));
            // Both images start with the same background, and the comparison below covers the
            // whole image, so painting outside the region would show too.
            QImage expected = painted;
            PaintInto(painted, step.region, [&](TCanvas& canvas) { engine.PaintDemanded(canvas); });
            EXPECT_EQ(engine.RebuildCounters().Tiles - before.Tiles, step.tiles);
            EXPECT_EQ(engine.RebuildCounters().TilePixels - before.TilePixels, step.pixels);
            // Checked as a total, not a difference: at no step may the demanded paint fall back on
            // building the whole turned buffer.
            EXPECT_EQ(engine.RebuildCounters().Rotated, 0);

            whole.SetRotationAngle(step.angle);
            whole.Rebuild();
            PaintInto(expected, step.region, [&](TCanvas& canvas) { whole.PaintShown(canvas, whole.ShownBuffer()); });
            EXPECT_EQ(painted, expected);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A QGuiApplication on purpose, as the first test checks its class. It has to exist before the
    // tests run and outlive them. Qt takes its own arguments out first, then GoogleTest takes its.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
