// The Qt face's headers after <X11/Xlib.h>, whose macros (None, Bool, Status, True, False,
// Always, DisplayWidth, ...) take ordinary words: a program with native X11 code includes Qt
// first, as Qt requires, then Xlib, then these, and they must still compile and mean the same.
// That this file builds is most of the test.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h> // which Xlib's None would break too

#include <X11/Xlib.h>

#include <Vorlane/PictureFile.h>
#include <Vorlane/Version.h>
#include <Vorlane/Widget.h>

#ifndef None
#error "Xlib's None is not defined here: the test would prove nothing"
#endif

TEST(AfterXlib, WidgetHeadersMeanTheSame)
{
    Vorlane::Widget view;
    view.setFillMode(Vorlane::Widget::Stretch);
    EXPECT_EQ(view.fillMode(), Vorlane::Widget::Stretch);
    EXPECT_EQ(int(Vorlane::Widget::Pad), 6);
    EXPECT_TRUE(Vorlane::PictureFile().errorString().isEmpty());
    EXPECT_GE(VORLANE_VERSION, VORLANE_VERSION_CHECK(2, 0, 0));
}
