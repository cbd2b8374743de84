// The vorlane binary as a user runs it. Expected pixels are worked out from the control's rules:
// the bilinear weights, ties to even, the edge taps that read the blend pixel, and compositing
// that copies opaque pixels and leaves the background under transparent ones.

#include "TestFiles.h"

#include "BufferImage.h"
#include "MappingHandlers.h"
#include "PelkVorlane2.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The integer nearest to numerator / denominator, ties to even (non-negative values).
int RoundHalfEven(int numerator, int denominator)
{
    // Integer arithmetic keeps the expected value exact, where a floating-point rounding could
    // decide a tie differently. 510 / 4 gives quotient 127 and rest 2; twice the rest equals 4, a
    // tie, and 127 is odd, so the result is 128. 509 / 4 has rest 1 and stays at 127.
    const int quotient = numerator / denominator;
    const int twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

// Weights a/4 for p and (4 - a)/4 for q, channel by channel, alpha included.
QRgb Mix(QRgb p, QRgb q, int quartersOfP)
{
    // Both weights sit over the common denominator 4, so a channel is rounded once, after the sum;
    // the largest sum is 255 x 4 = 1020. With p alpha 255, q alpha 0 and one quarter of p, 255 / 4
    // has quotient 63 and rest 3, and 6 > 4 rounds it up to 64.
    auto channel = [&](int cp, int cq) { return RoundHalfEven(cp * quartersOfP + cq * (4 - quartersOfP), 4); };
    return qRgba(channel(qRed(p), qRed(q)), channel(qGreen(p), qGreen(q)), channel(qBlue(p), qBlue(q)),
                 channel(qAlpha(p), qAlpha(q)));
}

// Replaces the alpha with 255 and keeps the colour, so a pixel of a TestPicture can be compared
// with one read back from the output whatever its own alpha byte holds.
QRgb Opaque(QRgb p)
{
    return qRgba(qRed(p), qGreen(p), qBlue(p), 255);
}

// Two descriptions are equal exactly when all four channels are equal, so comparing the strings is
// as strict as comparing the QRgb values, and a failure prints readable channels instead of one
// large number.
std::string Describe(QRgb p)
{
    return QStringLiteral("(%1, %2, %3, alpha %4)")
        .arg(qRed(p))
        .arg(qGreen(p))
        .arg(qBlue(p))
        .arg(qAlpha(p))
        .toStdString();
}

// A macro and not a function, so that a failure is reported at the line of the test that uses it.
// The coordinates are expanded again in the message, so pass expressions without side effects.
#define EXPECT_PIXEL(image, x, y, expected)                                                                            \
    EXPECT_EQ(Describe((image).pixel(x, y)), Describe(expected)) << "pixel (" << (x) << ", " << (y) << ")"

// googletest builds a new fixture for each test, so each has a temporary folder of its own, which
// QTemporaryDir deletes with its contents at the end. Files can therefore share names such as
// in.bmp and out.png between tests.
class RenderCommand : public testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to write to
    // paths under a folder that was not created.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    QString Path(const QString& name) const { return Dir.filePath(name); }

    // Returns the full path of the file just written, so the call can stand directly where a run
    // takes its INPUT.
    QString Picture(const QString& name, const TestPicture& picture)
    {
        const QString path = Path(name);
        WriteBmp(path, picture);
        return path;
    }

    // Hidden names are included so that a temporary file left behind under a dot name shows up,
    // and the list is sorted so that two snapshots can be compared with ==. It holds only names of
    // the top folder: a file whose content changed needs a ReadAll check beside it.
    QStringList Entries() const
    {
        return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // Runs a render that must succeed quietly and gives the image it wrote.
    QImage Render(const QString& input, const QStringList& options, int expectedColorType)
    {
        const QString output = Path("out.png");
        // Every call writes to the same out.png. Without the removal a run that wrote nothing
        // would leave the image of the call before it to be read as its own.
        QFile::remove(output);
        const RunResult run = RunVorlane(QStringList{"render", input, "-o", output} + options);
        // The checks here are EXPECT and not ASSERT because a fatal googletest assertion can only
        // stand in a function returning void. After a failure the image may be null, so callers
        // assert its size before they read pixels.
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
        EXPECT_EQ(run.Stderr, QString()) << "a run that went well says nothing";
        // The colour type has to be read from the file itself: once the image is converted to
        // ARGB32 below, an RGB file and an RGBA file with opaque pixels look the same.
        const PngHeader header = ReadPngHeader(output);
        EXPECT_EQ(header.BitDepth, 8);
        EXPECT_EQ(header.ColorType, expectedColorType) << "2 is 24-bit RGB, 6 is 32-bit RGBA";
        QImage image(output, "png");
        EXPECT_FALSE(image.isNull());
        return image.convertToFormat(QImage::Format_ARGB32); // straight alpha, read by pixel()
    }
    // The two wrappers fix the colour type a run must produce: without --buffer the result is RGB,
    // and its pixels read back with alpha 255; with --buffer it is RGBA, so options passed to
    // Buffer must include --buffer.
    QImage Composed(const QString& input, const QStringList& options) { return Render(input, options, 2); }
    QImage Buffer(const QString& input, const QStringList& options) { return Render(input, options, 6); }

    QTemporaryDir Dir;
};

// A failure's message is one line, "vorlane: ...".
void ExpectOneLineMessage(const RunResult& run, const QString& naming)
{
    // Skipping empty parts drops the piece after the closing newline, so "vorlane: x\n" counts as
    // one line.
    const QStringList lines = run.Stderr.split('\n', Qt::SkipEmptyParts);
    // The assertion guards lines[0] against an empty list. It leaves only this helper, and the
    // test that called it goes on.
    ASSERT_EQ(lines.size(), 1) << run.Stderr.toStdString();
    EXPECT_TRUE(lines[0].startsWith("vorlane: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(naming)) << lines[0].toStdString() << " should name " << naming.toStdString();
}

TEST_F(RenderCommand, HelpAndVersionGoToStdout)
{
    // Help is asked for in both spellings and also after the command, where no INPUT or -o is
    // given: the request must win over the complaint about missing arguments.
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"render", "--help"}}) {
        const RunResult run = RunVorlane(arguments);
        EXPECT_EQ(run.ExitCode, 0) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.Stdout.startsWith("Usage: vorlane render INPUT -o OUTPUT.png [options]"));
        // Each option is searched for together with its value placeholder. A new option goes
        // unchecked here until it is added to the list.
        for (const char* option :
             {"--angle DEG", "--size WxH", "--center", "--stretch", "--proportional", "--transparent",
              "--blend-color #RRGGBB", "--background #RRGGBB", "--mapping NAME", "--buffer NAME"})
            EXPECT_TRUE(run.Stdout.contains(option)) << option;
        EXPECT_EQ(run.Stderr, QString());
    }
    const RunResult version = RunVorlane({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    // An exact comparison, so this string has to change together with the program's version.
    EXPECT_EQ(version.Stdout, "vorlane 2.0.1\n");
    EXPECT_EQ(version.Stderr, QString());
}

TEST_F(RenderCommand, WrongUseExitsTwoNamingTheProblemThenTheUsage)
{
    // The input exists and is readable, so in the rows that name it only the arguments can be the
    // reason for the refusal.
    const QString in = Picture("in.bmp", DistinctPicture(2, 2));
    const QString out = Path("out.png");
    // Naming is the part of the message that must appear. The size rows check two limits: 65536x1
    // fails on a single side, while both sides of 16385x16384 are in range and only the product,
    // 268451840, exceeds 268435456 = 16384 x 16384, by 16384 pixels.
    const struct {
        QStringList Arguments;
        QString Naming;
    } rows[] = {
        {{}, "missing command"},
        {{"rotate", in, "-o", out}, "unknown command 'rotate'"},
        {{"render"}, "missing INPUT"},
        {{"render", in}, "missing -o"},
        {{"render", in, "-o"}, "-o needs a value"},
        {{"render", in, "other.bmp", "-o", out}, "unexpected argument 'other.bmp'"},
        {{"render", in, "-o", out, "-o", Path("b.png")}, "-o is given more than once"},
        {{"render", in, "-o", out, "--angle"}, "--angle needs a value"},
        {{"render", in, "-o", out, "--angle", "abc"}, "bad angle 'abc'"},
        {{"render", in, "-o", out, "--angle", "1,5"}, "bad angle '1,5'"},
        {{"render", in, "-o", out, "--angle", "nan"}, "bad angle 'nan'"},
        {{"render", in, "-o", out, "--angle", "-inf"}, "bad angle '-inf'"},
        {{"render", in, "-o", out, "--angle", "1e999"}, "bad angle '1e999'"},
        {{"render", in, "-o", out, "--angle", "1", "--angle", "2"}, "--angle is given more than once"},
        {{"render", in, "-o", out, "--size", "0x4"}, "bad size '0x4'"},
        {{"render", in, "-o", out, "--size", "-4x4"}, "bad size '-4x4'"},
        {{"render", in, "-o", out, "--size", "65536x1"}, "bad size '65536x1'"},
        {{"render", in, "-o", out, "--size", "4"}, "bad size '4'"},
        {{"render", in, "-o", out, "--size=4x0"}, "bad size '4x0'"},
        {{"render", in, "-o", out, "--output", Path("b.png")}, "unknown option '--output'"},
        {{"render", in, "-o", out, "--size", "4xjunk"}, "bad size '4xjunk'"},
        {{"render", in, "-o", out, "--size", "16385x16384"}, "bad size '16385x16384': larger than 268435456 pixels"},
        {{"render", in, "-o", out, "--size", "65535x65535"}, "bad size '65535x65535': larger than"},
        {{"render", in, "-o", out, "--blend-color", "red"}, "bad colour 'red' for --blend-color"},
        {{"render", in, "-o", out, "--background", "#12345"}, "bad colour '#12345' for --background"},
        {{"render", in, "-o", out, "--mapping", "warp"}, "unknown mapping 'warp'"},
        {{"render", in, "-o", out, "--buffer", "all"}, "unknown buffer 'all'"},
        {{"render", in, "-o", out, "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"render", in, "-o", out, "--center=yes"}, "--center takes no value"},
        {{"render", in, "-o", out, "--angle", "bad\nline"}, "bad angle 'bad\\x0Aline'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Arguments.join(' ').toStdString());
        const RunResult run = RunVorlane(row.Arguments);
        EXPECT_EQ(run.ExitCode, 2);
        // Only the first line is the message. The row with a newline in its angle depends on this:
        // if the newline were printed raw instead of as \x0A, the first line would end at 'bad'
        // and miss the expected text.
        const QString message = run.Stderr.section('\n', 0, 0);
        EXPECT_TRUE(message.startsWith("vorlane: ")) << message.toStdString();
        EXPECT_TRUE(message.contains(row.Naming)) << message.toStdString();
        // The leading newline in the expected text requires the usage to begin on a line of its
        // own, after the message.
        EXPECT_TRUE(run.Stderr.contains("\nUsage: vorlane render INPUT -o OUTPUT.png")) << "usage after the message";
        EXPECT_EQ(run.Stdout, QString());
        // No row may create the output, and as none is expected to succeed, one that did write
        // would be caught here.
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(RenderCommand, UnreadableInputExitsOneAndLeavesTheOutputAsItWas)
{
    const QString out = Path("out.png");
    QFile::remove(out);
    {
        // The braces close the file, which flushes its bytes to disk, before the first run starts.
        QFile keep(out);
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("what was there");
    }
    {
        QFile damaged(Path("damaged.png"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The bytes begin with the PNG signature, so the file passes for a PNG at first sight and
        // can only fail when the rest is decoded.
        damaged.write("\x89PNG\r\n\x1a\nnot really a picture");
        QFile unknown(Path("picture.xyz"));
        ASSERT_TRUE(unknown.open(QIODevice::WriteOnly));
        unknown.write("whatever");
        // An icon whose one image is a PNG cut off in its pixel data, the directory giving the
        // size that is there.
        QByteArray png;
        // QBuffer lets QImage::save write the PNG into the byte array, where it can be cut before
        // it is stored in the icon.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(40, 40, QImage::Format_ARGB32).save(&buffer, "png");
        png.truncate(png.size() / 2);
        // The length is given explicitly because the literal contains zero bytes; without it
        // QByteArray would stop at the first one and be empty.
        QByteArray ico("\0\0\1\0\1\0", 6);
        // The PNG's length after the cut is stored as two bytes, low byte first, so it must stay
        // below 65536. The 22 is 6 + 16, the bytes that stand before the PNG in the file.
        const uchar entry[16]
            = {40, 40, 0, 0, 1, 0, 32, 0, uchar(png.size()), uchar(png.size() >> 8), 0, 0, 22, 0, 0, 0};
        ico.append(reinterpret_cast<const char*>(entry), 16).append(png);
        QFile icon(Path("cut.ico"));
        ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        icon.write(ico);
    }
    // One folder has a picture extension and the other has none, and both must be reported as not
    // a regular file: what the path is counts before its extension.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder"));
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.png"));
    // Taken after all the inputs and folders exist and before the first run, so that any
    // difference later comes from a run.
    const QStringList before = Entries();
    const struct {
        QString Input;
        QString Naming;
    } rows[] = {
        {Path("missing.bmp"), "missing.bmp"},
        {Path("damaged.png"), "damaged.png"},
        {Path("picture.xyz"), "Unknown picture file extension (.xyz)"},
        {Path("cut.ico"), "cut.ico"},
        {Path("folder"), "folder: not a regular file"},
        {Path("folder.png"), "not a regular file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Input.toStdString());
        const RunResult run = RunVorlane({"render", row.Input, "-o", out});
        EXPECT_EQ(run.ExitCode, 1);
        ExpectOneLineMessage(run, row.Naming);
        // Two separate checks: the content shows that the old output was not truncated or
        // replaced, the list that no extra file stayed beside it.
        EXPECT_EQ(ReadAll(out), QByteArray("what was there"));
        EXPECT_EQ(Entries(), before) << "no file left behind";
    }
}

TEST_F(RenderCommand, UnwritableOutputExitsOne)
{
    const QString in = Picture("in.bmp", DistinctPicture(2, 2));
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder"));
    const QStringList before = Entries();
    // Three ways for a path to be unwritable: its folder does not exist, a folder already has the
    // name, and the supposed folder is a regular file.
    for (const QString& out : {Path("no/such/folder/out.png"), Path("folder"), Path("in.bmp/out.png")}) {
        SCOPED_TRACE(out.toStdString());
        const RunResult run = RunVorlane({"render", in, "-o", out});
        EXPECT_EQ(run.ExitCode, 1);
        // The message must contain the path exactly as it was given on the command line, not just
        // its file name.
        ExpectOneLineMessage(run, out);
        EXPECT_EQ(Entries(), before);
    }
}

TEST_F(RenderCommand, AnEmptyRequestedBufferExitsThreeAndWritesNothing)
{
    const QString in = Picture("in.bmp", DistinctPicture(2, 2));
    const QString existing = Path("existing.png");
    {
        QFile keep(existing);
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("what was there");
    }
    const QStringList before = Entries();
    // The loop takes the buffer's name from options[1], so each row has to begin with --buffer and
    // its name.
    const QStringList rows[] = {
        {"--buffer", "rotated"},                                   // angle 0: the source stands in
        {"--buffer", "rotated", "--angle", "360"},                 // a full turn is angle 0 too
        {"--buffer", "scaled"},                                    // neither Stretch nor Proportional
        {"--buffer", "scaled", "--proportional", "--size", "2x2"}, // fits: no shrinking
        {"--buffer", "mapped"},                                    // no mapping
    };
    for (const QStringList& options : rows) {
        // Each row runs against a path that does not exist and against a file that does: the first
        // must not appear and the second must keep its content.
        for (const QString& out : {Path("new.png"), existing}) {
            SCOPED_TRACE((options.join(' ') + " -o " + out).toStdString());
            const RunResult run = RunVorlane(QStringList{"render", in, "-o", out} + options);
            EXPECT_EQ(run.ExitCode, 3);
            ExpectOneLineMessage(run, options[1] + " buffer is empty");
            EXPECT_EQ(Entries(), before);
            EXPECT_EQ(ReadAll(existing), QByteArray("what was there"));
        }
    }
}

TEST_F(RenderCommand, ABufferOverTheMemoryBudgetExitsOneNamingItAndWritesNothing)
{
    // 65535 x 1 turned by 45 degrees: the rotated buffer would be 46341 x 46341, 8 GiB. The
    // client size changes nothing about that buffer.
    const QString in = Picture("strip.bmp", DistinctPicture(65535, 1));
    const QStringList before = Entries();
    // The message names the rotated buffer in all four rows, also when the scaled buffer is the
    // one asked for: the small client size does not get round the large intermediate step.
    const QStringList rows[] = {
        {"--angle", "45", "--size", "100x100"},
        {"--angle", "45", "--size", "100x100", "--stretch"},
        {"--angle", "45", "--buffer", "rotated", "--size", "100x100"},
        {"--angle", "45", "--buffer", "scaled", "--proportional", "--size", "100x100"},
    };
    for (const QStringList& options : rows) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const RunResult run = RunVorlane(QStringList{"render", in, "-o", Path("out.png")} + options);
        EXPECT_EQ(run.ExitCode, 1);
        // A side is (65535 + 1) x 0.70711 = 46340.95, taken up to 46341. That makes 2147488281
        // pixels, just over what a signed 32-bit count can hold, and 8589953124 bytes at four per
        // pixel, which is 18532 more than 8192 MiB and so is reported as 8193.
        ExpectOneLineMessage(run, "the rotated buffer, 46341 x 46341 pixels, needs 8193 MiB, over the memory budget");
        EXPECT_EQ(Entries(), before);
    }
}

TEST_F(RenderCommand, SourceBufferIsThePictureTopRowFirstWithStraightAlpha)
{
    const TestPicture picture = DistinctPicture(2, 2);
    const QImage source = Buffer(Picture("in.bmp", picture), {"--buffer", "source"});
    // Asserted before the loop so that pixel() is not called with coordinates outside a smaller or
    // null image.
    ASSERT_EQ(source.size(), QSize(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_PIXEL(source, x, y, Opaque(picture.At(x, y)));
}

TEST_F(RenderCommand, ATallPictureComesBackPixelForPixel)
{
    // Tall enough that its rows are compressed in several pieces, which must join seamlessly.
    for (const int height : {63, 64, 129, 1001}) {
        SCOPED_TRACE(height);
        // The heights lie just below, on and just past multiples of 64 (129 = 2 x 64 + 1), and
        // 1001 = 15 x 64 + 41 gives a longer picture that ends in an incomplete group.
        const TestPicture picture = DistinctPicture(5, height);
        const QImage source = Buffer(Picture("tall.bmp", picture), {"--buffer", "source"});
        // Reads the tall.bmp that the Picture call in the statement above has just written, so the
        // two statements cannot be swapped.
        const QImage composed = Composed(Path("tall.bmp"), {});
        ASSERT_EQ(source.size(), QSize(5, height));
        ASSERT_EQ(composed.size(), QSize(5, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 5; ++x) {
                // ASSERT ends the test at the first wrong pixel; with 5 x 1001 pixels, one shifted
                // row could otherwise report thousands of failures. The values are compared
                // directly, without building a string for each pixel.
                ASSERT_EQ(source.pixel(x, y), Opaque(picture.At(x, y))) << x << ", " << y;
                ASSERT_EQ(composed.pixel(x, y), Opaque(picture.At(x, y))) << x << ", " << y;
            }
    }
}

TEST_F(RenderCommand, StretchDoublesIntoTheScaledBufferFadingRightAndBottom)
{
    const TestPicture picture = DistinctPicture(2, 2);
    const QRgb blend = qRgba(0x10, 0x20, 0x30, 0); // the blend pixel: the colour, alpha 0
    const QImage scaled = Buffer(Picture("in.bmp", picture),
                                 {"--stretch", "--size", "4x4", "--blend-color", "#102030", "--buffer", "scaled"});
    ASSERT_EQ(scaled.size(), QSize(4, 4));
    // Output (x, y) reads the source at (x / 2, y / 2). On row 0 the vertical position is exact,
    // so only the two horizontal neighbours have a weight there. The bottom-left pixel plays no
    // part in the points checked below.
    const QRgb p00 = Opaque(picture.At(0, 0)), p10 = Opaque(picture.At(1, 0)), p11 = Opaque(picture.At(1, 1));
    EXPECT_PIXEL(scaled, 0, 0, p00);
    EXPECT_PIXEL(scaled, 1, 0, Mix(p00, p10, 2)); // x / 2 = 0.5: halfway between two pixels
    EXPECT_PIXEL(scaled, 2, 0, p10);
    EXPECT_PIXEL(scaled, 3, 0, Mix(p10, blend, 2)); // half past the last column: alpha 127.5 -> 128
    EXPECT_EQ(qAlpha(scaled.pixel(3, 0)), 128);
    // 3 / 2 = 1.5 on both axes, so the last pixel weighs 0.5 x 0.5 = 1/4, and the other three taps
    // lie outside the picture and read the blend pixel.
    EXPECT_PIXEL(scaled, 3, 3, Mix(p11, blend, 1)); // a quarter of the last pixel: alpha 63.75 -> 64
    EXPECT_EQ(qAlpha(scaled.pixel(3, 3)), 64);
}

TEST_F(RenderCommand, ComposedAtAngleZeroIsThePictureItself)
{
    const TestPicture picture = DistinctPicture(3, 2);
    // A name with a space and a non-ASCII letter reaches the picture loader intact.
    const QImage composed
        = Composed(Picture(QString::fromUtf8("my pictüre.bmp"), picture), {"--background", "#0A0B0C"});
    ASSERT_EQ(composed.size(), QSize(3, 2)) << "the default size is the picture's own at angle 0";
    // The picture covers the whole client area, so the background colour given above must not show
    // at any pixel.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_PIXEL(composed, x, y, Opaque(picture.At(x, y)));
}

TEST_F(RenderCommand, QuarterTurnOfFourByThreeLeavesTheTopRowToTheBackground)
{
    const TestPicture picture = DistinctPicture(4, 3);
    const QString in = Picture("in.bmp", picture);
    // The same quarter turn in three forms: 450 - 360 = 90 and -270 + 360 = 90. All three must
    // give identical pixels.
    for (const QString angle : {"90", "450", "-270"}) {
        SCOPED_TRACE(angle.toStdString());
        const QImage composed = Composed(in, {"--angle", angle});
        const QImage rotated = Buffer(in, {"--angle", angle, "--buffer", "rotated"});
        ASSERT_EQ(composed.size(), QSize(3, 4));
        ASSERT_EQ(rotated.size(), QSize(3, 4));
        for (int x = 0; x < 3; ++x) {
            // Row y shows picture column 4 - y. For y = 0 that is column 4, one past the last, so
            // nothing is there to copy. Rows 1, 2 and 3 show columns 3, 2 and 1, and column 0
            // would need a row 4, which the result does not have.
            EXPECT_PIXEL(composed, x, 0, qRgb(255, 255, 255)); // the default background
            EXPECT_PIXEL(rotated, x, 0, qRgba(0, 0, 0, 0));    // the empty pixel
            for (int y = 1; y < 4; ++y) {
                // The turned point lands exactly on picture pixel (4 - y, x): copied unchanged.
                EXPECT_PIXEL(composed, x, y, Opaque(picture.At(4 - y, x)));
                EXPECT_PIXEL(rotated, x, y, Opaque(picture.At(4 - y, x)));
            }
        }
    }
}

TEST_F(RenderCommand, SizeGivesTheClientAreaAndCenterMovesThePictureIntoIt)
{
    const TestPicture picture = DistinctPicture(2, 2);
    const QString in = Picture("in.bmp", picture);
    const QRgb background = qRgb(0x20, 0x30, 0x40);
    const struct {
        QStringList Options;
        // Where the picture's top-left pixel is expected within the client area.
        int Left, Top;
    } rows[] = {
        {{"--size", "5x4"}, 0, 0},
        {{"--size", "5x4", "--center"}, 1, 1}, // (5 - 2) / 2 and (4 - 2) / 2, truncated
        {{"--size", "1x1", "--center"}, 0, 0}, // (1 - 2) / 2 truncates to 0
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Options.join(' ').toStdString());
        const QImage composed = Composed(in, row.Options + QStringList{"--background", "#203040"});
        // The expected size is read from the option's own text, so each row must start with --size
        // and its value.
        const QStringList size = row.Options[1].split('x');
        ASSERT_EQ(composed.size(), QSize(size[0].toInt(), size[1].toInt()));
        for (int y = 0; y < composed.height(); ++y)
            for (int x = 0; x < composed.width(); ++x) {
                // Turns an output position back into a picture position; whatever falls outside 2
                // x 2 is background. In the centred 5 x 4 row the picture takes columns 1 and 2
                // and rows 1 and 2. In the 1 x 1 row the offset 0 shows picture pixel (0, 0),
                // where rounding down to -1 would show (1, 1).
                const int col = x - row.Left, r = y - row.Top;
                const bool onPicture = col >= 0 && col < 2 && r >= 0 && r < 2;
                EXPECT_PIXEL(composed, x, y, onPicture ? Opaque(picture.At(col, r)) : background);
            }
    }
}

TEST_F(RenderCommand, ProportionalShrinksAPictureThatDoesNotFit)
{
    const TestPicture picture = DistinctPicture(4, 2);
    const QString in = Picture("in.bmp", picture);
    const QStringList options{"--proportional", "--size", "2x2"};
    // The width factor 2 / 4 governs: shown at 2 x 1, each output pixel the source at twice its place.
    const QImage scaled = Buffer(in, options + QStringList{"--buffer", "scaled"});
    // The factors are 2 / 4 for the width and 2 / 2 for the height. The smaller one applies to
    // both sides, so 4 x 2 becomes 2 x 1. Output column 1 then falls exactly on source column 2,
    // and no mixing is expected.
    ASSERT_EQ(scaled.size(), QSize(2, 1));
    EXPECT_PIXEL(scaled, 0, 0, Opaque(picture.At(0, 0)));
    EXPECT_PIXEL(scaled, 1, 0, Opaque(picture.At(2, 0)));
    const QImage composed = Composed(in, options + QStringList{"--background", "#010203"});
    ASSERT_EQ(composed.size(), QSize(2, 2));
    EXPECT_PIXEL(composed, 0, 0, Opaque(picture.At(0, 0)));
    EXPECT_PIXEL(composed, 1, 0, Opaque(picture.At(2, 0)));
    // The shrunk picture is one row high and, without --center, stays at the top, so the second
    // row of the client area is background.
    EXPECT_PIXEL(composed, 0, 1, qRgb(1, 2, 3));
    EXPECT_PIXEL(composed, 1, 1, qRgb(1, 2, 3));
}

TEST_F(RenderCommand, TransparentKeysOutTheBottomLeftColour)
{
    TestPicture picture = DistinctPicture(2, 2);
    const QRgb key = picture.At(0, 1); // the bottom-left pixel names the transparent colour
    // Pixels is stored row by row from the top, so index 1 in a picture two wide is At(1, 0). The
    // key now occurs at two places, which shows that the colour is matched everywhere and not just
    // at the corner it is read from.
    picture.Pixels[1] = key;           // and the top-right pixel has it too
    const QString in = Picture("in.bmp", picture);
    const QRgb background = qRgb(0x40, 0x50, 0x60);

    // The run without --transparent is the comparison: the same colour must then stay visible, so
    // a background pixel in the keyed image can only come from the option.
    const QImage plain = Composed(in, {"--background", "#405060"});
    const QImage keyed = Composed(in, {"--background", "#405060", "--transparent"});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_PIXEL(plain, x, y, Opaque(picture.At(x, y)));
            EXPECT_PIXEL(keyed, x, y, picture.At(x, y) == key ? background : Opaque(picture.At(x, y)));
        }

    // In the source buffer a keyed pixel is the blend pixel: the blend colour with alpha 0, by
    // default the button-face colour.
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    // The row without options expects the button colour of this test's own QApplication, so it
    // holds only while the test and the program it starts see the same palette.
    const struct {
        QStringList Options;
        QRgb Blend;
    } rows[] = {
        {{"--blend-color", "#0A141E"}, qRgba(10, 20, 30, 0)},
        {{}, qRgba(face.red(), face.green(), face.blue(), 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Options.join(' ').toStdString());
        const QImage source = Buffer(in, row.Options + QStringList{"--transparent", "--buffer", "source"});
        EXPECT_PIXEL(source, 0, 0, Opaque(picture.At(0, 0)));
        EXPECT_PIXEL(source, 1, 0, row.Blend);
        EXPECT_PIXEL(source, 0, 1, row.Blend);
        EXPECT_PIXEL(source, 1, 1, Opaque(picture.At(1, 1)));
    }
}

TEST_F(RenderCommand, IdentityMappingShowsThePicturePixelForPixel)
{
    const TestPicture picture = DistinctPicture(2, 2);
    const QString in = Picture("in.bmp", picture);
    // The mapped buffer has the size of the client area, here 3 x 3, and not that of the picture.
    const QImage mapped = Buffer(in, {"--mapping", "identity", "--size", "3x3", "--buffer", "mapped"});
    const QImage composed = Composed(in, {"--mapping", "identity", "--size", "3x3", "--background", "#AABBCC"});
    ASSERT_EQ(mapped.size(), QSize(3, 3));
    ASSERT_EQ(composed.size(), QSize(3, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const bool onPicture = x < 2 && y < 2; // AX = 2 = W is outside: left transparent
            // A point outside the picture leaves the empty pixel, zero in all channels, and not
            // the blend colour with alpha 0.
            EXPECT_PIXEL(mapped, x, y, onPicture ? Opaque(picture.At(x, y)) : qRgba(0, 0, 0, 0));
            EXPECT_PIXEL(composed, x, y, onPicture ? Opaque(picture.At(x, y)) : qRgb(0xAA, 0xBB, 0xCC));
        }
}

TEST_F(RenderCommand, StretchMappingKeepsTheProposedPoint)
{
    const TestPicture picture = DistinctPicture(2, 2);
    const QRgb blend = qRgba(0x10, 0x20, 0x30, 0);
    // The proposed point is AU / (4 / 2), AV / (4 / 2): the picture stretched over the client area.
    const QImage mapped
        = Buffer(Picture("in.bmp", picture),
                 {"--mapping", "stretch", "--size", "4x4", "--blend-color", "#102030", "--buffer", "mapped"});
    ASSERT_EQ(mapped.size(), QSize(4, 4));
    EXPECT_PIXEL(mapped, 0, 0, Opaque(picture.At(0, 0)));
    EXPECT_PIXEL(mapped, 2, 0, Opaque(picture.At(1, 0)));
    // 3 / 2 = 1.5 is still left of the picture's width 2, so the point counts as inside and is
    // drawn, half from column 1 and half from the blend pixel past the edge. Under the identity
    // mapping the point 2 is outside and is not drawn at all.
    EXPECT_PIXEL(mapped, 3, 0, Mix(Opaque(picture.At(1, 0)), blend, 2));
    EXPECT_PIXEL(mapped, 2, 2, Opaque(picture.At(1, 1)));
}

TEST_F(RenderCommand, DemoMappingNarrowsEachLowerRow)
{
    // Height 5, so a row AV takes its columns at AU / (AV + 1); the picture is 4 x 5, so the
    // proposed AY is AV itself. The angle plays no part in a mapping.
    const TestPicture picture = DistinctPicture(4, 5);
    const QImage mapped = Buffer(Picture("in.bmp", picture),
                                 {"--mapping", "demo", "--size", "4x5", "--angle", "30", "--buffer", "mapped"});
    ASSERT_EQ(mapped.size(), QSize(4, 5));
    // Takes a column and a row of the picture, so the expectations below read as the source
    // positions that the mapping computes.
    auto p = [&](int col, int row) { return Opaque(picture.At(col, row)); };
    for (int x = 0; x < 4; ++x)
        EXPECT_PIXEL(mapped, x, 0, p(x, 0));              // the top row one to one
    EXPECT_PIXEL(mapped, 1, 1, Mix(p(0, 1), p(1, 1), 2)); // 1 / 2
    EXPECT_PIXEL(mapped, 2, 1, p(1, 1));                  // 2 / 2
    EXPECT_PIXEL(mapped, 3, 2, p(1, 2));                  // 3 / 3
    EXPECT_PIXEL(mapped, 2, 3, Mix(p(0, 3), p(1, 3), 2)); // 2 / 4
    EXPECT_PIXEL(mapped, 0, 4, p(0, 4));                  // 0 / 5
}

// --buffer gives the very buffer a control holds with the same settings, set as a program sets
// them: the settings, then the picture, then the size (the turned picture's unless given).
TEST_F(RenderCommand, EachBufferIsTheControlsForTheSameSettings)
{
    using Vorlane::TVorlane;
    const QString in = Picture("in.bmp", DistinctPicture(7, 5));
    enum Mapping { None, Stretch, Demo };
    const struct {
        QStringList Options;
        double Angle;
        QSize Size; // empty: the turned picture's
        bool Stretch, Proportional, Transparent;
        Mapping Mapped;
    } rows[] = {
        {{"--angle", "30"}, 30, {}, false, false, false, None},
        {{"--angle", "45", "--stretch"}, 45, {}, true, false, false, None},
        {{"--angle", "30", "--stretch", "--size", "11x4"}, 30, {11, 4}, true, false, false, None},
        {{"--angle", "200", "--proportional", "--size", "6x9"}, 200, {6, 9}, false, true, false, None},
        // The demo mapping reads the height, here the turned picture's.
        {{"--angle", "30", "--mapping", "demo"}, 30, {}, false, false, false, Demo},
        {{"--angle", "12.5", "--transparent", "--mapping", "stretch", "--size", "9x6"},
         12.5,
         {9, 6},
         false,
         false,
         true,
         Stretch},
    };
    for (const auto& row : rows) {
        // Declared inside the loop, so each row starts with a new control and no setting carries
        // over. The control is a child of parent, and Qt deletes it when parent goes out of scope.
        QWidget parent;
        auto* control = new TVorlane(&parent);
        // The same colour as the #336699 passed to the program: the control's number has blue in
        // the high byte and red in the low one, so 0x99, 0x66, 0x33 are blue, green and red.
        control->SetBlendColor(0x996633);
        control->SetStretch(row.Stretch);
        control->SetProportional(row.Proportional);
        control->SetTransparent(row.Transparent);
        if (row.Mapped == Stretch)
            control->OnCustomMapping = [](Vorlane::TObject*, uint16_t AU, uint16_t AV, float& AX, float& AY) {
                VorlaneCli::StretchMapping(AU, AV, AX, AY);
            };
        // The handler asks for the height when it is called, not when it is installed. In the row
        // without a size the bounds are set only after the picture is loaded, so a height stored
        // here would be the wrong one. AY is left unnamed and keeps the proposed value.
        if (row.Mapped == Demo)
            control->OnCustomMapping = [control](Vorlane::TObject*, uint16_t AU, uint16_t AV, float& AX, float&) {
                VorlaneCli::DemoMapping(AU, AV, control->Height(), AX);
            };
        control->SetCustomMapping(row.Mapped != None);
        control->SetRotationAngle(row.Angle);
        // A given size is set before the picture is loaded; the size of the turned picture can
        // only be set after loading, since RotatedWidth and RotatedHeight depend on the picture.
        if (!row.Size.isEmpty())
            control->SetBounds(0, 0, row.Size.width(), row.Size.height());
        control->Picture()->LoadFromFile(in);
        if (row.Size.isEmpty())
            control->SetBounds(0, 0, control->RotatedWidth(), control->RotatedHeight());

        // The entries refer to the control's own buffers without copying them, so the control must
        // live and stay unchanged until the loop below is done.
        const struct {
            const char* Name;
            const Vorlane::PixelBuffer& Buffer;
        } buffers[] = {{"source", control->SourceBuffer()},
                       {"rotated", control->RotatedBuffer()},
                       {"scaled", control->ScaledBuffer()},
                       {"mapped", control->MappedBuffer()}};
        for (const auto& buffer : buffers) {
            SCOPED_TRACE((row.Options.join(' ') + " --buffer " + buffer.Name).toStdString());
            const QStringList options = row.Options + QStringList{"--blend-color", "#336699", "--buffer", buffer.Name};
            // An empty buffer in the control has its counterpart in exit code 3 from the program,
            // so empty buffers are compared as well.
            if (buffer.Buffer.IsEmpty()) {
                EXPECT_EQ(RunVorlane(QStringList{"render", in, "-o", Path("out.png")} + options).ExitCode, 3);
                continue;
            }
            // QImage treats images of different formats as unequal, so the ARGB32 image from
            // Buffer is converted before it is compared as a whole, size and alpha included.
            const QImage written = Buffer(in, options).convertToFormat(QImage::Format_RGBA8888);
            EXPECT_TRUE(written == Vorlane::BufferToImage(buffer.Buffer));
        }
    }
}

} // namespace

namespace {

// Runs vorlane with arguments given as raw bytes, as a shell passes a name that is not UTF-8,
// standard output going to `standardOutput` (a path) when it is given.
RunResult RunVorlaneBytes(const std::vector<std::string>& arguments, const char* standardOutput = nullptr)
{
    // Carries the child's standard error: the child writes to errors[1] and the parent reads from
    // errors[0].
    int errors[2];
    if (pipe(errors) != 0)
        return RunResult();
    const pid_t child = fork();
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        if (standardOutput) {
            const int out = open(standardOutput, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
        }
        // Set in the child after the fork, so the program needs no display and the test process
        // keeps its own environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const char* command = VorlaneTestSupport::VorlaneCommand();
        // execv wants an array of char* that ends in a null pointer. The pointers refer to the
        // strings in arguments, which stay alive until the call, and execv does not change them,
        // so the casts are harmless.
        std::vector<char*> argv{const_cast<char*>(command)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(command, argv.data());
        // Reached only when execv fails. _exit ends the child without running the exit handlers or
        // flushing the output buffers it inherited from the test process; the caller sees exit
        // code 127.
        _exit(127);
    }
    // The parent must give up its own copy of the write end. While it is open, read would not
    // report the end of the data and the loop below would wait forever.
    close(errors[1]);
    QByteArray text;
    char chunk[4096];
    // The pipe is emptied before waitpid: a child with more to say than the pipe holds would block
    // in its write while the parent waited for it to exit.
    for (ssize_t got; (got = read(errors[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, got);
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    RunResult result;
    // A child ended by a signal has no exit status and is given as -1, which matches none of the
    // codes expected here. Stdout is not collected, so tests cannot check it through this result.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Stderr = QString::fromUtf8(text);
    return result;
}

TEST_F(RenderCommand, OnlyARegularFileIsReplacedAndDashIsStandardOutput)
{
    const TestPicture picture = DistinctPicture(3, 2);
    const QString in = Picture("in.bmp", picture);
    // Nobody reads this FIFO, so a run that opened it for writing in the ordinary way would hang
    // instead of failing. The run has to find out what the path is before it writes.
    const QString fifo = Path("fifo.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& out : {fifo, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(out.toStdString());
        const RunResult run = RunVorlane({"render", in, "-o", out});
        EXPECT_EQ(run.ExitCode, 1);
        ExpectOneLineMessage(run, "cannot write " + out + ": not a regular file");
    }
    QFileInfo kept(fifo);
    EXPECT_FALSE(kept.isFile()) << "the FIFO stays a FIFO";

    // "-o -": the PNG on standard output, nothing else there.
    const QString piped = Path("piped.png");
    // Sends standard output to a file, which can then be opened like any other PNG.
    const RunResult run = RunVorlaneBytes({"render", in.toStdString(), "-o", "-"}, piped.toLocal8Bit().constData());
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    const QImage image(piped, "png");
    ASSERT_EQ(image.size(), QSize(3, 2));
    // The last pixel of the last row, so a stream that was cut short or shifted would show here.
    EXPECT_EQ(image.pixel(2, 1), Opaque(picture.At(2, 1)));

    // A full device behind standard output: one clear line, exit 1.
    const RunResult full = RunVorlaneBytes({"render", in.toStdString(), "-o", "-"}, "/dev/full");
    EXPECT_EQ(full.ExitCode, 1);
    ExpectOneLineMessage(full, "cannot write to standard output: No space left on device");
}

// The path is looked at and written through one descriptor of its folder: a link at the path
// is what gets replaced, whatever it points to; a file replaced keeps its mode (and, for root,
// its owner).
TEST_F(RenderCommand, TheOutputPathIsResolvedOnceAndALinkThereIsReplaced)
{
    const QString in = Picture("in.bmp", DistinctPicture(3, 2));
    const QByteArray target = QFile::encodeName(Path("target")), fifo = QFile::encodeName(Path("fifo"));
    // The temporary QFile is closed at the end of the statement and leaves an empty file; the
    // check for size 0 further down relies on that.
    ASSERT_TRUE(QFile(Path("target")).open(QIODevice::WriteOnly));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    // The four links lead to a regular file, a FIFO, a device and nothing at all. The last is a
    // relative name that does not exist, so the link dangles.
    for (const QByteArray& pointee : {target, fifo, QByteArray("/dev/null"), QByteArray("missing")}) {
        SCOPED_TRACE(pointee.toStdString());
        const QString link = Path("link.png");
        // Takes away what the previous round left at the name, because symlink fails when the name
        // exists.
        QFile::remove(link);
        ASSERT_EQ(symlink(pointee.constData(), QFile::encodeName(link).constData()), 0);
        const RunResult run = RunVorlane({"render", in, "-o", link});
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
        struct stat status {
        };
        // lstat describes the entry itself. stat would follow a link that was still there and
        // could report the regular file behind it as success.
        ASSERT_EQ(lstat(QFile::encodeName(link).constData(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode)) << "the link itself is replaced";
        EXPECT_EQ(QImage(link, "png").size(), QSize(3, 2));
    }
    struct stat status {
    };
    ASSERT_EQ(stat(target.constData(), &status), 0);
    EXPECT_EQ(status.st_size, 0) << "the link's target is never written";
    ASSERT_EQ(lstat(fifo.constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // Mode and owner of the file replaced.
    const QString kept = Path("kept.png");
    ASSERT_TRUE(QFile(kept).open(QIODevice::WriteOnly));
    const QByteArray keptName = QFile::encodeName(kept);
    // A user other than root cannot open a 0444 file for writing, so there the run can succeed
    // only by putting a new file in its place, and that file must end up with the same mode.
    ASSERT_EQ(chmod(keptName.constData(), 0444), 0);
    // Giving a file to another owner needs root, so the owner is checked only then; the check of
    // the mode runs for everyone.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(keptName.constData(), 12345, 23456), 0);
    }
    const RunResult run = RunVorlane({"render", in, "-o", kept});
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    ASSERT_EQ(stat(keptName.constData(), &status), 0);
    // The mask drops the file type bits and keeps the permission bits together with setuid, setgid
    // and sticky.
    EXPECT_EQ(status.st_mode & 07777, 0444u);
    EXPECT_EQ(QImage(kept, "png").size(), QSize(3, 2));
    if (root) {
        EXPECT_EQ(status.st_uid, 12345u);
        EXPECT_EQ(status.st_gid, 23456u);
    }
}

// A link at the path swapped to and fro between a regular file and a FIFO while runs write
// to it: the FIFO and the file stay as they were, whichever way each run ends.
TEST_F(RenderCommand, ALinkSwappedDuringTheRunNeverReplacesWhatItPointsTo)
{
    const QString in = Picture("in.bmp", DistinctPicture(40, 30));
    const QByteArray target = QFile::encodeName(Path("target")), fifo = QFile::encodeName(Path("fifo"));
    const QByteArray link = QFile::encodeName(Path("link.png")), spare = QFile::encodeName(Path("spare"));
    {
        QFile file(Path("target"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Known content, so that the comparison at the end shows any write that went through the
        // link.
        file.write("target");
    }
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    std::atomic<bool> stop{false};
    // Even rounds point to the file and odd ones to the FIFO. The new link is made under the name
    // spare and moved over link.png with rename, which swaps it in one step, so the name is not
    // missing between two links. spare is unlinked first because symlink refuses an existing name.
    std::thread swapper([&] {
        for (unsigned i = 0; !stop; ++i) {
            ::unlink(spare.constData());
            if (::symlink(i % 2 ? fifo.constData() : target.constData(), spare.constData()) == 0)
                ::rename(spare.constData(), link.constData());
        }
    });
    int written = 0;
    for (int run = 0; run < 40; ++run) {
        // Both outcomes are allowed, as the link may change at any moment of the run; a failed run
        // must still give one clear line naming the path. A run that succeeds leaves a regular
        // file there, and the swapper's next rename puts a link back over it.
        const RunResult result = RunVorlane({"render", in, "-o", QFile::decodeName(link), "--angle", "30"});
        if (result.ExitCode == 0)
            ++written;
        else
            ExpectOneLineMessage(result, "link.png");
    }
    // The thread has to be joined before the checks, so that nothing moves any more, and before
    // stop and the path names it captured by reference go away. The loop above has no assertion
    // that leaves the test early, which would destroy a running thread and end the process.
    stop = true;
    swapper.join();
    struct stat status {
    };
    ASSERT_EQ(lstat(fifo.constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(ReadAll(Path("target")), QByteArray("target"));
    // Printed and not checked, because how many runs succeed depends on timing.
    std::printf("%d of 40 runs wrote while the link was swapped\n", written);
}

TEST_F(RenderCommand, ANameThatIsNotUtf8IsRefusedAndNoOtherFileIsTouched)
{
    const QString in = Picture("in.bmp", DistinctPicture(2, 2));
    // The names are built as std::string and passed on by RunVorlaneBytes because a QString could
    // not carry bytes that are not valid UTF-8 unchanged.
    const std::string folder = Dir.path().toStdString() + "/";
    const QStringList before = Entries();
    // The byte 0xFF does not occur in UTF-8. The pair C0 AF would give 0x2F, a slash, in a decoder
    // that accepts overlong forms, and the name would then point into another folder.
    const struct {
        std::vector<std::string> Arguments;
        const char* Naming;
    } rows[] = {
        {{"render", folder + "in\xff.bmp", "-o", folder + "out.png"}, "INPUT name '"},
        {{"render", in.toStdString(), "-o", folder + "out\xff\xfe.png"}, "OUTPUT name '"},
        {{"render", in.toStdString(), "-o", folder + "out\xc0\xaf.png"}, "OUTPUT name '"}, // overlong '/'
    };
    for (const auto& row : rows) {
        const RunResult run = RunVorlaneBytes(row.Arguments);
        // The badly named input was never created, yet the exit code is 2 for wrong use and not 1
        // for an unreadable file: the name is refused before anything is opened.
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Stderr.section('\n', 0, 0).contains(row.Naming)) << run.Stderr.toStdString();
        EXPECT_TRUE(run.Stderr.section('\n', 0, 0).contains("not valid UTF-8")) << run.Stderr.toStdString();
        EXPECT_EQ(Entries(), before);
    }
}

} // namespace
