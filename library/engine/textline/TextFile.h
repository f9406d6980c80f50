// Reading a text file as UTF-16 text, as both deliverables do.
// A byte-order mark decides the encoding (UTF-8, UTF-16 LE or BE); without one
// the file is UTF-8 when it is valid UTF-8, else CP932. LF and CR LF end a line
// (a lone CR stays in the line); a last line without line end is a line too.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstring>
#include <vector>

namespace TextFile {

enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Cp932 };

struct ReadResult {
    bool ok = false;
    QString error;  // why the file could not be read (empty when ok)
    Encoding encoding = Encoding::Utf8;
};

// Decodes the whole file at path into text (emptied first).
ReadResult ReadText(const QString& path, QString& text);
// The same for bytes already in memory.
ReadResult DecodeText(const QByteArray& bytes, QString& text);

// Calls f(QStringView line) for every line of decoded text, in order.
template <class F>
void ForEachLine(QStringView text, F&& f)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = text.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? n : end + 1;
        if (end < 0)
            end = n;
        else if (end > start && text[end - 1] == u'\r')
            --end;
        f(text.sliced(start, end - start));
        start = next;
    }
}

// Whether every byte is below 0x80.
bool IsAscii(QByteArrayView bytes);

// Hints that a large block about to be written from front to back be backed by
// huge pages, which makes the first touch of its memory much cheaper.
void AdviseHugePages(const void* data, size_t bytes);

// A file's text as read, for line-by-line work: valid UTF-8 (the common case)
// stays as its bytes, so the file is never widened to UTF-16 as a whole; every
// other encoding is decoded to text. Lines of the bytes are QUtf8StringViews
// (QLatin1StringViews where a line is ASCII), which give the same strings as
// decoding the whole file.
struct Content {
    ReadResult result;
    bool isUtf8 = false;
    bool isAscii = false; // the bytes are ASCII only (isUtf8 then)
    QByteArray bytes;     // the file, when isUtf8
    qsizetype begin = 0;  // where the text starts in bytes (behind a BOM)
    QString text;         // the decoded text, when not isUtf8

    QByteArrayView utf8() const { return QByteArrayView(bytes).sliced(begin); }
};
// Reads the file at path; on failure result says why and the content is empty.
Content ReadContent(const QString& path);

// Calls f(QByteArrayView line) for every line of UTF-8 bytes, as ForEachLine does.
template <class F>
void ForEachLine(QByteArrayView bytes, F&& f)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const auto* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = nl ? nl : end;
        const char* next = nl ? nl + 1 : end;
        if (nl && stop > p && stop[-1] == '\r')
            --stop;
        f(QByteArrayView(p, stop - p));
        p = next;
    }
}

// Every line of the file as its own string.
ReadResult ReadTextLines(const QString& path, std::vector<QString>& lines);

}  // namespace TextFile
