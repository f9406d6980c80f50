// The XML node helpers: readers by path, creators and their trace and error
// lines, and the safe parser.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include "CommonTest.h"
#include "common/XmlHelpers.h"

using namespace VelmoraCOMMON;
using commontest::logMessages;

namespace {

// Each element feeds one reader case: a leading space, letters before digits, a minus sign, the
// 16-bit limit and one past it, a number beyond 32 bits, an empty element, a duplicate name, a
// nested path, mixed content and escaped characters.
const char* kProject = R"(<?xml version="1.0"?>
<MBXPROJECTS>
  <ProjectName>sample</ProjectName>
  <ExtensionSet><Txts>csv:txt</Txts></ExtensionSet>
  <Spaced> 12abc</Spaced>
  <Letters>x12</Letters>
  <Minus>-1</Minus>
  <One>1</One>
  <Max16>65535</Max16>
  <Over16>65536</Over16>
  <Huge>99999999999</Huge>
  <Empty/>
  <Dup>first</Dup>
  <Dup>second</Dup>
  <RECT><LEFT>5</LEFT></RECT>
  <Mixed>a<i>b</i>c</Mixed>
  <Amp>&amp;&lt;x&gt;</Amp>
</MBXPROJECTS>)";

// Each test gets its own document parsed from kProject, so tests cannot see each other's changes.
class XmlHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { CMBXInitData::ClearData(); }  // no settings read: traces are written
    XmlDocument doc{ParseXmlMemory(QByteArray(kProject))};
    xmlNodePtr root() const { return xmlDocGetRootElement(doc.get()); }
};

// Paths are relative to the root element. A duplicate name gives the first match. A missing
// element and an empty one both read as the empty string, so a caller cannot tell them apart.
// Mixed content joins the text of all descendants ("a" + "b" + "c"). Entities come back decoded,
// and the leading space is kept.
TEST_F(XmlHelpersTest, StringReaderTable) {
    ASSERT_TRUE(doc);
    const std::pair<const char*, const char*> cases[] = {
        {"ProjectName", "sample"}, {"ExtensionSet/Txts", "csv:txt"}, {"RECT/LEFT", "5"},
        {"Dup", "first"},          {"Empty", ""},                    {"Missing", ""},
        {"Mixed", "abc"},          {"Amp", "&<x>"},                  {"Spaced", " 12abc"}};
    // Streaming the path into the expectation names the failing case.
    for (const auto& [path, text] : cases)
        EXPECT_EQ(SelectNodeAndGetString(root(), QString::fromUtf8(path)), QString::fromUtf8(text)) << path;
}

// From the RECT node, a "//" path still finds ProjectName under the root. The overload that also
// takes the document resolves a relative path against the node it is given.
TEST_F(XmlHelpersTest, DoubleSlashSearchesTheWholeDocument) {
    xmlNodePtr rect = nullptr;
    for (xmlNodePtr n = root()->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "RECT")) rect = n;
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(SelectNodeAndGetString(rect, QStringLiteral("//ProjectName")), "sample");
    EXPECT_EQ(SelectNodeAndGetString(doc.get(), rect, QStringLiteral("LEFT")), "5");
}

// The int reader skips leading whitespace and reads digits up to the first non-digit, so " 12abc"
// gives 12 and "x12" gives 0. 99999999999 clamps to INT32_MAX. The short reader keeps the low 16
// bits of that int: 65535 gives -1, 65536 gives 0, and INT32_MAX (low bits 0xFFFF) gives -1.
TEST_F(XmlHelpersTest, IntAndShortReaderTable) {
    const std::tuple<const char*, LONG, SHORT> cases[] = {
        {"Spaced", 12, 12},     {"Letters", 0, 0},  {"Missing", 0, 0},   {"Minus", -1, -1},
        {"One", 1, 1},          {"Max16", 65535, -1}, {"Over16", 65536, 0}, {"Huge", INT32_MAX, -1},
        {"RECT/LEFT", 5, 5}};
    for (const auto& [path, number, shortNumber] : cases) {
        EXPECT_EQ(SelectNodeAndGetInt(root(), QString::fromUtf8(path)), number) << path;
        EXPECT_EQ(SelectNodeAndGetShort(root(), QString::fromUtf8(path)), shortNumber) << path;
    }
}

// A missing node writes the "_NULL" trace line. The short reader goes through the int reader, so
// the int line comes before the short line.
TEST_F(XmlHelpersTest, ReadersWriteTheirTraceLines) {
    SelectNodeAndGetString(root(), QStringLiteral("ProjectName"));
    SelectNodeAndGetString(root(), QStringLiteral("Missing"));
    SelectNodeAndGetShort(root(), QStringLiteral("One"));
    EXPECT_EQ(logMessages("F"), (std::vector<std::string>{
                                    "VelmoraCOMMON::SelectNodeAndGetString\tSuccess",
                                    "VelmoraCOMMON::SelectNodeAndGetString_NULL\tSuccess",
                                    "VelmoraCOMMON::SelectNodeAndGetString\tSuccess",
                                    "VelmoraCOMMON::SelectNodeAndGetInt\tSuccess",
                                    "VelmoraCOMMON::SelectNodeAndGetShort\tSuccess"}));
}

// A null node raises ComError carrying E_POINTER and its message, not a null result. A malformed
// XPath expression raises the same type.
TEST_F(XmlHelpersTest, ReaderWithoutNodeRaisesTheComError) {
    try {
        SelectNodeAndGetInt(nullptr, QStringLiteral("ProjectName"));
        FAIL() << "no exception";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
        EXPECT_EQ(error.ErrorMessage(), "Invalid pointer");
    }
    EXPECT_THROW(SelectNodeAndGetString(root(), QStringLiteral("[[bad")), ComError);
}

// The document as text, without the XML declaration.
std::string serialize(xmlDocPtr doc) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 0);
    std::string s(reinterpret_cast<char*>(text), size_t(size));
    xmlFree(text);
    return s.substr(s.find("?>") + 3);
}

// Each test starts from an empty document whose root element is built by CreateNode. CreateNode's
// trace line from SetUp is therefore the first line each test sees.
class XmlCreateTest : public ::testing::Test {
protected:
    XmlDocument doc{xmlNewDoc(BAD_CAST "1.0")};
    xmlNodePtr root = nullptr;
    void SetUp() override {
        CMBXInitData::ClearData();  // no settings read: traces are written
        // CreateNode reports through its return code and hands back the new node through the
        // reference argument.
        ASSERT_EQ(CreateNode(doc.get(), QStringLiteral("MBXPROJECTS"), root), S_OK);
        xmlDocSetRootElement(doc.get(), root);
    }
};

// Children are appended in call order. An empty QString gives the empty element <S/>. In text, <,
// & and > are escaped, while the double quote and non-ASCII characters are written as they are.
// Each append first calls CreateNode, so its CreateNode line comes before the append's own line.
TEST_F(XmlCreateTest, CreatorsAppendInCallOrder) {
    EXPECT_EQ(CreateNodeAndAppend_Int(root, doc.get(), QStringLiteral("N"), -5), S_OK);
    EXPECT_EQ(CreateNodeAndAppend_Int(root, doc.get(), QStringLiteral("N"), 0), S_OK);
    EXPECT_EQ(CreateNodeAndAppend_STR(root, doc.get(), QStringLiteral("S"), QString()), S_OK);
    EXPECT_EQ(CreateNodeAndAppend_STR(root, doc.get(), QStringLiteral("S"), QStringLiteral("a<&>\"b 日本")), S_OK);
    EXPECT_EQ(serialize(doc.get()),
              "<MBXPROJECTS><N>-5</N><N>0</N><S/><S>a&lt;&amp;&gt;\"b 日本</S></MBXPROJECTS>\n");
    EXPECT_EQ(logMessages("F"), (std::vector<std::string>{
                                    "VelmoraCOMMON::CreateNode\tSuccess", "VelmoraCOMMON::CreateNode\tSuccess",
                                    "VelmoraCOMMON::CreateNodeAndAppend_Int\tSuccess",
                                    "VelmoraCOMMON::CreateNode\tSuccess",
                                    "VelmoraCOMMON::CreateNodeAndAppend_Int\tSuccess",
                                    "VelmoraCOMMON::CreateNode\tSuccess",
                                    "VelmoraCOMMON::CreateNodeAndAppend_STR\tSuccess",
                                    "VelmoraCOMMON::CreateNode\tSuccess",
                                    "VelmoraCOMMON::CreateNodeAndAppend_STR\tSuccess"}));
}

// Leading and trailing spaces, markup characters and INT32_MIN survive a write, a serialize and a
// parse unchanged.
TEST_F(XmlCreateTest, WrittenTextReadsBack) {
    CreateNodeAndAppend_STR(root, doc.get(), QStringLiteral("Name"), QStringLiteral(" spaced & <marked> "));
    CreateNodeAndAppend_Int(root, doc.get(), QStringLiteral("Count"), INT32_MIN);
    XmlDocument back(ParseXmlMemory(QByteArray::fromStdString(serialize(doc.get()))));
    ASSERT_TRUE(back);
    xmlNodePtr backRoot = xmlDocGetRootElement(back.get());
    EXPECT_EQ(SelectNodeAndGetString(backRoot, QStringLiteral("Name")), " spaced & <marked> ");
    EXPECT_EQ(SelectNodeAndGetInt(backRoot, QStringLiteral("Count")), INT32_MIN);
}

// A null parent fails with E_POINTER before anything is appended. Each creator writes its own
// error line, with the suffix spelled as shown for each.
TEST_F(XmlCreateTest, MissingParentIsAPointerError) {
    EXPECT_EQ(CreateNodeAndAppend_STR(nullptr, doc.get(), QStringLiteral("S"), QStringLiteral("x")), E_POINTER);
    EXPECT_EQ(CreateNodeAndAppend_Int(nullptr, doc.get(), QStringLiteral("N"), 1), E_POINTER);
    EXPECT_EQ(logMessages("E"), (std::vector<std::string>{"VelmoraCOMMON::CreateNodeAndAppend_STR_ComERR\tInvalid pointer",
                                                          "VelmoraCOMMON::CreateNodeAndAppend_Int_ComErr\tInvalid pointer"}));
    EXPECT_EQ(root->children, nullptr);
}

// A failing CreateNode leaves its out argument untouched. The append with a null document fails
// inside CreateNode, so two CreateNode error lines come before the append's own line.
TEST_F(XmlCreateTest, MissingDocumentFailsInCreateNodeFirst) {
    xmlNodePtr node = root;
    EXPECT_EQ(CreateNode(nullptr, QStringLiteral("X"), node), E_POINTER);
    EXPECT_EQ(node, root);
    EXPECT_EQ(CreateNodeAndAppend_Int(root, nullptr, QStringLiteral("N"), 1), E_POINTER);
    EXPECT_EQ(logMessages("E"), (std::vector<std::string>{"VelmoraCOMMON::CreateNode_ComErr\tInvalid pointer",
                                                          "VelmoraCOMMON::CreateNode_ComErr\tInvalid pointer",
                                                          "VelmoraCOMMON::CreateNodeAndAppend_Int_ComErr\tInvalid pointer"}));
    EXPECT_EQ(root->children, nullptr);
}

// A name that is not a valid XML name gives E_FAIL from CreateNode and leaves the node null.
// Through the append, the same kind of name gives E_POINTER and nothing is attached.
TEST_F(XmlCreateTest, NameThatIsNoXmlNameIsRefused) {
    xmlNodePtr node = nullptr;
    EXPECT_EQ(CreateNode(doc.get(), QStringLiteral("a b"), node), E_FAIL);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(CreateNodeAndAppend_STR(root, doc.get(), QStringLiteral("<x>"), QStringLiteral("v")), E_POINTER);
    EXPECT_EQ(root->children, nullptr);
}

class XmlParseTest : public ::testing::Test {};

// Any document declaring entities, internal or external, comes back null rather than expanded.
TEST_F(XmlParseTest, EntitiesAreRefused) {
    const char* laughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;">]>
<lolz>&lol2;</lolz>)";
    EXPECT_EQ(ParseXmlMemory(QByteArray(laughs)), nullptr);
    const char* external = R"(<?xml version="1.0"?>
<!DOCTYPE x [<!ENTITY secret SYSTEM "file:///etc/passwd">]>
<x>&secret;</x>)";
    EXPECT_EQ(ParseXmlMemory(QByteArray(external)), nullptr);
}

// The DTD file exists on disk and declares an entity. The parser still leaves extSubset null, and
// the document body parses normally.
TEST_F(XmlParseTest, ExternalDtdIsNotLoaded) {
    const auto dtd = testsupport::freshDir("dtd") / "p.dtd";
    testsupport::writeFile(dtd, "<!ENTITY e \"from dtd\">");
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE x SYSTEM \"" + dtd.string() + "\">\n<x>plain</x>";
    XmlDocument doc(ParseXmlMemory(QByteArray::fromStdString(text)));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->extSubset, nullptr);
    EXPECT_EQ(SelectNodeAndGetString(xmlDocGetRootElement(doc.get()), QStringLiteral("/x")), "plain");
}

// Malformed text, an empty buffer and a missing file all give null; none of them throws.
TEST_F(XmlParseTest, MalformedOrMissingGivesNull) {
    EXPECT_EQ(ParseXmlMemory(QByteArray("<a><b></a>")), nullptr);
    EXPECT_EQ(ParseXmlMemory(QByteArray()), nullptr);
    EXPECT_EQ(ParseXmlFile(QString::fromStdString((testsupport::workDir() / "none.xml").string())), nullptr);
}

TEST_F(XmlParseTest, ShiftJisIsReadAsCodePage932) {
    // NEC row "①" (87 40) and the wave dash as Windows writes it (81 60 = U+FF5E).
    const QByteArray bytes("<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\r\n"
                           "<a>\x87\x40\x81\x60\x93\xfa\x96\x7b</a>");
    // The bytes are written to a file so that the file parser, not the memory parser, applies the
    // declared encoding.
    const auto file = testsupport::freshDir("sjis") / "p.mbxproj";
    testsupport::writeFile(file, bytes.toStdString());
    XmlDocument doc(ParseXmlFile(QString::fromStdString(file.string())));
    ASSERT_TRUE(doc);
    EXPECT_EQ(SelectNodeAndGetString(xmlDocGetRootElement(doc.get()), QStringLiteral("/a")),
              QString::fromUtf16(u"①\uFF5E日本"));
}

// Without a declaration the text is read as UTF-8. A byte-order mark before a UTF-8 declaration is
// accepted.
TEST_F(XmlParseTest, Utf8WithAndWithoutDeclaration) {
    XmlDocument plain(ParseXmlMemory(QByteArray("<a>日本</a>")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(SelectNodeAndGetString(xmlDocGetRootElement(plain.get()), QStringLiteral("/a")), "日本");
    XmlDocument bom(ParseXmlMemory(QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>x</a>")));
    ASSERT_TRUE(bom);
}

}  // namespace
