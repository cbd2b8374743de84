#include "SvgDocument.h"

#include "Exception.h"
#include "Graphic.h"
#include "ImageDecoder.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

namespace Vorlane {

namespace {

// The text, its filtered copy and the renderer's tree built from it are all held at once, so
// the text gets a quarter of the budget.
constexpr qsizetype MaxDocumentBytes = qsizetype(MaxDecodedBytes / 4);

bool IsGzip(const QByteArray& data)
{
    return data.size() >= 2 && uchar(data[0]) == 0x1F && uchar(data[1]) == 0x8B;
}

[[noreturn]] void ThrowTooLarge(const QString& fileName, const QString& what)
{
    throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is too large: %2 more than %3 MiB")
                              .arg(fileName, what)
                              .arg(MaxDocumentBytes >> 20));
}

// Inflates in steps and stops as soon as the output would pass the budget, so a small file
// that claims gigabytes costs at most the budget.
QByteArray Inflate(const QByteArray& data, const QString& fileName)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) // 16: a gzip wrapper
        throw EInvalidGraphic(QStringLiteral("Not enough memory for picture file \"%1\"").arg(fileName));
    struct TEnd
    {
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
        if (out.size() + produced > MaxDocumentBytes)
            ThrowTooLarge(fileName, QStringLiteral("the compressed document inflates to"));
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

// The renderer loads an <image> from its reference, whatever it names (for it "#x" is a file
// name too): one that is not inline data is dropped with all it holds.
bool IsOutsideImage(const QXmlStreamReader& reader)
{
    const QStringView name = reader.name();
    if (name != u"image" && !name.endsWith(u":image"))
        return false;
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        if (IsReference(attribute.name()) && !IsInline(attribute.value()))
            return true;
    return false;
}

// Every other element keeps its references to fragments of the document (<use>, gradients)
// and loses the others, so what it draws itself stays (the content of a link, for one).
QXmlStreamAttributes InsideAttributes(const QXmlStreamReader& reader)
{
    QXmlStreamAttributes kept;
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        if (!IsReference(attribute.name()) || IsInline(attribute.value()) || IsFragment(attribute.value()))
            kept.append(attribute);
    return kept;
}

// Copies the document token by token, without what refers outside it. Entities are expanded by
// the reader, so the copy needs no DTD; processing instructions (a style sheet's address among
// them) and comments are left out.
QByteArray WithoutOutsideReferences(const QByteArray& document, const QString& fileName)
{
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false); // xmlns attributes come through as they are written
    QByteArray out;
    out.reserve(document.size());
    QXmlStreamWriter writer(&out);
    int skipping = 0; // depth inside a dropped element
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        case QXmlStreamReader::StartElement:
            if (skipping > 0 || IsOutsideImage(reader)) {
                ++skipping;
                break;
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            writer.writeAttributes(InsideAttributes(reader));
            break;
        case QXmlStreamReader::EndElement:
            if (skipping > 0)
                --skipping;
            else
                writer.writeEndElement();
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
        ThrowDamaged(fileName, QStringLiteral("not a valid SVG document (line %1: %2)")
                                   .arg(reader.lineNumber())
                                   .arg(reader.errorString()));
    return out;
}

} // namespace

QByteArray SelfContainedSvg(const QByteArray& data, const QString& fileName)
{
    if (IsGzip(data))
        return WithoutOutsideReferences(Inflate(data, fileName), fileName);
    if (data.size() > MaxDocumentBytes)
        ThrowTooLarge(fileName, QStringLiteral("the document holds"));
    return WithoutOutsideReferences(data, fileName);
}

} // namespace Vorlane
