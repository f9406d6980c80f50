// The image settings page as a rectangle editor: painting, the mouse, the
// context menu, the keys and the status-bar text.
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "HaniCursors.h"
#include "MOBRIXApp.h"
#include "MainFrame.h"
#include "SetCompImgPage.h"
#include "ShellLog.h"
#include "engine/image/ImageDecode.h"
#include "imageset/HaniListEdit.h"
#include "win/strings.h"
#include "win/waitcursor.h"

using imageset::EdgeRect;

namespace {

// Every tracker on the page uses this one style, for both the selection and the rubber band.
constexpr unsigned kTrackerStyle = CRectTracker::dottedLine | CRectTracker::resizeInside;

// Normalising first means a rectangle dragged up or to the left still gives a QRect with positive
// width and height.
QRect ToQRect(const EdgeRect& r) { return r.normalized().toQRect(); }

void SetStatus(const QString& text) {
    // The text is set only when both the application and its main frame exist; otherwise it is
    // dropped.
    if (CMOBRIXApp* app = CMOBRIXApp::Instance())
        if (CMainFrame* frame = app->MainFrame()) frame->ResetStatusbar(text);
}

}  // namespace

imageset::ImageGeometry CSetCompImgPage::Geometry() const {
    // With no image the geometry is default-built, so conversions and hit tests never use the size
    // of a picture that is gone.
    if (!HasImage()) return {};
    // The image's pixel size, the display rectangle inside the picture control and the control's
    // position on the page are the inputs for every conversion between page points and image
    // pixels.
    return imageset::ImageGeometry(m_Image.size(), m_rcDisplay, m_stcPicture->pos());
}

EdgeRect CSetCompImgPage::ImageArea() const { return Geometry().ImageArea(); }

EdgeRect CSetCompImgPage::ChangeSizeDisplayToImage(const EdgeRect& rect) const {
    // The empty EdgeRect passed last is the fallback result given to Guarded.
    return Guarded("CSetCompImgPage::ChangeSizeDisplayToImage", [&] {
        Trace(HasImage() ? "CSetCompImgPage::ChangeSizeDisplayToImage"
                         : "CSetCompImgPage::ChangeSizeDisplayToImage_IsNull");
        return Geometry().ChangeSizeDisplayToImage(rect);
    }, EdgeRect{});
}

EdgeRect CSetCompImgPage::ChangeSizeImageToDisplay(const EdgeRect& rect) const {
    return Guarded("CSetCompImgPage::ChangeSizeImageToDisplay", [&] {
        Trace(HasImage() ? "CSetCompImgPage::ChangeSizeImageToDisplay"
                         : "CSetCompImgPage::ChangeSizeImageToDisplay_IsNull");
        return Geometry().ChangeSizeImageToDisplay(rect);
    }, EdgeRect{});
}

int CSetCompImgPage::GetSelectRect(QPoint point) const {
    Trace("CSetCompImgPage::GetSelectRect");
    // The answer is the index of the Hani under the point, or -1 when there is none, as
    // OnLButtonDown tests.
    return Geometry().HaniAt(m_vecHani, point);
}

CRectTracker CSetCompImgPage::GetRectTracker(int index) const {
    // An index out of range, -1 included, gives a tracker on an empty rectangle instead of reading
    // the vector.
    const EdgeRect r = index >= 0 && index < int(m_vecHani.size())
                           ? ChangeSizeImageToDisplay(imageset::EdgesOf(m_vecHani[size_t(index)]))
                           : EdgeRect{};
    return CRectTracker(r, kTrackerStyle);
}

EdgeRect CSetCompImgPage::MoveSetRectToImg(const EdgeRect& bounds, const EdgeRect& rect) const {
    return Guarded("CSetCompImgPage::MoveSetRectToImg", [&] {
        Trace("CSetCompImgPage::MoveSetRectToImg");
        return imageset::MoveSetRectToImg(bounds, rect);
    }, EdgeRect{});
}

EdgeRect CSetCompImgPage::TrackedToImage(const EdgeRect& tracked, const EdgeRect* stored) const {
    // The dragged rectangle is first passed through MoveSetRectToImg with the image area as
    // bounds, still in display coordinates, and only then converted to image pixels.
    const EdgeRect clamped = MoveSetRectToImg(ImageArea(), tracked);
    const EdgeRect converted = ChangeSizeDisplayToImage(clamped);
    // A newly drawn rectangle has nothing stored, so the converted rectangle is used as it is.
    if (!stored) return converted;
    const EdgeRect old = stored->normalized();
    // For an existing Hani, the stored rectangle goes to KeepUnmovedEdges in both image and
    // display coordinates, together with the new rectangle in both.
    return imageset::KeepUnmovedEdges(old, ChangeSizeImageToDisplay(old), clamped, converted);
}

void CSetCompImgPage::Repaint(const QRect& rect) {
    // A null rectangle repaints the whole page.
    if (rect.isNull())
        update();
    else
        update(rect);
    // Every editing step ends here, so each repaint also queues a Save-button refresh and resets
    // the cursor.
    UpdateSaveStateLater();
    UpdateCursor();
}

void CSetCompImgPage::UpdateCursor() {
    if (m_bOnPicture && HasImage())
        setCursor(HaniCursor(m_bAddHani ? 105 : m_bAddHanigai ? 373 : 371));
    else
        unsetCursor();
}

void CSetCompImgPage::OnUpdateSaveState() {
    // The delete buttons count only rectangles that are painted, so with no image or a hidden
    // image both stay disabled.
    const bool painted = HasImage() && m_bShowImage;
    bool compared = false, excluded = false;
    if (painted)
        for (const VelmoraIMAGE::stSetHani& h : m_vecHani) (VelmoraIMAGE::IsTaisyo(h) ? compared : excluded) = true;
    // After a failed save, Save stays enabled even with no changes, because the project still
    // holds values that were never written.
    m_btnSave->setEnabled(IsChangeData() || HasUnsavedEdits());
    m_btnDelete->setEnabled(m_bDeleteEnable);
    m_btnDeleteHanigai->setEnabled(excluded);
    m_btnDeleteHani->setEnabled(compared);
}

void CSetCompImgPage::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    Guarded("CSetCompImgPage::OnPaint", [&] {
        QPainter painter(this);
        // The picture frame: a black frame without border.
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // Shrinking the rectangle by one pixel on the right and bottom keeps the 1-pixel pen
        // inside the control's area.
        painter.drawRect(m_stcPicture->geometry().adjusted(0, 0, -1, -1));
        if (HasImage() && m_bShowImage) {
            // m_vecCommonHani is drawn only when m_bCommonMode is off and m_chkCommon is checked.
            const bool common = !m_bCommonMode && m_chkCommon->isChecked();
            m_picture.Update(common ? &m_vecCommonHani : nullptr, m_vecHani);
            // m_rcDisplay is relative to the picture control, so it is shifted by the control's
            // position before drawing.
            const QRect display = m_rcDisplay.toQRect().translated(m_stcPicture->pos());
            painter.drawImage(display.topLeft(), m_picture.Scaled(display.size()));
            // During a drag the live tracker is drawn instead of the stored selection, so the
            // outline follows the mouse.
            if (m_drag != Drag::None)
                m_tracker.Draw(painter);
            else if (m_nSelect >= 0)
                GetRectTracker(m_nSelect).Draw(painter);
        }
        Trace("CSetCompImgPage::OnPaint");
    });
}

void CSetCompImgPage::hideEvent(QHideEvent* event) {
    CParentPage::hideEvent(event);
    if (event->spontaneous()) return;  // a minimised window keeps its status and picture
    SetStatus(QStringLiteral(" "));     // the idle text
    DropPicture();                      // a large picture holds hundreds of megabytes
}

void CSetCompImgPage::showEvent(QShowEvent* event) {
    CParentPage::showEvent(event);
    if (event->spontaneous()) return;
    // The picture shown when the page was left is read again once the page
    // is up, and painted first under the wait cursor; a file that cannot be
    // read by then leaves the frame empty.
    QMetaObject::invokeMethod(this, [this] {
        // The queued call checks again, since the page may have been hidden, the image turned off
        // or already read, or no path recorded before it runs.
        if (!isVisible() || !m_bShowImage || HasImage() || m_strShownPath.isEmpty()) return;
        CWaitCursor wait;
        ReadPicture(m_strShownPath);
        // Repaint only queues an update, while repaint paints at once, while the wait cursor is
        // still shown.
        Repaint();
        repaint();
    }, Qt::QueuedConnection);
}

bool CSetCompImgPage::event(QEvent* event) {
    // While a drag is running, every event goes to the tracker first. It consumes events while
    // tracking, ends the drag on any other result it recognises, and lets only ignored events
    // reach the normal handlers.
    if (m_drag != Drag::None) {
        const CRectTracker::TrackResult result = m_tracker.Event(event);
        if (result == CRectTracker::TrackResult::Tracking) {
            // Moves during tracking redraw only m_rcRepaint.
            update(m_rcRepaint);
            return true;
        }
        if (result != CRectTracker::TrackResult::Ignored) {
            EndTracking(result);
            return true;
        }
    }
    return CParentPage::event(event);
}

void CSetCompImgPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

void CSetCompImgPage::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(event->position().toPoint()); }

// The release is only accepted here; a drag ends through the tracker in event().
void CSetCompImgPage::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void CSetCompImgPage::OnLButtonDown(QPoint point) {
    try {
        if (!HasImage()) {
            Trace("CSetCompImgPage::OnLButtonDown_ImageisNull");
            return;
        }
        setFocus();
        // In select mode, g is the Hani under the click and h is the part of the current
        // selection's tracker that was hit, or -1.
        if (!m_bAddHani && !m_bAddHanigai) {
            const int g = GetSelectRect(point);
            const int h = m_nSelect >= 0 ? GetRectTracker(m_nSelect).HitTest(point) : -1;
            // A click that misses every Hani and the current tracker clears the selection.
            if (g == -1 && h == -1) {
                m_nSelect = -1;
                Repaint(m_rcRepaint);
                return;
            }
            // The selection changes when the click misses the current tracker, or hits its middle
            // while g names another Hani. For example, with selection 2, clicking its middle where
            // g is 3 selects 3, while a handle of 2 keeps 2 selected.
            if (h < 0 || (h == CRectTracker::hitMiddle && g != m_nSelect)) m_nSelect = g;
            if (m_nSelect >= 0) {
                m_tracker = GetRectTracker(m_nSelect);
                // When Track starts a drag, m_drag becomes Select and the result arrives later in
                // EndTracking, through event().
                if (m_tracker.Track(point)) {
                    m_drag = Drag::Select;
                    update(m_rcRepaint);
                    return;
                }
            }
            Repaint();
            return;
        }
        // In either add mode, a rubber band starts only inside the image area.
        if (!ImageArea().contains(point)) {
            Trace("CSetCompImgPage::OnLButtonDown_hannigai_Rect");
            return;
        }
        m_tracker = CRectTracker({}, kTrackerStyle);
        m_tracker.TrackRubberBand(point);
        // The new rectangle is built in EndTracking, once the tracker reports the end of the drag.
        m_drag = Drag::Add;
    } catch (const std::exception& error) {
        LogCaught("CSetCompImgPage::OnLButtonDown", error);
    }
}

void CSetCompImgPage::EndTracking(CRectTracker::TrackResult result) {
    // m_drag is cleared first, so event() stops sending events to the tracker.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Select) {
        // A cancelled drag is back where it started: nothing changes.
        if (m_nSelect >= 0 && m_nSelect < int(m_vecHani.size())) {
            VelmoraIMAGE::stSetHani& h = m_vecHani[size_t(m_nSelect)];
            const EdgeRect stored = imageset::EdgesOf(h);
            // The tracked rectangle is written back to the stored Hani in image pixels.
            imageset::SetEdges(h, TrackedToImage(m_tracker.m_rect, &stored));
        }
        Trace("CSetCompImgPage::OnLButtonDown_NOSelect");
        Repaint();
        return;
    }
    // A rubber band that did not finish adds nothing and keeps the add mode, so the user can draw
    // again.
    if (result != CRectTracker::TrackResult::Finished) {
        Trace("CSetCompImgPage::OnLButtonDown_hannigai");
        Repaint(m_rcRepaint);
        return;
    }
    VelmoraIMAGE::stSetHani added;
    // Taisyo is 1 for a rectangle added in Hani mode and 0 for one added in Hanigai mode.
    added.Taisyo = m_bAddHani ? 1 : 0;
    imageset::SetEdges(added, TrackedToImage(m_tracker.m_rect));
    m_vecHani.push_back(added);
    // The new entry goes to the end of the vector and becomes the selection, and each add mode
    // ends after one rectangle.
    m_nSelect = int(m_vecHani.size()) - 1;
    m_bAddHani = m_bAddHanigai = FALSE;
    Repaint(m_rcRepaint);
    Trace("CSetCompImgPage::OnLButtonDown");
}

QMenu* CSetCompImgPage::MakeHaniMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("374"));
    // WA_DeleteOnClose frees the menu after each popup, which is why MakeHaniMenu builds a fresh
    // one on every right click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Which items are enabled depends only on the number of Hani entries and the current
    // selection.
    const imageset::HaniMenuState state = imageset::MenuState(int(m_vecHani.size()), m_nSelect);
    // A command comes back posted, once the menu has closed and its click is handled:
    // the box of 削除 must not run its loop inside the menu's event handling.
    auto add = [this, menu](const QString& text, UINT id, bool enabled, void (CSetCompImgPage::*command)()) {
        QAction* action = menu->addAction(text, this, [this, command] {
            QMetaObject::invokeMethod(this, command, Qt::QueuedConnection);
        });
        action->setObjectName(QString::number(id));
        action->setEnabled(enabled);
    };
    add(QStringLiteral("比較対象外範囲の追加"), ID_SET_HANIGAI, true, &CSetCompImgPage::OnSetHanig);
    add(QStringLiteral("比較対象範囲の追加"), ID_SET_HANI, true, &CSetCompImgPage::OnSetHani);
    menu->addSeparator();
    add(QStringLiteral("削除"), ID_DELETE_HANI, state.Delete, &CSetCompImgPage::OnDeleteHani);
    add(QStringLiteral("最前面へ移動"), ID_MOVE_FRONTMOST, state.Frontmost, &CSetCompImgPage::OnMoveFrontmost);
    // Both front items share state.Frontmost, and the two back items below share state.Backmost.
    add(QStringLiteral("前面へ移動"), ID_MOVE_FRONT, state.Frontmost, &CSetCompImgPage::OnMoveFront);
    add(QStringLiteral("最背面へ移動"), ID_MOVE_BACKMOST, state.Backmost, &CSetCompImgPage::OnMoveBackmost);
    add(QStringLiteral("背面へ移動"), ID_MOVE_BACK, state.Backmost, &CSetCompImgPage::OnMoveBack);
    return menu;
}

void CSetCompImgPage::OnRButtonDown(QPoint point) {
    // A right click outside the picture control, or with no image loaded, does nothing.
    if (!HasImage() || !m_stcPicture->geometry().contains(point)) return;
    // The click first selects what lies under it, or clears the selection, so the menu's states
    // match that point.
    m_nSelect = GetSelectRect(point);
    Repaint(m_rcRepaint);
    if (m_nSelect >= 0) setFocus();
    // Shown without a loop of its own; its commands come back to the page.
    MakeHaniMenu()->popup(mapToGlobal(point));
    // popup returns at once, so this repaint runs while the menu is still open.
    Repaint();
}

void CSetCompImgPage::OnMouseMove(QPoint point) {
    // This is set before the image check, so the cursor also resets when no image is loaded.
    m_bOnPicture = m_stcPicture->geometry().contains(point);
    UpdateCursor();
    try {
        if (!HasImage()) {
            SetStatus(QStringLiteral(" "));
            Trace("CSetCompImgPage::OnMouseMove_m_ImageIsNull");
            return;
        }
        const QString text = Geometry().StatusText(point);
        SetStatus(text);
        // A single space is the idle status text, the same text hideEvent sets.
        Trace(text == QStringLiteral(" ") ? "CSetCompImgPage::OnMouseMove_gai" : "CSetCompImgPage::OnMouseMove");
    } catch (const std::exception& error) {
        LogCaught("CSetCompImgPage::OnMouseMove", error);
    }
}

void CSetCompImgPage::OnSetHani() {
    if (!HasImage()) {
        Trace("CSetCompImgPage::OnSetHani_Isnull");
        return;
    }
    // The two add modes exclude each other, and the next left click inside the image area starts a
    // rubber band.
    m_bAddHani = TRUE;
    m_bAddHanigai = FALSE;
    UpdateCursor();
    Trace("CSetCompImgPage::OnSetHani");
}

void CSetCompImgPage::OnSetHanig() {
    if (!HasImage()) {
        Trace("CSetCompImgPage::OnSetHanig_Isnull");
        return;
    }
    m_bAddHanigai = TRUE;
    m_bAddHani = FALSE;
    UpdateCursor();
    Trace("CSetCompImgPage::OnSetHanig");
}

void CSetCompImgPage::OnDeleteHani() {
    // With no selection, nothing is asked.
    if (m_nSelect < 0) return;
    if (win::AppMessageBox(QStringLiteral("選択した範囲を削除します。よろしいでしょうか？"), MB_OKCANCEL) != IDOK) return;
    // DeleteSelected returns the index to select after the removal.
    m_nSelect = imageset::DeleteSelected(m_vecHani, m_nSelect);
    Repaint(m_rcRepaint);
}

void CSetCompImgPage::ApplyOrder(int select) {
    m_nSelect = select;
    Repaint();
}

void CSetCompImgPage::OnMoveFrontmost() { ApplyOrder(imageset::MoveFrontmost(m_vecHani, m_nSelect)); }
void CSetCompImgPage::OnMoveFront() { ApplyOrder(imageset::MoveFront(m_vecHani, m_nSelect)); }
void CSetCompImgPage::OnMoveBackmost() { ApplyOrder(imageset::MoveBackmost(m_vecHani, m_nSelect)); }
void CSetCompImgPage::OnMoveBack() { ApplyOrder(imageset::MoveBack(m_vecHani, m_nSelect)); }

void CSetCompImgPage::OnBnClickedBtnDeleteHani() {
    if (!HasImage()) return;
    if (win::AppMessageBox(QStringLiteral("設定した比較対象範囲をすべて削除します\nよろしいでしょうか？"), MB_OKCANCEL) != IDOK)
        return;
    // true picks the kind removed by this button, and false in the next handler picks the other
    // kind; the returned index becomes the new selection.
    m_nSelect = imageset::DeleteAllOfKind(m_vecHani, m_nSelect, true);
    Repaint(m_rcRepaint);
    Trace("CSetCompImgPage::OnBnClickedBtnDeleteHani");
}

void CSetCompImgPage::OnBnClickedBtnDeleteHanigai() {
    if (!HasImage()) return;
    if (win::AppMessageBox(QStringLiteral("設定した比較対象該範囲をすべて削除します\nよろしいでしょうか？"), MB_OKCANCEL) != IDOK)
        return;
    m_nSelect = imageset::DeleteAllOfKind(m_vecHani, m_nSelect, false);
    Repaint(m_rcRepaint);
    Trace("CSetCompImgPage::OnBnClickedBtnDeleteHanigai");
}

// dy comes before dx in this signature, matching the call from the event filter.
void CSetCompImgPage::MoveSelectRect(int dy, int dx) {
    if (m_nSelect < 0 || !HasImage()) return;
    VelmoraIMAGE::stSetHani& h = m_vecHani[size_t(m_nSelect)];
    const EdgeRect stored = imageset::EdgesOf(h);
    // The stored rectangle is moved in display pixels by (dx, dy), then clamped and converted back
    // like a drag, so a dx of 1 shifts it one display pixel right.
    const EdgeRect moved = TrackedToImage(ChangeSizeImageToDisplay(stored.normalized()).translated(dx, dy), &stored);
    imageset::SetEdges(h, moved);
    // Only the moved rectangle's area, widened by adjusted(5), is repainted.
    Repaint(ToQRect(ChangeSizeImageToDisplay(moved).adjusted(5)));
}

bool CSetCompImgPage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter && watched != this) {
        // The controls take the page's cursor unless it is reset here.
        m_bOnPicture = FALSE;
        UpdateCursor();
    }
    // All other events pass on unfiltered.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return CParentPage::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const std::optional<imageset::EditorKey> editorKey = imageset::EditorKeyFor(key->key());
    if (!editorKey) return CParentPage::eventFilter(watched, event);
    event->accept();  // no shortcut takes these keys from the page
    // ShortcutOverride is answered here so that the KeyPress still arrives, and the action runs
    // only once, on KeyPress.
    if (type == QEvent::ShortcutOverride) return true;
    // During a drag, only a cancel reported by the tracker is acted on; every other editor key is
    // swallowed.
    if (m_drag != Drag::None) {
        const CRectTracker::TrackResult result = m_tracker.Event(event);
        if (result == CRectTracker::TrackResult::Cancelled) EndTracking(result);
        return true;
    }
    switch (editorKey->action) {
    case imageset::EditorKey::Escape:
        // Escape leaves both add modes.
        m_bAddHani = m_bAddHanigai = FALSE;
        UpdateCursor();
        break;
    case imageset::EditorKey::Move: MoveSelectRect(editorKey->dy, editorKey->dx); break;
    case imageset::EditorKey::Delete: OnDeleteHani(); break;
    }
    return true;
}
