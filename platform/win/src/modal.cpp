#include "win/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "win/linebreaks.h"
#include "win/logthread.h"

namespace {

constexpr UINT kTypeMask = 0x0000000Fu;
constexpr UINT kIconMask = 0x000000F0u;
constexpr UINT kDefMask = 0x00000F00u;

// The class library's icon for a box given none: by its button set.
UINT defaultIcon(UINT type) {
    switch (type & kTypeMask) {
    case MB_OK:
    case MB_OKCANCEL: return MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL: return MB_ICONQUESTION;
    default: return 0;
    }
}

struct BoxButton {
    int id;
    QMessageBox::StandardButton standard;
};

// The buttons of a box type, left to right, as Windows shows them.
std::vector<BoxButton> buttonsOf(UINT flags) {
    using B = QMessageBox;
    switch (flags & kTypeMask) {
    case MB_OKCANCEL: return {{IDOK, B::Ok}, {IDCANCEL, B::Cancel}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, B::Abort}, {IDRETRY, B::Retry}, {IDIGNORE, B::Ignore}};
    case MB_YESNOCANCEL: return {{IDYES, B::Yes}, {IDNO, B::No}, {IDCANCEL, B::Cancel}};
    case MB_YESNO: return {{IDYES, B::Yes}, {IDNO, B::No}};
    case MB_RETRYCANCEL: return {{IDRETRY, B::Retry}, {IDCANCEL, B::Cancel}};
    default: return {{IDOK, B::Ok}};
    }
}

// MB_DEFBUTTONn picks the n-th button; one beyond the buttons picks the first.
size_t defaultIndex(UINT flags, size_t count) {
    const size_t index = (flags & kDefMask) >> 8;
    return index < count ? index : 0;
}

QMessageBox::Icon iconOf(UINT flags) {
    switch (flags & kIconMask) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

bool haveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
bool haveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The application's override cursors (the wait cursor), taken off while a
// window of the seam is up and put back in their order after it.
class CursorsPutAside {
public:
    CursorsPutAside() {
        if (!haveGui()) return;
        while (const QCursor* cursor = QGuiApplication::overrideCursor()) {
            m_cursors.push_back(*cursor);
            QGuiApplication::restoreOverrideCursor();
        }
    }
    ~CursorsPutAside() {
        for (auto it = m_cursors.rbegin(); it != m_cursors.rend(); ++it) QGuiApplication::setOverrideCursor(*it);
    }
    CursorsPutAside(const CursorsPutAside&) = delete;
    CursorsPutAside& operator=(const CursorsPutAside&) = delete;

private:
    std::vector<QCursor> m_cursors;  // top of the stack first
};

// Makes `window` open over `owner`: a window without parent names the owner
// as the one it belongs to (so it is centred on it and stacked above it), it
// stays on top when its owner does, and once its loop runs it is raised and
// activated, so it takes the keyboard.
void openAbove(QWidget& window, QWidget* owner) {
    QWidget* ownerWindow = owner && owner->window() != &window ? owner->window() : nullptr;
    if (ownerWindow && ownerWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (ownerWindow && ownerWindow->windowHandle() && !window.parentWidget()) {
        window.winId();  // the native window, to name its owner
        window.windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    QMetaObject::invokeMethod(
        &window,
        [&window] {
            window.raise();
            window.activateWindow();
        },
        Qt::QueuedConnection);
}

// A box whose Ctrl+C copies it as a box on Windows does: caption, text and
// buttons between lines of dashes, the text as given (without the marks
// that break its lines on the screen), the buttons left to right as they
// stand (buttons() lists them by role, the button box lays them out in the
// platform's order).
class MessageBox : public QMessageBox {
public:
    MessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
        : QMessageBox(icon, caption, win::WithLineBreaks(text)), m_text(text) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!event->matches(QKeySequence::Copy)) return QMessageBox::keyPressEvent(event);
        const QString rule = QStringLiteral("---------------------------\n");
        QString copied = rule + windowTitle() + u'\n' + rule + m_text + u'\n' + rule;
        QList<QAbstractButton*> shown = buttons();
        std::ranges::stable_sort(shown, {}, [](const QAbstractButton* button) { return button->x(); });
        for (const QAbstractButton* button : shown)
            copied += QString(button->text()).remove(u'&') + QStringLiteral("   ");
        copied += u'\n' + rule;
        QGuiApplication::clipboard()->setText(copied);
    }

private:
    QString m_text;
};

int showMessageBox(const win::ModalRequest& request) {
    const std::vector<BoxButton> buttons = buttonsOf(request.flags);
    const BoxButton& fallback = buttons[defaultIndex(request.flags, buttons.size())];
    if (!haveWidgets()) {
        // No user interface in this process: say it on stderr, answer as the default button.
        std::fprintf(stderr, "%s: %s\n", request.caption.toUtf8().constData(),
                     request.text.toUtf8().constData());
        std::fflush(stderr);
        return fallback.id;
    }
    // Paths in the text wrap as the box's width needs; its text cannot be
    // selected (as on Windows), and Ctrl+C and assistive tools take the text
    // as given.
    MessageBox box(iconOf(request.flags), request.caption, request.text);
    box.setTextInteractionFlags(Qt::NoTextInteraction);
    box.setAccessibleDescription(request.text);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) label->setAccessibleName(request.text);
    if (request.flags & (MB_TOPMOST | MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    openAbove(box, request.owner);
    for (const BoxButton& b : buttons) {
        QPushButton* button = box.addButton(b.standard);
        if (&b == &fallback) box.setDefaultButton(button);
    }
    // Esc and the close box answer Cancel where there is one, OK on a lone OK button.
    for (const BoxButton& b : buttons)
        if (b.id == IDCANCEL || buttons.size() == 1) box.setEscapeButton(box.button(b.standard));
    box.exec();
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const BoxButton& b : buttons)
        if (b.standard == clicked) return b.id;
    // Closed without a button: as the close box on Windows, Cancel where there is one.
    for (const BoxButton& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    return fallback.id;
}

int showDialog(const win::ModalRequest& request) {
    if (!request.dialog) return QDialog::Rejected;
    if (!haveWidgets()) {
        std::fprintf(stderr, "%s: (dialog not shown: no application)\n", request.caption.toUtf8().constData());
        std::fflush(stderr);
        return QDialog::Rejected;
    }
    openAbove(*request.dialog, request.owner);
    return request.dialog->exec();
}

// A picker's list of files in detail: the size, type and date columns as wide
// as what they show (their default widths cut them), the dialog wide enough
// for them beside the names.
void showWholeColumns(QFileDialog& dialog) {
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) return;  // a dialog of the platform's own
    for (int column = 1; column < list->header()->count(); ++column)
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    dialog.resize(dialog.sizeHint().expandedTo(QSize(dialog.fontMetrics().averageCharWidth() * 110, 0)));
}

// The type column of a picker's list in Japanese: Qt's Japanese catalogue has
// the files' types (their MIME comments) but not its words for folders and
// drives, which take Qt's Japanese wording from its file dialog.
class JapaneseFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QStringLiteral("ドライブ");
        if (info.isDir()) return QStringLiteral("フォルダ");
        return QFileIconProvider::type(info);
    }
};

// The size and date columns of a picker's list in Japanese ("85 バイト",
// "2026/12/15 15:22"): Qt takes their units and format from the machine's
// locale, not from the program's language.
class JapaneseSizesAndDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole) return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        if (index.column() == 1 && !files->isDir(file)) return japanese.formattedDataSize(files->size(file));
        if (index.column() == 3) return japanese.toString(files->lastModified(file), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// The pickers as Qt's file dialog, over their owner.
int showPicker(const win::ModalRequest& request) {
    if (!haveWidgets()) {
        std::fprintf(stderr, "%s: (picker not shown: no application)\n", request.caption.toUtf8().constData());
        std::fflush(stderr);
        return IDCANCEL;
    }
    JapaneseFileTypes types;
    QFileDialog dialog(request.owner, request.caption, request.start);
    dialog.setIconProvider(&types);
    dialog.setProxyModel(new JapaneseSizesAndDates(&dialog));
    openAbove(dialog, request.owner);
    if (request.kind == win::ModalRequest::Kind::FolderPicker) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!request.filters.isEmpty()) dialog.setNameFilters(request.filters.split(QStringLiteral(";;")));
    }
    showWholeColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    if (request.chosen) *request.chosen = dialog.selectedFiles().front();
    return IDOK;
}

int defaultHandler(const win::ModalRequest& request) {
    switch (request.kind) {
    case win::ModalRequest::Kind::Dialog: return showDialog(request);
    case win::ModalRequest::Kind::MessageBox: return showMessageBox(request);
    default: return showPicker(request);
    }
}

std::mutex handlerMutex;
win::ModalHandler& currentHandler() {
    static win::ModalHandler handler;
    return handler;
}

QString processName() {
    QString name = QCoreApplication::applicationName();
    if (!name.isEmpty()) return name;
    return QFileInfo(QString::fromUtf8(program_invocation_name)).fileName();
}

}  // namespace

namespace win {

ModalHandler setModalHandler(ModalHandler handler) {
    std::lock_guard lock(handlerMutex);
    return std::exchange(currentHandler(), std::move(handler));
}

int runModal(const ModalRequest& request) {
    ModalHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = currentHandler();
    }
    // Lines held so far go before it: the user may leave it open for long.
    WriteThisThreadsHeldLines();
    ModalRequest placed = request;
    if (!placed.owner) placed.owner = modalOwner();
    const CursorsPutAside cursors;
    // Called outside the lock: a handler may replace the handler or open another box.
    return handler ? handler(placed) : defaultHandler(placed);
}

QWidget* modalOwner() {
    if (!haveWidgets()) return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QMainWindow*>(top)) return top;
    return nullptr;
}

int execModal(QDialog& dialog) {
    ModalRequest request{ModalRequest::Kind::Dialog, dialog.windowTitle(), QString(), 0, &dialog, {}, {}, nullptr};
    const int result = runModal(request);
    dialog.setResult(result);
    return result;
}

}  // namespace win

int MessageBoxW(HWND, const QString& text, const QString& caption, UINT type) {
    return win::runModal({win::ModalRequest::Kind::MessageBox, caption, text, type, nullptr, {}, {}, nullptr});
}

int AfxMessageBox(const QString& text, UINT type, UINT) {
    if ((type & kIconMask) == 0) type |= defaultIcon(type);
    return MessageBoxW(nullptr, text, processName(), type);
}
