#include "notes/outsidetext.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

// The encoding a text/plain type names: "" for bare text/plain, nothing for another type.
std::optional<QByteArray> plainTextCharset(const QString &format)
{
    const QStringList parts = format.split(u';');
    if (parts.front().trimmed().compare(u"text/plain", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString parameter = parts[i].trimmed();
        if (!parameter.startsWith(u"charset=", Qt::CaseInsensitive))
            continue;
        QString value = parameter.sliced(8).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.sliced(1, value.size() - 2);
        charset = value.toLatin1();
    }
    return charset;
}

bool isUtf8(const QByteArray &name)
{
    return name.compare("utf-8", Qt::CaseInsensitive) == 0
        || name.compare("utf8", Qt::CaseInsensitive) == 0;
}

// The bytes decoded, or nothing when they are not valid in that encoding.
std::optional<QString> decodedStrictly(const QByteArray &bytes, const QByteArray &charset)
{
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> plainTextFromOutside(const QMimeData &data)
{
    const QStringList formats = data.formats();
    // UTF-8 first, as every current program offers it; then the encodings other types name.
    QStringList bare;
    QStringList utf8;
    QStringList named;
    for (const QString &format : formats) {
        const std::optional<QByteArray> charset = plainTextCharset(format);
        if (!charset)
            continue;
        if (charset->isEmpty())
            bare.append(format);
        else if (isUtf8(*charset))
            utf8.append(format);
        else
            named.append(format);
    }
    for (const QString &format : std::as_const(utf8)) {
        if (std::optional<QString> text = decodedStrictly(data.data(format), "UTF-8"))
            return text;
    }
    for (const QString &format : std::as_const(bare)) {
        if (std::optional<QString> text = decodedStrictly(data.data(format), "UTF-8"))
            return text;
    }
    for (const QString &format : std::as_const(named)) {
        const QByteArray charset = *plainTextCharset(format);
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(data.data(format));
    }
    // Damaged UTF-8 keeps what it can; text without an encoding that is not UTF-8 is taken as
    // X11's own, ISO 8859-1, in which every byte is a character.
    if (!utf8.isEmpty())
        return QString::fromUtf8(data.data(utf8.front()));
    if (!bare.isEmpty())
        return QString::fromLatin1(data.data(bare.front()));
    if (data.hasUrls()) {
        // One address a line, lines that begin with # are comments (RFC 2483).
        QStringList lines;
        for (const QByteArray &line : data.data(QStringLiteral("text/uri-list")).split('\n')) {
            const QByteArray address = line.trimmed();
            if (address.isEmpty() || address.startsWith('#'))
                continue;
            const QUrl url = QUrl::fromEncoded(address);
            lines.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
        }
        return lines.join(u'\n');
    }
    return std::nullopt;
}

bool offersText(const QStringList &formats)
{
    return std::any_of(formats.begin(), formats.end(), [](const QString &format) {
        if (const std::optional<QByteArray> charset = plainTextCharset(format))
            return charset->isEmpty() || QStringDecoder(charset->constData()).isValid();
        return format.compare(u"text/uri-list", Qt::CaseInsensitive) == 0
            || format.compare(u"text/html", Qt::CaseInsensitive) == 0;
    });
}
