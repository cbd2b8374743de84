#include "PngOutput.h"

#include "Parallel.h"

#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VorlaneCli {

namespace {

// The PNG is put together here rather than by libpng, so that its pixel rows can be deflated on
// several threads: each piece of rows is a raw deflate stream ended on a byte boundary (a sync
// flush), so the pieces joined are one stream, and adler32_combine joins their checksums. Rows
// are filtered with Sub, zlib runs at its fastest level: speed over size.
struct TPiece {
    int FirstRow = 0, EndRow = 0;
    bool Last = false;
    std::vector<unsigned char> Deflated;
    uLong Adler = 1;
    uLong Length = 0; // bytes before deflating, for joining the checksums
    bool Failed = false;
};

void DeflatePiece(const QImage& image, int bytesPerPixel, TPiece& piece)
{
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        piece.Failed = true;
        return;
    }
    const size_t rowBytes = size_t(image.width()) * size_t(bytesPerPixel);
    std::vector<unsigned char> filtered(1 + rowBytes);
    filtered[0] = 1; // Sub: each byte less the byte of the pixel to its left
    // An RGB32 row (words 0xffRRGGBB) is taken to red, green, blue here, not by Qt's conversion,
    // which runs on threads of its own and waits for them even where none can be started.
    const bool words = image.format() == QImage::Format_RGB32;
    std::vector<unsigned char> rgb(words ? rowBytes : 0);
    unsigned char chunk[1 << 16];
    for (int row = piece.FirstRow; row < piece.EndRow; ++row) {
        const uchar* bytes = image.constScanLine(row);
        if (words) {
            const auto* pixels = reinterpret_cast<const QRgb*>(bytes);
            for (int x = 0; x < image.width(); ++x) {
                rgb[3 * size_t(x)] = uchar(qRed(pixels[x]));
                rgb[3 * size_t(x) + 1] = uchar(qGreen(pixels[x]));
                rgb[3 * size_t(x) + 2] = uchar(qBlue(pixels[x]));
            }
            bytes = rgb.data();
        }
        for (size_t i = 0; i < rowBytes; ++i)
            filtered[1 + i] = uchar(bytes[i] - (i >= size_t(bytesPerPixel) ? bytes[i - size_t(bytesPerPixel)] : 0));
        piece.Adler = adler32(piece.Adler, filtered.data(), uInt(filtered.size()));
        piece.Length += uLong(filtered.size());
        stream.next_in = filtered.data();
        stream.avail_in = uInt(filtered.size());
        const bool end = row + 1 == piece.EndRow;
        const int flush = !end ? Z_NO_FLUSH : piece.Last ? Z_FINISH : Z_SYNC_FLUSH;
        do {
            stream.next_out = chunk;
            stream.avail_out = sizeof chunk;
            if (deflate(&stream, flush) == Z_STREAM_ERROR) {
                piece.Failed = true;
                break;
            }
            piece.Deflated.insert(piece.Deflated.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
}

// The rows' zlib stream: header, the pieces deflated side by side, the checksum.
bool DeflateRows(const QImage& image, int bytesPerPixel, QByteArray& stream)
{
    const int height = image.height();
    // As many pieces as the pixel kernels may use threads (the cores the process may run on),
    // up to 8: past that the writing, not the compressing, takes the time.
    const int threads = std::clamp(Vorlane::KernelThreadCount(), 1, 8);
    const int count = std::max(1, std::min(threads, height / 64));
    std::vector<TPiece> pieces(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        pieces[size_t(i)].FirstRow = int(int64_t(height) * i / count);
        pieces[size_t(i)].EndRow = int(int64_t(height) * (i + 1) / count);
        pieces[size_t(i)].Last = i + 1 == count;
    }
    // On the kernel threads, which run a piece inline where the system gives no thread.
    Vorlane::RunInPieces(count, 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            TPiece& piece = pieces[size_t(i)];
            try {
                DeflatePiece(image, bytesPerPixel, piece);
            } catch (const std::bad_alloc&) {
                piece.Failed = true;
            }
        }
    });

    uLong adler = 1;
    size_t size = 6;
    for (const TPiece& piece : pieces) {
        if (piece.Failed)
            return false;
        adler = adler32_combine(adler, piece.Adler, z_off_t(piece.Length));
        size += piece.Deflated.size();
    }
    stream.clear();
    stream.reserve(qsizetype(size));
    stream.append("\x78\x01", 2); // deflate, 32 KiB window, fastest level
    for (const TPiece& piece : pieces)
        stream.append(reinterpret_cast<const char*>(piece.Deflated.data()), qsizetype(piece.Deflated.size()));
    uchar checksum[4];
    qToBigEndian(uint32_t(adler), checksum);
    stream.append(reinterpret_cast<const char*>(checksum), 4);
    return true;
}

// Writes everything or names why not: the system's reason (a full disk), which QSaveFile gives
// only as "Unknown error".
bool WriteAll(QIODevice& device, const char* data, qsizetype size, QString& reason)
{
    errno = 0;
    if (device.write(data, size) == size)
        return true;
    reason = errno != 0 ? qt_error_string(errno) : device.errorString();
    return false;
}

bool WriteChunk(QIODevice& device, const char* type, const char* data, qsizetype size, QString& reason)
{
    uchar head[8];
    qToBigEndian(uint32_t(size), head);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) // crc32() of no buffer starts over
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(size));
    uchar tail[4];
    qToBigEndian(uint32_t(crc), tail);
    return WriteAll(device, reinterpret_cast<const char*>(head), 8, reason)
        && (size == 0 || WriteAll(device, data, size, reason))
        && WriteAll(device, reinterpret_cast<const char*>(tail), 4, reason);
}

bool Encode(const QImage& image, QIODevice& device, QString& reason)
{
    const bool alpha = image.format() == QImage::Format_RGBA8888;
    QByteArray stream;
    if (!DeflateRows(image, alpha ? 4 : 3, stream)) {
        reason = QStringLiteral("not enough memory to compress the picture");
        return false;
    }
    uchar header[13];
    qToBigEndian(uint32_t(image.width()), header);
    qToBigEndian(uint32_t(image.height()), header + 4);
    header[8] = 8;                            // bits a channel
    header[9] = alpha ? 6 : 2;                // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, not interlaced
    if (!WriteAll(device, "\x89PNG\r\n\x1a\n", 8, reason)
        || !WriteChunk(device, "IHDR", reinterpret_cast<const char*>(header), 13, reason))
        return false;
    const qsizetype chunkSize = qsizetype(1) << 20;
    for (qsizetype at = 0; at < stream.size(); at += chunkSize)
        if (!WriteChunk(device, "IDAT", stream.constData() + at, std::min(chunkSize, stream.size() - at), reason))
            return false;
    return WriteChunk(device, "IEND", nullptr, 0, reason);
}

} // namespace

PngOutput::PngOutput(const QString& path) : FPath(path)
{
}

PngOutput::~PngOutput()
{
    Discard();
    if (FFolder >= 0)
        ::close(FFolder);
}

QString PngOutput::Failure(const QString& reason) const
{
    return QStringLiteral("cannot write %1: %2")
        .arg(ToStandardOutput() ? QStringLiteral("to standard output") : FPath, reason);
}

namespace {

QString SystemReason()
{
    return qt_error_string(errno);
}

// The folder part and the last part of a path: "a/b" gives "a" and "b", "b" gives "." and
// "b", "/b" gives "/" and "b". A path that ends in a slash names a folder, no file.
bool SplitPath(const QByteArray& path, QByteArray& folder, QByteArray& name)
{
    if (path.isEmpty() || path.endsWith('/'))
        return false;
    const qsizetype slash = path.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    name = path.mid(slash + 1);
    return name != "." && name != "..";
}

} // namespace

bool PngOutput::Open(QString& error)
{
    if (ToStandardOutput()) {
        if (FFile.open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return true;
        error = Failure(FFile.errorString());
        return false;
    }
    QByteArray folder;
    if (!SplitPath(QFile::encodeName(FPath), folder, FName)) {
        error = Failure(QStringLiteral("not a regular file"));
        return false;
    }
    FFolder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFolder < 0) {
        error = Failure(SystemReason());
        return false;
    }
    // What is there now, the name itself and not what a link there names. The file put in
    // place is a new regular file: a FIFO or a device would be replaced by one, which is never
    // what naming it meant.
    struct stat status {
    };
    if (::fstatat(FFolder, FName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
            error = Failure(QStringLiteral("not a regular file"));
            return false;
        }
        FExisted = true;
        FRegular = S_ISREG(status.st_mode);
        FDevice = status.st_dev;
        FInode = status.st_ino;
        FMode = status.st_mode & 07777;
        FOwner = status.st_uid;
        FGroup = status.st_gid;
    } else if (errno != ENOENT) {
        error = Failure(SystemReason());
        return false;
    }
    QString reason;
    if (!CreateTemporary(reason)) {
        error = Failure(reason);
        return false;
    }
    return true;
}

bool PngOutput::CreateTemporary(QString& reason)
{
    // Readable by nobody else while it is written; given its mode when it is put in place.
    for (int attempt = 0; attempt < 100; ++attempt) {
        FTemporaryName = ".vorlane-" + QByteArray::number(quint64(::getpid())) + "-"
            + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
        FDescriptor
            = ::openat(FFolder, FTemporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FDescriptor >= 0)
            break;
        if (errno != EEXIST) {
            reason = SystemReason();
            return false;
        }
    }
    if (FDescriptor < 0) {
        reason = SystemReason();
        return false;
    }
    // Unbuffered: the encoder writes large blocks itself, and a write that fails (a full disk)
    // then fails at once with the system's reason instead of an unnamed one at the commit.
    if (!FFile.open(FDescriptor, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        reason = FFile.errorString();
        Discard();
        return false;
    }
    return true;
}

void PngOutput::Discard()
{
    if (FFile.isOpen())
        FFile.close();
    if (FDescriptor >= 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
        ::unlinkat(FFolder, FTemporaryName.constData(), 0);
    }
}

// The mode a new file gets from the process's mask, or the replaced file's mode and owner. An
// owner this process may not give (another user's file, as a user who is not root) stays its
// own; the group is kept where the owner is.
bool PngOutput::PutInPlace(QString& reason)
{
    mode_t mode = FMode;
    if (!FRegular) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (FRegular && ::fchown(FDescriptor, FOwner, FGroup) != 0)
        (void)::fchown(FDescriptor, uid_t(-1), FGroup);
    if (::fchmod(FDescriptor, mode) != 0 || ::fsync(FDescriptor) != 0) {
        reason = SystemReason();
        return false;
    }
    // Swapped rather than renamed over, so that what is taken away can be checked to be what
    // was looked at: a name changed in between (a FIFO put there) is swapped back, not lost.
    const int flags = FExisted ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(FFolder, FTemporaryName.constData(), FFolder, FName.constData(), flags) != 0) {
        if (errno == EEXIST) {
            reason = QStringLiteral("a file appeared at the path while the picture was made");
            return false;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            reason = SystemReason();
            return false;
        }
        // A file system that cannot swap: a plain rename after one more look.
        struct stat now {
        };
        const bool same = ::fstatat(FFolder, FName.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            ? FExisted && now.st_dev == FDevice && now.st_ino == FInode
            : !FExisted && errno == ENOENT;
        if (!same) {
            reason = QStringLiteral("the path changed while the picture was made");
            return false;
        }
        if (::renameat(FFolder, FTemporaryName.constData(), FFolder, FName.constData()) != 0) {
            reason = SystemReason();
            return false;
        }
        ::close(FDescriptor);
        FDescriptor = -1;
        return true;
    }
    ::close(FDescriptor);
    FDescriptor = -1;
    if (!FExisted)
        return true;
    // The temporary name now holds what was at the path.
    struct stat taken {
    };
    const bool same = ::fstatat(FFolder, FTemporaryName.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0
        && taken.st_dev == FDevice && taken.st_ino == FInode;
    if (!same) {
        // Only once it is back at the path is the temporary name ours again to remove.
        if (::renameat2(FFolder, FTemporaryName.constData(), FFolder, FName.constData(), RENAME_EXCHANGE) == 0)
            ::unlinkat(FFolder, FTemporaryName.constData(), 0);
        reason = QStringLiteral("the path changed while the picture was made");
        return false;
    }
    ::unlinkat(FFolder, FTemporaryName.constData(), 0);
    return true;
}

bool PngOutput::Commit(const QImage& image, QString& error)
{
    QString reason;
    if (ToStandardOutput()) {
        if (!Encode(image, FFile, reason) || !FFile.flush()) {
            error = Failure(reason.isEmpty() ? FFile.errorString() : reason);
            return false;
        }
        return true;
    }
    if (FDescriptor < 0) {
        error = Failure(QStringLiteral("the output was not opened"));
        return false;
    }
    const bool encoded = Encode(image, FFile, reason);
    FFile.close(); // the descriptor stays open: it is put in place below
    if (!encoded || !PutInPlace(reason)) {
        error = Failure(reason);
        Discard();
        return false;
    }
    return true;
}

} // namespace VorlaneCli
