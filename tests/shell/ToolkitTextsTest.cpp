// The toolkit's own texts once the program's application is up (these tests
// run under it, whatever the machine's LANG): a box's standard buttons and
// the pickers in Japanese (headings, a folder's type), the pickers' columns
// not cut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "win/modal.h"
#include "win/pickers.h"

namespace {

// Runs `act` on the modal window the seam's own handler shows next.
void onceShown(std::function<void(QWidget&)> act) {
    QTimer::singleShot(20, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return onceShown(act);
        act(*modal);
    });
}

// A button's text without its mnemonic: "はい(&Y)" reads "はい".
QString shown(const QAbstractButton* button) {
    return button->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(u'&');
}

class ToolkitTexts : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = win::setModalHandler({});
        // The pickers keep their state in the toolkit's settings: this process's own.
        static QTemporaryDir settings;
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, settings.path());
    }
    void TearDown() override { win::setModalHandler(previous_); }

private:
    win::ModalHandler previous_;
};

TEST_F(ToolkitTexts, BoxesShowTheStandardButtonsInJapanese) {
    struct Case {
        UINT flags;
        QStringList buttons;
    } const cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION, {"はい", "いいえ", "キャンセル"}},
        {MB_YESNO, {"はい", "いいえ"}},
        {MB_OKCANCEL, {"OK", "キャンセル"}},
        {MB_OK, {"OK"}},
    };
    for (const Case& c : cases) {
        QStringList seen;
        onceShown([&](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            for (QAbstractButton* button : box.buttons()) seen << shown(button);
            box.buttons().last()->click();
        });
        MessageBoxW(nullptr, QStringLiteral("本文"), QStringLiteral("MO-BRIX"), c.flags);
        seen.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(seen, expected) << c.flags;
    }
}

TEST_F(ToolkitTexts, PickersSpeakJapaneseAndShowWholeColumns) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("sample.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(46000, 'x'));
    file.close();
    QFile small(dir.filePath(QStringLiteral("short.txt")));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(85, 'x'));
    small.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    {
        // An earlier picker left narrow columns in the stored state.
        QFileDialog earlier;
        earlier.setOption(QFileDialog::DontUseNativeDialog);
        auto* list = earlier.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        for (int column = 1; column < list->header()->count(); ++column) {
            list->header()->setSectionResizeMode(column, QHeaderView::Interactive);
            list->header()->resizeSection(column, 20);
        }
    }
    bool checked = false;
    onceShown([&](QWidget& widget) {
        auto& dialog = static_cast<QFileDialog&>(widget);
        for (auto [label, english] : {std::pair{QFileDialog::LookIn, "Look in:"}, {QFileDialog::FileType, "Files of type:"},
                                      {QFileDialog::Accept, "&Open"}, {QFileDialog::Reject, "Cancel"}})
            EXPECT_NE(dialog.labelText(label), QString::fromLatin1(english));
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        // The folder is read in the background: wait for its file's type.
        auto type = [list] {
            const QAbstractItemModel& model = *list->model();
            for (int row = 0; row < model.rowCount(list->rootIndex()); ++row)
                if (model.index(row, 0, list->rootIndex()).data().toString() == QStringLiteral("sample.txt"))
                    return model.index(row, 2, list->rootIndex()).data().toString();
            return QString();
        };
        QElapsedTimer waited;
        waited.start();
        while (type().isEmpty() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(type().isEmpty());
        QApplication::processEvents();
        // Every column's heading and a folder's type in Japanese too.
        const QAbstractItemModel& model = *list->model();
        for (int column = 0; column < model.columnCount(list->rootIndex()); ++column)
            EXPECT_FALSE(QStringList({"Name", "Size", "Type", "Kind", "Date Modified"})
                             .contains(model.headerData(column, Qt::Horizontal).toString()))
                << model.headerData(column, Qt::Horizontal).toString().toStdString();
        // Its size and type: a file's size in Japanese units, a folder's type and no size.
        QStringList seen;
        for (int row = 0; row < model.rowCount(list->rootIndex()); ++row) {
            const QString name = model.index(row, 0, list->rootIndex()).data().toString();
            seen << name + u'|' + model.index(row, 1, list->rootIndex()).data().toString() + u'|' +
                        (name == QStringLiteral("folder") ? model.index(row, 2, list->rootIndex()).data().toString()
                                                          : QString());
        }
        seen.sort();
        EXPECT_EQ(seen, (QStringList{QStringLiteral("folder||フォルダ"), QStringLiteral("sample.txt|44.92 KiB|"),
                                     QStringLiteral("short.txt|85 バイト|")}));
        // Its date as the program's language writes one, not the machine's locale.
        for (int row = 0; row < model.rowCount(list->rootIndex()); ++row) {
            const QString name = model.index(row, 0, list->rootIndex()).data().toString();
            const QDateTime modified = QFileInfo(dir.filePath(name)).lastModified();
            EXPECT_EQ(model.index(row, 3, list->rootIndex()).data().toString(),
                      QLocale(QLocale::Japanese, QLocale::Japan).toString(modified, QLocale::ShortFormat))
                << name.toStdString();
        }
        for (int column = 1; column < list->header()->count(); ++column)
            EXPECT_GE(list->header()->sectionSize(column), static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(column)) << column;
        checked = true;
        dialog.reject();
    });
    QString chosen;
    EXPECT_FALSE(win::GetOpenFilePath(nullptr, QStringLiteral("開く"), dir.path(), QStringLiteral("テキスト (*.txt)"),
                                      chosen));
    EXPECT_TRUE(checked);
}

}  // namespace
