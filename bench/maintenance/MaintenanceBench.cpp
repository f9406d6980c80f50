// The maintenance page's search with sub-folders and its showing again, on a
// page of its own (off-screen) bound to a document, against the real library.
//   maintenance_bench FOLDER FILES RECORDS [ROUNDS]
// Makes FOLDER/files with FILES files in ten sub-folders (two in five .txt,
// two in five .bmp, one in five .xyz, which no list names) and the project
// FOLDER/bench.mbxproj with RECORDS per-file records (every tenth listed name
// has one, the rest name no listed file); opens it as the program does and
// times, round by round, a search (the page's posted Save-button update
// included) and showing the page again. The log level is the settings file's (run.sh writes it).
// Prints the medians, the rows listed and the log written in the rounds.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QCheckBox>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ComText.h"
#include "MOBRIXDoc.h"
#include "MaintenancePage.h"
#include "com/server.h"
#include "common/InitData.h"
#include "common/Log.h"
#include "grid/GridControl.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The bytes the log folder holds, rotated files included.
qint64 LogBytes() {
    qint64 total = 0;
    const QDir folder(LogBaseFolder + QStringLiteral("/KORVANE/MO-BRIX/Log"));
    if (LogBaseFolder.isEmpty() || !folder.exists()) return 0;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) total += file.size();
    return total;
}

QString Listed(int i) {
    static const char* const kinds[] = {"txt", "bmp", "txt", "bmp", "xyz"};
    return QStringLiteral("file%1.%2").arg(i, 6, 10, QChar(u'0')).arg(QLatin1String(kinds[i % 5]));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: maintenance_bench FOLDER FILES RECORDS [ROUNDS]\n");
        return 2;
    }
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int files = std::atoi(argv[2]);
    const int records = std::atoi(argv[3]);
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    QApplication app(argc, argv);
    CMBXInitData::LoadFile();
    if (const HRESULT hr = ComRegisterServer(QStringLiteral(VELMORA_PATH), false); hr != S_OK) {
        std::fprintf(stderr, "maintenance_bench: cannot register the library (0x%08x)\n", unsigned(hr));
        return 1;
    }
    CoInitialize(nullptr);

    const QString tree = root + QStringLiteral("/files");
    for (int i = 0; i < files; ++i) {
        const QString folder = tree + QStringLiteral("/sub%1").arg(i % 10);
        QDir().mkpath(folder);
        if (!WriteFile(folder + u'/' + Listed(i), "x")) return 1;
    }

    const QString project = QStringLiteral("bench");
    {
        VelmoraLib::IMBXProjectPtr maker;
        if (FAILED(maker.CreateInstance(__uuidof(VelmoraLib::MBXProject)))) return 1;
        maker->PutProjectDirectory(ToBstr(root));
        maker->PutProjectName(ToBstr(project));
        maker->PutExtensionsImg(ToBstr(QStringLiteral("bmp:png")));
        maker->PutExtensionsTxt(ToBstr(QStringLiteral("csv:dat:htm:html:log:tab:txt:xml")));
        maker->PutExtensionsTxtNone(VARIANT_FALSE);
        VelmoraLib::IFileIndividualSetsPtr sets = maker->GetFileIndividualSets();
        for (int i = 0; i < records; ++i) {
            VelmoraLib::IFileIndividualSetPtr record;
            if (FAILED(record.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)))) return 1;
            const bool listed = i * 10 < files;
            record->PutFileName(ToBstr(listed ? Listed(i * 10) : QStringLiteral("other%1.txt").arg(i)));
            record->PutEvidenceString1(ToBstr(QStringLiteral("evidence %1").arg(i)));
            record->PutImgComSetFlag(ToBstr(QStringLiteral("1")));
            sets->Add(record);
        }
        if (maker->Save() != S_OK) return 1;
    }

    int rows = 0;
    std::vector<double> search, shown;
    qint64 logBefore = 0, logAfter = 0;
    {
        CMOBRIXDoc document;
        if (FAILED(document.m_pProject.CreateInstance(__uuidof(VelmoraLib::MBXProject)))) return 1;
        if (!document.OpenProject(root, project)) return 1;
        CMaintenancePage page;
        page.Create(nullptr);
        page.Bind(&document);
        page.InitDialog();
        page.resize(660, 620);
        page.show();
        QCoreApplication::processEvents();
        logBefore = LogBytes();
        for (int round = 0; round < rounds; ++round) {
            page.m_edtFolder->setText(tree);
            page.m_edtPattern->setText(QString());
            page.m_chkSubFolder->setChecked(true);
            QElapsedTimer timer;
            timer.start();
            page.OnBnClickedBtnSearch();
            QCoreApplication::processEvents();
            search.push_back(timer.nsecsElapsed() / 1e9);

            page.hide();
            timer.restart();
            page.show();
            QCoreApplication::processEvents();
            shown.push_back(timer.nsecsElapsed() / 1e9);
        }
        rows = page.m_ctlGrid->GetRows() - 1;
        logAfter = LogBytes();
        page.m_pProject = nullptr;
        document.m_pProject = nullptr;
    }
    CoUninitialize();
    std::printf("files %d, records %d, log level %s: search %.3f s, shown again %.3f s (medians of %d); "
                "%d rows; log %.1f MB a round\n",
                files, records, qPrintable(GetLogLevel()), Median(search), Median(shown), rounds, rows,
                (logAfter - logBefore) / 1e6 / rounds);
    return 0;
}
