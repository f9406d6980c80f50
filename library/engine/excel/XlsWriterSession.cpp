/*
 * Drives one Excel session that writes a comparison result into a workbook.
 * WriteComparisonWorkbook runs the steps in their required order: StartExcel,
 * OpenOrCreateWorkbook, the caller's `write`, then Save and Close. Each acquisition step throws
 * CXlsError when Excel returns no object. The session holds references to the application,
 * workbooks, workbook, sheets, worksheet and shapes, each obtained from the one before it. The
 * cell helpers address the current worksheet by text addresses, which textVariant turns into
 * BSTRs.
 */
#include "engine/excel/XlsWriterSession.h"

#include <QFileInfo>
#include <cstring>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/Log.h"
#include "common/PathHelpers.h"
#include "engine/excel/XlsHelpers.h"
#include "engine/excel/XlsSaveFailure.h"
#include "win/modal.h"

namespace {

// Widens `n` bytes one to one into `out`; false when `asciiOnly` and a byte is not ASCII.
bool widenBytes(const unsigned char* in, size_t n, OLECHAR* out, bool asciiOnly) {
    size_t i = 0;
#ifdef __SSE2__
    // With SSE2, 16 bytes are checked and widened per step. The movemask is nonzero when any byte
    // has its top bit set, and unpacking with zero turns the low and high eight bytes into 16-bit
    // characters. The scalar loop does the remaining n mod 16 bytes, or all of them without SSE2.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (asciiOnly && _mm_movemask_epi8(v)) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    // On a false return `out` is only partly written, and the caller frees it.
    for (; i < n; ++i) {
        if (asciiOnly && in[i] >= 0x80) return false;
        out[i] = OLECHAR(in[i]);
    }
    return true;
}

// The text as a BSTR, up to its first NUL as a C string would end. A text that
// borrows its characters (a line of a file read whole) is copied straight into
// the BSTR, not into a string of its own first: Latin-1 always, UTF-8 while it
// is ASCII.
_variant_t textVariant(QAnyStringView text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    text.visit([&v](auto s) {
        using View = decltype(s);
        // A UTF-16 view is copied as it is, cut at its first NUL.
        if constexpr (std::is_same_v<View, QStringView>) {
            const qsizetype nul = s.indexOf(QChar(u'\0'));
            v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), UINT(nul < 0 ? s.size() : nul));
        } else {
            // Latin-1 and UTF-8 views hold bytes. The BSTR is sized by the byte count up to the
            // first NUL, which equals the character count as long as each byte is one character.
            const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
            const void* nul = std::memchr(bytes, 0, std::size_t(s.size()));
            const qsizetype n = nul ? static_cast<const unsigned char*>(nul) - bytes : s.size();
            v.bstrVal = SysAllocStringLen(nullptr, UINT(n));
            // Latin-1 maps each byte to the same code point, so it always widens. For UTF-8,
            // asciiOnly is true, so any byte of 0x80 or above falls through to decoding. A failed
            // allocation returns with a null bstrVal.
            if (!v.bstrVal || widenBytes(bytes, size_t(n), v.bstrVal, !std::is_same_v<View, QLatin1StringView>))
                return;
            SysFreeString(v.bstrVal);  // UTF-8 beyond ASCII: decoded whole, then cut at its first NUL
            const QString decoded = s.toString();
            const qsizetype cut = decoded.indexOf(QChar(u'\0'));
            v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(decoded.constData()),
                                          UINT(cut < 0 ? decoded.size() : cut));
        }
    });
    // Passing false makes the _variant_t take the BSTR over without copying it and free it when
    // destroyed.
    return _variant_t(v, false);
}

}  // namespace

void XlsStopBox(const QString& text) { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }

// Closing here makes Excel quit even when the session is left through an exception.
CXlsWriterSession::~CXlsWriterSession() { Close(); }

void CXlsWriterSession::StartExcel() {
    IDispatch* application = nullptr;
    const HRESULT hr = XlsCreateApplication(&application);
    // The pointer is attached before the check, so a reference obtained despite a failing HRESULT
    // is still released.
    m_application.Attach(application);
    if (FAILED(hr) || !m_application) throw CXlsError(QStringLiteral("Excel.Applicacationの作成に失敗しました"));
    m_workbooks.Attach(XlsGetWorkbooks(m_application));
    if (!m_workbooks) throw CXlsError(QStringLiteral("Workbooksの取得に失敗しました"));
}

void CXlsWriterSession::OpenOrCreateWorkbook(const QString& evidenceFile) {
    const QString base = VelmoraCOMMON::GetDirPath(evidenceFile) + VelmoraCOMMON::GetFileTitle(evidenceFile);
    const QString xls = base + QStringLiteral(".xls");
    const QString xlsx = base + QStringLiteral(".xlsx");
    const bool hasXls = QFileInfo::exists(xls);
    const bool hasXlsx = QFileInfo::exists(xlsx);
    // When neither file exists, a new workbook is made, and Save later writes it with SaveAs under
    // evidenceFile.
    if (!hasXls && !hasXlsx) {
        m_workbook.Attach(XlsAddWorkbook(m_workbooks));
        m_bNewWorkbook = true;
    } else {
        // Given without extension: the existing file, ".xlsx" before ".xls".
        QString name = evidenceFile;
        if (evidenceFile == base) name = hasXlsx ? xlsx : xls;
        XlsCallError error;
        m_workbook.Attach(XlsOpenWorkbook(m_workbooks, name, &error));
        m_bNewWorkbook = false;
        // Kept so that a failed Save in place is reported against the file that was actually
        // opened.
        m_strOpenedFile = name;
        if (!m_workbook)
            throw CXlsError(QStringLiteral("Workbookの追加に失敗しました"), XlsOpenFailureCause(name, error));
    }
    // Reached for a new workbook that Add did not return, because a failed open has already
    // thrown.
    if (!m_workbook) throw CXlsError(QStringLiteral("Workbookの追加に失敗しました"));
    // A read-only workbook is refused before anything is written into it.
    if (XlsIsReadOnly(m_workbook))
        throw CXlsError(QStringLiteral("エクセルファイルが既に開いているので、オープンに失敗しました"));
    takeSheets();
    // A new workbook's single sheet is written into. An existing workbook keeps its sheets and
    // gets a new one at the end.
    if (m_bNewWorkbook)
        useActiveSheet();
    else
        AddWorksheet();
}

// Always makes a new workbook, whatever exists on disk, so Save then uses SaveAs.
void CXlsWriterSession::CreateWorkbook() {
    m_workbook.Attach(XlsAddWorkbook(m_workbooks));
    m_bNewWorkbook = true;
    if (!m_workbook) throw CXlsError(QStringLiteral("Workbookの追加に失敗しました"));
    takeSheets();
    useActiveSheet();
}

void CXlsWriterSession::takeSheets() {
    m_sheets.Attach(XlsGetSheets(m_workbook));
    if (!m_sheets) throw CXlsError(QStringLiteral("Sheetsの取得に失敗しました"));
}

void CXlsWriterSession::useActiveSheet() {
    // The previous worksheet's shapes are dropped, so TakeShapes must be called again for this
    // sheet.
    m_shapes = nullptr;
    m_worksheet.Attach(XlsGetActiveSheet(m_application));
    if (!m_worksheet) throw CXlsError(QStringLiteral("Worksheetの取得に失敗しました"));
}

void CXlsWriterSession::AddWorksheet() {
    m_shapes = nullptr;  // they belonged to the previous worksheet
    // Count is the 1-based index of the last sheet: with 3 sheets, Item(3) is fetched and the new
    // sheet goes after it.
    IDispatch* last = XlsGetItemByIndex(m_sheets, XlsGetCount(m_sheets));
    m_worksheet.Attach(XlsAddSheet(m_sheets, nullptr, last, 1, kXlsWorksheet));  // releases `last`
    if (!m_worksheet) throw CXlsError(QStringLiteral("Worksheetの取得に失敗しました"));
}

void CXlsWriterSession::TakeShapes() {
    m_shapes.Attach(XlsGetShapes(m_worksheet));
    if (!m_shapes) throw CXlsError(QStringLiteral("Shapesの取得に失敗しました"));
}

QString CXlsWriterSession::NameSheetUniquely(const QString& base) {
    QString candidate = base;
    // The first clash tries base(2), then base(3), and so on. With "Result" and "Result(2)" taken,
    // "Result(3)" is set and returned.
    for (int n = 1; IsSheetNameTaken(candidate);) {
        ++n;
        candidate = base + QString::asprintf("(%d)", n);
    }
    XlsSetName(m_worksheet, candidate);
    return candidate;
}

bool CXlsWriterSession::IsSheetNameTaken(const QString& name) const {
    const LONG count = XlsGetCount(m_sheets);
    for (LONG i = 1; i <= count; ++i) {
        IDispatchPtr sheet;
        // A sheet that Item cannot return gives the empty name, which matches only an empty
        // candidate.
        sheet.Attach(XlsGetItemByIndex(m_sheets, i));
        if (XlsGetName(sheet) == name) return true;
    }
    return false;
}

IDispatch* CXlsWriterSession::Range(QAnyStringView address) const {
    // Only Cell1 is given and Cell2 travels as vtMissing, so `address` may name one cell or a
    // range such as "A1:C3". The temporary variant lives until the call, which only borrows it, is
    // over.
    return XlsGetRange(m_worksheet, textVariant(address), vtMissing);
}

void CXlsWriterSession::SetText(QAnyStringView address, QAnyStringView text) {
    IDispatchPtr range;
    range.Attach(Range(address));
    // An address Excel rejects gives no range, and nothing is written.
    if (range) XlsSetValue2(range, textVariant(text));
}

void CXlsWriterSession::MakeRed(QAnyStringView address) {
    IDispatchPtr range, font;
    range.Attach(Range(address));
    // A null range leads to a null font, so an invalid address changes nothing.
    font.Attach(XlsGetFont(range));
    if (font) XlsSetColor(font, kXlsColorRed);
}

void CXlsWriterSession::MakeBold(QAnyStringView address) {
    IDispatchPtr range, font;
    range.Attach(Range(address));
    font.Attach(XlsGetFont(range));
    if (font) XlsSetBold(font, TRUE);
}

void CXlsWriterSession::Fill(QAnyStringView address) {
    IDispatchPtr range, interior;
    range.Attach(Range(address));
    interior.Attach(XlsGetInterior(range));
    if (interior) XlsSetColor(interior, kXlsColorHeader);
}

// An address Excel rejects gives 0.0 for both left and top.
void CXlsWriterSession::CellPosition(QAnyStringView address, double& left, double& top) const {
    IDispatchPtr range;
    range.Attach(Range(address));
    left = XlsGetLeft(range);
    top = XlsGetTop(range);
}

bool CXlsWriterSession::Save(const QString& evidenceFile) {
    XlsCallError error;
    // A new workbook gets its file name through SaveAs, while an opened workbook is saved where it
    // was opened.
    const HRESULT hr = m_bNewWorkbook ? XlsSaveWorkbookAs(m_workbook, evidenceFile, &error)
                                      : XlsSaveWorkbook(m_workbook, &error);
    // Cleared on every call, so SaveFailure describes only the latest save.
    m_strSaveFailure.clear();
    if (SUCCEEDED(hr)) return true;
    m_strSaveFailure = XlsSaveFailureCause(m_bNewWorkbook ? evidenceFile : m_strOpenedFile, error);
    return false;
}

void CXlsWriterSession::Close() {
    // Closing with 0 discards unsaved changes, so only Save writes the file.
    if (m_workbook) XlsCloseWorkbook(m_workbook, 0, QString());
    if (m_workbooks) XlsCloseWorkbooks(m_workbooks);
    if (m_application) XlsQuit(m_application);
    // After this every pointer is null, so a second Close, such as the destructor's, asks nothing
    // of Excel.
    m_shapes = nullptr;
    m_worksheet = nullptr;
    m_sheets = nullptr;
    m_workbook = nullptr;
    m_workbooks = nullptr;
    m_application = nullptr;
}

BOOL WriteComparisonWorkbook(const QString& evidenceFile, const QString& label,
                             const std::function<void(CXlsWriterSession&)>& write, QString* failureCause) {
    CXlsWriterSession xls;
    try {
        xls.StartExcel();
        xls.OpenOrCreateWorkbook(evidenceFile);
        // If `write` throws, the exception leaves through the catches below, and Excel is still
        // closed.
        write(xls);

        // A workbook that was not saved is no evidence: the run reports it, with the cause.
        if (!xls.Save(evidenceFile)) {
            XlsStopBox(QStringLiteral("比較結果書き込みできませんでした。"));
            WriteLog(QStringLiteral("E"), label + u'\t' +
                                              FollowedByCause(QStringLiteral("比較結果書き込みできませんでした。"),
                                                              xls.SaveFailure()));
            // The same cause as in the log line, without the message in front of it.
            if (failureCause) *failureCause = xls.SaveFailure();
            xls.Close();
            return FALSE;
        }
        WriteLog(QStringLiteral("F"), label);
        xls.Close();
        WriteLog(QStringLiteral("F"), label + QStringLiteral("_End"));
        return TRUE;
    } catch (const CXlsError& error) {
        XlsStopBox(error.BoxText());
        if (failureCause) *failureCause = error.Cause();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("E"), label + u'\t' + ExceptionMessage(e));
    }
    xls.Close();
    return FALSE;
}
