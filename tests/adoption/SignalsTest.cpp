// The control's Qt side: each own property announces a real change of its value, so it binds to
// other widgets and animates.

#include "PelkVorlane2.h"

#include "Bitmap.h"
#include "Color.h"
#include "Picture.h"

#include <QCheckBox>
#include <QImage>
#include <QMetaProperty>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace Vorlane;

namespace {

std::unique_ptr<TBitmap> SolidBitmap(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 30));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}

void GiveBitmap(TVorlane& control, int width, int height)
{
    auto bitmap = SolidBitmap(width, height);
    TPicture picture;
    picture.SetGraphic(bitmap.get());
    control.SetPicture(&picture);
}

// Notes how many captures the control had run when a signal reached it.
class TSourceCountAtSignal : public QObject
{
    Q_OBJECT

public:
    explicit TSourceCountAtSignal(const TVorlane& control) : FControl(control) {}
    int Sources = -1;

public slots:
    void Seen() { Sources = FControl.RebuildCounters().Source; }

private:
    const TVorlane& FControl;
};

} // namespace

// Every own property with a value: a new value gives one signal carrying it, and the control has
// rebuilt by then; the value already held gives none, and rebuilds nothing.
TEST(ChangeSignals, AnnounceEveryRealChangeOnce)
{
    struct Row {
        const char* property;
        QVariant value;
    };
    const Row rows[] = {
        {"BlendColor", QVariant(int(clRed))}, {"Center", QVariant(true)},
        {"CustomMapping", QVariant(true)},    {"IncrementalDisplay", QVariant(true)},
        {"Proportional", QVariant(true)},     {"RotationAngle", QVariant(37.5)},
        {"Stretch", QVariant(true)},          {"Transparent", QVariant(true)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.property);
        TVorlane control;
        GiveBitmap(control, 6, 4);
        const QMetaProperty property
            = control.metaObject()->property(control.metaObject()->indexOfProperty(row.property));
        ASSERT_TRUE(property.hasNotifySignal());
        EXPECT_EQ(QString::fromLatin1(property.notifySignal().name()), QString(row.property) + "Changed");
        QSignalSpy spy(&control, property.notifySignal());

        // Seen from a slot: the control has rebuilt by the time the signal arrives (a plain
        // store such as IncrementalDisplay rebuilds nothing at all).
        const int sourcesBefore = control.RebuildCounters().Source;
        TSourceCountAtSignal probe(control);
        QObject::connect(&control, property.notifySignal(), &probe,
                         probe.metaObject()->method(probe.metaObject()->indexOfSlot("Seen()")));

        ASSERT_TRUE(control.setProperty(row.property, row.value));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0), row.value);
        EXPECT_EQ(control.property(row.property), row.value);
        if (QString(row.property) == "IncrementalDisplay")
            EXPECT_EQ(probe.Sources, sourcesBefore);
        else
            EXPECT_GT(probe.Sources, sourcesBefore);

        const int sources = control.RebuildCounters().Source;
        ASSERT_TRUE(control.setProperty(row.property, row.value));
        EXPECT_EQ(spy.count(), 1) << "the value already held";
        EXPECT_EQ(control.RebuildCounters().Source, sources);
    }
}

// The angle compares the values written: 360 over 0 is a change although the turn is the same;
// a value that is not finite is ignored and announces nothing.
TEST(ChangeSignals, RotationAngleFollowsTheWrittenValue)
{
    TVorlane control;
    QSignalSpy spy(&control, &TVorlane::RotationAngleChanged);
    control.SetRotationAngle(360);
    control.SetRotationAngle(std::numeric_limits<double>::quiet_NaN());
    control.SetRotationAngle(std::numeric_limits<double>::infinity());
    control.SetRotationAngle(360);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 360.0);
    EXPECT_EQ(control.RotationAngle(), 360.0);
}

// PictureChanged: once per write of the picture (no equality test for pictures), once for a
// file loaded into the container directly, never for the transparency the control passes on.
TEST(ChangeSignals, PictureChangedOncePerChangeOfThePicture)
{
    TVorlane control;
    QSignalSpy spy(&control, &TVorlane::PictureChanged);

    GiveBitmap(control, 5, 3);
    EXPECT_EQ(spy.count(), 1) << "a write";
    GiveBitmap(control, 5, 3);
    EXPECT_EQ(spy.count(), 2) << "the same picture again";

    QSignalSpy transparent(&control, &TVorlane::TransparentChanged);
    control.SetTransparent(true);
    EXPECT_EQ(transparent.count(), 1);
    EXPECT_EQ(spy.count(), 2) << "the control passing Transparent on to its bitmap";

    QTemporaryDir dir;
    const QString path = dir.filePath("picture.bmp");
    ASSERT_TRUE(SolidBitmap(7, 2)->Image().save(path));
    control.Picture()->LoadFromFile(path);
    EXPECT_EQ(spy.count(), 3) << "a file loaded into the container";
    control.SetPictureSource(path);
    EXPECT_EQ(spy.count(), 4) << "a path written";
    EXPECT_EQ(control.RotatedWidth(), 7);

    // A path that cannot be read throws and changes nothing, the signal included.
    EXPECT_THROW(control.SetPictureSource(dir.filePath("missing.bmp")), std::exception);
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(control.PictureSource(), path);
    control.SetPicture(nullptr);
    EXPECT_EQ(spy.count(), 5) << "emptied";
}

// Two-way binding with an ordinary widget settles at once: each side writes the other only on a
// real change.
TEST(ChangeSignals, BindBothWaysToAnotherWidget)
{
    TVorlane control;
    QCheckBox box;
    QObject::connect(&box, &QCheckBox::toggled, &control, &TVorlane::SetCenter);
    QObject::connect(&control, &TVorlane::CenterChanged, &box, &QCheckBox::setChecked);
    QSignalSpy toggled(&box, &QCheckBox::toggled);
    QSignalSpy changed(&control, &TVorlane::CenterChanged);

    box.setChecked(true);
    EXPECT_TRUE(control.Center());
    control.SetCenter(false);
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_EQ(changed.count(), 2);
}

// A running animation drives the angle through the property: it rebuilds on the way and ends at
// exactly the end value.
TEST(ChangeSignals, RotationAngleAnimates)
{
    TVorlane control;
    GiveBitmap(control, 12, 4);
    QSignalSpy angles(&control, &TVorlane::RotationAngleChanged);
    const int rotatedBefore = control.RebuildCounters().Rotated;

    QPropertyAnimation animation(&control, "RotationAngle");
    animation.setStartValue(0.0);
    animation.setEndValue(90.0);
    animation.setDuration(150);
    QSignalSpy finished(&animation, &QAbstractAnimation::finished);
    animation.start();
    // Halfway by the clock the animation is given, without waiting.
    animation.pause();
    animation.setCurrentTime(75);
    EXPECT_EQ(control.RotationAngle(), 45.0);
    animation.resume();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(control.RotationAngle(), 90.0);
    ASSERT_GE(angles.count(), 2);
    EXPECT_EQ(angles.last().at(0).toDouble(), 90.0);
    for (int i = 1; i < angles.count(); ++i)
        EXPECT_NE(angles.at(i).at(0).toDouble(), angles.at(i - 1).at(0).toDouble()) << "only real changes";
    EXPECT_GE(control.RebuildCounters().Rotated - rotatedBefore, angles.count());
    // The picture ends turned a quarter: 4 wide and 12 high.
    EXPECT_EQ(control.RotatedWidth(), 4);
    EXPECT_EQ(control.RotatedHeight(), 12);
    EXPECT_EQ(control.RotatedBuffer().Width(), 4);
    EXPECT_EQ(control.RotatedBuffer().Height(), 12);
}

// In a form designer a picture path that cannot be read yet leaves the control empty instead of
// throwing, keeps the path for the form, and is read once the control is shown.
TEST(ChangeSignals, DesignedControlWaitsForAPathItCannotReadYet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("later.bmp");
    QWidget parent;
    auto* control = new TVorlane(&parent);
    control->SetDesigning(true);
    EXPECT_NO_THROW(control->SetPictureSource(path));
    EXPECT_EQ(control->PictureSource(), path);
    EXPECT_EQ(control->Picture()->Graphic(), nullptr);

    ASSERT_TRUE(SolidBitmap(8, 3)->Image().save(path));
    parent.show();
    EXPECT_EQ(control->Picture()->Width(), 8);
    EXPECT_FALSE(control->SourceBuffer().IsEmpty());
}

#include "SignalsTest.moc"
