// The image run's steps inside the shared frame (RunFrame.cpp): its records,
// the comparison loop and the rectangles each image is compared with. The
// pixel work is the image core's (engine/image).
#include <stdexcept>

#include "com/comdef.h"
#include "common/Log.h"
#include "common/PathHelpers.h"
#include "common/WorkAhead.h"
#include "engine/compare/MBXCompare.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"
#include "engine/image/ImageCompare.h"
#include "picture/ImageDecode.h"
#include "picture/ReadRecord.h"
#include "engine/pairing/FilePairing.h"
#include "model/settings/MemberFrame.h"

using namespace settings;

namespace {

const QString kNotAnImage = QStringLiteral("仕様以外ファイルです。拡張子設定を確認してください。");

void TraceF(const char* text) { WriteLog(QStringLiteral("F"), QString::fromUtf8(text)); }

// A string passed in: a BSTR copy that frees itself.
_bstr_t Bstr(const QString& text) {
    return _bstr_t(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size())), false);
}

template <class Object>
QString Text(Object* object, HRESULT (STDMETHODCALLTYPE Object::*getter)(BSTR*)) {
    BstrOut text;
    (object->*getter)(text.put());
    return text.text();
}

// The rectangles of a common or individual set, in list order.
template <class Set>
VelmoraIMAGE::HaniList ReadHani(Set* set) {
    VelmoraIMAGE::HaniList list;
    LONG count = 0;
    set->get_CountSetHani(&count);
    for (LONG i = 0; i < count; ++i) {
        LONG left = 0, top = 0, right = 0, bottom = 0;
        VARIANT_BOOL taisyo = VARIANT_FALSE;
        if (SUCCEEDED(set->GetSetHani(i, &left, &top, &right, &bottom, &taisyo)))
            list.push_back({qint32(taisyo), qint32(left), qint32(top), qint32(right), qint32(bottom)});
    }
    return list;
}

}  // namespace

const CMBXCompare::RunSteps CMBXCompare::kImageRun = {
    false,
    &CMBXCompare::IsImageFile,
    &CMBXCompare::ClearImageRecords,
    &CMBXCompare::AddImageRecord,
    &CMBXCompare::Compare_Image,
    &CMBXCompare::CreatEvidence,
};

void CMBXCompare::ClearImageRecords() { m_imageRun = CImageRunState(); }

void CMBXCompare::AddImageRecord(const VelmoraCOMMON::FileListRow& row) {
    stImageCompareInfo record;
    record.SorPath = row.Path;
    record.Key = row.Key;
    m_imageRun.Records.push_back(std::move(record));
}

// A result folder that cannot be made, or a compare folder that cannot be
// read, ends the run as a run error naming it: without the one no differing
// pair could be shown, without the other every pair would be missing.
int CMBXCompare::Compare_Image() {
    m_nCompareCount = 0;
    m_nDifferCount = 0;
    CompareImageAll();
    TraceF("CMBXCompare::Compare_Image");
    ThrowIfUnreadable(m_imageRun.RunError);
    return 1;
}

namespace {

constexpr qint64 kBytesPerPixel = 4;  // every image is worked on at 32 bits a pixel

qint64 PixelBytes(QSize size) {
    return size.isValid() ? kBytesPerPixel * qint64(size.width()) * size.height() : 0;
}

// What CompareImage does with a pair once its settings are read, with the lines it wrote.
struct stPairOutcome {
    VelmoraIMAGE::ImageCompareOutcome Outcome;
    QString Caught;  // the message of an exception, which failed the pair
    LogLines Log;
};

stPairOutcome ComparePairAhead(VelmoraIMAGE::ImageComparePair pair, VelmoraIMAGE::ImageHaniSettings settings) {
    stPairOutcome done;
    const LogBatch kept(done.Log);
    try {
        done.Outcome = VelmoraIMAGE::CompareImagePair(pair, settings);
    } catch (const std::exception& e) {
        TraceCaught(QStringLiteral("CMBXCompare::CompareImage"), e);
        done.Caught = ExceptionMessage(e);
    }
    return done;
}

// A record of the image run prepared ahead of its turn: its source image decoded on a
// worker; then, on the run's thread, its pairing and the reading of its settings from the
// project with their trace kept; then the pair compared on a worker with its own trace.
struct stImageTurn {
    bool Decoding = false;  // the source image's decoding was started
    stImageCompareInfo Record;  // the record as paired and read, put in its place at its turn
    picture::ImageFileRead Source;
    picture::ImageReadResult SourceRead = picture::ImageReadResult::NotAnImage;
    QString Unusable;   // why a recognised source cannot be compared (damaged, too large)
    BOOL Found = FALSE;
    QString ComPath;
    BOOL SettingsRead = FALSE;
    QString Caught;  // an exception while the settings were read
    LogLines Log;
    stPairOutcome Compared;
};

}  // namespace

// The images are decoded and compared ahead of their turn on the pool's workers, as the
// text run matches its pairs (common/WorkAhead.h): each record's turn then writes the trace
// of its pairing, its settings and its comparison in its place, and takes its outcome. A
// decoding holds its source image's pixels; a comparison the compare image's and those of
// the result, which takes the larger of both sizes (all from the files' headers).
BOOL CMBXCompare::CompareImageAll() {
    try {
        m_imageRun.RunError.clear();
        const VelmoraIMAGE::DeferFolder defer = VelmoraIMAGE::PrepareDeferFolder(m_strEvidenceFile);
        if (!defer.Ok) {
            m_imageRun.RunError = defer.Message;
            return FALSE;
        }
        m_imageRun.DeferDir = defer.Path;

        VelmoraCOMMON::FileListing comRows;
        m_imageRun.RunError =
            VelmoraCOMMON::ListFolderTree(m_strCompareDirectory, QStringLiteral("比較先フォルダ"), comRows);
        if (!m_imageRun.RunError.isEmpty()) return FALSE;

        const size_t count = m_imageRun.Records.size();
        if (count > 0 && m_pStatusDlg) {
            m_pStatusDlg->m_nTotal = int(count);
            m_pStatusDlg->ShowWindow();
        }
        const auto decode = [&](size_t j, stImageTurn& turn) -> AheadJob {
            const QString& path = m_imageRun.Records[j].SorPath;
            turn.Decoding = true;
            const QSize size = picture::ReadImageSize(path);
            const bool decoded = qint64(size.width()) * size.height() <= picture::ImagePixelCeiling();
            return {decoded ? PixelBytes(size) : 0, [&turn, path] { turn.Source = picture::ReadImageFileRemembered(path); },
                    false};
        };
        const auto prepare = [&](size_t j, stImageTurn& turn) -> AheadJob {
            stImageCompareInfo& record = turn.Record = m_imageRun.Records[j];
            picture::ImageFileRead source = std::move(turn.Source);
            turn.SourceRead = source.Result;
            const LogBatch kept(turn.Log);
            // An image that cannot be decoded, read to its end, or is too
            // large is still paired: its counterpart is shown beside it, not
            // as a compare-only image.
            turn.Found = SearchFile(turn.ComPath, record.SorPath, record.Key, comRows);
            if (turn.Found) record.ComPath = turn.ComPath;
            if (source.Result == picture::ImageReadResult::NotAnImage) return {};
            if (source.Result != picture::ImageReadResult::Ok) {
                turn.Unusable = picture::ImageReadMessage(QStringLiteral("比較元画像"), record.SorPath, source);
                return {};
            }
            if (!turn.Found) return {};
            VelmoraIMAGE::ImageHaniSettings settings;
            try {
                turn.SettingsRead = ReadImageSettings(record, settings);
            } catch (const std::exception& e) {
                TraceCaught(QStringLiteral("CMBXCompare::CompareImage"), e);
                turn.Caught = ExceptionMessage(e);
            }
            if (!turn.SettingsRead) return {};
            VelmoraIMAGE::ImageComparePair pair;
            pair.SorPath = record.SorPath;
            pair.ComPath = record.ComPath;
            pair.Source = std::move(source.Image);
            pair.DeferDir = m_imageRun.DeferDir;
            pair.Number = int(j + 1);
            const QSize compare = picture::ReadImageSize(pair.ComPath);
            const QSize result = compare.expandedTo(pair.Source.size());
            return {PixelBytes(compare) + PixelBytes(result),
                    [&turn, pair = std::move(pair), settings = std::move(settings)] {
                        turn.Compared = ComparePairAhead(pair, settings);
                    }};
        };
        CWorkAhead<stImageTurn> ahead(count, WorkAheadBudget(), [&](size_t j, stImageTurn& turn) {
            return turn.Decoding ? prepare(j, turn) : decode(j, turn);
        });
        for (size_t i = 0; i < count; ++i) {
            ahead.Prepare();
            stImageCompareInfo& record = m_imageRun.Records[i];
            if (m_pStatusDlg) m_pStatusDlg->UpdateStatus(int(i + 1), 1, VelmoraCOMMON::GetFileName(record.SorPath));
            PumpMessages();
            stImageTurn turn = ahead.Take();
            record = std::move(turn.Record);
            WriteLogLines(turn.Log);
            if (turn.SourceRead == picture::ImageReadResult::NotAnImage) {
                record.EvidenceString1 = kNotAnImage;
                record.Valid = FALSE;
            } else {
                BOOL ok = FALSE;
                if (!turn.Unusable.isEmpty()) {
                    record.EvidenceString1 = turn.Unusable;
                } else if (turn.SettingsRead) {
                    const stPairOutcome& done = turn.Compared;
                    WriteLogLines(done.Log);
                    ok = UsePairOutcome(record, done.Outcome, done.Caught);
                } else if (!turn.Caught.isEmpty()) {
                    record.EvidenceString1 = turn.Caught;
                }
                if (ok) {
                    ++m_nCompareCount;
                    if (record.Differ) ++m_nDifferCount;
                } else if (turn.Found || !turn.Unusable.isEmpty()) {
                    record.Valid = FALSE;  // not compared, for whatever reason: a faulty pair
                }
            }
        }
        AddCompareOnlyImageRecords(comRows);
        TraceF("CMBXCompare::CompareImageAll");
        return TRUE;
    } catch (const std::exception& e) {
        TraceCaught(QStringLiteral("CMBXCompare::CompareImageAll"), e);
    }
    return FALSE;
}

// The settings part of CompareImage: the rectangles that apply to the record's image and
// its evidence texts. FALSE (with its trace) when the project lacks a collection.
BOOL CMBXCompare::ReadImageSettings(stImageCompareInfo& record, VelmoraIMAGE::ImageHaniSettings& settings) {
    settings.CommonEnableFlag = m_bCommonEnableFlag;
    settings.IndividualEnableFlag = m_bIndividualEnableFlag;

    ComRef<IImageCommonSet> common;
    m_pProject->get_ImageCommonSet(common.put());
    if (!common) {
        TraceF("CMBXCompare::CompareImage_get_ImageCommonSet");
        return FALSE;
    }
    settings.CommonHani = ReadHani(common.get());

    ComRef<IFileIndividualSets> fileSets;
    m_pProject->get_FileIndividualSets(fileSets.put());
    if (!fileSets) {
        TraceF("CMBXCompare::CompareImage_get_FileIndividualSets");
        return FALSE;
    }
    ComRef<IFileIndividualSet> fileSet;
    const HRESULT found = fileSets->get_FileIndividualSetByFileName(
        Bstr(VelmoraCOMMON::GetFileName(record.SorPath)).GetBSTR(), fileSet.put());
    if (found == S_OK && fileSet) {
        record.EvidenceString1 = Text(fileSet.get(), &IFileIndividualSet::get_EvidenceString1);
        record.EvidenceString2 = Text(fileSet.get(), &IFileIndividualSet::get_EvidenceString2);
        settings.HasFileSet = true;
        settings.ImgComSetFlag = Text(fileSet.get(), &IFileIndividualSet::get_ImgComSetFlag);
        ComRef<IImageIndividualSets> imageSets;
        m_pProject->get_ImageIndividualSets(imageSets.put());
        if (!imageSets) {
            TraceF("CMBXCompare::CompareImage_get_ImageIndividualSets");
            return FALSE;
        }
        const QString code = Text(fileSet.get(), &IFileIndividualSet::get_IndividualSetCD);
        ComRef<IImageIndividualSet> individual;
        const HRESULT hr = imageSets->get_ImageIndividualSetByCD(Bstr(code).GetBSTR(), individual.put());
        if (hr == S_OK && individual) settings.IndividualHani = ReadHani(individual.get());
    }
    return TRUE;
}

// The comparison part of CompareImage, from its outcome: TRUE when the pair was compared
// (a differing pair whose result bitmap could not be written too, with the reason kept);
// a failed comparison leaves its reason as the first evidence text.
BOOL CMBXCompare::UsePairOutcome(stImageCompareInfo& record, const VelmoraIMAGE::ImageCompareOutcome& outcome,
                                 const QString& caught) {
    if (!caught.isEmpty()) {
        record.EvidenceString1 = caught;
        return FALSE;
    }
    if (outcome.Result == VelmoraIMAGE::ImageCompareResult::Failed) {
        record.EvidenceString1 = outcome.Message;
        return FALSE;
    }
    record.Differ = outcome.Result == VelmoraIMAGE::ImageCompareResult::Differ ? TRUE : FALSE;
    if (record.Differ) {
        record.ResultPath = outcome.ResultPath;
        record.ResultMissing = outcome.ResultMissing;
    }
    return TRUE;
}

void CMBXCompare::AddCompareOnlyImageRecords(const VelmoraCOMMON::FileListing& comRows) {
    const auto isImage = [this](const QString& path) { return IsImageFile(path); };
    for (const QString& path : VelmoraEngine::CompareOnlyPaths(comRows, isImage)) {
        stImageCompareInfo record;
        record.ComPath = path;
        m_imageRun.Records.push_back(std::move(record));
    }
}
