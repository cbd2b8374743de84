#pragma once

#include "Bitmap.h"
#include "Graphic.h"
#include "TestBmp.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

using namespace Vorlane;
using VorlaneTestSupport::BmpFile;

// Small pictures made in code for the graphics tests.

// An ICO file holding each image as a 32-bit DIB with its alpha (AND mask all clear).
QByteArray MakeIco(const QList<QImage>& images);

// A PNG of a valid IHDR (8-bit RGBA), an empty IDAT and IEND: a header claiming the size.
QByteArray PngHeaderOnly(uint32_t width, uint32_t height);

// The file's bytes in an image format Qt writes ("png", "jpg", "bmp", "gif" ...).
QByteArray Encode(const QImage& image, const char* format, int quality = -1);

bool WriteFile(const QString& path, const QByteArray& data);

// The capture the control makes: graphic drawn at (0, 0) over a solid colour on a fresh bitmap of
// the graphic's size, then converted to pf24bit. Returned as a QImage copy in Format_BGR888.
QImage CaptureOver(TGraphic* graphic, TColor background);

// Blue, green, red of pixel (x, y) of a pf24bit capture, as 0xRRGGBB.
uint32_t Bgr(const QImage& capture, int x, int y);
