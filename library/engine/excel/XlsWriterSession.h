// The workbook rules every evidence writer shares: starting Excel, opening
// or creating the workbook, the sheet to write to and its unique name,
// writing cells, saving and the closing sequence.
//
// A writer's shape:
//
//   CXlsWriterSession xls;
//   try {
//       xls.StartExcel();
//       xls.OpenOrCreateWorkbook(evidenceFile);       // or CreateWorkbook()
//       const QString summary = xls.NameSheetUniquely("エビデンス");
//       xls.SetText("A1", text); xls.MakeRed("A1"); xls.MakeBold("A1"); xls.Fill("B5:I5");
//       if (!xls.Save(evidenceFile)) { /* report xls.SaveFailure() */ xls.Close(); return FALSE; }
//   } catch (const CXlsError& error) {
//       XlsStopBox(error.BoxText()); xls.Close(); return FALSE;
//   } catch (const std::exception& error) { ...; xls.Close(); return FALSE; }
//   xls.Close();
//   return TRUE;
#pragma once

#include <QAnyStringView>
#include <QString>
#include <functional>

#include "com/comdef.h"

// The error text of a workbook rule ("Workbooksの取得に失敗しました", ...),
// caught by the writer, which reports it its own way and then closes the
// session. Not a std::exception, so that handlers of the class library's
// exceptions do not take it.
class CXlsError {
public:
    explicit CXlsError(QString message, QString cause = QString())
        : m_strMessage(std::move(message)), m_strCause(std::move(cause)) {}
    const QString& Message() const { return m_strMessage; }
    // Why, when it is known ("ファイル(…)を開けません(…)"); empty otherwise.
    const QString& Cause() const { return m_strCause; }
    // The message, and the cause on a second line: the text of the writer's box.
    QString BoxText() const { return m_strCause.isEmpty() ? m_strMessage : m_strMessage + u'\n' + m_strCause; }

private:
    QString m_strMessage;
    QString m_strCause;
};

// The message box of the comparison writers: the text with the stop icon.
void XlsStopBox(const QString& text);

// The Excel objects one writer holds until its end: the application, the
// workbook collection, the workbook, its sheet collection, the worksheet
// written to (the "current" worksheet), its shape collection for the
// picture writers, and whether the workbook was newly created.
class CXlsWriterSession {
public:
    CXlsWriterSession() = default;
    // Runs Close when the writer has not.
    ~CXlsWriterSession();
    CXlsWriterSession(const CXlsWriterSession&) = delete;
    CXlsWriterSession& operator=(const CXlsWriterSession&) = delete;

    // Starts Excel (left invisible, alerts untouched) and takes its workbook
    // collection. Throws "Excel.Applicacationの作成に失敗しました" (after
    // XlsCreateApplication's own box) or "Workbooksの取得に失敗しました".
    void StartExcel();

    // Opens the workbook of `evidenceFile` when a file of its path without
    // extension plus ".xls" or ".xlsx" exists (without extension given, the
    // ".xlsx" file wins over the ".xls" one); else creates a new workbook.
    // Then takes the sheet collection and the worksheet to write to: a new
    // workbook's only sheet, or a new worksheet after the last sheet.
    // Throws "Workbookの追加に失敗しました" (with the cause when a file could
    // not be opened), "エクセルファイルが既に開いているので、オープンに失敗しました" (read-only,
    // e.g. open elsewhere), "Sheetsの取得に失敗しました" or
    // "Worksheetの取得に失敗しました".
    void OpenOrCreateWorkbook(const QString& evidenceFile);
    // Always a new workbook, written on its active sheet. Throws as above.
    void CreateWorkbook();
    // Adds a worksheet after the last sheet; it becomes the current worksheet.
    // Throws "Worksheetの取得に失敗しました".
    void AddWorksheet();
    // Takes the current worksheet's shape collection. Throws "Shapesの取得に失敗しました".
    void TakeShapes();

    // Names the current worksheet with the first of base, base(2), base(3)...
    // that no sheet bears, and returns that name. A name Excel refuses (one
    // taken in another letter case, say) leaves the sheet's name unchanged.
    QString NameSheetUniquely(const QString& base);
    // Whether a sheet of the workbook bears exactly `name` (case-sensitive).
    bool IsSheetNameTaken(const QString& name) const;

    // Cells of the current worksheet by A1 address: "A1", "A:A", "B5:I5".
    // A range Excel does not return leaves the cells unwritten. Texts are
    // taken in any encoding and passed to Excel as BSTRs, without a QString
    // made in between.
    IDispatch* Range(QAnyStringView address) const;  // a new reference, or nullptr
    void SetText(QAnyStringView address, QAnyStringView text);  // Value2, always as text
    void MakeRed(QAnyStringView address);   // font colour 255
    void MakeBold(QAnyStringView address);  // font bold
    void Fill(QAnyStringView address);      // interior colour 0xF1D9C5
    // The top-left corner of a cell in points (0, 0 when Excel does not say).
    void CellPosition(QAnyStringView address, double& left, double& top) const;

    // Saves: a new workbook by SaveAs under `evidenceFile` exactly as given,
    // an opened one in place. On failure returns false; the writer then
    // closes and ends as failed, naming SaveFailure() in its result and its
    // "E" line.
    bool Save(const QString& evidenceFile);
    // Why the last Save failed (XlsSaveFailureCause); empty after a save that succeeded.
    const QString& SaveFailure() const { return m_strSaveFailure; }

    // The closing sequence: the workbook closed without saving, the workbook
    // collection closed, Excel quit, every reference released. Repeatable.
    void Close();

    IDispatch* Application() const { return m_application; }
    IDispatch* Workbooks() const { return m_workbooks; }
    IDispatch* Workbook() const { return m_workbook; }
    IDispatch* Sheets() const { return m_sheets; }
    IDispatch* Worksheet() const { return m_worksheet; }
    IDispatch* Shapes() const { return m_shapes; }
    bool IsNewWorkbook() const { return m_bNewWorkbook; }

private:
    void takeSheets();
    void useActiveSheet();

    IDispatchPtr m_application;
    IDispatchPtr m_workbooks;
    IDispatchPtr m_workbook;
    IDispatchPtr m_sheets;
    IDispatchPtr m_worksheet;
    IDispatchPtr m_shapes;
    bool m_bNewWorkbook = false;
    QString m_strOpenedFile;   // the file an opened workbook was read from
    QString m_strSaveFailure;  // why the last Save failed
};

// The comparison writers' frame: starts Excel, opens or creates the workbook
// of `evidenceFile`, runs `write` on the session, saves there and closes,
// with the trace lines `label` (saved) and `label`_End (closed). FALSE when
// saving failed or a rule threw: a CXlsError is shown in the stop box (with
// its cause on a second line), a class-library exception logged under
// `label`. A failed save shows "比較結果書き込みできませんでした。" in the stop
// box and is logged under `label` with its cause. `failureCause` receives
// the cause of a failed save or of a rule's error (empty when none is known).
BOOL WriteComparisonWorkbook(const QString& evidenceFile, const QString& label,
                             const std::function<void(CXlsWriterSession&)>& write, QString* failureCause = nullptr);
