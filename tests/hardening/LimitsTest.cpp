// Pictures too large to hold, turned boxes too large to show, and buffers whose memory
// cannot be had: each is refused or left empty, and the control goes on as it was.

#include "HardeningSupport.h"

#include "AllocationFailureHook.h"
#include "Exception.h"
#include "Metafile.h"
#include "MemoryBudget.h"
#include "PixelBuffer.h"
#include "TestBmp.h"

#include <QTemporaryDir>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Vorlane;
using namespace VorlaneHardeningTest;
using VorlaneTestSupport::BmpFile;

namespace {

// Signature, an IHDR claiming the size (8-bit RGBA) with its CRC, and IEND: no pixels.
QByteArray PngHeader(uint32_t width, uint32_t height)
{
    QByteArray ihdr("IHDR");
    uchar size[8];
    qToBigEndian(width, size);
    qToBigEndian(height, size + 4);
    ihdr.append(reinterpret_cast<const char*>(size), 8).append("\x08\x06\x00\x00\x00", 5);
    uchar word[4];
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    qToBigEndian(uint32_t(13), word);
    png.append(reinterpret_cast<const char*>(word), 4).append(ihdr);
    qToBigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()))), word);
    png.append(reinterpret_cast<const char*>(word), 4);
    // An empty IDAT, so the header is read to its end, then IEND.
    return png.append(QByteArray("\x00\x00\x00\x00IDAT\x35\xaf\x06\x1e", 12))
        .append(QByteArray("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12));
}

// A real JPEG whose frame header is made to claim width x height.
QByteArray JpegClaiming(uint16_t width, uint16_t height)
{
    QByteArray jpeg = Encode(Gradient(8, 8), "jpg");
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(sof, 0);
    qToBigEndian(height, reinterpret_cast<uchar*>(jpeg.data()) + sof + 5);
    qToBigEndian(width, reinterpret_cast<uchar*>(jpeg.data()) + sof + 7);
    return jpeg;
}

// A one-pixel GIF whose screen and image claim width x height.
QByteArray GifClaiming(uint16_t width, uint16_t height)
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                   "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                   "D\x01\x00;",
                   43);
    auto* p = reinterpret_cast<uchar*>(gif.data());
    for (int at : {6, 32}) {
        qToLittleEndian(width, p + at);
        qToLittleEndian(height, p + at + 2);
    }
    return gif;
}

QByteArray SvgOfSize(int width, int height)
{
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                          "<rect width='100%%' height='100%%' fill='red'/></svg>")
        .arg(width)
        .arg(height)
        .toUtf8();
}

// A control showing a small picture on every path at once: turned, stretched, mapped.
struct TShowingControl {
    QWidget Parent;
    TVorlane* Control;

    TShowingControl()
    {
        Parent.resize(80, 60);
        Control = new TVorlane(&Parent);
        Control->SetBounds(3, 4, 40, 30);
        Control->SetStretch(true);
        Control->SetRotationAngle(30);
        Control->OnCustomMapping = [](TObject*, uint16_t au, uint16_t av, float& ax, float& ay) {
            ax = au * 0.25f;
            ay = av * 0.25f;
        };
        Control->SetCustomMapping(true);
        GivePicture(*Control, Gradient(9, 7));
    }
};

TEST(TVorlaneLimits, APictureTooLargeIsRefusedWithAClearErrorAndTheShownPictureStays)
{
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        QStringList Parts; // what the message must say besides the file name
    };
    const TCase cases[] = {
        {"wide.png", PngHeader(70000, 10), {"too large", "70000 x 10"}},
        {"huge.png", PngHeader(40000, 40000), {"too large", "40000 x 40000"}},
        {"wide.bmp", BmpFile(70000, 10), {"too large", "70000 x 10"}},
        {"huge.bmp", BmpFile(40000, -40000), {"too large", "40000 x 40000"}},
        {"huge.jpg", JpegClaiming(65000, 65000), {"too large", "65000 x 65000"}},
        {"huge.gif", GifClaiming(60000, 60000), {"too large", "60000 x 60000"}},
        {"wide.svg", SvgOfSize(70000, 10), {"too large", "70000 x 10"}},
        // Within the sides, but its capture at natural size would need 1.2 GB a copy.
        {"huge.svg", SvgOfSize(20000, 15000), {"too large", "20000 x 15000"}},
    };
    QTemporaryDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath(c.Name);
        ASSERT_TRUE(WriteFile(path, c.Bytes));

        // First on its own, so a picture that wrongly loads is never given to a control.
        TPicture alone;
        QString message;
        try {
            alone.LoadFromFile(path);
        } catch (const EInvalidGraphic& e) {
            message = e.Message();
        }
        ASSERT_FALSE(message.isEmpty()) << "loaded as " << alone.Width() << " x " << alone.Height();
        EXPECT_TRUE(message.contains(path)) << qPrintable(message);
        for (const QString& part : c.Parts)
            EXPECT_TRUE(message.contains(part, Qt::CaseInsensitive)) << qPrintable(message);
        EXPECT_EQ(alone.Graphic(), nullptr);

        TShowingControl shown;
        TVorlane& v = *shown.Control;
        const TControlState before = TControlState::Of(v);
        ASSERT_FALSE(before.Mapped.empty());
        const QImage screen = RenderOf(shown.Parent);
        EXPECT_THROW(v.Picture()->LoadFromFile(path), EInvalidGraphic);
        EXPECT_TRUE(TControlState::Of(v) == before);
        EXPECT_THROW(v.SetPictureSource(path), EInvalidGraphic);
        EXPECT_TRUE(v.PictureSource().isEmpty());
        EXPECT_TRUE(TControlState::Of(v) == before);
        EXPECT_EQ(RenderOf(shown.Parent), screen);
    }
}

TEST(TVorlaneLimits, ATurnedBoxOver65535ShowsNothingAndAsksForNoMemory)
{
    // 65535 x 1000 fits at rest; turned by one degree its box is 65543 wide.
    QTemporaryDir dir;
    const QString path = dir.filePath("strip.svg");
    ASSERT_TRUE(WriteFile(path, SvgOfSize(65535, 1000)));

    for (const bool mapping : {false, true}) {
        SCOPED_TRACE(mapping ? "mapping" : "turned and stretched");
        QWidget parent;
        parent.resize(80, 60);
        auto* v = new TVorlane(&parent);
        v->SetBounds(3, 4, 40, 30);
        v->SetStretch(!mapping);
        v->SetProportional(true);
        v->OnCustomMapping = [](TObject*, uint16_t, uint16_t, float&, float&) {};
        v->SetCustomMapping(mapping);
        v->SetRotationAngle(1);
        const QImage empty = RenderOf(parent);

        int allocations = 0;
        Vorlane::SetAllocationFailureHook([&](int, int) {
            ++allocations;
            return false;
        });
        v->SetPictureSource(path);
        Vorlane::SetAllocationFailureHook({});

        EXPECT_EQ(v->Picture()->Width(), 65535);
        EXPECT_EQ(v->RotatedWidth(), 0);
        EXPECT_EQ(allocations, 0);
        EXPECT_TRUE(v->SourceBuffer().IsEmpty());
        EXPECT_TRUE(v->RotatedBuffer().IsEmpty());
        EXPECT_TRUE(v->ScaledBuffer().IsEmpty());
        EXPECT_TRUE(v->MappedBuffer().IsEmpty());
        EXPECT_EQ(RenderOf(parent), empty);
        EXPECT_FALSE(v->Painting());

        // A picture that fits is shown again.
        GivePicture(*v, Gradient(9, 7));
        EXPECT_FALSE(v->SourceBuffer().IsEmpty());
    }
}

TEST(TVorlaneLimits, ATurnedBufferOverTheMemoryBudgetStaysEmptyAndTheControlGoesOn)
{
    // A 65535 x 1 strip is small, but turned by 45 degrees its box is 46341 x 46341: 8 GiB.
    QTemporaryDir dir;
    const QString path = dir.filePath("strip.svg");
    ASSERT_TRUE(WriteFile(path, SvgOfSize(65535, 1)));
    for (const bool mapping : {false, true}) {
        SCOPED_TRACE(mapping ? "mapping" : "turned and stretched");
        QWidget bare;
        bare.resize(80, 60);
        const QImage nothing = RenderOf(bare);
        QWidget parent;
        parent.resize(80, 60);
        auto* v = new TVorlane(&parent);
        v->SetBounds(3, 4, 40, 30);
        v->SetStretch(!mapping);
        v->OnCustomMapping = [](TObject*, uint16_t au, uint16_t av, float& ax, float& ay) {
            ax = au;
            ay = av;
        };
        v->SetCustomMapping(mapping);
        v->SetRotationAngle(45);
        const uint64_t before = Vorlane::LastRefusedAllocation().Count;
        v->SetPictureSource(path);

        EXPECT_EQ(v->RotatedWidth(), 46341);
        EXPECT_EQ(v->RotatedHeight(), 46341);
        EXPECT_FALSE(v->SourceBuffer().IsEmpty());
        EXPECT_TRUE(v->RotatedBuffer().IsEmpty());
        EXPECT_TRUE(v->ScaledBuffer().IsEmpty());
        const Vorlane::RefusedAllocation refused = Vorlane::LastRefusedAllocation();
        EXPECT_GT(refused.Count, before);
        EXPECT_TRUE(refused.OverBudget);
        EXPECT_EQ(refused.Width, 46341);
        EXPECT_EQ(refused.Height, 46341);
        if (!mapping)
            EXPECT_EQ(RenderOf(parent), nothing);
        EXPECT_FALSE(v->Painting());

        // Usable as before: a picture that fits is turned and shown.
        GivePicture(*v, Gradient(9, 7));
        EXPECT_FALSE(v->RotatedBuffer().IsEmpty());
        EXPECT_NE(RenderOf(parent), nothing);
    }
    // No block near the turned box's size was ever touched: the high-water mark of this process
    // stays under the budget.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(int64_t(usage.ru_maxrss) * 1024, Vorlane::MemoryBudgetBytes);
}

TEST(TVorlaneLimits, MemoryRefusedToAResizeLeavesThatBufferEmptyAndThePaintShowsNothingOfIt)
{
    // The resize is the commonest rebuild; the picture is 9 x 7, unturned, stretched.
    for (const bool mapping : {false, true}) {
        SCOPED_TRACE(mapping ? "mapped" : "scaled");
        QWidget bare;
        bare.resize(80, 60);
        const QImage nothing = RenderOf(bare);

        QWidget parent;
        parent.resize(80, 60);
        auto* v = new TVorlane(&parent);
        v->SetBounds(3, 4, 40, 30);
        v->SetStretch(true);
        v->OnCustomMapping = [](TObject*, uint16_t, uint16_t, float&, float&) {};
        v->SetCustomMapping(mapping);
        GivePicture(*v, Gradient(9, 7));
        auto resized = [&]() -> const Vorlane::PixelBuffer& { return mapping ? v->MappedBuffer() : v->ScaledBuffer(); };
        ASSERT_FALSE(resized().IsEmpty());
        ASSERT_NE(RenderOf(parent), nothing);
        const std::vector<uint32_t> source = WordsOf(v->SourceBuffer());

        Vorlane::SetAllocationFailureHook([](int w, int h) { return w == 50 && h == 20; });
        v->SetBounds(3, 4, 50, 20);
        Vorlane::SetAllocationFailureHook({});
        EXPECT_TRUE(resized().IsEmpty());
        EXPECT_EQ(WordsOf(v->SourceBuffer()), source);
        EXPECT_EQ(RenderOf(parent), nothing);
        EXPECT_FALSE(v->Painting());

        // With memory back, the next resize builds it.
        v->SetBounds(3, 4, 51, 20);
        EXPECT_EQ(resized().Width(), 51);
        EXPECT_EQ(resized().Height(), 20);
        EXPECT_NE(RenderOf(parent), nothing);
    }
}

// Under an address-space limit that leaves Qt too little to draw a vector picture (where its
// stroker and rasterizer would crash), the picture is refused with a message first.
TEST(TVorlaneLimits, AVectorPictureIsRefusedWhereTheAddressSpaceLimitLeavesQtTooLittle)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs the address space unlimited";
#else
    QTemporaryDir dir;
    const QString svg = dir.filePath("circle.svg");
    ASSERT_TRUE(WriteFile(svg,
                          "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200'>"
                          "<circle cx='150' cy='100' r='90' fill='#248'/></svg>"));
    QWidget parent;
    parent.resize(80, 60);
    auto* v = new TVorlane(&parent);
    v->SetBounds(0, 0, 80, 60);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
    std::fclose(statm);
    // 40 MiB more than is mapped now: room for the captures, not for Qt's allowance of 64.
    const rlimit tight{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(40) << 20), old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    QString message;
    try {
        v->Picture()->LoadFromFile(svg);
    } catch (const EOutOfResources& e) {
        message = e.Message();
    }
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
    EXPECT_TRUE(message.contains("the address-space limit leaves")) << message.toStdString();
    EXPECT_TRUE(v->SourceBuffer().IsEmpty());
    v->Picture()->LoadFromFile(svg);
    EXPECT_EQ(v->SourceBuffer().Width(), 300);
#endif
}

} // namespace
