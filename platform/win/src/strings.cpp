/*
 * Maps numeric resource identifiers to fixed display texts held in a table that is built once, on
 * first use, and then serves those texts to callers. A lookup of an unknown identifier gives an
 * empty string instead of failing. Some entries pack several texts into one, separated by
 * newlines, and the prompt helper picks one of them by index. The message-box helpers show a text,
 * given directly or by identifier, in a system message box whose caption is always the
 * application-title entry.
 */
#include "win/strings.h"

#include <QStringList>
#include <map>

#include "win/modal.h"

namespace win {

namespace {
// Identifier -> text. Texts are the system's own, exactly as shown to users.
const std::map<UINT, QString>& table() {
    // A function-local static is initialized exactly once, even when the first calls come from
    // several threads at once, and the returned reference stays valid for the rest of the program.
    static const std::map<UINT, QString> strings{
        {100, QStringLiteral("OLE の初期化に失敗しました。OLE ライブラリのバージョンが正しいことを確認してください。")},
        {101, QStringLiteral("拡張子設定")},
        {103, QStringLiteral("テキスト比較")},
        {104, QStringLiteral("画像比較")},
        {105, QStringLiteral("メンテナンス")},
        {106, QStringLiteral("ファイル比較")},
        {107, QStringLiteral("エビデンス作成")},
        {108, QStringLiteral("MBXProject failed in CreateInstance")},
        {109, QStringLiteral("フォルダを選択してください")},
        {113, QStringLiteral("値が入力されていません")},
        {114, QStringLiteral("フォルダが存在しません")},
        {115, QStringLiteral("プロジェクトを開くのに失敗しました")},
        {116, QStringLiteral("保存に失敗しました")},
        {117, QStringLiteral("ファイルが見つかりません")},
        {118, QStringLiteral("比較設定")},
        {119, QStringLiteral("共通")},
        {120, QStringLiteral("個別")},
        {126, QStringLiteral("更新されています。保存しますか？")},
        {128, QStringLiteral("MO-BRIX\n\nMOBRIX\n\n\nMOBRIX.Document\nMOBRIX.Document")},
        {306, QStringLiteral("編集")},
        {360, QStringLiteral("画像比較")},
        {361, QStringLiteral("テキスト比較")},
        {ID_MBX_SET, QStringLiteral("MO-BRIX設定\n設定")},
        {AFX_IDS_APP_TITLE, QStringLiteral("MO-BRIX")},
        {AFX_IDS_IDLEMESSAGE, QStringLiteral(" ")},
        {ID_FILE_OPEN, QStringLiteral("プロジェクト選択\n選択")},
        {ID_APP_ABOUT, QStringLiteral("プログラム情報、バージョン、著作権を表示します。\nバージョン情報")},
        {ID_APP_EXIT, QStringLiteral("アプリケーションを終了し、ファイルの保存を指示\n終了")},
    };
    return strings;
}
}  // namespace

QString LoadResourceString(UINT id) {
    // Looks the identifier up once and compares the result with end(), so an absent identifier
    // costs no insertion into the map.
    const auto it = table().find(id);
    // A missing identifier gives a null QString, which callers cannot tell apart from an entry
    // whose text is empty.
    return it == table().end() ? QString() : it->second;
}

QString PromptPart(UINT id, int part) {
    // An entry without a newline splits into one part, the whole text; an unknown identifier
    // splits into a single empty part. For example, ID_FILE_OPEN splits into two parts: part 0 is
    // the text before the newline, part 1 the text after it, and part 2 gives an empty string.
    const QStringList parts = LoadResourceString(id).split(u'\n');
    return part < parts.size() ? parts[part] : QString();
}

int AppMessageBox(const QString& text, UINT flags) {
    // No owner window is passed. The caption is read from the table on every call, and the return
    // value of MessageBoxW is passed back unchanged.
    return MessageBoxW(nullptr, text, LoadResourceString(AFX_IDS_APP_TITLE), flags);
}

// Resolves the identifier first, so an unknown identifier shows a box with an empty text under the
// usual caption.
int AppMessageBox(UINT stringId, UINT flags) { return AppMessageBox(LoadResourceString(stringId), flags); }

}  // namespace win
