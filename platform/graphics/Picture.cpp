/*
 * Holds one graphic or none, and picks the graphic class that loads a file. A single format table
 * drives the extension lookup, the dialog filter and the extension list. Loading chooses a kind,
 * fills a fresh graphic of that kind, and only then installs it in place of the old one.
 * Installing routes the graphic's events to the picture's own but reports nothing, so the public
 * methods that replace the graphic follow it with a change report.
 */
#include "Picture.h"

#include "Bitmap.h"
#include "Exception.h"
#include "Icon.h"
#include "ImageDecoder.h"
#include "Metafile.h"
#include "RasterImage.h"
#include "SvgDocument.h"

#include <QFileInfo>
#include <QImageReader>

#include <optional>

namespace Vorlane {

namespace {

enum class TKind { Bitmap, Icon, Metafile, Raster };

struct TFormat {
    QString Description;
    TKind Kind;
    QStringList Extensions;
};

// The kinds a picture knows, in the order a file dialog lists them; then whatever else Qt's image
// plugins read, as raster pictures.
const std::vector<TFormat>& Formats()
{
    // Built on the first call and kept, so the plugin formats found then stay fixed for the rest
    // of the run.
    static const std::vector<TFormat> formats = [] {
        std::vector<TFormat> list = {
            {"Bitmaps", TKind::Bitmap, {"bmp", "dib"}},
            {"Icons", TKind::Icon, {"ico", "cur"}},
            {"SVG documents", TKind::Metafile, {"svg", "svgz"}},
            {"PNG images", TKind::Raster, {"png"}},
            {"JPEG images", TKind::Raster, {"jpg", "jpeg", "jpe", "jfif"}},
            {"GIF images", TKind::Raster, {"gif"}},
        };
        QStringList known;
        for (const TFormat& f : list)
            known += f.Extensions;
        QStringList others;
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
            const QString ext = QString::fromLatin1(format).toLower();
            if (!known.contains(ext) && !others.contains(ext))
                others += ext;
        }
        others.sort();
        // Qt names one format by several extensions; keep them under one entry.
        const QList<QStringList> aliases = {{"tif", "tiff"}, {"pbm", "pgm", "ppm"}};
        // With tif and tiff both reported, both leave others and one entry, "TIF images", carries
        // them; a group with no member reported adds nothing.
        for (const QStringList& group : aliases) {
            QStringList present;
            for (const QString& ext : group)
                if (others.removeAll(ext) > 0)
                    present += ext;
            if (!present.isEmpty())
                list.push_back({present.first().toUpper() + QStringLiteral(" images"), TKind::Raster, present});
        }
        for (const QString& ext : others)
            list.push_back({ext.toUpper() + QStringLiteral(" images"), TKind::Raster, {ext}});
        return list;
    }();
    return formats;
}

std::optional<TKind> KindOf(const QString& extension)
{
    // The table is lower-case throughout, so JPG has to be lowered to match jpg.
    const QString ext = extension.toLower();
    for (const TFormat& f : Formats())
        if (f.Extensions.contains(ext))
            return f.Kind;
    return std::nullopt;
}

// What the start of a file says it holds. A document is any XML (or gzip, as .svgz): the
// document filter decides whether it is one, never Qt's SVG reader. Formats without a
// signature of ours are raster pictures, for the decoders to tell apart.
TKind KindOfContent(const QByteArray& start)
{
    if (IsSvgData(start))
        return TKind::Metafile;
    if (start.startsWith("BM"))
        return TKind::Bitmap;
    // An icon directory: reserved 0, type 1 (icon) or 2 (cursor), at least one image.
    if (start.size() >= 6 && start[0] == 0 && start[1] == 0 && (start[2] == 1 || start[2] == 2) && start[3] == 0
        && (start[4] != 0 || start[5] != 0))
        return TKind::Icon;
    return TKind::Raster;
}

std::unique_ptr<TGraphic> NewGraphic(TKind kind)
{
    switch (kind) {
    case TKind::Bitmap: return std::make_unique<TBitmap>();
    case TKind::Icon: return std::make_unique<TIcon>();
    case TKind::Metafile: return std::make_unique<TMetafile>();
    case TKind::Raster: break;
    }
    return std::make_unique<TRasterImage>();
}

QString Patterns(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& ext : extensions)
        patterns += QStringLiteral("*.") + ext;
    return patterns.join(QLatin1Char(' '));
}

} // namespace

TPicture::TPicture() = default;

TPicture::~TPicture()
{
    // The graphic must not report back to a picture that is going away.
    if (FGraphic) {
        // Both handlers capture this, and FGraphic is destroyed only after this body has run.
        FGraphic->OnChange = nullptr;
        FGraphic->OnProgress = nullptr;
    }
}

int TPicture::Width() const
{
    return FGraphic ? FGraphic->Width() : 0;
}

int TPicture::Height() const
{
    return FGraphic ? FGraphic->Height() : 0;
}

// Takes ownership; null empties the picture. Callers must call Changed themselves afterwards.
void TPicture::Install(std::unique_ptr<TGraphic> graphic)
{
    if (graphic) {
        graphic->OnChange = [this](TObject*) { Changed(); };
        graphic->OnProgress = [this](TObject* sender, TProgressStage stage, uint8_t percent, bool redraw,
                                     const TRect& r, const QString& msg) {
            // Looked up at each report, so a handler assigned after the graphic was installed is
            // still called.
            if (OnProgress)
                OnProgress(sender, stage, percent, redraw, r, msg);
        };
    }
    // The old graphic is kept alive until the new one is in place and its handlers are cleared, so
    // its destruction cannot call back into this picture.
    std::unique_ptr<TGraphic> old = std::move(FGraphic);
    FGraphic = std::move(graphic);
    if (old) {
        old->OnChange = nullptr;
        old->OnProgress = nullptr;
    }
}

void TPicture::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TPicture::SetGraphic(TGraphic* value)
{
    // Copy first: value may be the graphic held now.
    Install(value ? value->Clone() : nullptr);
    Changed();
}

void TPicture::Assign(const TPicture* source)
{
    SetGraphic(source ? source->Graphic() : nullptr);
}

void TPicture::TakeGraphic(TPicture& source)
{
    // Install overwrites the handlers that still point at source. Taking from itself works too:
    // the graphic moves out into the parameter and is put back.
    Install(std::move(source.FGraphic));
    Changed();
}

void TPicture::LoadFromFile(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    const std::optional<TKind> kind = KindOf(extension);
    if (!kind)
        throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
    Load(NewGraphic(*kind), fileName);
}

void TPicture::LoadFromFileByContent(const QString& fileName)
{
    const std::optional<TKind> kind = KindOf(QFileInfo(fileName).suffix());
    // A known extension decides alone and the start is not read here: scan.bmp becomes a TBitmap
    // whatever it holds, while a bare scan is judged by its first 512 bytes.
    Load(NewGraphic(kind ? *kind : KindOfContent(ReadPictureFileStart(fileName, 512))), fileName);
}

void TPicture::Load(std::unique_ptr<TGraphic> graphic, const QString& fileName)
{
    // Only progress is connected during the load; OnChange waits for Install, so the picture
    // reports the change once, at the end.
    graphic->OnProgress = [this](TObject* sender, TProgressStage stage, uint8_t percent, bool redraw, const TRect& r,
                                 const QString& msg) {
        if (OnProgress)
            OnProgress(sender, stage, percent, redraw, r, msg);
    };
    // If this throws, the new graphic is freed and FGraphic has not been touched.
    graphic->LoadFromFile(fileName);
    Install(std::move(graphic));
    Changed();
}

QString TPicture::GraphicFilter()
{
    QStringList all;
    QStringList filters;
    for (const TFormat& f : Formats()) {
        all += f.Extensions;
        // Gives entries such as "Bitmaps (*.bmp *.dib)".
        filters += QStringLiteral("%1 (%2)").arg(f.Description, Patterns(f.Extensions));
    }
    // Added last because the combined pattern list is complete only after the loop; Qt file
    // dialogs split the filters at the double semicolon.
    filters.prepend(QStringLiteral("All pictures (%1)").arg(Patterns(all)));
    return filters.join(QStringLiteral(";;"));
}

QStringList TPicture::Extensions()
{
    QStringList all;
    for (const TFormat& f : Formats())
        all += f.Extensions;
    return all;
}

} // namespace Vorlane
