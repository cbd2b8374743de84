#pragma once

#include "Graphic.h"
#include "VorlaneExport.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Vorlane {

// A container of at most one graphic of any kind.
class VORLANE_EXPORT TPicture : public TObject
{
public:
    TPicture();
    ~TPicture() override; // frees the graphic; no change notification
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The held graphic (owned by the picture), or nullptr.
    TGraphic* Graphic() const { return FGraphic.get(); }
    // Takes a copy of value (nullptr empties the picture); fires OnChange.
    void SetGraphic(TGraphic* value);

    int Width() const;  // 0 when empty
    int Height() const; // 0 when empty

    // Copies source's graphic; nullptr or an empty picture empties this one. Fires OnChange.
    void Assign(const TPicture* source);
    // Moves source's graphic here without copying it; source is left empty without a change
    // report of its own. Fires OnChange.
    void TakeGraphic(TPicture& source);

    // The class comes from the extension, case-insensitively: bmp dib -> TBitmap; ico -> TIcon;
    // svg svgz -> TMetafile; the other raster formats -> TRasterImage. Decodes into a new graphic
    // and swaps it in only on success, then fires OnChange. Throws EInvalidGraphic otherwise, with
    // the picture unchanged. OnProgress reports with the graphic being loaded as Sender.
    void LoadFromFile(const QString& fileName);
    // As LoadFromFile, but a name without an extension the picture knows is no refusal: the
    // class then comes from what the file begins with (an SVG document, a bitmap, an icon, or
    // else a raster picture). Either way the file is read by the picture's own reader and its
    // format told from its content.
    void LoadFromFileByContent(const QString& fileName);

    // Filters for a file dialog: "All pictures (...)" first, then one per kind.
    static QString GraphicFilter();
    // Every extension LoadFromFile accepts, lower-case, without the dot.
    static QStringList Extensions();

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;

private:
    void Install(std::unique_ptr<TGraphic> graphic);
    void Load(std::unique_ptr<TGraphic> graphic, const QString& fileName);
    void Changed();

    std::unique_ptr<TGraphic> FGraphic;
};

} // namespace Vorlane
