#include "Renderer.h"

#include "BufferImage.h"
#include "Diagnostics.h"
#include "DrawingThreads.h"
#include "ExitCodes.h"
#include "MappingHandlers.h"
#include "PngOutput.h"
#include "ProgressLine.h"

#include "Application.h"
#include "Color.h"
#include "Exception.h"
#include "PelkVorlane2.h"
#include "TurnEngine.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <new>

using namespace Vorlane;

namespace VorlaneCli {

namespace {

QColor ToColor(uint32_t rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// Why a buffer the user asked for can be empty, as a hint after the message.
const char* WhyEmpty(BufferName buffer, const TurnEngine& engine)
{
    switch (buffer) {
    case BufferName::Source: return "the picture has nothing to show";
    case BufferName::Rotated:
        return engine.NormalizedAngle() == 0 ? "at angle 0 the source stands in for it"
                                             : "the picture has nothing to show";
    case BufferName::Scaled:
        return "it needs --stretch, or --proportional with a turned picture larger than the client area";
    case BufferName::Mapped: return "it needs --mapping";
    }
    return "";
}

const Vorlane::PixelBuffer& BufferOf(BufferName buffer, const TurnEngine& engine)
{
    switch (buffer) {
    case BufferName::Source: return engine.SourceBuffer();
    case BufferName::Rotated: return engine.RotatedBuffer();
    case BufferName::Scaled: return engine.ScaledBuffer();
    case BufferName::Mapped: break;
    }
    return engine.MappedBuffer();
}

// The --mapping handler as the engine runs it. height gives the client height at the time of
// each call: a resize rebuilds the mapping with the new one.
template <typename Height> TurnEngine::Mapping MappingOf(MappingName mapping, Height height)
{
    switch (mapping) {
    case MappingName::Identity: return IdentityMapping;
    case MappingName::Stretch: return StretchMapping;
    case MappingName::Demo: break;
    }
    return [height](uint16_t AU, uint16_t AV, float& AX, float&) { DemoMapping(AU, AV, height(), AX); };
}

// Which of the buffers a refused allocation of width x height was for, in pipeline order; the
// refusal record knows only the size. Owner: the control or the engine, which give the same sizes.
template <typename Owner> const char* BufferSized(int width, int height, Owner& owner)
{
    if (width == owner.Picture()->Width() && height == owner.Picture()->Height())
        return "source";
    if (width == owner.RotatedWidth() && height == owner.RotatedHeight())
        return "rotated";
    if (width == owner.DisplayWidth() && height == owner.DisplayHeight())
        return "scaled";
    if (width == owner.ClientWidth() && height == owner.ClientHeight())
        return "mapped";
    return "a pixel";
}

// A buffer that could not be had leaves less shown than the settings ask: the run failed,
// whatever else came out. Names the buffer, its size and why.
template <typename Owner>
std::string RefusedMessage(const Vorlane::RefusedAllocation& refused, Owner& owner, const std::string& input)
{
    std::string text = input + ": the " + BufferSized(refused.Width, refused.Height, owner) + " buffer, "
        + std::to_string(refused.Width) + " x " + std::to_string(refused.Height) + " pixels, needs "
        + std::to_string(Vorlane::MebibytesRoundedUp(refused.Bytes)) + " MiB";
    if (refused.OverBudget && refused.HeldBytes > 0)
        text += ", beside the " + std::to_string(Vorlane::MebibytesRoundedUp(refused.HeldBytes))
            + " MiB that the picture and its other buffers hold: over the memory budget of "
            + std::to_string(refused.LimitBytes >> 20) + " MiB";
    else if (refused.OverBudget)
        text += ", over the memory budget of " + std::to_string(Vorlane::MemoryBudgetBytes >> 20) + " MiB";
    else
        text += ", more memory than the system gives";
    return text;
}

// The platform's message, with the file's name put in front when the message lacks it.
std::string LoadErrorMessage(const QString& message, const QString& input)
{
    // A folder has no extension to tell its kind by, so the reader's words would be about that.
    const QFileInfo info(input);
    if (info.exists() && !info.isFile())
        return (input + QStringLiteral(": not a regular file")).toStdString();
    if (message.contains(input))
        return message.toStdString();
    return (input + QStringLiteral(": ") + message).toStdString();
}

// The composed client area: the parent, with the control on it, drawn from outside any paint
// into an image the size of the client area, as a window system would draw it.
QImage ComposeClientArea(QWidget& surface, TVorlane& control)
{
    const QRect area = control.geometry();
    QImage canvas(area.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return QImage();
    surface.render(&canvas, QPoint(0, 0), QRegion(area), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return canvas;
}

// The image a run writes could not be had: names it and its size.
std::string NoMemoryForOutput(const std::string& what, int width, int height, int bytesPerPixel)
{
    return "not enough memory for " + what + ", " + std::to_string(width) + " x " + std::to_string(height) + " pixels ("
        + std::to_string(Vorlane::MebibytesRoundedUp(int64_t(width) * height * bytesPerPixel)) + " MiB)";
}

// Counts the buffers refused since the render began: an empty buffer is then memory that could
// not be had, not "nothing to show".
class RefusalWatch
{
public:
    RefusalWatch() : FBefore(Vorlane::LastRefusedAllocation().Count) {}
    bool Refused() const { return Vorlane::LastRefusedAllocation().Count != FBefore; }

private:
    uint64_t FBefore;
};

// The picture's load progress on the progress line; the rebuild that follows its end is the turn.
TProgressEvent LoadProgress(ProgressLine& progress, const std::string& shownName)
{
    return [&progress, shownName](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&, const QString&) {
        if (stage == psStarting)
            progress.Begin("loading " + shownName);
        else if (stage == psRunning)
            progress.SetPercent(percent);
        else
            progress.Begin("turning " + shownName);
    };
}

// Reads INPUT into picture; a file that cannot be read is the run's one message.
bool LoadPicture(TPicture& picture, const QString& input, ProgressLine& progress, const std::string& shownName)
{
    try {
        progress.Begin("loading " + shownName);
        picture.LoadFromFile(input);
        progress.End();
        return true;
    } catch (const EInvalidGraphic& e) {
        progress.End();
        PrintError(LoadErrorMessage(e.Message(), input));
        return false;
    }
}

// Without --size the client area is the turned picture's box, which must have a size and be
// small enough to compose.
int CheckTurnedSize(int width, int height, const RenderOptions& options)
{
    if (width == 0 || height == 0) {
        PrintError(options.Input
                   + ": the turned picture has no size to show (empty, or over 65535 pixels); "
                     "give --size");
        return ExitFailure;
    }
    if (int64_t(width) * height > MaxClientPixels) {
        PrintError(options.Input + ": the turned picture, " + std::to_string(width) + "x" + std::to_string(height)
                   + ", is larger than " + std::to_string(MaxClientPixels) + " pixels in all; give a smaller --size");
        return ExitFailure;
    }
    return ExitOk;
}

int WritePng(PngOutput& png, const QImage& image, const QString& output, ProgressLine& progress)
{
    QString error;
    progress.Begin("writing " + Printable(QFileInfo(output).fileName().toStdString()));
    const bool written = png.Commit(image, error);
    progress.End();
    if (!written) {
        PrintError(error.toStdString());
        return ExitFailure;
    }
    return ExitOk;
}

// ---- --buffer: an engine alone -----------------------------------------------------------

// The settings as the control holds them after the same options: the control's own default
// blend colour unless one is given, the mapping reading the client height at each call.
void ApplySettings(TurnEngine& engine, const RenderOptions& options)
{
    engine.SetBlendColor(options.BlendColor ? static_cast<TColor>(*options.BlendColor) : clBtnFace);
    engine.SetCenter(options.Center);
    engine.SetStretch(options.Stretch);
    engine.SetProportional(options.Proportional);
    engine.SetTransparent(options.Transparent);
    if (options.Mapping) {
        engine.SetMapping(MappingOf(*options.Mapping, [&engine] { return engine.ClientHeight(); }));
        engine.SetCustomMapping(true);
    }
    engine.SetRotationAngle(options.Angle);
}

int ImageOfBuffer(BufferName name, TurnEngine& engine, const RenderOptions& options, const RefusalWatch& refusals,
                  QImage& image)
{
    const Vorlane::PixelBuffer& buffer = BufferOf(name, engine);
    if (buffer.IsEmpty() && refusals.Refused()) {
        PrintError(RefusedMessage(Vorlane::LastRefusedAllocation(), engine, options.Input));
        return ExitFailure;
    }
    if (buffer.IsEmpty()) {
        PrintError(std::string("the ") + NameOf(name)
                   + " buffer is empty with these settings: " + WhyEmpty(name, engine) + "; nothing written");
        return ExitEmptyBuffer;
    }
    image = BufferToImage(buffer);
    if (image.isNull()) {
        PrintError(NoMemoryForOutput(std::string("the image of the ") + NameOf(name) + " buffer", buffer.Width(),
                                     buffer.Height(), 4));
        return ExitFailure;
    }
    return ExitOk;
}

// The buffers are the control's without a control: the picture read, the settings and the
// client size the control would have, then one rebuild with everything in place. The engine
// and its buffers are gone by the time the image is written.
int RenderBuffer(BufferName name, const RenderOptions& options, const QString& input, ProgressLine& progress,
                 const std::string& shownName, QImage& image)
{
    TurnEngine engine;
    const RefusalWatch refusals;
    engine.Picture()->OnProgress = LoadProgress(progress, shownName);
    ApplySettings(engine, options);
    if (!LoadPicture(*engine.Picture(), input, progress, shownName))
        return ExitFailure;
    ClientSize client;
    if (options.Size) {
        client = *options.Size;
    } else {
        client = {engine.RotatedWidth(), engine.RotatedHeight()};
        if (const int code = CheckTurnedSize(client.Width, client.Height, options); code != ExitOk)
            return code;
    }
    progress.Begin("turning " + shownName);
    engine.SetClientSize(client.Width, client.Height);
    engine.Rebuild();
    progress.End();
    return ImageOfBuffer(name, engine, options, refusals, image);
}

// ---- The client area: a control over a solid background ------------------------------------

// Settings first, while the control has no picture and a write rebuilds nothing; then the
// client size when it is given. The picture comes after them, so its arrival runs the whole
// pipeline once with everything in place.
void ApplySettings(TVorlane& control, const RenderOptions& options)
{
    if (options.BlendColor)
        control.SetBlendColor(static_cast<TColor>(*options.BlendColor));
    control.SetCenter(options.Center);
    control.SetStretch(options.Stretch);
    control.SetProportional(options.Proportional);
    control.SetTransparent(options.Transparent);
    if (options.Mapping) {
        control.OnCustomMapping
            = [mapping = MappingOf(*options.Mapping, [&control] { return control.Height(); })](
                  TObject*, uint16_t AU, uint16_t AV, float& AX, float& AY) { mapping(AU, AV, AX, AY); };
        control.SetCustomMapping(true);
    }
    control.SetRotationAngle(options.Angle);
    if (options.Size)
        control.SetBounds(0, 0, options.Size->Width, options.Size->Height);
}

// The default client size needs the loaded picture and the angle, so it comes last and
// rebuilds only what depends on the size (AutoSize stays off).
int SizeToTurnedPicture(TVorlane& control, const RenderOptions& options, ProgressLine& progress,
                        const std::string& shownName)
{
    const int width = control.RotatedWidth();
    const int height = control.RotatedHeight();
    if (const int code = CheckTurnedSize(width, height, options); code != ExitOk)
        return code;
    progress.Begin("turning " + shownName);
    control.SetBounds(0, 0, width, height);
    progress.End();
    return ExitOk;
}

int ImageOfClientArea(QWidget& surface, TVorlane& control, const RenderOptions& options, const RefusalWatch& refusals,
                      ProgressLine& progress, const std::string& shownName, QImage& image)
{
    if (refusals.Refused()) {
        PrintError(RefusedMessage(Vorlane::LastRefusedAllocation(), control, options.Input));
        return ExitFailure;
    }
    progress.Begin("composing " + shownName);
    surface.resize(control.size());
    const uint64_t failedBefore = Vorlane::CaughtFailures().Count;
    image = ComposeClientArea(surface, control);
    progress.End();
    if (const Vorlane::TCaughtFailures failed = Vorlane::CaughtFailures(); failed.Count != failedBefore) {
        PrintError(options.Input + ": " + failed.LastMessage.toStdString());
        return ExitFailure;
    }
    if (image.isNull()) {
        PrintError(NoMemoryForOutput("the composed client area", control.Width(), control.Height(), 4));
        return ExitFailure;
    }
    return ExitOk;
}

// Composing needs a widget: the control paints over its parent as on a form.
int RenderClientArea(const RenderOptions& options, const QString& input, ProgressLine& progress,
                     const std::string& shownName, QImage& image)
{
    // The background lives on the parent alone; the control paints over whatever it finds.
    QWidget surface;
    QPalette palette = surface.palette();
    palette.setColor(QPalette::Window, ToColor(options.Background));
    surface.setPalette(palette);
    surface.setAutoFillBackground(true);

    auto* control = new TVorlane(&surface);
    const RefusalWatch refusals;
    control->OnProgress = LoadProgress(progress, shownName);
    ApplySettings(*control, options);
    if (!LoadPicture(*control->Picture(), input, progress, shownName))
        return ExitFailure;
    if (!options.Size) {
        if (const int code = SizeToTurnedPicture(*control, options, progress, shownName); code != ExitOk)
            return code;
    }
    return ImageOfClientArea(surface, *control, options, refusals, progress, shownName, image);
}

int Render(const RenderOptions& options, ProgressLine& progress)
{
    const QString input = QFile::decodeName(options.Input.c_str());
    const QString output = QFile::decodeName(options.Output.c_str());
    const std::string shownName = Printable(QFileInfo(input).fileName().toStdString());

    PngOutput png(output);
    QString error;
    if (!png.Open(error)) {
        PrintError(error.toStdString());
        return ExitFailure;
    }

    QImage image;
    const int code = options.Buffer ? RenderBuffer(*options.Buffer, options, input, progress, shownName, image)
                                    : RenderClientArea(options, input, progress, shownName, image);
    if (code != ExitOk)
        return code;
    return WritePng(png, image, output, progress);
}

// Qt's own chatter (a missing runtime directory, a platform plugin's notes) is not ours to
// show: a run that goes well prints nothing, and one that fails prints its one line. Only Qt's
// critical and fatal messages get through.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        PrintError(message.toStdString());
}

} // namespace

int RunRender(const RenderOptions& options)
{
    qInstallMessageHandler(QtMessages);
    // Headless unless the user chose a platform; an application of our own with no arguments,
    // so nothing on our command line is taken as a Qt option.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vorlane";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    KeepQtDrawingThreads();

    ProgressLine progress;
    try {
        return Render(options, progress);
    } catch (const Exception& e) {
        progress.End();
        PrintError(e.Message().toStdString());
    } catch (const std::bad_alloc&) {
        progress.End();
        PrintError("not enough memory for a picture of this size");
    } catch (const std::exception& e) {
        progress.End();
        PrintError(e.what());
    }
    return ExitFailure;
}

} // namespace VorlaneCli
