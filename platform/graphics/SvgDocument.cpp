#include "SvgDocument.h"

#include "DrawingCost.h"
#include "Exception.h"
#include "Graphic.h"
#include "ImageDecoder.h"
#include "PngDecoder.h"
#include "TimedDrawing.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

#include <zlib.h>

namespace Vorlane {

namespace {

// What a document and every document nested in it have taken so far.
struct TShared {
    int64_t InlineBytes = 0; // decoded pixels of inline images, and the text of nested documents
    int64_t Elements = 0;
    int64_t Points = 0;
};

bool IsGzip(const QByteArray& data)
{
    return data.size() >= 2 && uchar(data[0]) == 0x1F && uchar(data[1]) == 0x8B;
}

[[noreturn]] void ThrowTooLarge(const QString& fileName, const QString& what, int64_t limit)
{
    throw EInvalidGraphic(
        QStringLiteral("Picture file \"%1\" is too large: %2 more than %3 MiB").arg(fileName, what).arg(limit >> 20));
}

// Inflates in steps and stops as soon as the output would pass the limit, so a small file
// that claims gigabytes costs at most the limit. The message names `what` passes `shownLimit`.
QByteArray Inflate(const QByteArray& data, const QString& fileName, qsizetype limit, const QString& what,
                   int64_t shownLimit)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) // 16: a gzip wrapper
        throw EInvalidGraphic(QStringLiteral("Not enough memory for picture file \"%1\"").arg(fileName));
    struct TEnd {
        z_stream* Stream;
        ~TEnd() { inflateEnd(Stream); }
    } end{&stream};

    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[1 << 16];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            ThrowDamaged(fileName, QStringLiteral("the compressed document is corrupt"));
        const qsizetype produced = qsizetype(sizeof chunk - stream.avail_out);
        if (out.size() + produced > limit)
            ThrowTooLarge(fileName, what, shownLimit);
        out.append(chunk, produced);
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0)
                return out;
            inflateReset(&stream); // gzip allows several members, read as one
            continue;
        }
        if (produced == 0) // no progress with room to write: the input ended early
            ThrowDamaged(fileName, QStringLiteral("the compressed document ends early"));
    }
}

bool IsReference(QStringView attributeName)
{
    // Namespaces are not resolved here, so the attribute comes as "href", "xlink:href" or
    // under whatever prefix the document binds.
    return attributeName == u"href" || attributeName.endsWith(u":href");
}

bool IsInline(QStringView reference)
{
    return reference.trimmed().startsWith(u"data:", Qt::CaseInsensitive);
}

bool IsFragment(QStringView reference)
{
    return reference.trimmed().startsWith(u'#');
}

bool IsNamed(QStringView name, QStringView local)
{
    return name == local
        || (name.endsWith(local) && name.size() > local.size() && name[name.size() - local.size() - 1] == u':');
}

// The numbers in a list of coordinates or path data ("1.5.5-2e3" holds three), each counted
// where it begins; a point is a pair of them.
int64_t PointsIn(QStringView text)
{
    int64_t numbers = 0;
    bool inNumber = false, point = false, exponent = false;
    QChar before;
    for (const QChar c : text) {
        if (c.isDigit()) {
            if (!inNumber) {
                ++numbers;
                inNumber = true;
                point = exponent = false;
            }
        } else if (c == u'.') {
            if (!inNumber || point || exponent) {
                ++numbers;
                inNumber = true;
                exponent = false;
            }
            point = true;
        } else if ((c == u'e' || c == u'E') && inNumber && !exponent) {
            exponent = true;
        } else if (!((c == u'-' || c == u'+') && inNumber && (before == u'e' || before == u'E'))) {
            inNumber = false;
        }
        before = c;
    }
    return (numbers + 1) / 2;
}

struct TCost {
    int64_t Elements = 0;
    int64_t Points = 0;

    // Saturates far above every limit, so no count of a hostile document overflows.
    TCost& operator+=(const TCost& other)
    {
        constexpr int64_t Cap = int64_t(1) << 52;
        Elements = std::min(Elements + other.Elements, Cap);
        Points = std::min(Points + other.Points, Cap);
        return *this;
    }
};

// What drawing the document costs, gathered element by element while it is copied; then
// counted with every <use> drawing what it refers to, as often as it is drawn.
class TDrawingCost
{
public:
    TDrawingCost() { FOpen.emplace_back(); }

    void Open(QStringView id, QStringView useTarget)
    {
        TOpen element;
        element.Own.Elements = 1;
        element.Id = id.toString();
        element.UseTarget = useTarget.toString();
        FOpen.push_back(std::move(element));
    }
    void AddPoints(int64_t points) { FOpen.back().Own.Points += points; }
    void Close()
    {
        TOpen element = std::move(FOpen.back());
        FOpen.pop_back();
        TOpen& parent = FOpen.back();
        // Only what may be drawn more than once needs a place of its own.
        if (element.Id.isEmpty() && element.UseTarget.isEmpty()) {
            parent.Own += element.Own;
            parent.Parts.insert(parent.Parts.end(), element.Parts.begin(), element.Parts.end());
            return;
        }
        const int index = int(FParts.size());
        FParts.push_back({element.Own, std::move(element.Parts), std::move(element.UseTarget)});
        if (!element.Id.isEmpty())
            FIds[element.Id].push_back(index);
        parent.Parts.push_back(index);
    }

    // The whole document's cost.
    TCost Total()
    {
        TCost total = FOpen.front().Own;
        std::vector<TCost> cost(FParts.size());
        std::vector<uint8_t> state(FParts.size(), 0); // 0 not yet, 1 under way, 2 counted
        for (const int part : FOpen.front().Parts) {
            Count(part, cost, state);
            total += cost[size_t(part)];
        }
        return total;
    }

private:
    struct TOpen {
        TCost Own;              // the element and the elements in it without a place of their own
        std::vector<int> Parts; // indices into FParts of the others
        QString Id;
        QString UseTarget;
    };
    struct TPart {
        TCost Own;
        std::vector<int> Parts;
        QString UseTarget;
    };

    // What part refers to: the parts in it, then what its <use> draws (every element with that
    // id: the document may give one id twice).
    const std::vector<int>* Targets(const TPart& part) const
    {
        if (part.UseTarget.isEmpty())
            return nullptr;
        const auto found = FIds.constFind(part.UseTarget);
        return found == FIds.constEnd() ? nullptr : &found.value();
    }

    // Depth first without recursion: a document may nest deeper than a thread's stack.
    void Count(int first, std::vector<TCost>& cost, std::vector<uint8_t>& state) const
    {
        if (state[size_t(first)] == 2)
            return;
        std::vector<std::pair<int, size_t>> pending{{first, 0}};
        state[size_t(first)] = 1;
        while (!pending.empty()) {
            const int index = pending.back().first;
            const size_t next = pending.back().second++;
            const TPart& part = FParts[size_t(index)];
            const std::vector<int>* targets = Targets(part);
            const size_t count = part.Parts.size() + (targets ? targets->size() : 0);
            if (next < count) {
                const int dependency
                    = next < part.Parts.size() ? part.Parts[next] : (*targets)[next - part.Parts.size()];
                // A <use> that would draw itself or what holds it: the renderer breaks the loop
                // and draws nothing for it, so it costs nothing more.
                if (state[size_t(dependency)] == 0) {
                    state[size_t(dependency)] = 1;
                    pending.emplace_back(dependency, 0);
                }
                continue;
            }
            TCost total = part.Own;
            for (const int inner : part.Parts)
                total += cost[size_t(inner)];
            TCost drawn; // of several elements with the id, the costliest
            if (targets)
                for (const int target : *targets)
                    if (cost[size_t(target)].Elements + cost[size_t(target)].Points > drawn.Elements + drawn.Points)
                        drawn = cost[size_t(target)];
            total += drawn;
            cost[size_t(index)] = total;
            state[size_t(index)] = 2;
            pending.pop_back();
        }
    }

    std::vector<TOpen> FOpen; // the document's pseudo-element, then the open elements
    std::vector<TPart> FParts;
    QHash<QString, std::vector<int>> FIds;
};

QString FragmentId(QStringView reference)
{
    const QStringView trimmed = reference.trimmed();
    return trimmed.startsWith(u'#') ? trimmed.mid(1).toString() : QString();
}

// Copies one document, without what refers outside it and with its inline images decoded
// here; the copy is what the renderer gets.
class TFilter
{
public:
    TFilter(const QString& fileName, TShared& shared, int depth) : FFileName(fileName), FShared(shared), FDepth(depth)
    {
    }

    QByteArray Run(const QByteArray& data)
    {
        if (FDepth == 0) {
            if (IsGzip(data))
                return Copy(Inflate(data, FFileName, MaxSvgDocumentBytes,
                                    QStringLiteral("the compressed document inflates to"), MaxSvgDocumentBytes));
            if (data.size() > MaxSvgDocumentBytes)
                ThrowTooLarge(FFileName, QStringLiteral("the document holds"), MaxSvgDocumentBytes);
            return Copy(data);
        }
        // The text of a nested document shares the inline images' part of the budget.
        const qsizetype left = qsizetype(std::max<int64_t>(MaxSvgInlineBytes - FShared.InlineBytes, 0));
        const QString what = QStringLiteral("the document's inline images and documents take");
        const QByteArray document = IsGzip(data) ? Inflate(data, FFileName, left, what, MaxSvgInlineBytes) : data;
        if (document.size() > left)
            ThrowTooLarge(FFileName, what, MaxSvgInlineBytes);
        FShared.InlineBytes += document.size();
        return Copy(document);
    }

private:
    QByteArray Copy(const QByteArray& document);
    void CopyElement(const QXmlStreamReader& reader, QXmlStreamWriter& writer, bool& skip);
    QString InlineImage(QStringView reference, qint64 line);
    QImage DecodeInline(const QByteArray& bytes, const QString& name);
    QImage DrawNested(const QByteArray& bytes, const QString& name);
    void Count(int64_t elements, int64_t points);

    QString FFileName;
    TShared& FShared;
    int FDepth;
    TDrawingCost FCost;
    TCost FAsRead; // this document's elements and points, each counted once
};

[[noreturn]] void ThrowTooCostly(const QString& fileName, const char* what, int64_t limit)
{
    throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is too costly to draw: more than %2 %3, with every "
                                         "<use> counted as often as it is drawn")
                              .arg(fileName)
                              .arg(limit)
                              .arg(QLatin1String(what)));
}

// Counted as the document is read too, so a document of many plain elements stops at once.
void TFilter::Count(int64_t elements, int64_t points)
{
    FShared.Elements += elements;
    FShared.Points += points;
    if (FShared.Elements > MaxSvgElements)
        ThrowTooCostly(FFileName, "elements", MaxSvgElements);
    if (FShared.Points > MaxSvgPathPoints)
        ThrowTooCostly(FFileName, "path points", MaxSvgPathPoints);
}

// Copies the document token by token. Entities are expanded by the reader, so the copy needs
// no DTD; processing instructions (a style sheet's address among them) and comments are left
// out.
QByteArray TFilter::Copy(const QByteArray& document)
{
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false); // xmlns attributes come through as they are written
    QByteArray out;
    out.reserve(document.size());
    QXmlStreamWriter writer(&out);
    int skipping = 0; // depth inside a dropped element
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument: writer.writeStartDocument(); break;
        case QXmlStreamReader::EndDocument: writer.writeEndDocument(); break;
        case QXmlStreamReader::StartElement: {
            bool skip = skipping > 0;
            if (!skip)
                CopyElement(reader, writer, skip);
            if (skip)
                ++skipping;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (skipping > 0) {
                --skipping;
            } else {
                writer.writeEndElement();
                FCost.Close();
            }
            break;
        case QXmlStreamReader::Characters:
            if (skipping == 0) {
                if (reader.isCDATA())
                    writer.writeCDATA(reader.text().toString());
                else
                    writer.writeCharacters(reader.text().toString());
            }
            break;
        default: // DTD, entity references left unresolved, comments, processing instructions
            break;
        }
    }
    if (reader.hasError())
        ThrowDamaged(FFileName,
                     QStringLiteral("not a valid SVG document (line %1: %2)")
                         .arg(reader.lineNumber())
                         .arg(reader.errorString()));
    // Now with every <use> drawing what it refers to, in place of the counts as read.
    const TCost total = FCost.Total();
    FShared.Elements -= FAsRead.Elements;
    FShared.Points -= FAsRead.Points;
    Count(total.Elements, total.Points);
    return out;
}

// Writes the element that starts at the reader, unless it is to be left out with all it holds
// (skip). The renderer loads an <image> from its reference, whatever it names (for it "#x" is a
// file name too), so an image is kept only with inline data, which it gets decoded here. Every
// other element keeps its references to fragments of the document (<use>, gradients) and loses
// the others, so what it draws itself stays (the content of a link, for one).
void TFilter::CopyElement(const QXmlStreamReader& reader, QXmlStreamWriter& writer, bool& skip)
{
    const bool image = IsNamed(reader.name(), u"image");
    const bool use = IsNamed(reader.name(), u"use");
    QXmlStreamAttributes kept;
    QStringView id;
    QString useTarget;
    int64_t points = 0;
    const QXmlStreamAttributes attributes = reader.attributes(); // id views into it
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        const QStringView value = attribute.value();
        if (name == u"id" || (name == u"xml:id" && id.isEmpty()))
            id = value;
        if (name == u"d" || name == u"points")
            points += PointsIn(value);
        if (!IsReference(name)) {
            kept.append(attribute);
        } else if (image) {
            if (!IsInline(value)) {
                skip = true;
                return;
            }
            const QString decoded = InlineImage(value, reader.lineNumber());
            if (decoded.isEmpty()) {
                skip = true;
                return;
            }
            kept.append(name.toString(), decoded);
        } else if (IsFragment(value)) {
            kept.append(attribute);
            if (use)
                useTarget = FragmentId(value);
        }
    }
    Count(1, points);
    FAsRead += TCost{1, points};
    FCost.Open(id, useTarget);
    FCost.AddPoints(points);
    writer.writeStartElement(reader.qualifiedName().toString());
    writer.writeAttributes(kept);
}

// A failure of an inline image itself, as against a limit it passed.
bool IsDamage(const EInvalidGraphic& error, const QString& name)
{
    return error.Message().startsWith(QStringLiteral("Picture file \"%1\" is damaged:").arg(name));
}

// The inline image as the renderer gets it (a PNG, in a data: reference), or empty when it is
// to be left out. The renderer takes what follows the last "base64," as the file.
QString TFilter::InlineImage(QStringView reference, qint64 line)
{
    const qsizetype at = reference.lastIndexOf(u"base64,");
    if (at < 0)
        return QString();
    const QString name = QStringLiteral("%1 (inline image, line %2)").arg(FFileName).arg(line);
    QImage image;
    try {
        const QByteArray bytes = QByteArray::fromBase64(reference.mid(at + 7).toLatin1());
        image = IsSvgData(bytes) ? DrawNested(bytes, name) : DecodeInline(bytes, name);
    } catch (const EInvalidGraphic& e) {
        if (!IsDamage(e, name))
            throw;
    }
    if (image.isNull())
        return QString();
    const QByteArray png = EncodeQuickPng(image);
    if (png.isEmpty())
        throw EInvalidGraphic(QStringLiteral("Not enough memory for picture file \"%1\"").arg(name));
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QImage TFilter::DecodeInline(const QByteArray& bytes, const QString& name)
{
    QImage image;
    {
        TPictureAllowance allowance(MaxSvgInlineBytes - FShared.InlineBytes, "a document's inline images");
        image = DecodeRaster(bytes, name, nullptr).Image;
    }
    FShared.InlineBytes += int64_t(image.width()) * image.height() * 4;
    return image;
}

// A document in an inline image is drawn as the renderer would draw it (at its own size, on
// transparency), from what this filter leaves of it.
QImage TFilter::DrawNested(const QByteArray& bytes, const QString& name)
{
    if (FDepth >= MaxSvgNesting)
        throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is too deeply nested: documents in inline images "
                                             "may be %2 deep")
                                  .arg(name)
                                  .arg(MaxSvgNesting));
    const QByteArray document = TFilter(name, FShared, FDepth + 1).Run(bytes);
    QSvgRenderer renderer;
    {
        TAllocationLimit limit;
        if (!renderer.load(document) || !renderer.isValid())
            ThrowDamaged(name, QStringLiteral("not a valid SVG document"));
    }
    const QSize size = renderer.defaultSize();
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    CheckDashes(renderer, size, name);
    QImage image;
    {
        TPictureAllowance allowance(MaxSvgInlineBytes - FShared.InlineBytes, "a document's inline images");
        CheckPictureSize(name, size.width(), size.height());
        image = AllocatePicture(name, size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
    }
    FShared.InlineBytes += int64_t(size.width()) * size.height() * 4;
    QPainter painter(&image);
    const std::chrono::milliseconds time = SvgDrawingTime();
    if (!RenderBefore(renderer, painter, QRectF(image.rect()), std::chrono::steady_clock::now() + time))
        ThrowTooLongToDraw(name, time);
    painter.end();
    return image;
}

} // namespace

bool IsSvgData(const QByteArray& start)
{
    if (IsGzip(start))
        return true;
    qsizetype i = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // UTF-16, either order: the reader reads it as well.
    if (start.startsWith("\xFF\xFE<") || start.startsWith("\xFE\xFF\0<"))
        return true;
    while (i < start.size() && (start[i] == ' ' || start[i] == '\t' || start[i] == '\r' || start[i] == '\n'))
        ++i;
    return i < start.size() && start[i] == '<';
}

QByteArray SelfContainedSvg(const QByteArray& data, const QString& fileName)
{
    TShared shared;
    return TFilter(fileName, shared, 0).Run(data);
}

void CheckDashes(QSvgRenderer& renderer, const QSize& size, const QString& fileName)
{
    if (DashSegments(renderer, size) > MaxSvgDashSegments)
        ThrowTooCostly(fileName, "dash segments", MaxSvgDashSegments);
}

} // namespace Vorlane
