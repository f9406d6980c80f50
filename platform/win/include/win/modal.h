// The one seam every modal window of both deliverables opens through:
// message boxes, the result dialog, file and folder dialogs, modal dialogs.
// A test replaces the handler to see the exact texts and answer for the user.
//
// As a box on Windows is owned by the active window, a window of the seam
// opens over its owner (modalOwner): centred on it, above it (also above a
// window that stays on top, such as a run's progress window), active and
// with the keyboard. While it is up the application's wait cursor is put
// aside, so the mouse over the window shows the arrow.
//
// A box shows its whole text: lines wrap also inside paths, which Qt would
// keep in one piece and cut at the box's edge (win/linebreaks.h), so a long
// line keeps the box within Qt's usual width (half the screen, at most 500
// pixels) and it grows down instead. Its text cannot be selected with the
// mouse, as on Windows; Ctrl+C copies the box as on Windows (caption, text,
// buttons left to right as they stand), and assistive tools read it: both
// take the text as given, without the marks.
//
// The lines the thread's log batch holds are written before any window of
// the seam opens (win/logthread.h), so that lines written while it is open
// follow them.
#pragma once

#include <QString>
#include <functional>

#include "com/types.h"

class QDialog;
class QWidget;

// MessageBox flags and answers, with their Windows values.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

namespace win {

struct ModalRequest {
    // FolderPicker and OpenFilePicker are the shell's pickers (win/pickers.h).
    enum class Kind { MessageBox, Dialog, FolderPicker, OpenFilePicker };
    Kind kind;
    QString caption;          // box caption, the dialog's window title, or the picker's title
    QString text;             // box text; empty for a dialog
    unsigned flags = 0;       // MB_* flags of a box
    QDialog* dialog = nullptr;  // the dialog, for Kind::Dialog
    QString start;            // a picker's starting folder (or file)
    QString filters;          // the open-file picker's filters, Qt's form ("Text (*.txt);;All (*)")
    QString* chosen = nullptr;  // a picker's answer: the handler stores the path here with IDOK
    QWidget* owner = nullptr;   // the window it opens over; runModal fills in modalOwner() when null
};

// Answers a request: an ID* value for a box, the dialog's result code for a
// dialog, IDOK (path stored in *chosen) or IDCANCEL for a picker.
using ModalHandler = std::function<int(const ModalRequest&)>;

// Replaces the handler and returns the previous one; an empty handler
// restores the default (a real QMessageBox / QDialog::exec when a
// QApplication exists; otherwise the text goes to stderr and the default
// button answers).
ModalHandler setModalHandler(ModalHandler handler);

// Runs a request through the current handler, with the wait cursor put aside.
int runModal(const ModalRequest& request);

// The window a box or dialog opens over: the active modal window (a box, a
// dialog, a run's progress window), else the active window, else the
// application's main window (its visible QMainWindow); null without any.
QWidget* modalOwner();

// Shows a dialog modally through the seam; returns its result code.
int execModal(QDialog& dialog);

}  // namespace win

// Message box as the platform offers it (caption, icon and buttons from the MB_ flags).
int MessageBoxW(HWND owner, const QString& text, const QString& caption, UINT type);
// The class library's message box: the application's name as caption; with no
// icon flag given, the exclamation icon for OK and OK/Cancel, the question icon
// for Yes/No and Yes/No/Cancel, none for the other button sets.
int AfxMessageBox(const QString& text, UINT type = MB_OK, UINT helpId = 0);
