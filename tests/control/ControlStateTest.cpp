// The control's state: defaults, which writes rebuild which buffers, pictures, Transparent,
// the automatic size, the icon step, the palette query and progress reports.

#include "ControlTestSupport.h"

#include "AllocationFailureHook.h"
#include "Color.h"
#include "Exception.h"
#include "Form.h"

#include <QApplication>
#include <QMetaProperty>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Vorlane;
using namespace VorlaneControlTest;

namespace {

// The values checked here are also the starting point of the write table below: its "same" rows
// write back Center false, Stretch false, CustomMapping false, clBtnFace and angle 0. Changing a
// default therefore turns such a row into a real change, and its expected counts no longer hold.
TEST(TVorlaneDefaults, NewControlIsEmptyWithItsDocumentedSettings)
{
    TVorlane v;
    EXPECT_EQ(v.Width(), 105);
    EXPECT_EQ(v.Height(), 105);
    EXPECT_EQ(v.RotationAngle(), 0.0);
    EXPECT_EQ(v.NormalizedAngle(), 0.0);
    EXPECT_EQ(v.AngleRadians(), 0.0);
    EXPECT_EQ(v.BlendColor(), clBtnFace);
    // clBtnFace names a system colour rather than an RGB value, so it is resolved with ColorToRGB
    // before BlendPixelOf turns it into a pixel word.
    EXPECT_EQ(v.BlendPixel(), Vorlane::BlendPixelOf(static_cast<uint32_t>(ColorToRGB(clBtnFace))));
    EXPECT_FALSE(v.Center());
    EXPECT_FALSE(v.Stretch());
    EXPECT_FALSE(v.Proportional());
    EXPECT_FALSE(v.Transparent());
    EXPECT_FALSE(v.CustomMapping());
    EXPECT_FALSE(v.IncrementalDisplay());
    EXPECT_FALSE(v.Painting());
    EXPECT_FALSE(v.OnCustomMapping);
    EXPECT_FALSE(v.OnProgress);
    EXPECT_EQ(v.Picture()->Graphic(), nullptr);
    EXPECT_TRUE(v.SourceBuffer().IsEmpty());
    EXPECT_TRUE(v.RotatedBuffer().IsEmpty());
    EXPECT_TRUE(v.ScaledBuffer().IsEmpty());
    EXPECT_TRUE(v.MappedBuffer().IsEmpty());
    EXPECT_TRUE(v.ControlStyle().testFlag(csReplicatable));

    // The members the control republishes keep their base defaults.
    EXPECT_EQ(v.Align(), alNone);
    EXPECT_EQ(v.Anchors(), TAnchors(akLeft) | akTop);
    EXPECT_FALSE(v.AutoSize());
    EXPECT_EQ(v.DragCursor(), crDrag);
    EXPECT_EQ(v.DragKind(), dkDrag);
    EXPECT_EQ(v.DragMode(), dmManual);
    EXPECT_TRUE(v.Enabled());
    EXPECT_TRUE(v.ParentShowHint());
    EXPECT_TRUE(v.Visible());

    // The address is fixed: a write is dropped, and a form description never stores it.
    const QString home = v.Homepage();
    EXPECT_FALSE(home.isEmpty());
    v.SetHomepage(QStringLiteral("somewhere else"));
    EXPECT_EQ(v.Homepage(), home);
    const QMetaObject* meta = v.metaObject();
    // indexOfProperty gives -1 for an unknown name and property(-1) an invalid QMetaProperty, so
    // isValid is asserted before the stored flag is read.
    const QMetaProperty homepage = meta->property(meta->indexOfProperty("Homepage"));
    ASSERT_TRUE(homepage.isValid());
    EXPECT_FALSE(homepage.isStored());
    // These settings have to survive a round trip through a form description: stored, or saving
    // would drop them, and writable, or loading could not set them.
    for (const char* name : {"BlendColor", "Center", "CustomMapping", "IncrementalDisplay", "Picture", "Proportional",
                             "RotationAngle", "Stretch", "Transparent"}) {
        const QMetaProperty p = meta->property(meta->indexOfProperty(name));
        ASSERT_TRUE(p.isValid()) << name;
        EXPECT_TRUE(p.isStored()) << name;
        EXPECT_TRUE(p.isWritable()) << name;
    }
}

// ---- Which events rebuild which buffers -------------------------------------------------

struct TRebuilds {
    int Source, Rotated, Scaled, Mapped;
    // Tells whether the invalidation counter moved at all, not by how much, so a run may ask for a
    // repaint several times without breaking a row.
    bool Invalidated;
};

// One write, applied to a fresh control that already shows a 20 x 10 bitmap, and the counter
// differences it has to cause.
struct TWriteCase {
    const char* Name;
    std::function<void(TRecordingVorlane&)> Write;
    TRebuilds Expected;
};

// The counters run on from the control's creation, so a write is judged by the difference between
// two readings. The repaint counter is reduced to moved or not moved.
TRebuilds Since(const TRebuildCounters& before, const TRebuildCounters& after)
{
    return TRebuilds{after.Source - before.Source, after.Rotated - before.Rotated, after.Scaled - before.Scaled,
                     after.Mapped - before.Mapped, after.Invalidated != before.Invalidated};
}

// The counters count runs of a rebuild step, not buffers that end up filled. Center on an
// unturned, unstretched, unmapped picture still expects 1 in all four columns, though the rotated,
// scaled and mapped buffers stay empty there.
TEST(TVorlaneWrites, EachEventRebuildsExactlyTheBuffersThatDependOnIt)
{
    const auto noop = [](TObject*, uint16_t, uint16_t, float&, float&) {};
    const TRebuilds none{0, 0, 0, 0, false};
    const TRebuilds all{1, 1, 1, 1, true};
    // The angle is compared as written, not as normalized, so 360 over 0 is a full run although
    // the picture looks the same. A new size expects only the scaled and mapped steps, because the
    // captured and turned pictures do not depend on the client area; a move keeps the size and
    // expects none. Assigning a handler rebuilds nothing: it waits for the next run.
    const std::vector<TWriteCase> cases = {
        {"Center, same", [](TRecordingVorlane& v) { v.SetCenter(false); }, none},
        {"Center, new", [](TRecordingVorlane& v) { v.SetCenter(true); }, all},
        {"Stretch, new", [](TRecordingVorlane& v) { v.SetStretch(true); }, all},
        {"Stretch, same", [](TRecordingVorlane& v) { v.SetStretch(false); }, none},
        {"Proportional, new", [](TRecordingVorlane& v) { v.SetProportional(true); }, all},
        {"CustomMapping, new", [](TRecordingVorlane& v) { v.SetCustomMapping(true); }, all},
        {"CustomMapping, same", [](TRecordingVorlane& v) { v.SetCustomMapping(false); }, none},
        {"BlendColor, new", [](TRecordingVorlane& v) { v.SetBlendColor(clRed); }, all},
        {"BlendColor, same", [](TRecordingVorlane& v) { v.SetBlendColor(clBtnFace); }, none},
        // The bitmap's flag changes too and reports it: a nested full run, as documented.
        {"Transparent, new, on a bitmap", [](TRecordingVorlane& v) { v.SetTransparent(true); }, {2, 2, 2, 2, true}},
        {"Transparent, same", [](TRecordingVorlane& v) { v.SetTransparent(false); }, none},
        {"RotationAngle, new", [](TRecordingVorlane& v) { v.SetRotationAngle(30); }, all},
        {"RotationAngle, same", [](TRecordingVorlane& v) { v.SetRotationAngle(0); }, none},
        {"RotationAngle, 360 over 0", [](TRecordingVorlane& v) { v.SetRotationAngle(360); }, all},
        {"RotationAngle, NaN", [](TRecordingVorlane& v) { v.SetRotationAngle(std::nan("")); }, none},
        {"RotationAngle, infinity",
         [](TRecordingVorlane& v) { v.SetRotationAngle(std::numeric_limits<double>::infinity()); }, none},
        {"Picture, the same picture again",
         [](TRecordingVorlane& v) { v.SetPicture(v.Picture()); },
         {2, 2, 2, 2, true}},
        {"a new size", [](TRecordingVorlane& v) { v.SetBounds(v.Left(), v.Top(), 50, 60); }, {0, 0, 1, 1, false}},
        {"a move", [](TRecordingVorlane& v) { v.SetBounds(v.Left() + 5, v.Top() + 7, v.Width(), v.Height()); }, none},
        {"IncrementalDisplay", [](TRecordingVorlane& v) { v.SetIncrementalDisplay(true); }, none},
        {"OnCustomMapping", [&](TRecordingVorlane& v) { v.OnCustomMapping = noop; }, none},
        {"OnProgress",
         [](TRecordingVorlane& v) {
             v.OnProgress = [](TObject*, TProgressStage, uint8_t, bool, const TRect&, const QString&) {};
         },
         none},
        {"Homepage", [](TRecordingVorlane& v) { v.SetHomepage(QStringLiteral("x")); }, none},
        {"end of loading", [](TRecordingVorlane& v) { v.Loaded(); }, all},
    };
    for (const TWriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new parent and control for each row keep one write from changing the start of the
        // next. The parent is declared first so that the control on the stack is destroyed before
        // it; in the other order the parent would try to delete a child it does not own on the
        // heap.
        QWidget parent;
        TRecordingVorlane v(&parent);
        auto bitmap = MarkedBitmap(20, 10);
        GivePicture(v, bitmap.get());
        // Read after the picture is given, so that the rebuilds caused by the picture itself are
        // not charged to the write.
        const TRebuildCounters before = v.RebuildCounters();
        c.Write(v);
        const TRebuilds got = Since(before, v.RebuildCounters());
        EXPECT_EQ(got.Source, c.Expected.Source);
        EXPECT_EQ(got.Rotated, c.Expected.Rotated);
        EXPECT_EQ(got.Scaled, c.Expected.Scaled);
        EXPECT_EQ(got.Mapped, c.Expected.Mapped);
        EXPECT_EQ(got.Invalidated, c.Expected.Invalidated);
    }
}

TEST(TVorlaneWrites, AngleReadsBackAsWrittenAndNonFiniteValuesChangeNothing)
{
    TVorlane v;
    auto bitmap = MarkedBitmap(4, 3);
    GivePicture(v, bitmap.get());
    v.SetRotationAngle(-90);
    EXPECT_EQ(v.RotationAngle(), -90.0);
    // The written angle is kept as it is, while the normalized one is brought into a single turn:
    // -90 + 360 = 270. A quarter turn swaps the sides, so the 4 x 3 picture gives a 3 x 4 buffer.
    EXPECT_EQ(v.NormalizedAngle(), 270.0);
    ASSERT_EQ(v.RotatedBuffer().Width(), 3);
    ASSERT_EQ(v.RotatedBuffer().Height(), 4);
    // Every marker pixel can be told from a rebuilt or emptied buffer only by content, so one word
    // is kept to compare after the rejected writes.
    const PixelWord corner = v.RotatedBuffer().Words()[0];

    // NaN compares unequal to everything, itself included, so a plain "has it changed" test would
    // let it through. It has to be rejected explicitly, as do both infinities.
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        v.SetRotationAngle(bad);
        EXPECT_EQ(v.RotationAngle(), -90.0);
        EXPECT_EQ(v.NormalizedAngle(), 270.0);
        ASSERT_EQ(v.RotatedBuffer().Width(), 3);
        EXPECT_EQ(v.RotatedBuffer().Words()[0], corner);
        EXPECT_NE(v.Picture()->Graphic(), nullptr);
    }

    // 360 over 0 is a new written value, yet the picture is shown unturned.
    v.SetRotationAngle(0);
    v.SetRotationAngle(360);
    EXPECT_EQ(v.RotationAngle(), 360.0);
    EXPECT_EQ(v.NormalizedAngle(), 0.0);
    EXPECT_TRUE(v.RotatedBuffer().IsEmpty());
    EXPECT_FALSE(v.SourceBuffer().IsEmpty());
}

// ---- Pictures ----------------------------------------------------------------------------

TEST(TVorlanePicture, AnEmptyPictureEmptiesTheSourceRotatedAndScaledBuffers)
{
    TVorlane v;
    // Stretch and the angle are set while there is no picture yet, so the single GivePicture below
    // has to fill the source, rotated and scaled buffers in one run.
    v.SetStretch(true);
    v.SetRotationAngle(30);
    auto bitmap = MarkedBitmap(20, 10);
    GivePicture(v, bitmap.get());
    ASSERT_FALSE(v.SourceBuffer().IsEmpty());
    ASSERT_FALSE(v.RotatedBuffer().IsEmpty());
    ASSERT_FALSE(v.ScaledBuffer().IsEmpty());

    v.SetPicture(nullptr);
    EXPECT_EQ(v.Picture()->Graphic(), nullptr);
    EXPECT_TRUE(v.SourceBuffer().IsEmpty());
    EXPECT_TRUE(v.RotatedBuffer().IsEmpty());
    EXPECT_TRUE(v.ScaledBuffer().IsEmpty());
    // Without a graphic the turned size is 0 as well. That differs from a graphic with one zero
    // side, whose turned box can still have a width although it has no pixels.
    EXPECT_EQ(v.RotatedWidth(), 0);
}

TEST(TVorlanePicture, APathFromAFormDescriptionLoadsThePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("marked.png"));
    ASSERT_TRUE(MarkedImage(12, 7).save(path));

    TVorlane v;
    // setProperty returns true only for a declared property that accepted the value; for an
    // unknown name Qt would add a dynamic property and return false. The property reads back as
    // the path, not as the picture.
    ASSERT_TRUE(v.setProperty("Picture", path));
    EXPECT_EQ(v.property("Picture").toString(), path);
    ASSERT_EQ(v.SourceBuffer().Width(), 12);
    ASSERT_EQ(v.SourceBuffer().Height(), 7);
    // PixelAt counts rows from the top, as QImage does, while Words() begins with the bottom row.
    // Column 11 of row 0 is thus the top right pixel of the 12 x 7 picture.
    EXPECT_EQ(Vorlane::PixelAt(v.SourceBuffer(), 11, 0), WordOf(MarkerRgb(11, 0)));

    // A file that cannot be read is reported and leaves the picture as it was.
    EXPECT_THROW(v.SetPictureSource(dir.filePath(QStringLiteral("missing.png"))), EInvalidGraphic);
    // A failed load must change neither the path nor the pixels; if the path were stored before
    // the file was read, the two would no longer belong together.
    EXPECT_EQ(v.PictureSource(), path);
    EXPECT_EQ(v.SourceBuffer().Width(), 12);

    // A picture given in code is not that file any more.
    auto bitmap = MarkedBitmap(3, 3);
    GivePicture(v, bitmap.get());
    EXPECT_TRUE(v.PictureSource().isEmpty());

    ASSERT_TRUE(v.setProperty("Picture", path));
    // An empty path clears the picture rather than being tried as a file name, so this call does
    // not throw as the unreadable file above does.
    v.SetPictureSource(QString());
    EXPECT_EQ(v.Picture()->Graphic(), nullptr);
    EXPECT_TRUE(v.SourceBuffer().IsEmpty());
}

// Records whether the control hands its Transparent flag on.
template <class TBase> class TRecordingTransparency : public TBase
{
public:
    using TBase::TBase;
    // Inherited constructors do not include the copy constructor of the base, so building a probe
    // from a plain TBase needs this one.
    explicit TRecordingTransparency(const TBase& other) : TBase(other) {}
    // Counts the call and then passes it on, so the probe behaves like its base while it is
    // watched.
    void SetTransparent(bool value) override
    {
        ++Calls();
        TBase::SetTransparent(value);
    }
    // A clone has to be a probe too. With the inherited Clone the copy would be a plain TBase, its
    // calls would go uncounted, and the checks for 0 calls would pass without proving anything.
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TRecordingTransparency>(*this); }
    // The counter is static, so a probe and its clones share it, and each TBase has its own. It
    // keeps its value between uses, which is why the tests set it to 0 themselves.
    static int& Calls()
    {
        static int calls = 0;
        return calls;
    }
};

// For an icon or a vector picture the flag stays with the control, and the source is captured once
// more. A bitmap takes the flag over and reports the change, which is why the write table expects
// two runs there.
TEST(TVorlaneTransparent, ReachesABitmapButNeverAnIconOrAVectorPicture)
{
    {
        TVorlane v;
        auto bitmap = MarkedBitmap(8, 8);
        GivePicture(v, bitmap.get());
        v.SetTransparent(true);
        EXPECT_TRUE(v.Picture()->Graphic()->Transparent());
        v.SetTransparent(false);
        EXPECT_FALSE(v.Picture()->Graphic()->Transparent());
    }
    {
        using TIconProbe = TRecordingTransparency<TIcon>;
        TIconProbe icon;
        icon.SetImage(MarkedImage(8, 8).convertToFormat(QImage::Format_ARGB32));
        TVorlane v;
        GivePicture(v, &icon);
        // Set to 0 after the picture is given, so that calls made while it was being handed over
        // do not count against SetTransparent.
        TIconProbe::Calls() = 0;
        const int before = v.RebuildCounters().Source;
        v.SetTransparent(true);
        EXPECT_EQ(TIconProbe::Calls(), 0);
        EXPECT_EQ(v.RebuildCounters().Source, before + 1); // still a change of setting
    }
    {
        using TMetafileProbe = TRecordingTransparency<TMetafile>;
        TMetafileProbe svg;
        svg.LoadFromData("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                         "<rect x='2' y='2' width='10' height='5' fill='#0000ff'/></svg>");
        TVorlane v;
        GivePicture(v, &svg);
        TMetafileProbe::Calls() = 0;
        const int before = v.RebuildCounters().Source;
        v.SetTransparent(true);
        EXPECT_EQ(TMetafileProbe::Calls(), 0);
        EXPECT_EQ(v.RebuildCounters().Source, before + 1);
        EXPECT_EQ(v.SourceBuffer().Width(), 20);
    }
}

// ---- Automatic size ----------------------------------------------------------------------

TEST(TVorlaneAutoSize, TheTurnedSizeTakesOnlyTheSidesTheAlignmentLeavesFree)
{
    // A 100 x 50 picture at 30 degrees turns into a 112 x 94 box.
    struct TCase {
        TAlign Align;
        int Width, Height;
    };
    // The box is 100 cos 30 + 50 sin 30 = 111.6 wide and 100 sin 30 + 50 cos 30 = 93.3 high, both
    // rounded up. alTop and alBottom take the parent's width of 300 and keep the 94, alLeft and
    // alRight take its height of 200 and keep the 112, alClient takes both from the parent, and
    // alCustom leaves the 60 x 40 set below.
    const TCase cases[] = {
        {alNone, 112, 94},   {alTop, 300, 94},     {alBottom, 300, 94}, {alLeft, 112, 200},
        {alRight, 112, 200}, {alClient, 300, 200}, {alCustom, 60, 40},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Align " << int(c.Align));
        QWidget parent;
        parent.resize(300, 200);
        TVorlane v(&parent);
        v.SetBounds(10, 10, 60, 40);
        auto bitmap = MarkedBitmap(100, 50);
        GivePicture(v, bitmap.get());
        v.SetRotationAngle(30);
        v.SetAlign(c.Align);
        v.SetAutoSize(true);
        // The parent is not shown here, so the alignment is asked for directly before the sizes
        // are read.
        AlignControls(&parent);
        EXPECT_EQ(v.Width(), c.Width);
        EXPECT_EQ(v.Height(), c.Height);
    }
}

TEST(TVorlaneAutoSize, FollowsTheTurnUnlessMappingOrThereIsNothingToShow)
{
    QWidget parent;
    parent.resize(300, 300);
    TRecordingVorlane v(&parent);
    auto bitmap = MarkedBitmap(100, 50);
    GivePicture(v, bitmap.get());
    v.SetAutoSize(true);
    EXPECT_EQ(v.size(), QSize(100, 50));
    v.SetRotationAngle(45);
    EXPECT_EQ(v.size(), QSize(107, 107));
    EXPECT_EQ(v.sizeHint(), QSize(107, 107));

    // Mapping keeps the control's size through a change of angle.
    v.SetCustomMapping(true);
    v.SetRotationAngle(90);
    EXPECT_EQ(v.size(), QSize(107, 107));
    // Switching mapping off is itself a change that runs the size step, so the 90 degree turn made
    // meanwhile now takes effect: 100 x 50 becomes 50 x 100.
    v.SetCustomMapping(false);
    EXPECT_EQ(v.size(), QSize(50, 100));

    // At run time, no picture means free sides of 0; a designer keeps the size.
    int w = 70, h = 80;
    TRecordingVorlane empty(&parent);
    // CanAutoSize takes the proposed size by reference and overwrites it with the size it wants.
    // True is returned in both modes, so the difference shows only in w and h.
    EXPECT_TRUE(empty.CanAutoSize(w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    w = 70;
    h = 80;
    empty.SetDesigning(true);
    EXPECT_TRUE(empty.CanAutoSize(w, h));
    EXPECT_EQ(w, 70);
    EXPECT_EQ(h, 80);
}

// ---- The icon step -----------------------------------------------------------------------

TEST(TVorlaneIcon, AnUndecodedIconIsCapturedAtItsRealSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shape.ico"));
    // The sides differ from each other and from StandardIconSize, so neither a capture at the
    // nominal size nor a turn that fails to swap the sides can pass.
    QImage image(40, 24, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    image.setPixel(0, 23, qRgba(10, 120, 230, 255)); // bottom-left
    image.setPixel(39, 0, qRgba(250, 40, 5, 255));   // top-right
    ASSERT_TRUE(image.save(path, "ICO"));

    TVorlane v;
    v.Picture()->LoadFromFile(path);
    const PixelBuffer& source = v.SourceBuffer();
    ASSERT_EQ(source.Width(), 40);
    ASSERT_EQ(source.Height(), 24);
    EXPECT_EQ(source.Words()[0], Vorlane::MakePixel(10, 120, 230, 255));
    // With the bottom row first, the last word is the top right pixel: 40 x 24 = 960 words, so
    // index 959 is column 39 of the top row.
    EXPECT_EQ(source.Words()[source.WordCount() - 1], Vorlane::MakePixel(250, 40, 5, 255));
    EXPECT_EQ(Vorlane::PixelAt(source, 5, 5), v.BlendPixel());

    // A copy of a fresh, undecoded icon arriving through Picture is measured the same way.
    TPicture loaded;
    loaded.LoadFromFile(path);
    // Before decoding, the icon reports the standard size. This pins that starting state; without
    // it the copy below might already know its real size and the case would show nothing.
    ASSERT_EQ(loaded.Width(), StandardIconSize);
    TVorlane w;
    // The angle is set before the picture arrives, so the real size has to be known by the time of
    // the turn: 40 x 24 becomes 24 x 40.
    w.SetRotationAngle(90);
    w.SetPicture(&loaded);
    EXPECT_EQ(w.SourceBuffer().Width(), 40);
    EXPECT_EQ(w.RotatedBuffer().Width(), 24);
    EXPECT_EQ(w.RotatedBuffer().Height(), 40);
}

// ---- Palette -----------------------------------------------------------------------------

// A bitmap with a palette handle, as an indexed picture has after loading.
class TIndexedBitmap : public TBitmap
{
public:
    TIndexedBitmap() { SetPaletteFromLoad(true); }
    TIndexedBitmap(const TIndexedBitmap& other) = default;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIndexedBitmap>(*this); }
};

// NotifyPaletteChange returns true only when the query was posted. The modified flag shows why it
// returned false: it stays set when there is no form to tell, so a later call can succeed, and it
// is cleared when the graphic has no palette. A posted query clears it as well.
TEST(TVorlanePalette, TheFormIsToldOnlyWhenThereIsAPaletteAndAnActiveFormWithAWindow)
{
    TRecordingVorlane lonely;
    EXPECT_FALSE(lonely.NotifyPaletteChange()); // no graphic
    EXPECT_EQ(lonely.GetPalette(), 0u);

    TIndexedBitmap indexed;
    indexed.SetImage(MarkedImage(4, 4));
    GivePicture(lonely, &indexed);
    TGraphic* g = lonely.Picture()->Graphic();
    EXPECT_NE(lonely.GetPalette(), 0u);
    g->SetPaletteModified(true);
    EXPECT_FALSE(lonely.NotifyPaletteChange()); // no form: try again later
    EXPECT_TRUE(g->PaletteModified());
    g->SetPaletteModified(false);
    EXPECT_FALSE(lonely.NotifyPaletteChange()); // nothing modified

    TBitmap trueColour;
    trueColour.SetImage(MarkedImage(4, 4));
    TVorlane plain;
    GivePicture(plain, &trueColour);
    plain.Picture()->Graphic()->SetPaletteModified(true);
    EXPECT_FALSE(plain.NotifyPaletteChange()); // no palette: the flag is cleared
    EXPECT_FALSE(plain.Picture()->Graphic()->PaletteModified());

    TForm form;
    std::vector<unsigned> messages;
    form.OnMessage = [&](unsigned msg, intptr_t, intptr_t) { messages.push_back(msg); };
    // The form becomes the parent and deletes the control with itself, so there is no delete here.
    auto* v = new TVorlane(&form);
    GivePicture(*v, &indexed);
    form.show();
    form.activateWindow();
    // activateWindow is only a request to the window system and may have no effect on a platform
    // without a window manager, so Qt is told directly. If the form is still not active, the
    // remaining checks are skipped.
    QApplication::setActiveWindow(&form);
    if (!form.Active())
        GTEST_SKIP() << "this platform gives no active window";
    v->Picture()->Graphic()->SetPaletteModified(true);
    EXPECT_TRUE(v->NotifyPaletteChange());
    EXPECT_FALSE(v->Picture()->Graphic()->PaletteModified());
    QApplication::processEvents(); // the query was posted, not sent
    // Comparing the whole list also rules out a second query or some other message reaching the
    // handler.
    EXPECT_EQ(messages, std::vector<unsigned>{WM_QUERYNEWPALETTE});

    // A hidden control has nothing on screen that needs the palette, so it posts nothing even with
    // an active form and a modified flag.
    v->SetVisible(false);
    v->Picture()->Graphic()->SetPaletteModified(true);
    EXPECT_FALSE(v->NotifyPaletteChange());
}

// ---- Progress ----------------------------------------------------------------------------

TEST(TVorlaneProgress, EveryReportReachesOnProgressFromItsReporterAndDrawsOnlyWhenAsked)
{
    struct TCase {
        bool Incremental, RedrawNow, Draws;
    };
    // A report draws only if IncrementalDisplay is on and the reporter asks for a redraw; either
    // one alone is not enough. The event itself must arrive in all four cases.
    const TCase cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "incremental " << c.Incremental << ", redraw " << c.RedrawNow);
        TSolidParent parent(Qt::white);
        auto* v = new TRecordingVorlane(&parent);
        auto bitmap = MarkedBitmap(10, 10);
        GivePicture(*v, bitmap.get());
        v->SetIncrementalDisplay(c.Incremental);
        parent.show();
        // The first paint after show is handled here, before the paint count is read, so that it
        // cannot pass for a draw caused by the report.
        QApplication::processEvents();

        // A plain object that is neither the control nor a graphic, so the sender check fails if
        // the control puts itself or its graphic in the reporter's place.
        TObject reporter;
        int reports = 0;
        v->OnProgress = [&](TObject* sender, TProgressStage stage, uint8_t percent, bool redraw, const TRect& r,
                            const QString& msg) {
            ++reports;
            EXPECT_EQ(sender, &reporter);
            EXPECT_EQ(stage, psRunning);
            EXPECT_EQ(percent, 42);
            EXPECT_EQ(redraw, c.RedrawNow);
            EXPECT_EQ(r, Rect(1, 2, 3, 4));
            EXPECT_EQ(msg, QStringLiteral("half way"));
        };
        const int paints = v->Paints;
        v->Picture()->OnProgress(&reporter, psRunning, 42, c.RedrawNow, Rect(1, 2, 3, 4), QStringLiteral("half way"));
        EXPECT_EQ(reports, 1);
        // No events are processed between the report and this line, so the draw has to happen
        // inside the call. An update that was merely queued would not be counted.
        EXPECT_EQ(v->Paints > paints, c.Draws);
    }
}

TEST(TVorlaneProgress, LoadingAFileReportsWithTheGraphicAsSender)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("marked.png"));
    ASSERT_TRUE(MarkedImage(16, 16).save(path));
    TVorlane v;
    std::vector<TObject*> senders;
    v.OnProgress = [&](TObject* sender, TProgressStage, uint8_t, bool, const TRect&, const QString&) {
        senders.push_back(sender);
    };
    v.Picture()->LoadFromFile(path);
    // With no reports the loop below would check nothing and still pass.
    ASSERT_FALSE(senders.empty());
    for (TObject* sender : senders) {
        EXPECT_NE(sender, &v);
        EXPECT_NE(dynamic_cast<TGraphic*>(sender), nullptr);
    }
}

// ---- Events from a form description ------------------------------------------------------

TEST(TVorlaneEvents, MappingAndProgressHandlersBindByName)
{
    TForm form;
    int mapped = 0;
    form.RegisterHandler(QStringLiteral("Map"),
                         TMappingEvent([&](TObject*, uint16_t, uint16_t, float&, float&) { ++mapped; }));
    form.RegisterHandler(QStringLiteral("Progress"),
                         TProgressEvent([](TObject*, TProgressStage, uint8_t, bool, const TRect&, const QString&) {}));
    auto* v = new TVorlane(&form);
    EXPECT_TRUE(v->BindEvent(QStringLiteral("OnCustomMapping"), QStringLiteral("Map"), form));
    EXPECT_TRUE(v->BindEvent(QStringLiteral("OnProgress"), QStringLiteral("Progress"), form));
    // An unknown event name is answered with false, so a caller can go on looking elsewhere; a
    // known event with a handler of the wrong type is an error and throws.
    EXPECT_FALSE(v->BindEvent(QStringLiteral("OnNothing"), QStringLiteral("Map"), form));
    EXPECT_THROW(v->BindEvent(QStringLiteral("OnProgress"), QStringLiteral("Map"), form), Exception);

    v->SetBounds(0, 0, 3, 2);
    auto bitmap = MarkedBitmap(4, 4);
    GivePicture(*v, bitmap.get());
    mapped = 0;
    v->SetCustomMapping(true);
    // The handler runs once for each pixel of the 3 x 2 client area, not of the 4 x 4 picture, and
    // 3 * 2 = 6 also shows that switching mapping on makes a single pass.
    EXPECT_EQ(mapped, 6);
}

} // namespace

// ---- Running out of memory ---------------------------------------------------------------

TEST(TVorlaneMemory, ABufferThatCannotBeHadStaysEmptyAndStopsTheRun)
{
    // A 10 x 6 picture at 30 degrees turns into 12 x 11; the client is 40 x 30.
    struct TCase {
        const char* Name;
        int FailWidth, FailHeight;
        bool Stretch, Mapping;
        bool Source, Rotated, Scaled, Mapped; // which buffers exist afterwards
    };
    // The hook knows a buffer only by its size, so the sizes 10 x 6, 12 x 11 and 40 x 30 have to
    // differ. Scaled and mapped buffers share the client size, so the rows for them switch on just
    // one of the two. The source row has both on, to show that nothing after the failed step is
    // built.
    const TCase cases[] = {
        {"source", 10, 6, true, true, false, false, false, false},
        {"rotated", 12, 11, true, false, true, false, false, false},
        {"scaled", 40, 30, true, false, true, true, false, false},
        {"mapped", 40, 30, false, true, true, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget parent;
        TVorlane v(&parent);
        v.SetBounds(0, 0, 40, 30);
        v.SetStretch(c.Stretch);
        v.OnCustomMapping = [](TObject*, uint16_t, uint16_t, float&, float&) {};
        v.SetCustomMapping(c.Mapping);
        v.SetRotationAngle(30);
        auto bitmap = MarkedBitmap(10, 6);
        // Returning true makes that allocation fail. The hook is in place only while the picture
        // is given, and is removed right after so that the recovery below and other tests get
        // their memory.
        Vorlane::SetAllocationFailureHook([&](int w, int h) { return w == c.FailWidth && h == c.FailHeight; });
        GivePicture(v, bitmap.get());
        Vorlane::SetAllocationFailureHook({});
        EXPECT_EQ(!v.SourceBuffer().IsEmpty(), c.Source);
        EXPECT_EQ(!v.RotatedBuffer().IsEmpty(), c.Rotated);
        EXPECT_EQ(!v.ScaledBuffer().IsEmpty(), c.Scaled);
        EXPECT_EQ(!v.MappedBuffer().IsEmpty(), c.Mapped);

        // Once memory is there again, the next change builds everything.
        v.SetCenter(true);
        EXPECT_FALSE(v.SourceBuffer().IsEmpty());
        EXPECT_FALSE(v.RotatedBuffer().IsEmpty());
        // In the source row Stretch and CustomMapping are both on, so after recovery the scaled
        // and the mapped buffer exist side by side.
        EXPECT_EQ(!v.ScaledBuffer().IsEmpty(), c.Stretch);
        EXPECT_EQ(!v.MappedBuffer().IsEmpty(), c.Mapping);
    }
}
