#pragma once

// What the Qt-side fuzz targets share: one offscreen application for the whole run, a
// parent widget with a control on it, and a paint of both into an image, the way a
// window system would draw them.

#include "Parallel.h"
#include "PelkVorlane2.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace VorlaneFuzz {

inline QApplication& StartApplication()
{
    static int argc = 1;
    static char name[] = "vorlane-fuzz";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // One kernel thread: the coverage a run sees, and so the inputs a fixed seed finds,
    // must not depend on how the rows happened to be shared out.
    Vorlane::SetKernelThreadCount(1);
    // Kept for the life of the process: libFuzzer never returns from its loop normally.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline QTemporaryDir& ScratchDir()
{
    static QTemporaryDir* dir = new QTemporaryDir();
    return *dir;
}

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The parent with the control drawn into an image; the control must end the paint with
// Painting clear, whatever it drew.
inline QImage PaintOffscreen(QWidget& parent, Vorlane::TVorlane& control)
{
    QImage image(parent.size(), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    parent.render(&image, QPoint(0, 0), QRegion(parent.rect()), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (control.Painting())
        Fail("Painting still set after a paint");
    return image;
}

} // namespace VorlaneFuzz
