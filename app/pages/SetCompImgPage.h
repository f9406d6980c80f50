// The image settings page (315): an image shown in the picture frame with
// the rectangles that steer the image run drawn over it, edited with the
// mouse, the context menu (374) and the keys, and saved to the project.
//
// Two instances: the common one (m_bCommonMode 1) edits the project's common
// rectangles; the individual one (0) edits one image file's record (keyed by
// the file's name without folder) and the image setting its code names.
//
// The picture frame (1000) is transparent for the mouse: the page gets every
// mouse event in its own coordinates and paints the frame, the picture and
// the tracker itself. The buttons' states follow every repaint the page asks
// for (UpdateSaveStateLater), never work inside paintEvent.
//
// SetCompImgPage.cpp: controls and the project binding; SetCompImgEditor.cpp:
// painting, mouse, menu and keys.
#pragma once

#include <QImage>
#include <QRect>

#include "ParentPage.h"
#include "engine/image/ImageHani.h"
#include "imageset/HaniPicture.h"
#include "imageset/ImageGeometry.h"
#include "imageset/RectTracker.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
namespace VelmoraIMAGE {
struct ImageFileRead;
}

// The open-file dialog's filter for the project's ExtensionsImg ("bmp:png"
// gives "画像ファイル (*.bmp *.png)"); no entry gives "画像ファイル (*)".
QString ImageFileFilter(const QString& extensionsImg);

class CSetCompImgPage : public CParentPage {
    Q_OBJECT
public:
    // Menu 374 commands.
    enum : UINT {
        ID_SET_HANI = 32836,
        ID_SET_HANIGAI = 32837,
        ID_DELETE_HANI = 32838,
        ID_MOVE_FRONTMOST = 32841,
        ID_MOVE_FRONT = 32842,
        ID_MOVE_BACKMOST = 32843,
        ID_MOVE_BACK = 32844,
    };

    CSetCompImgPage();

    BOOL InitDialog() override;
    BOOL SetDataToCtrl() override;
    BOOL GetDataFromCtrl() override;
    BOOL IsCheckCtrlData() override;
    BOOL IsChangeData() override;

    void ShowCtrl();
    void OnBnClickedBtnSelectFile();
    void OnBnClickedBtnShowFile();
    void OnBnClickedBtnSave();
    void OnBnClickedBtnDelete();
    void OnBnClickedChkCommon();

    // The editor.
    imageset::EdgeRect ChangeSizeDisplayToImage(const imageset::EdgeRect& rect) const;
    imageset::EdgeRect ChangeSizeImageToDisplay(const imageset::EdgeRect& rect) const;
    int GetSelectRect(QPoint point) const;
    CRectTracker GetRectTracker(int index) const;
    imageset::EdgeRect MoveSetRectToImg(const imageset::EdgeRect& bounds, const imageset::EdgeRect& rect) const;
    void OnLButtonDown(QPoint point);
    void OnRButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnSetHani();
    void OnSetHanig();
    void OnDeleteHani();
    void OnMoveFrontmost();
    void OnMoveFront();
    void OnMoveBackmost();
    void OnMoveBack();
    void OnBnClickedBtnDeleteHani();
    void OnBnClickedBtnDeleteHanigai();
    void MoveSelectRect(int dy, int dx);
    // The image's place in page coordinates; empty without an image.
    imageset::EdgeRect ImageArea() const;
    bool HasImage() const { return !m_Image.isNull(); }

    QLineEdit* m_edtImageFile;   // 1030
    QLineEdit* m_edtCode;        // 1034
    QLineEdit* m_edtName;        // 1031
    QLineEdit* m_edtEvidence1;   // 1032
    QLineEdit* m_edtEvidence2;   // 1033
    int m_bCommonMode = 1;
    QString m_strShownPath;
    VelmoraIMAGE::HaniList m_vecCommonHani;
    VelmoraIMAGE::HaniList m_vecHani;
    int m_nSelect = -1;
    QRect m_rcRepaint;
    BOOL m_bOnPicture = FALSE;
    QImage m_Image;
    imageset::EdgeRect m_rcDisplay;
    BOOL m_bShowImage = FALSE;
    BOOL m_bAddHani = FALSE;
    BOOL m_bAddHanigai = FALSE;
    QString m_strCurrentPath;
    BOOL m_bDeleteEnable = FALSE;

    QWidget* m_stcPicture;      // 1000
    QCheckBox* m_chkCommon;     // 1002
    QPushButton* m_btnSave;     // 1015
    QPushButton* m_btnDelete;   // 1014
    QPushButton* m_btnDeleteHani;     // 1007
    QPushButton* m_btnDeleteHanigai;  // 1009

protected:
    void DoDataExchange() override;
    void OnUpdateSaveState() override;
    // The project's image settings collection; a test puts a stand-in here.
    virtual VelmoraLib::IImageIndividualSetsPtr ImageSets() const;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Leaving the page clears the cursor position it wrote into the status
    // bar and gives the picture's memory back; showing it again reads the
    // picture again.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* Control(int id) const;
    QString Key() const;
    imageset::ImageGeometry Geometry() const;
    // Repaints a part of the page (all of it for a null rect) and refreshes
    // the buttons after it.
    void Repaint(const QRect& rect = QRect());
    // Cursor 105, 373 or 371 by the mode over the picture of a loaded image.
    void UpdateCursor();
    void LoadShownImage(const QString& path);
    // Discards the picture, then reads `path` with the run's reader and fits
    // it into the frame; the caller holds the wait cursor.
    VelmoraIMAGE::ImageFileRead ReadPicture(const QString& path);
    void DropPicture();
    // A rectangle from the tracker (page coordinates, maybe inverted) as image
    // pixels: clamped into the image area and converted. Over an element
    // stored as `stored`, an edge whose display position did not change keeps
    // its stored value (KeepUnmovedEdges).
    imageset::EdgeRect TrackedToImage(const imageset::EdgeRect& tracked,
                                      const imageset::EdgeRect* stored = nullptr) const;
    // Ends a drag of the tracker: stores the element, or appends the band.
    void EndTracking(CRectTracker::TrackResult result);
    void ApplyOrder(int select);
    QMenu* MakeHaniMenu();
    bool GetIndividualFromCtrl();
    bool DeleteIndividual();
    bool IsIndividualChanged();

    enum class Drag { None, Select, Add };
    Drag m_drag = Drag::None;
    CRectTracker m_tracker;  // the tracker being dragged
    imageset::HaniPicture m_picture;
};
