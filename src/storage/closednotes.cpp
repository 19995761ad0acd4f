/*
 * Keeps the list of closed notes bounded and turns it into JSON and back. The order stays newest
 * first throughout: withClosed() puts a note in front and drops old ones by position and age,
 * while the encoder and decoder keep the order they are given. Decoding is all or nothing, so one
 * wrong record gives up the whole list.
 */
#include "storage/closednotes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

std::vector<ClosedNote> withClosed(std::vector<ClosedNote> closed, ClosedNote note, qint64 now)
{
    closed.insert(closed.begin(), std::move(note));
    std::size_t at = 0;
    // The first test also advances the index, so it counts entries that stay and entries that go.
    // Indexes 0 to 49 stay whatever their age; index 50, the 51st note, goes only once it was
    // closed more than 30 days ago.
    std::erase_if(closed, [&](const ClosedNote &entry) {
        return at++ >= closedNotesKept && now - entry.closedAt > closedNotesKeptMs;
    });
    return closed;
}

bool worthKeeping(const SavedNote &note)
{
    return std::any_of(note.text.begin(), note.text.end(), [](char c) {
        return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v';
    });
}

std::string encodeClosedNotes(const std::vector<ClosedNote> &closed)
{
    QJsonArray array;
    for (const ClosedNote &entry : closed) {
        QJsonObject record{{QStringLiteral("id"), QString::fromStdString(entry.note.id)},
            {QStringLiteral("text"), QString::fromStdString(entry.note.text)},
            {QStringLiteral("frame"), QString::fromStdString(entry.note.frame)},
            {QStringLiteral("closed"), double(entry.closedAt)}};
        if (!entry.note.color.empty())
            record.insert(QStringLiteral("color"), QString::fromStdString(entry.note.color));
        array.append(record);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<std::vector<ClosedNote>> decodeClosedNotes(std::string_view json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(json.data(), qsizetype(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::vector<ClosedNote> closed;
    for (const QJsonValue value : document.array()) {
        const QJsonObject record = value.toObject();
        const auto text = [&](const char *name) { return record.value(QLatin1String(name)); };
        if (!value.isObject() || !text("id").isString() || !text("text").isString()
            || !text("frame").isString() || !text("closed").isDouble())
            return std::nullopt;
        // A color that is missing or of another type does not refuse the record: toString() then
        // gives an empty string.
        closed.push_back(
            {{text("id").toString().toStdString(), text("text").toString().toStdString(),
                 text("frame").toString().toStdString(), text("color").toString().toStdString()},
                qint64(text("closed").toDouble())});
    }
    return closed;
}
