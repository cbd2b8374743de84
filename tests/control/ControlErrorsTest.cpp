// Nothing the control does leaves through Qt's frames: the Picture property reports a file it
// cannot read instead of throwing, and a handler that throws inside an event is reported while
// the control goes on. This runs under a plain QApplication, which catches nothing itself.

#include "AllocationFailureHook.h"
#include "ControlTestSupport.h"

#include "Application.h"
#include "Exception.h"
#include "PixelBuffer.h"

#include "ui_MissingPictureForm.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Vorlane;
using namespace VorlaneControlTest;

namespace {

// Collects the warnings Qt's message handler receives while it lives.
class TWarnings
{
public:
    TWarnings() { FPrevious = qInstallMessageHandler(&TWarnings::Handle); }
    ~TWarnings() { qInstallMessageHandler(FPrevious); }
    TWarnings(const TWarnings&) = delete;
    TWarnings& operator=(const TWarnings&) = delete;

    static QStringList& Seen()
    {
        static QStringList seen;
        return seen;
    }
    bool Contains(const QString& text) const
    {
        for (const QString& line : Seen())
            if (line.contains(text))
                return true;
        return false;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg)
            Seen().append(message);
    }
    QtMessageHandler FPrevious;
};

TEST(TVorlaneErrors, APictureThePropertyCannotReadIsEmptiedReportedAndNeverThrown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("marked.png"));
    ASSERT_TRUE(MarkedImage(12, 7).save(path));
    const QString missing = dir.filePath(QStringLiteral("missing.png"));

    TVorlane v;
    v.setObjectName(QStringLiteral("Vorlane1"));
    ASSERT_TRUE(v.setProperty("Picture", path));
    ASSERT_FALSE(v.SourceBuffer().IsEmpty());
    QSignalSpy failed(&v, &TVorlane::PictureLoadFailed);
    QSignalSpy changed(&v, &TVorlane::PictureChanged);

    TWarnings warnings;
    bool written = false;
    EXPECT_NO_THROW(written = v.setProperty("Picture", missing));
    EXPECT_TRUE(written);
    EXPECT_EQ(v.Picture()->Graphic(), nullptr);
    EXPECT_TRUE(v.SourceBuffer().IsEmpty());
    // The path stays, so a form is saved as it was written.
    EXPECT_EQ(v.property("Picture").toString(), missing);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), missing);
    EXPECT_FALSE(failed.at(0).at(1).toString().isEmpty());
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(warnings.Contains(missing));

    // A file that can be read afterwards shows as usual.
    ASSERT_TRUE(v.setProperty("Picture", path));
    EXPECT_EQ(v.SourceBuffer().Width(), 12);
    EXPECT_EQ(failed.count(), 1);
}

// A write from Qt's property system that makes a handler throw (here the mapping, in the
// rebuild the write runs) is reported; the value is written and the control stays usable.
TEST(TVorlaneErrors, AHandlerThatThrowsInAPropertyWriteIsReportedNotThrown)
{
    const struct {
        const char* property;
        QVariant value;
    } writes[] = {{"RotationAngle", 40.0}, {"Width", 33}, {"Stretch", true}};
    for (const auto& write : writes) {
        SCOPED_TRACE(write.property);
        TVorlane v;
        auto bitmap = MarkedBitmap(9, 7);
        GivePicture(v, bitmap.get());
        bool fail = false;
        v.OnCustomMapping = [&](TObject*, uint16_t, uint16_t, float&, float&) {
            if (fail)
                throw std::runtime_error("mapping failed");
        };
        v.SetCustomMapping(true);
        ASSERT_FALSE(v.MappedBuffer().IsEmpty());

        TWarnings warnings;
        fail = true;
        bool written = false;
        EXPECT_NO_THROW(written = v.setProperty(write.property, write.value));
        EXPECT_TRUE(written);
        EXPECT_EQ(v.property(write.property), write.value);
        EXPECT_TRUE(warnings.Contains(QStringLiteral("mapping failed")));
        EXPECT_TRUE(v.MappedBuffer().IsEmpty());

        fail = false;
        v.SetCustomMapping(false);
        v.SetCustomMapping(true);
        EXPECT_FALSE(v.MappedBuffer().IsEmpty());
    }
}

TEST(TVorlaneErrors, AFormWhosePictureCannotBeReadLoadsShowsNothingThereAndWarns)
{
    TWarnings warnings;
    QWidget form;
    Ui::MissingPictureForm ui;
    EXPECT_NO_THROW(ui.setupUi(&form));
    ASSERT_NE(ui.Vorlane1, nullptr);
    EXPECT_EQ(ui.Vorlane1->RotationAngle(), 30.0);
    EXPECT_EQ(ui.Vorlane1->Picture()->Graphic(), nullptr);
    EXPECT_TRUE(ui.Vorlane1->RotatedBuffer().IsEmpty());
    EXPECT_TRUE(warnings.Contains(QStringLiteral("/no/such/folder/missing.png")));
}

TEST(TVorlaneErrors, AHandlerThatThrowsInAnEventIsReportedAndTheControlGoesOn)
{
    const QColor parentColour(30, 160, 90);
    TSolidParent parent(parentColour, 60, 40);
    auto* v = new TVorlane(&parent);
    v->SetBounds(5, 5, 20, 20);
    TFailingGraphic failing;
    failing.SetImage(MarkedImage(8, 8));
    GivePicture(*v, &failing); // angle 0: the graphic draws itself in the paint

    int clicks = 0;
    v->OnClick = [&](TObject*) {
        ++clicks;
        throw std::runtime_error("click failed");
    };
    TWarnings warnings;
    const QPointF at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, v->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    EXPECT_NO_THROW(QApplication::sendEvent(v, &press));
    EXPECT_NO_THROW(QApplication::sendEvent(v, &release));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(warnings.Contains(QStringLiteral("click failed")));

    TFailingGraphic::Armed = true;
    QImage image;
    EXPECT_NO_THROW(image = RenderOf(parent));
    TFailingGraphic::Armed = false;
    EXPECT_TRUE(warnings.Contains(QStringLiteral("drawing failed")));
    EXPECT_FALSE(v->Painting());

    // The next paint draws the picture.
    image = RenderOf(parent);
    EXPECT_EQ(image.pixel(5 + 7, 5 + 7) | 0xFF000000u, MarkerRgb(7, 7) | 0xFF000000u);
}

} // namespace

namespace {

// Memory for what lies beneath that cannot be had fails the paint, which is reported (under a
// plain QApplication: a warning, and the count a program without an application object reads)
// instead of ending as a picture of the background alone.
TEST(TVorlaneErrors, APaintThatCannotReadWhatLiesBeneathIsAFailureNotABackground)
{
    TSolidParent parent(QColor(30, 160, 90), 60, 40);
    auto* v = new TVorlane(&parent);
    v->SetBounds(5, 5, 20, 10);
    v->SetRotationAngle(30);
    GivePicture(*v, MarkedBitmap(8, 6).get());
    const QImage drawn = RenderOf(parent);

    TWarnings warnings;
    const uint64_t before = CaughtFailures().Count;
    Vorlane::SetAllocationFailureHook([](int w, int h) { return w == 20 && h == 10; });
    EXPECT_NO_THROW(RenderOf(parent));
    Vorlane::SetAllocationFailureHook({});
    const TCaughtFailures failed = CaughtFailures();
    EXPECT_EQ(failed.Count, before + 1);
    EXPECT_TRUE(failed.LastMessage.contains("Not enough memory to read the 20 x 10 pixels beneath the control"))
        << failed.LastMessage.toStdString();
    EXPECT_TRUE(warnings.Contains(QStringLiteral("beneath the control")));
    EXPECT_FALSE(v->Painting());
    EXPECT_EQ(RenderOf(parent), drawn);
}

} // namespace
