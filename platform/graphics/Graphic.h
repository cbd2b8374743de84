#pragma once

#include "MemoryBudget.h"
#include "PixelBuffer.h"
#include "Types.h"
#include "VorlaneExport.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

class QPainter;

namespace Vorlane {

enum TProgressStage { psStarting, psRunning, psEnding };

// R is the part of the picture decoded so far (psRunning), in the picture's pixels.
using TProgressEvent = std::function<void(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                                          const TRect& R, const QString& Msg)>;

// Limits for decoding a picture, checked against its header before any pixel memory is taken:
// MaxPictureSide (PixelBuffer.h) and this.
inline constexpr int64_t MaxDecodedBytes = MemoryBudgetBytes; // decoded pixels, 4 bytes each

// A picture of some kind. Subclasses decide how they load and draw.
class VORLANE_EXPORT TGraphic : public TObject
{
public:
    ~TGraphic() override;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }

    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);

    // A handle for the picture's palette, 0 for a true-colour picture. Indexed pictures get one on
    // loading, with PaletteModified set, so the owner knows to realise it.
    uintptr_t Palette() const { return FPalette; }
    bool PaletteModified() const { return FPaletteModified; }
    // Setting it says the palette was changed, which may change what is drawn.
    void SetPaletteModified(bool value);

    // Tells whether what Draw() paints may have changed: equal stamps mean the same pixels drawn
    // the same way. Every way of changing them moves it (loading, the canvas, a new size or pixel
    // format, the transparent flag, the palette, an edit reported through Changed()), and no two
    // graphics ever share one (a copy gets its own), so an owner may keep what it drew from a
    // stamp for as long as the stamp holds. Once pixels are lent out for writing (a bitmap's
    // ScanLine() or Image()), or while the picture changes by itself (an animated document), no
    // one can tell when it changes: every read then gives a new stamp. Changed() does not end a
    // lending, since the pointer handed out still writes the pixels; only new pixel memory does.
    uint64_t ContentStamp() const;

    // Application-wide state that what Draw() paints depends on besides the graphic itself (the
    // application font for a document's text), as a value that differs whenever that state
    // does; empty for a graphic whose drawing reads none.
    virtual QString ApplicationState() const { return QString(); }

    // Draws at natural size with the top-left at dest.topLeft(), with the graphic's own
    // transparency: pixels it leaves undrawn keep the background exactly.
    virtual void Draw(QPainter& painter, const QRect& dest) = 0;
    // True for a graphic whose Draw() is just painter.drawImage(dest.topLeft(), image), with
    // image set to that image (null: nothing to draw), so a caller may paint it in bands.
    virtual bool DrawnImage(QImage& image)
    {
        Q_UNUSED(image);
        return false;
    }

    // Loads the file into this graphic; on any error throws EInvalidGraphic and keeps what it held.
    // Fires OnProgress while loading and OnChange after a successful load.
    virtual void LoadFromFile(const QString& fileName) = 0;

    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    // Reports an edit to OnChange (with this graphic as Sender).
    void Changed();

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;

protected:
    TGraphic() = default;
    TGraphic(const TGraphic& other); // copies the picture's state, not the events
    TGraphic& operator=(const TGraphic&) = delete;

    // Reports to OnProgress. A handler may give the graphic's owner another picture, which
    // destroys this graphic: then this gives false, and the load that reported must return at
    // once, touching nothing of the graphic (Alive() tells the same to code that unwinds).
    bool Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& r,
                  const QString& msg = QString());
    // True until this graphic is destroyed; a copy of the pointer outlives it.
    std::shared_ptr<const bool> Alive() const { return FAlive; }
    // Gives the graphic a new palette handle (indexed) or none. A load calls it as its pixels
    // arrive, before its last progress report, so it moves the content stamp too.
    void SetPaletteFromLoad(bool indexed);

    // Called where what Draw() paints changes, as it changes, before any handler can look.
    void MoveContentStamp();
    // Pixels handed out for writing: the stamp is unsettled until EndLending(), which a graphic
    // calls when its pixels are in new memory that nothing handed out reaches.
    void LendPixels() { FPixelsLent = true; }
    void EndLending() { FPixelsLent = false; }
    bool PixelsLent() const { return FPixelsLent; }
    // True for a picture that changes with time while nothing is done to it.
    virtual bool ChangesByItself() const { return false; }

    bool FTransparent = false;
    uintptr_t FPalette = 0;
    bool FPaletteModified = false;

private:
    uint64_t FContentStamp = NewContentStamp();
    bool FPixelsLent = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true); // a copy gets its own

    static uint64_t NewContentStamp();
};

} // namespace Vorlane
