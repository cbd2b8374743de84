#pragma once

#include "Graphic.h"

#include <QImage>

namespace Vorlane {

// The size an icon reports while it is loaded but not yet decoded.
inline constexpr int StandardIconSize = 32;

// An ICO picture. Of the images in the file the largest is kept (the deepest among equals), with
// its 32-bit alpha or its mask. A loaded icon reports StandardIconSize x StandardIconSize until
// Handle() is fetched; from then on its real size. Drawing fetches the handle. Always transparent.
class TIcon : public TGraphic
{
public:
    TIcon();
    TIcon(const TIcon& other) = default;
    ~TIcon() override;

    int Width() const override;
    int Height() const override;
    bool Empty() const override { return FImage.isNull(); }

    // Decodes the icon (so it reports its real size) and returns a non-zero handle; 0 when empty.
    uintptr_t Handle();

    void SetTransparent(bool value) override; // icons stay transparent

    const QImage& Image() const { return FImage; }
    // An icon of this image (ARGB32), already decoded.
    void SetImage(const QImage& image);

    void Draw(QPainter& painter, const QRect& dest) override;
    bool DrawnImage(QImage& image) override;
    void LoadFromFile(const QString& fileName) override;
    std::unique_ptr<TGraphic> Clone() const override;

private:
    QImage FImage;
    bool FDecoded = false;
};

} // namespace Vorlane
