/*
 * Folder and open-file pickers as modal requests: pick points the request at a local answer, runs
 * it, and copies the answer to chosen only on IDOK with a non-empty path, leaving chosen as it was
 * otherwise.
 */
#include "win/pickers.h"

#include <QFileInfo>

#include "win/modal.h"

namespace win {

namespace {
// The pickers open on the user-interface thread only.
QString& lastOpenFileFolder() {
    static QString folder;
    return folder;
}

bool pick(ModalRequest request, QString& chosen) {
    QString answer;
    request.chosen = &answer;
    if (runModal(request) != IDOK || answer.isEmpty()) return false;
    chosen = answer;
    return true;
}
}  // namespace

bool BrowseForFolder(QWidget*, const QString& title, const QString& start, QString& chosen) {
    ModalRequest request{ModalRequest::Kind::FolderPicker, title, QString(), 0, nullptr, start, QString(), nullptr};
    return pick(std::move(request), chosen);
}

bool GetOpenFilePath(QWidget*, const QString& title, const QString& start, const QString& filters,
                     QString& chosen) {
    ModalRequest request{ModalRequest::Kind::OpenFilePicker, title, QString(), 0, nullptr, start, filters, nullptr};
    if (!pick(std::move(request), chosen)) return false;
    // Only a successful open-file pick moves the folder LastOpenFileFolder reports; folder picks
    // never change it.
    lastOpenFileFolder() = QFileInfo(chosen).absolutePath();
    return true;
}

QString LastOpenFileFolder() { return lastOpenFileFolder(); }

}  // namespace win
