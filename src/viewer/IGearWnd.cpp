/*
 * Paints a picture it does not own into a child window, scaled by m_zoom around m_centre, and
 * turns mouse clicks into recentring or menu commands. Placement is the one mapping between
 * picture and window, shared by painting, partial updates and clicks so that they agree. For a
 * deferred cell, PaintDeferredCell sets m_deferred and repaints at once, and paintEvent reports
 * back through m_deferredPainted. For the menu, m_clickPoint and m_menuCameras carry the context
 * from BuildPopupMenu to RunCommand.
 */
#include "viewer/IGearWnd.h"
#include "protocol/ViewLayout.h"

#include "controls/PopupMenu.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewcore/image/PaneGrid.h"
#include "viewcore/image/PlacedPicturePaint.h"
#include "viewcore/workers/DeferredCell.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The names in the order the menu lists them: as given, or, with the Sort
// Cameras preference, each before the first listed name that sorts after
// it, ignoring case.
std::vector<std::string> MenuOrder(const std::vector<std::string>& names, bool sort)
{
    if (!sort)
        return names;
    std::vector<std::string> ordered;
    for (const std::string& name : names) {
        const QString text = FromCore(name);
        auto at = ordered.begin();
        // Stepping past equal names keeps those that differ only in case in their given order: b,
        // A, a becomes A, a, b.
        while (at != ordered.end() && QString::compare(FromCore(*at), text, Qt::CaseInsensitive) <= 0)
            ++at;
        ordered.insert(at, name);
    }
    return ordered;
}

} // namespace

CIGearWnd::CIGearWnd(CMainViewCore& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    setWindowTitle(QStringLiteral("Full Image"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (const char* name : {kIGearWndSaveHistoryImages, kIGearWndAutoImmCmdExecute})
        RegisterWindowMessage(name);
}

void CIGearWnd::SetImage(const ImagingImage* image)
{
    m_image = image;
    update();
}

void CIGearWnd::UpdateImageRect(const QRect& rect)
{
    if (!m_image || rect.isEmpty())
        return;
    const QRectF placed = Placement();
    const double scale = m_zoom / 100.0;
    // The rectangle is scaled and then shifted by the picture's corner. With a 640 x 480 picture
    // at 200 % in an 800 x 600 window the corner is (-240, -180), so a 320 x 240 cell at (160,
    // 120) is shown at (80, 60) with size 640 x 480.
    const QRectF shown(placed.left() + rect.left() * scale, placed.top() + rect.top() * scale, rect.width() * scale,
                       rect.height() * scale);
    // A pixel more on each side for the smoothing of a zoomed picture.
    update(shown.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void CIGearWnd::SetLive(bool live)
{
    m_view.SetImageWindowLive(live);
}

bool CIGearWnd::IsLive() const
{
    return m_view.ImageWindowLive();
}

void CIGearWnd::SetPanes(int paneCount, int displayMode)
{
    m_paneCount = paneCount;
    m_displayMode = displayMode;
}

void CIGearWnd::Zoom(int percent)
{
    if (percent <= 0)
        return;
    m_zoom = percent;
    // At 100 % or less a clicked centre is forgotten, so zooming in again starts from the
    // picture's middle.
    if (percent <= 100)
        m_centre = QPointF(-1, -1);
    update();
}

QRectF CIGearWnd::Placement() const
{
    if (!m_image)
        return QRectF();
    const double scale = m_zoom / 100.0;
    const QPointF centre = m_centre.x() < 0 ? QPointF(m_image->Width() / 2.0, m_image->Height() / 2.0) : m_centre;
    const QPointF windowCentre(width() / 2.0, height() / 2.0);
    // The chosen picture point lands on the window's middle. For the 640 x 480 picture at 200 % in
    // an 800 x 600 window, the left edge is 400 - 320 * 2 = -240 and the top is 300 - 240 * 2 =
    // -180.
    return QRectF(windowCentre - centre * scale, QSizeF(m_image->Width() * scale, m_image->Height() * scale));
}

bool CIGearWnd::ShowsCompositeWhole() const
{
    // Equal sizes alone are not enough: the placement must also match the window exactly, since
    // drawing a cell straight into the window assumes that picture and window pixels coincide.
    return m_image && isVisible() && m_zoom == 100 && m_image->Width() == width() && m_image->Height() == height() &&
           Placement() == QRectF(rect());
}

bool CIGearWnd::PaintDeferredCell(CDeferredCell& cell)
{
    m_deferred = &cell;
    // Cleared before the repaint, so that a true result can only come from a paintEvent that ran
    // during this call.
    m_deferredPainted = false;
    // Nothing is painted while the window is hidden: the cell is then placed
    // when the composition's hold ends.
    repaint(cell.Rect());
    // repaint works synchronously, so the cell is no longer needed here. Later paints must not
    // find the pointer, because the cell belongs to the caller and may be gone by then.
    m_deferred = nullptr;
    return m_deferredPainted;
}

void CIGearWnd::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_deferred) {
        m_deferredPainted = true;
        const QRect cell = m_deferred->Rect();
        if (ShowsCompositeWhole() && DrawDeferredCellInPlace(painter, rect(), *m_deferred)) {
            // What else waited to be painted comes from the composite, which
            // holds it: only a single cell's composite is behind, and that
            // cell is the whole window.
            const QRegion rest = event->region() - cell;
            if (rest.isEmpty())
                return;
            painter.setClipRegion(rest);
        } else {
            // Once the cell is in the composite, the ordinary painting below shows it like the
            // rest of the picture.
            m_deferred->Place();
        }
    } else {
        // Painted past the composite before: this paint shows it again.
        m_view.BringCompositeUpToDate();
    }
    if (!m_image) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom != 100);
    PaintPlacedPicture(painter, rect(), Placement(), m_image->Picture());
}

int CIGearWnd::PaneAt(const QPoint& point) const
{
    return ::PaneAt(m_paneCount, width(), height(), point.x(), point.y());
}

void CIGearWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_image && m_zoom > 100) {
        // The clicked point of the picture comes to the middle.
        const QRectF placed = Placement();
        const double scale = m_zoom / 100.0;
        // Window coordinates are turned back into picture pixels: in the 200 % example above, a
        // click at (500, 300) gives ((500 + 240) / 2, (300 + 180) / 2) = (370, 240). The clamp
        // takes a click beside the picture to its nearest edge.
        m_centre = QPointF(std::clamp((point.x() - placed.left()) / scale, 0.0, double(m_image->Width())),
                           std::clamp((point.y() - placed.top()) / scale, 0.0, double(m_image->Height())));
        update();
    } else if (event->button() == Qt::RightButton) {
        if (QMenu* menu = BuildPopupMenu(point))
            RunCommand(ExecPopupMenu(*menu, mapToGlobal(point)));
    }
    QWidget::mousePressEvent(event);
}

QMenu* CIGearWnd::BuildPopupMenu(const QPoint& point)
{
    // The previous menu is kept until the next one is built, and the click point is stored because
    // the chosen command has to find its pane after the menu has closed.
    delete m_popup;
    m_popup = new QMenu(this);
    m_clickPoint = point;
    m_menuCameras.clear();
    const auto add = [this](int id, const QString& text) {
        QAction* action = m_popup->addAction(text);
        action->setData(id);
        return action;
    };
    if (IsLive()) {
        add(ID_VIEW_AS_SINGLE_IMAGE, LoadQString(IDS_VIEW_AS_SINGLE_IMAGE))->setEnabled(m_paneCount >= 2);
        m_popup->addSeparator();
        std::vector<std::string> names;
        std::vector<uint32_t> codes;
        if (CSystemData* system = m_view.System(); system && system->GetCameraList(names, codes)) {
            bool sort = false;
            CRegistry().ReadSortCameras(sort);
            m_menuCameras = MenuOrder(names, sort);
            // The id range has room for 22999 - 21001 + 1 = 1999 cameras. Cutting the list there
            // keeps camera ids from running into the ids that follow.
            const size_t room = size_t(ID_LAST_CAMERA - ID_FIRST_CAMERA + 1);
            if (m_menuCameras.size() > room)
                m_menuCameras.resize(room);
            for (size_t i = 0; i < m_menuCameras.size(); ++i) {
                QString text = FromCore(m_menuCameras[i]);
                // Qt reads a single & in a menu text as a shortcut mark, so it is doubled to be
                // shown. RunCommand takes the name from m_menuCameras, which keeps it unchanged.
                add(ID_FIRST_CAMERA + int(i), text.replace('&', QStringLiteral("&&")));
            }
        }
    } else if (m_paneCount == 1 && m_view.Frame().IsConnected()) {
        add(ID_POPUP_SAVE_HISTORY_IMAGES, LoadQString(IDS_SAVE_HISTORY_IMAGES));
    }
    if (m_popup->actions().isEmpty()) {
        delete m_popup;
        m_popup = nullptr;
    }
    return m_popup;
}

void CIGearWnd::RunCommand(int id)
{
    // An id that matches no branch does nothing. Camera ids are also checked against the current
    // list, which may be shorter than the id range.
    if (id == ID_VIEW_AS_SINGLE_IMAGE)
        OnViewAsSingleImage();
    else if (id >= ID_FIRST_CAMERA && id <= ID_LAST_CAMERA && size_t(id - ID_FIRST_CAMERA) < m_menuCameras.size())
        OnSelectCamera(m_menuCameras[size_t(id - ID_FIRST_CAMERA)]);
    else if (id == ID_POPUP_SAVE_HISTORY_IMAGES)
        m_view.PostToView(RegisterWindowMessage(kIGearWndSaveHistoryImages), 0, 0);
}

void CIGearWnd::OnViewAsSingleImage()
{
    std::string name;
    // The camera's name is looked up while the panes are still laid out as they were when clicked,
    // before the switch to a single pane. A pane without a camera name leaves the view as it is.
    if (!m_view.GetCellCameraName(PaneAt(m_clickPoint), m_displayMode, name))
        return;
    m_view.Frame().FindAndSelectCamera(name);
    m_view.Frame().SetDisplayMode(kViewCommandSinglePane);
}

void CIGearWnd::OnSelectCamera(const std::string& name)
{
    // With several panes only the clicked pane gets the camera; with a single pane the choice goes
    // through the frame's own camera selection.
    if (m_paneCount > 1)
        m_view.SetCellCamera(PaneAt(m_clickPoint), name);
    else
        m_view.Frame().FindAndSelectCamera(name);
}
