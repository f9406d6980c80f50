// Decoding text files into lines: byte-order marks, UTF-8 or CP932, line ends.
#include <gtest/gtest.h>

#include <QStringList>

#include "TestSupport.h"
#include "engine/textline/TextFile.h"

using TextFile::Encoding;

namespace {

// One decoding case: the raw bytes, the encoding ReadTextLines must report, and the lines it must
// give.
struct DecodeCase {
    const char* name;
    std::string bytes;
    Encoding encoding;
    std::vector<QString> lines;
};

// The narrow literals of this file are taken as UTF-8.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Brackets every line, so empty lines and line boundaries show, e.g. {"a", ""} becomes "[a][]".
QString joined(const std::vector<QString>& lines)
{
    QStringList list(lines.begin(), lines.end());
    return QLatin1String("[") + list.join(QLatin1String("][")) + QLatin1String("]");
}

std::vector<DecodeCase> decodeCases()
{
    using namespace std::string_literals;
    return {
        {"empty file", "", Encoding::Utf8, {}},
        {"LF and CR LF end lines", "a\nb\r\nc", Encoding::Utf8, {u("a"), u("b"), u("c")}},
        {"line end at the end adds no line", "a\n", Encoding::Utf8, {u("a")}},
        {"empty lines", "\n\r\n\n", Encoding::Utf8, {u(""), u(""), u("")}},
        {"lone CR stays in the line", "a\rb\r\r\n", Encoding::Utf8, {u("a\rb\r")}},
        {"UTF-8 without BOM", "日本\n語", Encoding::Utf8, {u("日本"), u("語")}},
        {"UTF-8 BOM", "\xEF\xBB\xBF" "ab\n", Encoding::Utf8Bom, {u("ab")}},
        {"UTF-8 BOM keeps invalid bytes as U+FFFD", "\xEF\xBB\xBF" "a\xFF", Encoding::Utf8Bom,
         {u("a\xEF\xBF\xBD")}},
        {"UTF-16 LE BOM", "\xFF\xFE" "a\0\r\0\n\0\xE5\x65"s, Encoding::Utf16LE,
         {u("a"), u("\xE6\x97\xA5")}},
        {"UTF-16 BE BOM", "\xFE\xFF" "\0a\0\n\0b"s, Encoding::Utf16BE, {u("a"), u("b")}},
        {"UTF-16 surrogate pair", "\xFF\xFE" "\x3D\xD8\x00\xDE"s, Encoding::Utf16LE,
         {u("\xF0\x9F\x98\x80")}},
        {"Shift_JIS bytes are CP932", "\x93\xfa\x96\x7b\r\nx", Encoding::Cp932,
         {u("日本"), u("x")}},
        {"CP932 NEC row", "\x87\x40", Encoding::Cp932, {u("\xE2\x91\xA0")}},
        {"CP932 backslash and tilde stay ASCII", "\x5c\x7e\x82\xa0", Encoding::Cp932,
         {u("\\~\xE3\x81\x82")}},
        {"invalid byte late in the file", std::string(3000000, 'a') + "\n\x82\xa0", Encoding::Cp932,
         {QString(3000000, u'a'), u("\xE3\x81\x82")}},
        {"UTF-8 cut in the middle of a character", "ab\xE6\x97", Encoding::Cp932,
         {u("ab\xE8\xAD\x8C")}},  // CP932 reads E6 97 as one character
        {"undecodable CP932 byte becomes U+FFFD", "a\xFF", Encoding::Cp932,
         {u("a\xEF\xBF\xBD")}},
        {"long line", std::string(5000000, 'x'), Encoding::Utf8, {QString(5000000, u'x')}},
    };
}

}  // namespace

TEST(TextFile, DecodeTable)
{
    for (const DecodeCase& c : decodeCases()) {
        // Through a file (read by chunks) and from memory.
        const auto dir = testsupport::freshDir("decode");
        const auto path = dir / "case.txt";
        testsupport::writeFile(path, c.bytes);
        // Starts non-empty so the test sees that ReadTextLines replaces the vector instead of
        // appending to it.
        std::vector<QString> lines{QStringLiteral("old")};
        const TextFile::ReadResult read =
            TextFile::ReadTextLines(QString::fromStdString(path.string()), lines);
        EXPECT_TRUE(read.ok) << c.name;
        EXPECT_EQ(read.encoding, c.encoding) << c.name;
        // The 200-character prefix fails first with a short readable message; the full check that
        // follows would print lines of millions of characters.
        EXPECT_EQ(joined(lines).left(200), joined(c.lines).left(200)) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;

        QString text;
        // The same bytes decoded from memory and split by ForEachLine must give the same encoding
        // and lines as the file read.
        const TextFile::ReadResult decoded = TextFile::DecodeText(QByteArray::fromStdString(c.bytes), text);
        lines.clear();
        TextFile::ForEachLine(text, [&](QStringView line) { lines.push_back(line.toString()); });
        EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(TextFile, UnreadableFileFails)
{
    const auto dir = testsupport::freshDir("unreadable");
    // Preset with a line so that the check below proves a failed read leaves the vector empty.
    std::vector<QString> lines{QStringLiteral("old")};
    TextFile::ReadResult missing =
        TextFile::ReadTextLines(QString::fromStdString((dir / "missing.txt").string()), lines);
    EXPECT_FALSE(missing.ok);
    // The error text must name the file that could not be read.
    EXPECT_TRUE(missing.error.contains(QStringLiteral("missing.txt")));
    EXPECT_TRUE(lines.empty());

    // A folder given as the file fails too, with some error text.
    TextFile::ReadResult folder = TextFile::ReadTextLines(QString::fromStdString(dir.string()), lines);
    EXPECT_FALSE(folder.ok);
    EXPECT_FALSE(folder.error.isEmpty());
}

// Files read one after another into the memory of those read before: each is
// read whole and as itself, and the ASCII check looks at every byte.
TEST(TextFile, ContentOfFilesReadInTurn)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool utf8, ascii;
        Encoding encoding;
    };
    // Three million ASCII bytes, so that a non-ASCII byte placed after them must still be found.
    const std::string big(3000000, 'a');
    const Case cases[] = {
        {"large ASCII file", big + "\nend", true, true, Encoding::Utf8},
        {"small ASCII file after a large one", "xy\n", true, true, Encoding::Utf8},
        {"UTF-8 in the first byte", "\xC3\xA9" + std::string(20, 'b'), true, false, Encoding::Utf8},
        {"UTF-8 in the eighth and ninth bytes", "1234567\xC3\xA9", true, false, Encoding::Utf8},
        {"UTF-8 in the last bytes of a large file", big + "\xC3\xA9", true, false, Encoding::Utf8},
        {"a high byte alone in the tail is CP932", big + "\x82\xA0", false, false, Encoding::Cp932},
        {"ASCII behind a UTF-8 BOM", "\xEF\xBB\xBF" "ab\n", true, true, Encoding::Utf8Bom},
        {"empty file", "", true, true, Encoding::Utf8},
        {"ASCII again after all", "last\n", true, true, Encoding::Utf8},
    };
    // Every case overwrites the same file, so a case after a larger one checks that nothing of the
    // earlier content is left over.
    const auto dir = testsupport::freshDir("content");
    for (const Case& c : cases) {
        const auto path = dir / "case.txt";
        testsupport::writeFile(path, c.bytes);
        const TextFile::Content content = TextFile::ReadContent(QString::fromStdString(path.string()));
        ASSERT_TRUE(content.result.ok) << c.name;
        EXPECT_EQ(content.result.encoding, c.encoding) << c.name;
        EXPECT_EQ(content.isUtf8, c.utf8) << c.name;
        EXPECT_EQ(content.isAscii, c.ascii) << c.name;
        // For UTF-8, the content must equal the file bytes after content.begin; begin skips a BOM,
        // e.g. 3 bytes in the BOM case.
        if (c.utf8)
            EXPECT_TRUE(content.utf8() == QByteArrayView(c.bytes).sliced(content.begin)) << c.name;
        // The free IsAscii check on the same slice must agree with the isAscii flag of the read.
        EXPECT_EQ(TextFile::IsAscii(QByteArrayView(c.bytes).sliced(content.begin)), c.ascii) << c.name;
    }
}
