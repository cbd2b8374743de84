#pragma once

// TurnEngine: a picture, the settings that shape its pixels and the four buffers built from them,
// with no widget. Every face that shows turned pixels drives one: TVorlane, Vorlane::Widget, the
// QML item and the command line.
//
// The four buffers, kept in step with the picture, the settings and the client size:
//   source  - the picture captured at its own size, alpha recovered from two captures;
//   rotated - the source turned by the angle (empty at angle 0: the source stands in);
//   scaled  - the turned picture at the displayed size, for Stretch and Proportional;
//   mapped  - the client area filled point by point through the mapping.
// The setters only store: the owner runs the pipeline (Rebuild, or the Build steps one by one)
// when it chooses, so several changes may cost one build. BuildSourceBuffer rebuilds all four in
// order; a new client size needs only BuildScaledBuffer and BuildMappedBuffer.
//
// Threads: one thread at a time uses an engine; every call, the mapping included, runs on that
// thread, and none may overlap. An engine may pass to another thread between uses, through a
// hand-off that orders memory (a mutex, a queued call, a thread pool's task). Engines on different threads are independent (the kernel threads
// and the pool of reusable blocks behind the buffers are shared safely). A picture drawn into the
// captures needs a QGuiApplication (fonts, vector pictures), never a QApplication; the buffers and
// ShownBuffer may be handed to another thread once the engine is left alone.

#include "Color.h"
#include "Picture.h"

#include "PixelBuffer.h"
#include "PixelWord.h"
#include "TapBlend.h"
#include "VorlaneExport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class QPainter;

namespace Vorlane {

class TCanvas;
class TTileCache;
class TWorkLedger;
// The core's choice of the turn's centres (Rotation.h).
enum class TurnCentres;

// How often each rebuild has run since construction; read by tests and tools to see which
// buffers an event touched, never to time anything.
struct TRebuildCounters {
    int Source = 0;
    int Captures = 0; // source rebuilds that drew the picture (the others reused the last capture)
    int Rotated = 0;
    int Scaled = 0;
    int Mapped = 0;
    int Invalidated = 0; // invalidations the owner's change pipeline asked for (CountInvalidation)
    // Demand-driven paints: tiles of the turned (or turned and scaled) picture worked out, and
    // their pixels; a paint that finds every tile it needs kept adds nothing.
    int Tiles = 0;
    int64_t TilePixels = 0;
};

// What a face shows for the current settings: which buffer, and where its top-left corner lands
// in the client area. Kind Nothing: nothing to show. Stamp names the build of that buffer: it moves
// whenever the buffer is built again, so a face keys what it uploaded on Kind and Stamp.
struct TShownBuffer {
    // Nothing rather than None: X11's headers make None a macro.
    enum TKind { Nothing, Source, Rotated, Scaled, Mapped };
    TKind Kind = Nothing;
    const PixelBuffer* Buffer = nullptr;
    int X = 0;
    int Y = 0;
    uint64_t Stamp = 0;
};

class VORLANE_EXPORT TurnEngine
{
public:
    // For every client pixel (AU, AV): AX and AY arrive holding the point a plain stretch of the
    // picture over the client area would show, and leave holding the point to show.
    using Mapping = std::function<void(uint16_t AU, uint16_t AV, float& AX, float& AY)>;
    // Asked at the start of every mapping pass for the mapping to run (a copy, so the owner may
    // replace its own while the pass runs); an empty one maps nothing.
    using MappingSource = std::function<Mapping()>;

    // No picture, angle 0, blend pixel 0, every switch off, client size 0 x 0.
    TurnEngine();
    ~TurnEngine();
    TurnEngine(const TurnEngine&) = delete;
    TurnEngine& operator=(const TurnEngine&) = delete;

    // The owned container. Its OnChange and OnProgress belong to the owner, which reacts to a
    // change of the picture by running the pipeline.
    TPicture* Picture() const { return FPicture.get(); }

    // The settings; each only stores. SetRotationAngle ignores a value that is not finite and
    // says whether it stored.
    bool SetRotationAngle(double degrees);
    double RotationAngle() const { return FRotationAngle; }
    double NormalizedAngle() const { return FNormalizedAngle; }
    double AngleRadians() const { return FAngleRadians; }
    void SetCenter(bool value) { FCenter = value; }
    bool Center() const { return FCenter; }
    void SetStretch(bool value) { FStretch = value; }
    bool Stretch() const { return FStretch; }
    void SetProportional(bool value) { FProportional = value; }
    bool Proportional() const { return FProportional; }
    void SetTransparent(bool value) { FTransparent = value; }
    bool Transparent() const { return FTransparent; }
    void SetCustomMapping(bool value) { FCustomMapping = value; }
    bool CustomMapping() const { return FCustomMapping; }
    // A system colour is resolved to RGB now; BlendPixel is that colour with alpha 0 (0 with
    // premultiplied rims).
    void SetBlendColor(TColor value);
    TColor BlendColor() const { return FBlendColor; }
    PixelWord BlendPixel() const { return FBlendPixel.Pixel; }
    // Premultiplied rims, for the Qt faces' transparent blend colour: the taps blend with colour
    // weighted by alpha and taps outside the picture read 0, so the rim fades to transparent with
    // no colour of its own and composes over any background without a tint (TapBlend.h). It
    // outdates the whole picture, as the blend colour does. Off by default; TVorlane never sets it.
    void SetPremultipliedRims(bool value);
    bool PremultipliedRims() const { return FBlendPixel.Premultiplied; }
    // About which points the turn is made; the Qt faces turn about the pixel centres.
    void SetCentres(TurnCentres centres) { FCentres = centres; }
    TurnCentres Centres() const { return FCentres; }
    void SetMapping(Mapping mapping);
    void SetMappingSource(MappingSource source) { FMappingSource = std::move(source); }
    // The area the picture is shown in; a side outside 0..65535 leaves nothing to map.
    void SetClientSize(int width, int height);
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }

    // The turned picture's box; 0 when there is nothing to show. Decodes an icon first.
    uint16_t RotatedWidth();
    uint16_t RotatedHeight();
    // The turned box of a picture of width x height at an angle in degrees, by the same rule: for
    // a face that sizes itself while its engine is busy on another thread.
    static std::pair<uint16_t, uint16_t> TurnedBox(int width, int height, double degrees);
    // The size the turned picture is shown at under Stretch and Proportional.
    uint16_t DisplayWidth();
    uint16_t DisplayHeight();
    // The side of the square that holds the turned picture at every angle (a layout that gives it
    // this room need not move as the picture turns); 0 without a picture of 1..65535 a side, or
    // when that square would be larger than a 16-bit side.
    int HoldingSide();
    // The size a face asks of its layout: with autoSize the turned box; otherwise the square that
    // holds the picture at every angle, or the picture's own size where no 16-bit square does.
    // False when there is nothing to size by (no picture of 1..65535 a side, an empty turned box):
    // the face then keeps its own size.
    bool LayoutSize(bool autoSize, int& width, int& height);
    // The picture's own size after the icon step; 0 without a graphic.
    int PictureWidth();
    int PictureHeight();

    // The pipeline. Rebuild: the transparency passed on, then every buffer. The steps in order:
    // a bitmap takes the Transparent switch (icons and vector pictures carry their own
    // transparency; true when the graphic is one that takes it); then the source is captured and
    // the rotated, scaled and mapped buffers follow it.
    void Rebuild();
    bool PassTransparency();
    void BuildSourceBuffer();
    // The source step alone: every buffer let go, then the picture captured (or the last capture
    // kept); false when the run stops there (no picture, nothing to show, out of memory).
    bool CaptureSource();
    // Sharing one capture between engines that show the same picture with the same settings (the
    // QML item's cache): the capture held, null when there is none; and taking another engine's
    // capture of an equal picture as this one's, in place of CaptureSource (the transparency
    // passed on first). Adopt refuses (false, nothing changed) a capture of another size than the
    // picture's; the other buffers are let go as by CaptureSource, and the capture counts as a
    // source build but not as a capture.
    std::shared_ptr<const PixelBuffer> SharedSource() const { return FSourceBuffer; }
    bool AdoptSource(std::shared_ptr<const PixelBuffer> source);
    void BuildRotatedBuffer();
    void BuildScaledBuffer();
    void BuildMappedBuffer();
    // The scaled buffer turned and scaled in one step from the source, turning only the pixels the
    // scaler reads: bit for bit BuildRotatedBuffer's scaled buffer, without the rotated buffer
    // (which is let go). For a face that shows the scaled buffer alone.
    void BuildScaledFromSource();
    // Whether Stretch or Proportional shows the scaled buffer for this turned box and client size.
    bool ScaledBufferWanted(int rotatedWidth, int rotatedHeight) const;

    // The buffers; empty when their mode does not need them.
    const PixelBuffer& SourceBuffer() const;
    const PixelBuffer& RotatedBuffer() const { return FRotatedBuffer; }
    const PixelBuffer& ScaledBuffer() const { return FScaledBuffer; }
    const PixelBuffer& MappedBuffer() const { return FMappedBuffer; }
    // The turned picture at its own turned size: the rotated buffer, or at angle 0 the source.
    const PixelBuffer& TurnedBuffer() const;
    const TRebuildCounters& RebuildCounters() const { return FRebuildCounters; }
    void CountInvalidation() { ++FRebuildCounters.Invalidated; }
    // The buffer to show and where; one rule for every face.
    TShownBuffer ShownBuffer();
    // Demand-driven use, for faces that show only part of what they could (a view smaller than
    // the turned picture, a hidden face, several changes before a paint). After changing the
    // picture or settings, the face says what the change outdated; nothing is built until a paint
    // or a read asks for it. A paint then turns only the pixels inside the canvas's clip (and,
    // when scaling, only those the scaler reads for them), rounded out to the tiles of a bounded
    // cache (TileCache.h) that the next paints of the same turn take them from; a read builds the
    // whole buffer, bit for bit what the pipeline builds. The rebuild counters count builds of
    // whole buffers only; Tiles and TilePixels count what paints worked out.
    enum TStaleness {
        ShownOnly,     // where or how large the turned picture is shown, or the mapping
        TurnedPicture, // the turn itself: the angle, the centres
        WholePicture   // the picture, its transparency, the blend colour
    };
    void MarkStale(TStaleness what);
    // Captures the picture when it is stale; errors of the capture surface here.
    void DemandSource();
    void PaintDemanded(TCanvas& canvas);
    // The turned picture at its own turned size, built whole if it is not.
    const PixelBuffer& DemandedTurnedBuffer();

    // Paints shown (from ShownBuffer, not Nothing) onto canvas, whose client area is the engine's:
    // composed over what lies beneath at the device's resolution by the one placement rule, then
    // drawn back opaquely. Never resamples. At angle 0 and a whole device pixel ratio the graphic
    // draws itself, so a vector picture is as sharp as the screen.
    void PaintShown(TCanvas& canvas, const TShownBuffer& shown);

private:
    void DecodeIcon();
    void PaintPart(TCanvas& canvas, const TShownBuffer& shown, int width, int height, bool scaled);
    uint64_t NextStamp() { return ++FLastStamp; }

    std::unique_ptr<TPicture> FPicture;
    double FRotationAngle = 0;
    double FNormalizedAngle = 0;
    double FAngleRadians = 0;
    bool FCenter = false;
    bool FStretch = false;
    bool FProportional = false;
    bool FTransparent = false;
    bool FCustomMapping = false;
    TurnCentres FCentres;
    TColor FBlendColor = 0;
    // The blend pixel and the form the taps blend in, passed whole to every kernel.
    TapBlend FBlendPixel;
    MappingSource FMappingSource;
    int FClientWidth = 0;
    int FClientHeight = 0;

    // What this engine holds together (the picture as read, the captures and the buffers),
    // under one memory budget: each build step charges its buffers to it.
    std::shared_ptr<TWorkLedger> FLedger;
    // Shared so that a mapping run keeps reading the pixels it started with even when its
    // mapping makes the owner capture the picture again.
    std::shared_ptr<const PixelBuffer> FSourceBuffer;
    // Everything the capture in FSourceBuffer was drawn from (see BuildSourceBuffer).
    struct TCaptureKey {
        uint64_t ContentStamp = 0;
        int Width = 0;
        int Height = 0;
        TapBlend BlendPixel;
        QString ApplicationState;
        bool operator==(const TCaptureKey& other) const
        {
            return ContentStamp == other.ContentStamp && Width == other.Width && Height == other.Height
                && BlendPixel == other.BlendPixel && ApplicationState == other.ApplicationState;
        }
    };
    TCaptureKey FSourceKey;
    PixelBuffer FRotatedBuffer;
    PixelBuffer FScaledBuffer;
    PixelBuffer FMappedBuffer;
    uint64_t FLastStamp = 0;
    uint64_t FSourceStamp = 0;
    uint64_t FRotatedStamp = 0;
    uint64_t FScaledStamp = 0;
    uint64_t FMappedStamp = 0;
    bool FSourceStale = true;
    bool FWholeTurned = false; // rotated (and scaled) buffers built since the turn last changed
    bool FWholeScaled = false;
    bool FWholeMapped = false;
    std::unique_ptr<TTileCache> FTiles;
    bool FMappingRunning = false;
    bool FMappingStale = false;
    TRebuildCounters FRebuildCounters;
};

} // namespace Vorlane
