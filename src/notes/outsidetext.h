#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

// What another program hands a note (the clipboard, the selection, a drop) is whatever it chose
// to offer: text in any encoding, a list of files, an image, or nothing at all. A note takes text
// from it and nothing else.

// The plain text `data` holds: text in UTF-8 or in the encoding its type names, bare text/plain
// that is not UTF-8 read as ISO 8859-1, or a list of files and links, one a line (a local file
// as its path). Nothing when it holds none of these.
[[nodiscard]] std::optional<QString> plainTextFromOutside(const QMimeData &data);

// Whether data with these types can give plain text (plainTextFromOutside, or HTML's text),
// without reading the data: a drag asks at every move.
[[nodiscard]] bool offersText(const QStringList &formats);
