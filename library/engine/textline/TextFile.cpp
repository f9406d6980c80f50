#include "engine/textline/TextFile.h"

#include "engine/textline/BufferShelf.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

namespace {

constexpr qsizetype kChunk = 1 << 20;

QString decodeCp932(QByteArrayView bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    // One CP932 character (one or two bytes) gives one UTF-16 unit.
    QString out(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* dst = reinterpret_cast<char*>(out.data());
    size_t dstLeft = static_cast<size_t>(out.size()) * 2;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
            break;
        if ((errno != EILSEQ && errno != EINVAL) || dstLeft < 2)
            break;
        // An undecodable byte (or a lead byte at the very end) becomes U+FFFD.
        const char16_t replacement = u'\uFFFD';
        std::memcpy(dst, &replacement, 2);
        dst += 2;
        dstLeft -= 2;
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    out.truncate((dst - reinterpret_cast<char*>(out.data())) / 2);
    return out;
}

Encoding bomOf(QByteArrayView head, qsizetype& bomSize)
{
    bomSize = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        bomSize = 3;
        return Encoding::Utf8Bom;
    }
    if (head.startsWith("\xFF\xFE")) {
        bomSize = 2;
        return Encoding::Utf16LE;
    }
    if (head.startsWith("\xFE\xFF")) {
        bomSize = 2;
        return Encoding::Utf16BE;
    }
    return Encoding::Utf8;
}

// Decodes bytes whose encoding is known (no BOM left in them).
QString decodeKnown(QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Cp932)
        return decodeCp932(bytes);
    const auto qt = encoding == Encoding::Utf16LE   ? QStringConverter::Utf16LE
                    : encoding == Encoding::Utf16BE ? QStringConverter::Utf16BE
                                                    : QStringConverter::Utf8;
    QStringDecoder decoder(qt, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// UTF-8 decoding by chunks into one growing text; tells whether every byte was
// valid. Chunks are cut between characters, so each decodes on its own; plain
// ASCII chunks (the common case) are widened directly.
class Utf8Text {
public:
    explicit Utf8Text(QString& text, qsizetype expected) : text_(text)
    {
        // A UTF-8 file never has more UTF-16 units than bytes.
        text_.resize(std::max<qsizetype>(expected, 16));
        AdviseHugePages(text_.data(), size_t(text_.size()) * 2);
    }
    // Decodes the characters complete in bytes; returns how many bytes it used.
    qsizetype feed(QByteArrayView bytes, bool last)
    {
        const qsizetype use = last ? bytes.size() : completePrefix(bytes);
        if (used_ + use > text_.size())
            text_.resize(std::max(text_.size() * 2, used_ + use));
        char16_t* out = reinterpret_cast<char16_t*>(text_.data()) + used_;
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        unsigned char high = 0;
        for (qsizetype i = 0; i < use; ++i) {
            out[i] = in[i];
            high |= in[i];
        }
        if (high < 0x80) {
            used_ += use;
        } else {
            QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                               QStringConverter::Flag::ConvertInitialBom);
            QChar* begin = text_.data();
            used_ = decoder.appendToBuffer(begin + used_, bytes.first(use)) - begin;
            error_ = error_ || decoder.hasError();
        }
        return use;
    }
    void finish() { text_.truncate(used_); }
    bool hasError() const { return error_; }

private:
    // The bytes up to the start of a character cut off at the end.
    static qsizetype completePrefix(QByteArrayView bytes)
    {
        const qsizetype n = bytes.size();
        for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
            const auto c = static_cast<unsigned char>(bytes[n - back]);
            if ((c & 0xC0) == 0x80)
                continue;  // a continuation byte: look further back
            const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return need > back ? n - back : n;
        }
        return n;
    }

    QString& text_;
    qsizetype used_ = 0;
    bool error_ = false;
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to size bytes; -1 on a read error.
qsizetype readSome(int fd, char* into, qsizetype size)
{
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, static_cast<size_t>(size - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Reads the rest of the file behind what buffer already holds.
bool readAll(int fd, QByteArray& buffer, qsizetype filled)
{
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(std::max<qsizetype>(buffer.size() * 2, kChunk));
        const qsizetype got = readSome(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0)
            return false;
        filled += got;
        if (got == 0)
            break;
    }
    buffer.truncate(filled);
    return true;
}

QString errnoText(const char* what, const QString& path)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path,
                                           QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

bool IsAscii(QByteArrayView bytes)
{
    // Eight bytes at a time; the compiler widens the loop further.
    const char* p = bytes.data();
    const size_t n = size_t(bytes.size());
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        high |= word;
    }
    for (; i < n; ++i)
        high |= static_cast<unsigned char>(p[i]);
    return (high & UINT64_C(0x8080808080808080)) == 0;
}

void AdviseHugePages(const void* data, size_t bytes)
{
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

ReadResult DecodeText(const QByteArray& bytes, QString& text)
{
    ReadResult result;
    result.ok = true;
    qsizetype bomSize = 0;
    result.encoding = bomOf(bytes, bomSize);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bomSize);
    if (result.encoding == Encoding::Utf8) {
        Utf8Text utf8(text, body.size());
        utf8.feed(body, true);
        utf8.finish();
        if (!utf8.hasError())
            return result;
        result.encoding = Encoding::Cp932;
    }
    text = decodeKnown(body, result.encoding);
    return result;
}

ReadResult ReadText(const QString& path, QString& text)
{
    ReadResult result;
    text.clear();
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        result.error = errnoText("cannot open", path);
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        result.error = errnoText("cannot read", path);
        return result;
    }
    // UTF-8 is decoded chunk by chunk as it comes; only a BOM that says
    // otherwise, or bytes that are not UTF-8, take the whole file into memory.
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qsizetype filled = readSome(fd.get(), buffer.data(), buffer.size());
    if (filled < 0) {
        result.error = errnoText("cannot read", path);
        return result;
    }
    qsizetype bomSize = 0;
    result.encoding = bomOf(QByteArrayView(buffer.constData(), filled), bomSize);
    if (result.encoding == Encoding::Utf8 || result.encoding == Encoding::Utf8Bom) {
        Utf8Text utf8(text, S_ISREG(st.st_mode) ? qsizetype(st.st_size) : kChunk);
        qsizetype begin = bomSize;
        for (;;) {
            const bool last = filled < buffer.size();
            begin += utf8.feed(QByteArrayView(buffer.constData() + begin, filled - begin), last);
            if (last || (result.encoding == Encoding::Utf8 && utf8.hasError()))
                break;
            // Keep a character cut at the chunk's end, fill up behind it.
            const qsizetype rest = filled - begin;
            std::memmove(buffer.data(), buffer.constData() + begin, static_cast<size_t>(rest));
            begin = 0;
            const qsizetype got = readSome(fd.get(), buffer.data() + rest, buffer.size() - rest);
            if (got < 0) {
                text.clear();
                result.error = errnoText("cannot read", path);
                return result;
            }
            filled = rest + got;
        }
        if (result.encoding == Encoding::Utf8Bom || !utf8.hasError()) {
            utf8.finish();
            text.squeeze();
            result.ok = true;
            return result;
        }
        // Not UTF-8: the whole file again, as CP932.
        text.clear();
        text.squeeze();
        result.encoding = Encoding::Cp932;
        if (::lseek(fd.get(), 0, SEEK_SET) < 0) {
            result.error = errnoText("cannot read", path);
            return result;
        }
        filled = 0;
    }
    if (!readAll(fd.get(), buffer, filled)) {
        result.error = errnoText("cannot read", path);
        return result;
    }
    text = decodeKnown(QByteArrayView(buffer).sliced(std::min(bomSize, buffer.size())), result.encoding);
    result.ok = true;
    return result;
}

namespace {

// A line that starts with a BOM character: decoding a line's bytes alone would
// drop it, so such a file is decoded as a whole.
bool hasLineStartingWithBom(QByteArrayView body)
{
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    if (body.startsWith(QByteArrayView(kBom, 3)))
        return true;
    return ::memmem(body.data(), size_t(body.size()), "\n\xEF\xBB\xBF", 4) != nullptr;
}

}  // namespace

Content ReadContent(const QString& path)
{
    Content content;
    ReadResult& result = content.result;
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        result.error = errnoText("cannot open", path);
        return content;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        result.error = errnoText("cannot read", path);
        return content;
    }
    // One byte more than the size, so that a file grown meanwhile is noticed
    // and read on; the buffer is written front to back once.
    // The memory of a file read before is used again (BufferShelf.h).
    QByteArray& bytes = content.bytes;
    const qsizetype size = S_ISREG(st.st_mode) ? qsizetype(st.st_size) + 1 : kChunk;
    BufferShelf::TakeShelved(bytes, size_t(size));
    bytes.resize(size);
    AdviseHugePages(bytes.constData(), size_t(bytes.size()));
    if (!readAll(fd.get(), bytes, 0)) {
        BufferShelf::GiveBack(bytes);
        result.error = errnoText("cannot read", path);
        return content;
    }
    result.ok = true;
    qsizetype bomSize = 0;
    result.encoding = bomOf(bytes, bomSize);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bomSize);
    if (result.encoding == Encoding::Utf8 || result.encoding == Encoding::Utf8Bom) {
        // Mostly ASCII, which is valid UTF-8 and starts no line with a BOM.
        content.isAscii = IsAscii(body);
        if (content.isAscii || (body.isValidUtf8() && !hasLineStartingWithBom(body))) {
            content.isUtf8 = true;
            content.begin = bomSize;
            return content;
        }
        // As ReadText decodes: behind a UTF-8 BOM bad bytes become U+FFFD,
        // without one the file is CP932.
        Utf8Text utf8(content.text, body.size());
        utf8.feed(body, true);
        utf8.finish();
        if (utf8.hasError() && result.encoding == Encoding::Utf8) {
            result.encoding = Encoding::Cp932;
            content.text = decodeCp932(body);
        }
    } else {
        content.text = decodeKnown(body, result.encoding);
    }
    BufferShelf::GiveBack(bytes);
    return content;
}

ReadResult ReadTextLines(const QString& path, std::vector<QString>& lines)
{
    lines.clear();
    QString text;
    ReadResult result = ReadText(path, text);
    if (result.ok)
        ForEachLine(text, [&](QStringView line) { lines.push_back(line.toString()); });
    return result;
}

}  // namespace TextFile
