/*
 * Reads and writes INI files in the manner of the Windows private-profile calls. Each call reads
 * the whole file as raw lines and parses them on demand to find the first section of a name and
 * the first key in it, ignoring case. A write edits the line list and saves it whole. A lookup
 * yields a value or a list of names, which shapeResult cuts to the caller's buffer size.
 */
#include "win/profile.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <vector>

using win::ProfileText;

namespace {

// One INI file as bytes: the lines keep their own terminators, so that a
// rewrite leaves every line it does not change byte for byte.
struct IniFile {
    // The UTF-8 byte order mark when the file starts with one, written back as it was.
    QByteArray bom;
    std::vector<QByteArray> lines;
    QByteArray eol = "\n";  // for new lines: CR LF when the file already uses it
};

enum class LineKind { Other, Section, Entry };

struct IniLine {
    LineKind kind = LineKind::Other;
    QString name;   // section name or key, trimmed
    QString value;  // entry value, trimmed, one pair of enclosing quotes removed
};

// Classifies one raw line: for "  Key = 'a b' \r\n" it chops the terminator and trims, finds '='
// at 4, and yields an Entry named "Key" with value "a b".
IniLine parseLine(QByteArray raw) {
    if (raw.endsWith('\n')) raw.chop(1);
    if (raw.endsWith('\r')) raw.chop(1);
    const QString text = QString::fromUtf8(raw).trimmed();
    IniLine line;
    if (text.startsWith(u'[')) {
        qsizetype close = text.indexOf(u']');
        line.kind = LineKind::Section;
        line.name = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
        return line;
    }
    if (text.startsWith(u';')) return line;
    qsizetype eq = text.indexOf(u'=');
    if (eq < 0) return line;
    line.kind = LineKind::Entry;
    line.name = text.left(eq).trimmed();
    line.value = text.mid(eq + 1).trimmed();
    if (line.value.size() >= 2 && (line.value.front() == u'"' || line.value.front() == u'\'') &&
        line.value.back() == line.value.front())
        line.value = line.value.mid(1, line.value.size() - 2);
    return line;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Reads the file; a missing file reads as empty. False when it exists but cannot be read.
bool readIni(const QString& fileName, IniFile& ini) {
    QFile file(fileName);
    // A missing file reads as no lines, so lookups give defaults and a write creates the file.
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.bom = bytes.left(3);
        bytes.remove(0, 3);
    }
    qsizetype start = 0;
    // Each line keeps its '\n' and any '\r' before it; a last line without a terminator is kept
    // bare, and terminateLastLine mends it before anything is added after it.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        ini.lines.push_back(bytes.mid(start, end - start));
        start = end;
    }
    if (bytes.contains("\r\n")) ini.eol = "\r\n";
    return true;
}

// QSaveFile replaces the target only when commit succeeds, so a failed save leaves the old file
// whole.
bool writeIni(const QString& fileName, IniFile& ini) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(ini.bom);
    for (const QByteArray& line : ini.lines) file.write(line);
    return file.commit();
}

// [begin, end) of the first section of that name: its header and its lines.
struct SectionRange {
    size_t begin = 0, end = 0;
    bool found = false;
};

// Scans headers only; the range ends at the next header of any name, or at the file's end, and a
// later section of the same name is never reached.
SectionRange findSection(const IniFile& ini, const QString& name) {
    SectionRange range;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        IniLine line = parseLine(ini.lines[i]);
        if (line.kind != LineKind::Section) continue;
        if (range.found) {
            range.end = i;
            return range;
        }
        if (sameName(line.name, name)) {
            range.found = true;
            range.begin = i;
        }
    }
    range.end = ini.lines.size();
    return range;
}

// Index of the key's first line inside the section, or -1.
long findKey(const IniFile& ini, const SectionRange& range, const QString& key) {
    // Callers check found first, since a range that was not found spans the whole file.
    for (size_t i = range.begin + 1; i < range.end; ++i) {
        IniLine line = parseLine(ini.lines[i]);
        if (line.kind == LineKind::Entry && sameName(line.name, key)) return long(i);
    }
    return -1;
}

void appendUnique(QStringList& names, const QString& name) {
    for (const QString& n : names)
        if (sameName(n, name)) return;
    names << name;
}

// What a Windows buffer of `size` characters would hold, and the answer.
DWORD shapeResult(const QString& full, bool isList, DWORD size, QString& out) {
    out.clear();
    if (size == 0) return 0;
    const qsizetype length = full.size();
    if (!isList) {
        const qsizetype n = std::min<qsizetype>(length, qsizetype(size) - 1);
        out = full.left(n);
        return DWORD(n);
    }
    if (length + 1 <= qsizetype(size)) {
        out = full;
        return DWORD(length);
    }
    if (size < 2) return 0;
    out = full.left(qsizetype(size) - 2);
    return size - 2;
}

// The full text a lookup yields: a value, or a list of names each ended by a null character.
QString lookup(const ProfileText& section, const ProfileText& key, const ProfileText& defaultValue,
               const QString& fileName, bool& isList) {
    IniFile ini;
    if (!readIni(fileName, ini)) ini.lines.clear();
    QStringList names;
    // A null section lists section names; a null key lists that section's key names.
    isList = section.isNull() || key.isNull();
    if (section.isNull()) {
        for (const QByteArray& raw : ini.lines) {
            IniLine line = parseLine(raw);
            if (line.kind == LineKind::Section) appendUnique(names, line.name);
        }
    } else if (key.isNull()) {
        SectionRange range = findSection(ini, section.text().trimmed());
        for (size_t i = range.begin + 1; range.found && i < range.end; ++i) {
            IniLine line = parseLine(ini.lines[i]);
            if (line.kind == LineKind::Entry) appendUnique(names, line.name);
        }
    } else {
        SectionRange range = findSection(ini, section.text().trimmed());
        long at = range.found ? findKey(ini, range, key.text().trimmed()) : -1;
        if (at >= 0) return parseLine(ini.lines[size_t(at)]).value;
        // A missing key gives the default with trailing spaces and tabs removed; leading ones
        // stay.
        QString fallback = defaultValue.text();
        while (fallback.endsWith(u' ') || fallback.endsWith(u'\t')) fallback.chop(1);
        return fallback;
    }
    QString list;
    for (const QString& name : names) list += name + QChar(u'\0');
    return list;
}

bool hasLineBreak(const ProfileText& text) {
    return text.text().contains(u'\n') || text.text().contains(u'\r');
}

void terminateLastLine(IniFile& ini) {
    if (!ini.lines.empty() && !ini.lines.back().endsWith('\n')) ini.lines.back() += ini.eol;
}

}  // namespace

DWORD GetPrivateProfileStringW(ProfileText section, ProfileText key, ProfileText defaultValue,
                               QString& returned, DWORD size, const QString& fileName) {
    bool isList = false;
    const QString full = lookup(section, key, defaultValue, fileName, isList);
    return shapeResult(full, isList, size, returned);
}

DWORD GetPrivateProfileStringW(ProfileText section, ProfileText key, ProfileText defaultValue,
                               WCHAR* buffer, DWORD size, const QString& fileName) {
    if (!buffer || size == 0) return 0;
    bool isList = false;
    const QString full = lookup(section, key, defaultValue, fileName, isList);
    QString out;
    const DWORD count = shapeResult(full, isList, size, out);
    std::copy_n(reinterpret_cast<const char16_t*>(out.utf16()), out.size(), buffer);
    // count is at most size - 1, so this null fits; a list also gets a second null when there is
    // room.
    buffer[count] = 0;
    if (isList && count + 1 < size) buffer[count + 1] = 0;
    return count;
}

BOOL WritePrivateProfileStringW(ProfileText section, ProfileText key, ProfileText value,
                                const QString& fileName) {
    // A null section has nothing to write into, and an empty file name names no file.
    if (section.isNull() || fileName.isEmpty()) return FALSE;
    // Each would make the written line read back differently: ']' closes the header early, '='
    // splits the key, a line break starts a new line.
    if (section.text().contains(u']') || hasLineBreak(section) || hasLineBreak(key) ||
        key.text().contains(u'=') || hasLineBreak(value))
        return FALSE;

    IniFile ini;
    if (!readIni(fileName, ini)) return FALSE;
    const SectionRange range = findSection(ini, section.text().trimmed());

    // Removes the header and every line up to the next header, comments and blanks included.
    if (key.isNull()) {  // delete the section
        if (!range.found) return TRUE;
        ini.lines.erase(ini.lines.begin() + long(range.begin), ini.lines.begin() + long(range.end));
        return writeIni(fileName, ini) ? TRUE : FALSE;
    }
    const long at = range.found ? findKey(ini, range, key.text().trimmed()) : -1;
    // Only the key's first line in the section goes; deleting what is absent succeeds without
    // writing.
    if (value.isNull()) {  // delete the key
        if (at < 0) return TRUE;
        ini.lines.erase(ini.lines.begin() + at);
        return writeIni(fileName, ini) ? TRUE : FALSE;
    }

    const QByteArray entry = (key.text() + u'=' + value.text()).toUtf8() + ini.eol;
    if (at >= 0) {
        ini.lines[size_t(at)] = entry;
    } else if (range.found) {
        // After the section's last non-blank line, so blank lines before the next section stay.
        size_t insertAt = range.begin + 1;
        // Header at 2, "a=1" at 3, a blank at 4 and the next header at 5 give insertAt 4, so the
        // blank stays before the next header.
        for (size_t i = range.begin + 1; i < range.end; ++i)
            if (!ini.lines[i].trimmed().isEmpty()) insertAt = i + 1;
        // At the file's end, a last line without a terminator would otherwise join the new entry.
        if (insertAt == ini.lines.size()) terminateLastLine(ini);
        ini.lines.insert(ini.lines.begin() + long(insertAt), entry);
    } else {
        terminateLastLine(ini);
        ini.lines.push_back((u'[' + section.text() + u']').toUtf8() + ini.eol);
        ini.lines.push_back(entry);
    }
    return writeIni(fileName, ini) ? TRUE : FALSE;
}
