// Drives one control with an arbitrary sequence of property writes, sizes, angles and
// pictures, with mapping handlers that answer anything, throw, or change the control while
// it maps. After every step the cached buffers must fit the settings they were built for
// and Painting must be clear; at the end, unless something threw, the buffers must equal
// those of a fresh control given the final settings at once.

#include "ControlInput.h"
#include "MappingInput.h"
#include "QtHarness.h"

#include "Color.h"
#include "Exception.h"
#include "Picture.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace Vorlane;
using namespace VorlaneFuzz;

namespace {

struct HandlerThrew : std::runtime_error {
    HandlerThrew() : std::runtime_error("handler threw") {}
};

struct Pictures {
    std::vector<std::unique_ptr<TPicture>> Loaded;
    std::vector<QString> Paths;
};

void Save(Pictures& p, const QString& name, const QByteArray& bytes)
{
    const QString path = ScratchDir().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        Fail("cannot write a picture");
    file.close();
    auto picture = std::make_unique<TPicture>();
    picture->LoadFromFile(path);
    p.Loaded.push_back(std::move(picture));
    p.Paths.push_back(path);
}

QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Gradient(int w, int h, bool alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, 90, alpha ? (x * 37 + y * 11) % 256 : 255));
    return image;
}

Pictures& ThePictures()
{
    static Pictures* p = [] {
        auto* p = new Pictures();
        Save(*p, "a.bmp", Encode(Gradient(7, 5, false), "bmp"));
        Save(*p, "b.png", Encode(Gradient(6, 4, true), "png"));
        Save(*p, "c.ico", Encode(Gradient(16, 16, true), "ico"));
        Save(*p, "d.svg",
             "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='7'>"
             "<rect x='1' y='1' width='5' height='4' fill='red' fill-opacity='0.5'/></svg>");
        Save(*p, "e.bmp", Encode(Gradient(1, 1, false), "bmp"));
        Save(*p, "f.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='5'/>");
        Save(*p, "g.bmp", Encode(Gradient(200, 2, false), "bmp"));
        Save(*p, "h.jpg", Encode(Gradient(13, 9, false), "jpg"));
        return p;
    }();
    return *p;
}

const TColor kColours[] = {clBtnFace, clRed, clBlue, clBlack, clWhite, clNone, clDefault, clWindow, 0x00336699};

// What a handler does; Mutate is used up by its first call.
struct HandlerSpec {
    int Kind = 0;
    uint8_t Parameter = 0;
};

struct Run {
    QWidget Parent;
    TVorlane* Control;
    std::vector<float> Tail; // values for handler kind 5
    HandlerSpec Handler;     // the one assigned last
    HandlerSpec MappedWith;  // the one in force at the last mapping rebuild
    bool Threw = false;
    int Calls = 0;
    HandlerSpec LastCalled;
    bool InQt = false;
    int LastCalledInRebuild = -1; // the mapping rebuild count at the last call

    Run()
    {
        Parent.resize(160, 140);
        Control = new TVorlane(&Parent);
    }
};

void Mutate(TVorlane& c, uint8_t what)
{
    Pictures& p = ThePictures();
    switch (what % 8) {
    case 0: c.SetRotationAngle(c.RotationAngle() + 30); break;
    case 1: c.SetBounds(c.Left(), c.Top(), c.Width() / 2 + 1, c.Height() + 3); break;
    case 2: c.SetBlendColor(c.BlendColor() == clRed ? clBlue : clRed); break;
    case 3: c.SetPicture(p.Loaded[what / 8 % p.Loaded.size()].get()); break;
    case 4: c.SetPicture(nullptr); break;
    case 5: c.SetCustomMapping(false); break;
    case 6: c.SetStretch(!c.Stretch()); break;
    default: c.OnCustomMapping = nullptr; break;
    }
}

// A handler whose answer depends only on the pixel and its HandlerSpec, so a fresh control asked
// for the same mapping gets the same answers.
// For the fresh control (live false) it neither throws nor changes anything: the run it is
// compared with had no exception, and its one change was made already.
TMappingEvent MakeHandler(const HandlerSpec spec, Run* run, bool live)
{
    if (spec.Kind == 0)
        return nullptr;
    auto mutated = std::make_shared<bool>(!live);
    return [spec, run, mutated](TObject*, uint16_t au, uint16_t av, float& ax, float& ay) {
        ++run->Calls;
        run->LastCalled = spec;
        run->LastCalledInRebuild = run->Control->RebuildCounters().Mapped;
        switch (spec.Kind) {
        case 1: break;
        case 2:
            ax = au;
            ay = av;
            break;
        case 3: ax = std::numeric_limits<float>::quiet_NaN(); break;
        case 4:
            ax = SpecialFloat(spec.Parameter + au, 9, 7);
            ay = SpecialFloat(spec.Parameter + 3 * av, 9, 7);
            break;
        case 5:
            if (!run->Tail.empty()) {
                ax = run->Tail[(au * 31u + av) % run->Tail.size()];
                ay = run->Tail[(au + av * 17u) % run->Tail.size()];
            }
            break;
        case 6:
            // Never while Qt is dispatching (a paint sends the layout its pending resizes):
            // Qt's frames are built without exception cleanups, so what they hold would leak.
            if (!*mutated && !run->InQt && run->Calls > spec.Parameter)
                throw HandlerThrew();
            break;
        default:
            if (!*mutated) {
                *mutated = true;
                Mutate(*run->Control, spec.Parameter);
            }
            ax = au;
            ay = av;
            break;
        }
    };
}

void CheckBuffers(TVorlane& c)
{
    if (c.Painting())
        Fail("Painting set between events");
    const auto& source = c.SourceBuffer();
    if (!source.IsEmpty() && (source.Width() != c.Picture()->Width() || source.Height() != c.Picture()->Height()))
        Fail("source buffer not the picture's size");
    const auto& rotated = c.RotatedBuffer();
    if (!rotated.IsEmpty() && (rotated.Width() != c.RotatedWidth() || rotated.Height() != c.RotatedHeight()))
        Fail("rotated buffer not the turned size");
    const auto& scaled = c.ScaledBuffer();
    if (!scaled.IsEmpty() && (scaled.Width() != c.DisplayWidth() || scaled.Height() != c.DisplayHeight()))
        Fail("scaled buffer not the display size");
    const auto& mapped = c.MappedBuffer();
    if (!mapped.IsEmpty() && (mapped.Width() != c.ClientWidth() || mapped.Height() != c.ClientHeight()))
        Fail("mapped buffer not the client size");
}

bool SameBuffer(const Vorlane::PixelBuffer& fresh, const Vorlane::PixelBuffer& kept)
{
    if (fresh.Width() != kept.Width() || fresh.Height() != kept.Height() || fresh.IsEmpty() != kept.IsEmpty()) {
        std::fprintf(stderr, "fresh %d x %d, kept %d x %d\n", fresh.Width(), fresh.Height(), kept.Width(),
                     kept.Height());
        return false;
    }
    for (size_t i = 0; i < fresh.WordCount(); ++i)
        if (fresh.Words()[i] != kept.Words()[i]) {
            std::fprintf(stderr, "word %zu of %d x %d: fresh %08x, kept %08x\n", i, fresh.Width(), fresh.Height(),
                         fresh.Words()[i], kept.Words()[i]);
            return false;
        }
    return true;
}

// A fresh control given the final settings at once must hold the same buffers.
void CompareWithFresh(Run& run)
{
    TVorlane& c = *run.Control;
    QWidget parent;
    parent.resize(run.Parent.size());
    auto* fresh = new TVorlane(&parent);
    fresh->SetBounds(c.Left(), c.Top(), c.Width(), c.Height());
    fresh->SetVisible(c.Visible());
    fresh->SetBlendColor(c.BlendColor());
    fresh->SetStretch(c.Stretch());
    fresh->SetProportional(c.Proportional());
    fresh->SetCenter(c.Center());
    fresh->SetTransparent(c.Transparent());
    fresh->SetRotationAngle(c.RotationAngle());
    // Assigning a handler rebuilds nothing, so the buffer belongs to the handler that was in
    // force when the mapping was last rebuilt.
    fresh->OnCustomMapping = MakeHandler(run.MappedWith, &run, false);
    fresh->SetCustomMapping(c.CustomMapping());
    fresh->SetPicture(c.Picture()->Graphic() ? c.Picture() : nullptr);
    if (fresh->Width() != c.Width() || fresh->Height() != c.Height())
        return; // a size the base refuses or constrains differently; nothing to compare
    if (!SameBuffer(fresh->SourceBuffer(), c.SourceBuffer()))
        Fail("source buffer differs from a fresh control's");
    if (!SameBuffer(fresh->RotatedBuffer(), c.RotatedBuffer()))
        Fail("rotated buffer differs from a fresh control's");
    if (!SameBuffer(fresh->ScaledBuffer(), c.ScaledBuffer()))
        Fail("scaled buffer differs from a fresh control's");
    // With nothing to show the capture stops at once and leaves the mapped buffer as it
    // was; painting shows none of it then.
    const bool shows = c.Picture()->Graphic() && c.RotatedWidth() != 0 && c.RotatedHeight() != 0;
    if (shows && !SameBuffer(fresh->MappedBuffer(), c.MappedBuffer()))
        Fail("mapped buffer differs from a fresh control's");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartApplication();
    ThePictures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pictures& pictures = ThePictures();
    Run run;
    TVorlane& c = *run.Control;
    ByteReader r(data, size);
    // The last 64 bytes also feed handler kind 5.
    for (size_t i = size > 64 ? size - 64 : 0; i + 4 <= size; i += 4) {
        float f;
        std::memcpy(&f, data + i, 4);
        run.Tail.push_back(f);
    }

    // VORLANE_FUZZ_TRACE=1 prints the state after each step, for turning a finding into a test.
    static const bool trace = qEnvironmentVariableIsSet("VORLANE_FUZZ_TRACE");
    for (int step = 0; step < 48 && r.Left() > 0; ++step) {
        const uint8_t op = r.Byte() % 12;
        const int mappedBefore = c.RebuildCounters().Mapped;
        try {
            switch (op) {
            case 0: c.SetRotationAngle(SpecialAngle(r.Byte())); break;
            case 1: c.SetRotationAngle(r.RawDouble()); break;
            case 2: c.SetRotationAngle(double(int16_t(r.Word16())) / 8); break;
            case 3: {
                int w = SpecialSide(r.Byte());
                int h = SpecialSide(r.Byte());
                // A client of 65535 x 65535 would be billions of handler calls; keep the
                // huge sides to thin strips, and away from an alignment that would stretch
                // the strip to the parent's side.
                if (c.Align() != alNone) {
                    w = std::min(w, 144);
                    h = std::min(h, 144);
                }
                if (w > 1000 && h > 2)
                    h = 2;
                if (h > 1000 && w > 2)
                    w = 2;
                c.SetBounds(int8_t(r.Byte()), int8_t(r.Byte()), w, h);
                break;
            }
            case 4: {
                const uint8_t b = r.Byte();
                c.SetStretch(b & 1);
                c.SetProportional(b & 2);
                c.SetCenter(b & 4);
                c.SetTransparent(b & 8);
                c.SetCustomMapping(b & 16);
                c.SetAutoSize(b & 32);
                c.SetIncrementalDisplay(b & 64);
                break;
            }
            case 5: {
                const uint8_t i = r.Byte();
                c.SetBlendColor(i == 255 ? TColor(r.Word32()) : kColours[i % (sizeof kColours / sizeof kColours[0])]);
                break;
            }
            case 6: {
                const uint8_t i = r.Byte();
                c.SetPicture(i < pictures.Loaded.size() ? pictures.Loaded[i].get() : nullptr);
                break;
            }
            case 7: {
                const uint8_t i = r.Byte() % (pictures.Paths.size() + 1);
                const QString before = c.PictureSource();
                TGraphic* graphic = c.Picture()->Graphic();
                const QString path
                    = i < pictures.Paths.size() ? pictures.Paths[i] : ScratchDir().filePath("absent.png");
                try {
                    c.SetPictureSource(path);
                } catch (const EInvalidGraphic&) {
                    if (i < pictures.Paths.size())
                        Fail("a good picture file failed to load");
                    if (c.Picture()->Graphic() != graphic || c.PictureSource() != before)
                        Fail("a failed load changed the picture");
                }
                break;
            }
            case 8: {
                run.Handler.Kind = r.Byte() % 8;
                run.Handler.Parameter = r.Byte();
                run.Calls = 0;
                c.OnCustomMapping = MakeHandler(run.Handler, &run, true);
                break;
            }
            case 9:
                run.InQt = true;
                PaintOffscreen(run.Parent, c);
                run.InQt = false;
                break;
            case 10: {
                // Alignment would stretch a strip of the 16-bit edge to the parent's side:
                // millions of pixels that only slow the run.
                const TAlign align = TAlign(r.Byte() % 7);
                if (c.Width() <= 1000 && c.Height() <= 1000)
                    c.SetAlign(align);
                break;
            }
            default: c.SetVisible(r.Byte() & 1); break;
            }
        } catch (const HandlerThrew&) {
            run.Threw = true;
        }
        // A handler may unassign itself while it maps; the buffer is then still its work,
        // unless a later rebuild ran without it.
        if (run.LastCalledInRebuild == c.RebuildCounters().Mapped)
            run.MappedWith = run.LastCalled;
        else if (c.RebuildCounters().Mapped != mappedBefore)
            run.MappedWith = c.OnCustomMapping ? run.Handler : HandlerSpec{};
        if (trace)
            std::fprintf(stderr,
                         "op %d: angle %g, bounds %d %d %d x %d, switches S%d P%d C%d T%d M%d A%d, picture %d x %d, "
                         "handler %d/%d, mapped with %d, buffers %d x %d, %d x %d, %d x %d, %d x %d\n",
                         op, c.RotationAngle(), c.Left(), c.Top(), c.Width(), c.Height(), c.Stretch(), c.Proportional(),
                         c.Center(), c.Transparent(), c.CustomMapping(), c.AutoSize(), c.Picture()->Width(),
                         c.Picture()->Height(), run.Handler.Kind, run.Handler.Parameter, run.MappedWith.Kind,
                         c.SourceBuffer().Width(), c.SourceBuffer().Height(), c.RotatedBuffer().Width(),
                         c.RotatedBuffer().Height(), c.ScaledBuffer().Width(), c.ScaledBuffer().Height(),
                         c.MappedBuffer().Width(), c.MappedBuffer().Height());
        CheckBuffers(c);
    }
    if (!run.Threw && c.Align() == alNone)
        CompareWithFresh(run);
    return 0;
}
