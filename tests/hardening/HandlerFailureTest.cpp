// Handlers that throw: the exception passes through (or, from an event, reaches the
// application's report), Painting is never left set, no buffer is left half-built, and the
// control keeps working.

#include "HardeningSupport.h"

#include "Form.h" // before Application.h, which needs TForm complete
#include "Application.h"
#include "Geometry.h"
#include "Mapping.h"
#include "Scaling.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Vorlane;
using namespace VorlaneHardeningTest;

namespace {

// A type of its own, so EXPECT_THROW can tell the handler's exception from one raised elsewhere.
// As a std::exception it also carries the text that the click test expects in the report.
struct THandlerFailed : std::runtime_error {
    THandlerFailed() : std::runtime_error("handler failed") {}
};

// Every buffer is either empty or exactly the size its settings give.
void ExpectWholeOrEmpty(TVorlane& v)
{
    // Called after failures and after recoveries alike. Empty buffers pass, since a failed build
    // may leave none; a buffer with pixels has to match the control's present settings, not those
    // from before the change.
    EXPECT_FALSE(v.Painting());
    const auto& s = v.SourceBuffer();
    if (!s.IsEmpty()) {
        EXPECT_EQ(s.Width(), v.Picture()->Width());
        EXPECT_EQ(s.Height(), v.Picture()->Height());
    }
    const auto& r = v.RotatedBuffer();
    if (!r.IsEmpty()) {
        EXPECT_EQ(r.Width(), v.RotatedWidth());
        EXPECT_EQ(r.Height(), v.RotatedHeight());
    }
    const auto& d = v.ScaledBuffer();
    if (!d.IsEmpty()) {
        EXPECT_EQ(d.Width(), v.DisplayWidth());
        EXPECT_EQ(d.Height(), v.DisplayHeight());
    }
    const auto& m = v.MappedBuffer();
    if (!m.IsEmpty()) {
        EXPECT_EQ(m.Width(), v.ClientWidth());
        EXPECT_EQ(m.Height(), v.ClientHeight());
    }
}

TEST(TVorlaneHandlerFailure, AMappingHandlerThatThrowsFromAnyRebuildLeavesNoHalfBuiltBuffer)
{
    // The handler fails part-way through the mapping of whichever change comes next.
    struct TCase {
        const char* Name;
        std::function<void(TVorlane&)> Change;
    };
    // Each change has to set off a new mapping pass, or the handler is not called and nothing is
    // thrown. The last row's name is compared as text below, so renaming it means changing both
    // places.
    const TCase cases[] = {
        {"mapping on",
         [](TVorlane& v) {
             // Mapping is already on when this runs, so it is switched off first to make the
             // second call a real change.
             v.SetCustomMapping(false);
             v.SetCustomMapping(true);
         }},
        {"a resize", [](TVorlane& v) { v.SetBounds(3, 4, 33, 21); }},
        {"a new picture", [](TVorlane& v) { GivePicture(v, Gradient(11, 5)); }},
        {"a new angle", [](TVorlane& v) { v.SetRotationAngle(75); }},
        {"a new blend colour", [](TVorlane& v) { v.SetBlendColor(clRed); }},
        // The handler first changes the control, so the failure comes in the second pass.
        {"a change from inside", [](TVorlane& v) { v.SetRotationAngle(10); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget parent;
        parent.resize(80, 60);
        auto* v = new TVorlane(&parent);
        v->SetBounds(3, 4, 40, 30);
        v->SetStretch(true);
        GivePicture(*v, Gradient(9, 7));

        // Counts only the calls made while fail is set, so the clean first pass does not use up
        // any of them.
        int calls = 0;
        bool fail = false;
        const bool fromInside = std::string(c.Name) == "a change from inside";
        // 40 x 30 calls a pass. From inside, the third call changes the angle, which makes the
        // pass stale; the failure then comes early in the second pass.
        v->OnCustomMapping = [&](TObject* sender, uint16_t, uint16_t, float& ax, float&) {
            // The halving is done before the check on fail, so calm and failing passes map alike.
            ax *= 0.5f;
            if (!fail)
                return;
            ++calls;
            if (fromInside && calls == 3)
                static_cast<TVorlane*>(sender)->SetRotationAngle(20);
            // The seventh call lies well inside even the smallest pass, 33 x 21 = 693 calls. From
            // inside, 1200 calls belong to the first pass and the 1205th is the fifth of the
            // second. The test is for equality, so a case throws once.
            if (calls == (fromInside ? 1200 + 5 : 7))
                throw THandlerFailed();
        };
        v->SetCustomMapping(true);
        ASSERT_FALSE(v->MappedBuffer().IsEmpty());

        // Set only after a complete mapped buffer exists, so the check for an empty one afterwards
        // shows that the old pixels were dropped too.
        fail = true;
        EXPECT_THROW(c.Change(*v), THandlerFailed);
        EXPECT_TRUE(v->MappedBuffer().IsEmpty());
        ExpectWholeOrEmpty(*v);
        // Drawing has to work while there is no mapped buffer, and has to leave Painting clear.
        RenderOf(parent);
        EXPECT_FALSE(v->Painting());

        // A calm handler maps again at the next change, exactly as asked for then.
        fail = false;
        // A width of 41 differs from each case's current size, so this is a change for all of
        // them, including the resize to 33 x 21.
        v->SetBounds(3, 4, 41, 30);
        ExpectWholeOrEmpty(*v);
        // The expected words come straight from MapBuffer with the same halving, taken from the
        // control's present source and blend pixel.
        const Vorlane::PixelBuffer want = Vorlane::MapBuffer(v->SourceBuffer(), 41, 30, v->BlendPixel(),
                                                             [](uint16_t, uint16_t, float& ax, float&) { ax *= 0.5f; });
        EXPECT_EQ(WordsOf(v->MappedBuffer()), WordsOf(want));
    }
}

TEST(TVorlaneHandlerFailure, AProgressHandlerThatThrowsAbandonsTheLoadAndKeepsThePicture)
{
    // A PNG tall enough to load in several bands.
    QTemporaryDir dir;
    const QString path = dir.filePath("tall.png");
    ASSERT_TRUE(WriteFile(path, Encode(Gradient(12, 96), "png")));

    // Three stages, each with and without drawing during the load, give six runs, each on a new
    // control so that no failure carries over.
    for (const TProgressStage stage : {psStarting, psRunning, psEnding}) {
        for (const bool incremental : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << (incremental ? ", drawn as it loads" : ""));
            QWidget parent;
            parent.resize(80, 60);
            auto* v = new TVorlane(&parent);
            v->SetBounds(3, 4, 40, 30);
            v->SetRotationAngle(30);
            v->SetIncrementalDisplay(incremental);
            GivePicture(*v, Gradient(9, 7));
            parent.show();
            // State and screen are recorded once the control is shown and before the handler is
            // set, so they describe the 9 x 7 picture turned by 30 degrees.
            const TControlState before = TControlState::Of(*v);
            const QImage screen = RenderOf(parent);

            int reports = 0;
            bool fail = true;
            v->OnProgress = [&](TObject*, TProgressStage s, uint8_t, bool, const TRect&, const QString&) {
                ++reports;
                if (fail && s == stage)
                    throw THandlerFailed();
            };
            // The exception has to come out of SetPictureSource itself. The checks after it ask
            // for the state before the call, with no source path kept.
            EXPECT_THROW(v->SetPictureSource(path), THandlerFailed);
            EXPECT_GT(reports, 0);
            EXPECT_TRUE(TControlState::Of(*v) == before);
            EXPECT_TRUE(v->PictureSource().isEmpty());
            EXPECT_FALSE(v->Painting());
            // Matters most for the incremental runs, where bands of the new picture may have been
            // drawn before the failure: none of them may stay on the screen.
            EXPECT_EQ(RenderOf(parent), screen);

            fail = false;
            // The same path again, now with a calm handler. The size of 12 x 96 shows that the
            // file was really loaded and the earlier attempt did not block it.
            v->SetPictureSource(path);
            EXPECT_EQ(v->SourceBuffer().Width(), 12);
            EXPECT_EQ(v->SourceBuffer().Height(), 96);
            ExpectWholeOrEmpty(*v);
        }
    }
}

// A progress handler that gives the control another picture while the control's own graphic
// loads a file destroys that graphic mid-load: the load stops there without touching it and
// returns, and the control shows the replacement.
TEST(TVorlaneHandlerFailure, AProgressHandlerThatReplacesThePictureStopsTheLoadThatCalledIt)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("tall.png"), bmp = dir.filePath("tall.bmp"), ico = dir.filePath("small.ico"),
                  svg = dir.filePath("box.svg");
    ASSERT_TRUE(WriteFile(png, Encode(Gradient(12, 96), "png")));
    ASSERT_TRUE(WriteFile(bmp, Encode(Gradient(12, 96), "bmp")));
    ASSERT_TRUE(WriteFile(ico, Encode(Gradient(16, 16), "ico")));
    ASSERT_TRUE(WriteFile(svg,
                          "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='9'>"
                          "<rect width='12' height='9' fill='red'/></svg>"));
    const struct {
        QString Path;
        TProgressStage Stage;
    } rows[] = {
        {png, psStarting}, {png, psRunning}, {png, psEnding},   {bmp, psStarting}, {bmp, psEnding},
        {ico, psStarting}, {ico, psEnding},  {svg, psStarting}, {svg, psEnding},
    };
    for (const auto& row : rows) {
        for (const bool incremental : {false, true}) {
            SCOPED_TRACE(testing::Message() << QFileInfo(row.Path).fileName().toStdString() << ", stage " << row.Stage
                                            << (incremental ? ", drawn as it loads" : ""));
            QWidget parent;
            parent.resize(80, 60);
            auto* v = new TVorlane(&parent);
            v->SetBounds(3, 4, 40, 30);
            v->SetRotationAngle(30);
            v->SetIncrementalDisplay(incremental);
            // Loaded before the handler is set, so that the control owns a graphic of the kind
            // that reads this file, and that graphic can then be told to load again.
            v->Picture()->LoadFromFile(row.Path);
            parent.show();
            // Kept for the call below. Once the handler has run, the graphic is gone, and this
            // pointer is compared but not followed.
            TGraphic* loading = v->Picture()->Graphic();
            int replaced = 0;
            v->OnProgress = [&](TObject*, TProgressStage s, uint8_t, bool, const TRect&, const QString&) {
                // Only the first report of the chosen stage replaces the picture. The counter goes
                // up with each such report, so the expected value of 1 also means that the stage
                // was not reported again after the replacement.
                if (s == row.Stage && replaced++ == 0)
                    GivePicture(*v, Gradient(5, 4));
            };
            // Called on the graphic, not through the control, so the object whose method is
            // running is the one destroyed half-way.
            EXPECT_NO_THROW(loading->LoadFromFile(row.Path));
            EXPECT_EQ(replaced, 1);
            EXPECT_NE(v->Picture()->Graphic(), loading);
            // 5 x 4 is the replacement's size and that of none of the files, so it shows which
            // picture won.
            EXPECT_EQ(v->Picture()->Width(), 5);
            EXPECT_EQ(v->SourceBuffer().Width(), 5);
            EXPECT_EQ(v->SourceBuffer().Height(), 4);
            ExpectWholeOrEmpty(*v);
            RenderOf(parent);

            // The replacement loads a file of its own as any graphic does.
            v->OnProgress = nullptr;
            // The handler is cleared first, so this load is not interrupted, and a height of 96
            // shows that it reached the control's source.
            v->Picture()->Graphic()->LoadFromFile(bmp);
            EXPECT_EQ(v->SourceBuffer().Height(), 96);
        }
    }
}

TEST(TVorlaneHandlerFailure, AClickHandlerThatThrowsIsReportedAndTheControlGoesOn)
{
    QWidget parent;
    parent.resize(80, 60);
    auto* v = new TVorlane(&parent);
    v->SetBounds(3, 4, 40, 30);
    v->SetRotationAngle(30);
    GivePicture(*v, Gradient(9, 7));
    parent.show();
    // Mouse events are sent only once the window is really on the screen; otherwise the test ends
    // here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const TControlState before = TControlState::Of(*v);
    const QImage screen = RenderOf(parent);

    QStringList reports;
    // The report goes through the one Application object, and the handler writes to a local list,
    // so it is cleared again before the checks.
    Application->OnException = [&](TObject*, const std::exception& e) { reports << QString::fromUtf8(e.what()); };
    int clicks = 0;
    v->OnClick = [&](TObject*) {
        // Counted before the throw, so the count shows that the handler ran even though it never
        // returns normally.
        ++clicks;
        throw THandlerFailed();
    };
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(10, 10));
    // The second click shows that the first exception left the control still taking events. Both
    // points lie inside its 40 x 30 area.
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(12, 10));
    Application->OnException = nullptr;

    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(reports, QStringList({"handler failed", "handler failed"}));
    EXPECT_FALSE(v->Painting());
    EXPECT_TRUE(TControlState::Of(*v) == before);
    EXPECT_EQ(RenderOf(parent), screen);
    v->SetRotationAngle(45);
    // At 45 degrees a 9 x 7 picture spans (9 + 7) * 0.7071 = 11.31 pixels, which takes 12 whole
    // columns.
    EXPECT_EQ(v->RotatedBuffer().Width(), 12);
}

} // namespace
