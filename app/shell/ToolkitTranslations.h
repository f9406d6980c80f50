// The toolkit's own texts in Japanese: standard buttons (はい, いいえ,
// キャンセル, OK) and the file and folder pickers. The program is Japanese by
// design, so the Japanese locale is the default whatever the machine's LANG
// says, and the distribution's Qt translations (Debian qt6-translations-l10n)
// are loaded for it. Without those files the toolkit's texts stay English.
#pragma once

class QCoreApplication;

// Makes Japanese the default locale and installs the toolkit's Japanese
// translations into `application`; false when they could not be loaded.
bool LoadToolkitTranslations(QCoreApplication& application);
