// Pictures made to hurt, as a stranger may upload them: special files, SVG references to
// other files, inflation and scan bombs, streams that leave pixels undefined. Each is refused
// at once with a clear message, or drawn from what the named file holds and nothing else;
// through the control the old picture stays, and through the command line the old output.

#include "HardeningSupport.h"

#include "Exception.h"
#include "MemoryBudget.h"
#include "Parallel.h"

#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sched.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>
#include <string>

using namespace Vorlane;
using namespace VorlaneHardeningTest;

namespace {

const QRgb Blue = qRgb(0, 0, 255);
const QRgb Secret = qRgb(0, 255, 0); // the colour of a file no picture may read

QImage Solid(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray Gzip(const QByteArray& text, int repeat = 1)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out;
    char chunk[1 << 16];
    for (int i = 0; i < repeat; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
        stream.avail_in = uInt(text.size());
        const int flush = i + 1 == repeat ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            deflate(&stream, flush);
            out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// A 20 x 20 document: a blue square, then an <image> over all of it that names `reference`.
QByteArray SvgWithImage(const QString& reference, const QString& attribute = "xlink:href")
{
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                          "width='20' height='20'><rect width='20' height='20' fill='blue'/>"
                          "<image width='20' height='20' %1='%2'/></svg>")
        .arg(attribute, reference)
        .toUtf8();
}

QByteArray ProgressiveJpeg()
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(Gradient(16, 16)));
    return jpeg;
}

// A progressive JPEG whose frame claims side x side: its pixels fit the budget, its pixels and
// the coefficients a progressive decode keeps do not.
QByteArray ProgressiveJpegClaiming(uint16_t side)
{
    QByteArray jpeg = ProgressiveJpeg();
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    EXPECT_GT(frame, 0);
    qToBigEndian(side, reinterpret_cast<uchar*>(jpeg.data()) + frame + 5);
    qToBigEndian(side, reinterpret_cast<uchar*>(jpeg.data()) + frame + 7);
    return jpeg;
}

// A progressive JPEG whose last scan is given `extra` more times: each repeat is one more
// pass over every block, which libjpeg takes with a warning.
QByteArray JpegWithScans(int extra)
{
    QByteArray jpeg = ProgressiveJpeg();
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    EXPECT_GT(lastScan, 0);
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    return jpeg.left(end) + scan.repeated(extra) + jpeg.mid(end);
}

// A 16 x 16 RLE8 bitmap whose stream holds one run of 5 pixels and then ends the picture:
// the other 251 pixels are given no value by the file. Palette entry i is (i, 255 - i, 7).
QByteArray RleBitmapEndingEarly()
{
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette.append(char(7)).append(char(255 - i)).append(char(i)).append('\0');
    const QByteArray pixels("\x05\x09\x00\x01", 4); // 5 x index 9, end of bitmap
    QByteArray bmp(54, '\0');
    auto* p = reinterpret_cast<uchar*>(bmp.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian(uint32_t(54 + palette.size() + pixels.size()), p + 2);
    qToLittleEndian(uint32_t(54 + palette.size()), p + 10);
    qToLittleEndian(uint32_t(40), p + 14);
    qToLittleEndian(int32_t(16), p + 18);
    qToLittleEndian(int32_t(16), p + 22);
    qToLittleEndian(uint16_t(1), p + 26);
    qToLittleEndian(uint16_t(8), p + 28);
    qToLittleEndian(uint32_t(1), p + 30); // RLE8
    qToLittleEndian(uint32_t(pixels.size()), p + 34);
    qToLittleEndian(uint32_t(256), p + 46);
    return bmp + palette + pixels;
}

// An icon whose one image is a PNG file whose header claims width x height.
QByteArray IconHoldingPng(uint32_t width, uint32_t height)
{
    QByteArray png = Encode(Solid(4, 4, Blue), "png");
    qToBigEndian(width, reinterpret_cast<uchar*>(png.data()) + 16);
    qToBigEndian(height, reinterpret_cast<uchar*>(png.data()) + 20);
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.constData()) + 12, 17));
    qToBigEndian(crc, reinterpret_cast<uchar*>(png.data()) + 29);
    QByteArray icon(22, '\0');
    auto* p = reinterpret_cast<uchar*>(icon.data());
    qToLittleEndian(uint16_t(1), p + 2);
    qToLittleEndian(uint16_t(1), p + 4);
    qToLittleEndian(uint16_t(1), p + 10);
    qToLittleEndian(uint16_t(32), p + 12);
    qToLittleEndian(uint32_t(png.size()), p + 14);
    qToLittleEndian(uint32_t(22), p + 18);
    return icon + png;
}

QByteArray ReadAllOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MakeFifo(const QString& path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

struct TRow {
    const char* Name;                           // the file the user names
    std::function<bool(const QString&)> Make;   // makes it at that path
    const char* Refusal;                        // what the message says; nullptr: the picture loads
};

// Files in one folder beside secret.png, a picture in the colour no output may show.
class UntrustedInput : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(WriteFile(Path("secret.png"), Encode(Solid(20, 20, Secret), "png")));
        ASSERT_TRUE(MakeFifo(Path("pipe")));
        // A relative reference is looked up from the working folder.
        OldCurrent = QDir::currentPath();
        QDir::setCurrent(Dir.path());
    }
    void TearDown() override { QDir::setCurrent(OldCurrent); }

    QString Path(const QString& name) const { return Dir.filePath(name); }

    // Runs the command in the folder, as a web form's back end would.
    struct TRun {
        int ExitCode = -1;
        QString Stderr;
    };
    TRun RunVorlane(const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(Dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VORLANE_EXE), arguments);
        TRun run;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "vorlane did not finish: " << arguments.join(' ').toStdString();
            return run;
        }
        run.ExitCode = process.exitCode();
        run.Stderr = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QTemporaryDir Dir;
    QString OldCurrent;
};

void ExpectPeakUnderBudget(int who)
{
    rusage usage{};
    ASSERT_EQ(getrusage(who, &usage), 0);
    const int64_t margin = int64_t(256) << 20;
    EXPECT_LT(int64_t(usage.ru_maxrss) * 1024, Vorlane::MemoryBudgetBytes + margin)
        << (who == RUSAGE_SELF ? "this process" : "the command");
}

TEST_F(UntrustedInput, ARefusedFileEndsWithOneClearMessageAndLeavesWhatWasShown)
{
    const auto write = [](const QByteArray& bytes) { return [bytes](const QString& p) { return WriteFile(p, bytes); }; };
    const auto link = [](const char* target) { return [target](const QString& p) { return QFile::link(target, p); }; };
    const auto sparse = [](const QString& p) {
        QFile file(p);
        return file.open(QIODevice::WriteOnly) && file.resize(int64_t(3) << 30);
    };
    const QByteArray spaces(1 << 20, ' ');
    const TRow rows[] = {
        {"fifo.png", MakeFifo, "not a regular file"},
        {"zero.png", link("/dev/zero"), "not a regular file"},
        {"noise.jpg", link("/dev/urandom"), "not a regular file"},
        {"folder.png", [](const QString& p) { return QDir().mkdir(p); }, "not a regular file"},
        {"sparse.png", sparse, "too large"},
        {"sparse.svg", sparse, "too large"},
        // 300 MiB of comment: past what a document may inflate to.
        {"bomb.svgz", write(Gzip("<svg xmlns='http://www.w3.org/2000/svg'><!--") + Gzip(spaces, 300)), "too large"},
        {"cut.svgz", write(Gzip(SvgWithImage("#x")).left(30)), "damaged"},
        {"scans.jpg", write(JpegWithScans(1200)), "too many scans"},
        {"coefficients.jpg", write(ProgressiveJpegClaiming(16384)), "too large"},
        {"screen.gif", write(QByteArray("GIF89a\xff\xff\xff\xff\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;", 35)),
         "too large"},
        {"large.ico", write(IconHoldingPng(40000, 40000)), "too large"},
        // libtiff's own lines must not come before (or beside) the one message.
        {"cut.tif", write(Encode(Solid(8, 8, Blue), "tiff").left(60)), "damaged"},
    };
    ASSERT_TRUE(WriteFile(Path("out.png"), "what was there"));
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = Path(row.Name);
        ASSERT_TRUE(row.Make(path));

        QWidget parent;
        parent.resize(60, 50);
        auto* control = new TVorlane(&parent);
        control->SetBounds(0, 0, 40, 40);
        control->SetRotationAngle(30);
        GivePicture(*control, Gradient(9, 7));
        const TControlState before = TControlState::Of(*control);
        QString message;
        try {
            control->Picture()->LoadFromFile(path);
        } catch (const EInvalidGraphic& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(path)) << qPrintable(message);
        EXPECT_TRUE(message.contains(row.Refusal)) << qPrintable(message);
        EXPECT_TRUE(TControlState::Of(*control) == before);

        const TRun run = RunVorlane({"render", row.Name, "-o", "out.png"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Stderr.count('\n'), 1) << run.Stderr.toStdString();
        EXPECT_TRUE(run.Stderr.startsWith("vorlane: ")) << run.Stderr.toStdString();
        EXPECT_TRUE(run.Stderr.contains(row.Refusal)) << run.Stderr.toStdString();
        EXPECT_EQ(ReadAllOf(Path("out.png")), QByteArray("what was there"));
    }
    ExpectPeakUnderBudget(RUSAGE_SELF);
    ExpectPeakUnderBudget(RUSAGE_CHILDREN);
}

TEST_F(UntrustedInput, AnSvgIsDrawnFromItselfAloneWhateverItsImagesName)
{
    const QString secret = Path("secret.png");
    const struct {
        const char* Name;
        QByteArray Document;
    } rows[] = {
        {"relative.svg", SvgWithImage("secret.png")},
        {"absolute.svg", SvgWithImage(secret)},
        {"url.svg", SvgWithImage(QUrl::fromLocalFile(secret).toString())},
        {"svg2.svg", SvgWithImage("secret.png", "href")},
        {"prefix.svg", SvgWithImage("secret.png", "xmlns:x='http://www.w3.org/1999/xlink' x:href")},
        {"self.svg", SvgWithImage("self.svg")},
        {"fifo.svg", SvgWithImage(Path("pipe"))},
        {"fragment.svg", SvgWithImage("#secret.png")},
        {"zipped.svgz", Gzip(SvgWithImage("secret.png"))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(WriteFile(Path(row.Name), row.Document));

        QWidget parent;
        parent.resize(20, 20);
        auto* control = new TVorlane(&parent);
        control->SetBounds(0, 0, 20, 20);
        control->Picture()->LoadFromFile(Path(row.Name));
        ASSERT_EQ(control->SourceBuffer().Width(), 20);
        for (const uint32_t word : WordsOf(control->SourceBuffer()))
            ASSERT_EQ(word, 0xFFFF0000u) << "opaque blue, nothing of the referenced file";

        const TRun run = RunVorlane({"render", row.Name, "-o", "out.png"});
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
        const QImage out(Path("out.png"));
        ASSERT_EQ(out.size(), QSize(20, 20));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(out.pixel(x, y), Blue) << x << ", " << y;
    }
}

// A TIFF with a tag libtiff does not know: libtiff warns, the picture is fine, the run quiet.
TEST_F(UntrustedInput, ATiffThatDrawsLibtiffWarningsLoadsQuietly)
{
    QByteArray tiff = Encode(Solid(8, 8, Blue), "tiff");
    ASSERT_TRUE(tiff.startsWith("II"));
    auto* p = reinterpret_cast<uchar*>(tiff.data());
    const uint32_t directory = qFromLittleEndian<uint32_t>(p + 4);
    const uint16_t entries = qFromLittleEndian<uint16_t>(p + directory);
    qToLittleEndian(uint16_t(65000), p + directory + 2 + 12 * (entries - 1)); // an unknown private tag
    ASSERT_TRUE(WriteFile(Path("odd.tif"), tiff));
    const TRun run = RunVorlane({"render", "odd.tif", "-o", "out.png"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Stderr, QString());
    EXPECT_EQ(QImage(Path("out.png")).pixel(4, 4), Blue);
}

TEST_F(UntrustedInput, InlineImagesAndReferencesWithinTheDocumentStillDraw)
{
    const QByteArray red = Encode(Solid(20, 20, qRgb(255, 0, 0)), "png");
    const QByteArray inlineImage = SvgWithImage("data:image/png;base64," + QString::fromLatin1(red.toBase64()));
    const QByteArray use = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                           "width='20' height='20'><defs><rect id='r' width='20' height='20' fill='red'/></defs>"
                           "<use xlink:href='#r'/></svg>";
    for (const QByteArray& document : {inlineImage, use, Gzip(use)}) {
        TPicture picture;
        const QString path = Path(document.startsWith('\x1f') ? "kept.svgz" : "kept.svg");
        ASSERT_TRUE(WriteFile(path, document));
        picture.LoadFromFile(path);
        QImage drawn(20, 20, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        picture.Graphic()->Draw(painter, QRect(0, 0, 20, 20));
        painter.end();
        EXPECT_EQ(drawn.pixel(10, 10), qRgb(255, 0, 0)) << path.toStdString();
    }
}

TEST_F(UntrustedInput, PixelsAnRleBitmapLeavesUndefinedArePaletteEntryZero)
{
    ASSERT_TRUE(WriteFile(Path("rle.bmp"), RleBitmapEndingEarly()));
    const QRgb entry0 = qRgb(0, 255, 7), entry9 = qRgb(9, 246, 7);
    TPicture picture;
    picture.LoadFromFile(Path("rle.bmp"));
    QImage drawn(16, 16, QImage::Format_RGB32);
    QPainter painter(&drawn);
    picture.Graphic()->Draw(painter, QRect(0, 0, 16, 16));
    painter.end();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(drawn.pixel(x, y), y == 15 && x < 5 ? entry9 : entry0) << x << ", " << y;
}

} // namespace

namespace {

// A process limit leaves the command fewer threads than it would start: it runs on what it
// gets. The limit holds for a user other than root and counts all that user's threads, so the
// command runs as a user of its own that nothing else runs as (another run of this test
// included).
TEST(UntrustedLimits, A4000x3000PictureRendersUnderEveryThreadLimit)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user under a process limit";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString in = dir.filePath("photo.bmp");
    ASSERT_TRUE(WriteFile(in, Encode(Gradient(4000, 3000), "bmp")));
    const uid_t user = uid_t(60000 + getpid() % 5000);
    const QString command = CommandForAnyUser(dir.path());
    ASSERT_FALSE(command.isEmpty());
    const QByteArray exe = QFile::encodeName(command), libraries = QFile::encodeName(dir.path() + "/bin");
    QByteArray first;
    for (const int limit : {1, 2, 3, 5, 9, 17, 28}) {
        SCOPED_TRACE(limit);
        const QString out = dir.filePath(QStringLiteral("out%1.png").arg(limit));
        const pid_t child = fork();
        if (child == 0) {
            const rlimit threads{rlim_t(limit), rlim_t(limit)};
            if (setgid(user) != 0 || setuid(user) != 0 || setrlimit(RLIMIT_NPROC, &threads) != 0)
                _exit(126);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("LD_LIBRARY_PATH", libraries.constData(), 1);
            // The leak check of a sanitized build stops the program from a thread of its own at
            // exit, which a limit of one refuses.
            if (const char* asan = getenv("ASAN_OPTIONS"); asan && limit == 1)
                setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
            if (access(exe.constData(), X_OK) != 0)
                _exit(125);
            const QByteArray input = QFile::encodeName(in), output = QFile::encodeName(out);
            execl(exe.constData(), exe.constData(), "render", input.constData(), "-o", output.constData(), "--angle", "30",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        pid_t done = 0;
        for (int waited = 0; waited < 1200 && (done = waitpid(child, &status, WNOHANG)) == 0; ++waited)
            usleep(100000);
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "still running after two minutes";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 125)
            GTEST_SKIP() << "another user cannot enter " << qPrintable(dir.path())
                         << "; set TMPDIR to a folder every user may enter";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // Every limit gives the same pixels.
        const QByteArray pixels = ReadAllOf(out);
        EXPECT_FALSE(pixels.isEmpty());
        if (first.isEmpty())
            first = pixels;
        EXPECT_EQ(pixels, first);
    }
}

TEST(UntrustedLimits, TheKernelThreadsFollowTheCoresTheProcessMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one core only";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    Vorlane::SetKernelThreadCount(0); // every core: the ones this process may use
    const int counted = Vorlane::KernelThreadCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    Vorlane::SetKernelThreadCount(0);
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(Vorlane::KernelThreadCount(), CPU_COUNT(&all));
}

} // namespace
