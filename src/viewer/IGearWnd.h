#pragma once

#include <QPointF>
#include <QWidget>

#include <string>
#include <vector>

class CDeferredCell;
class CMainViewCore;
class ImagingImage;
class QMenu;

// The "Full Image" window: the child of the main view that shows the
// composite picture at the view's zoom. A left click centres a zoomed
// picture on the point; the right button offers a menu: while live images
// run, show the clicked pane alone or put another camera into it; otherwise,
// on a connected single-pane view, save history images around the picture.
class CIGearWnd : public QWidget {
    Q_OBJECT
public:
    enum : int {
        ID_VIEW_AS_SINGLE_IMAGE = 21000,
        ID_FIRST_CAMERA = 21001,
        ID_LAST_CAMERA = 22999,
        ID_AUTO_IMM_COMMAND = 23000,
        ID_POPUP_SAVE_HISTORY_IMAGES = 24000,
    };

    CIGearWnd(CMainViewCore& view, QWidget* parent);

    // The picture shown (owned by the view); null for none.
    void SetImage(const ImagingImage* image);
    // Repaints only where the rectangle of the image (its own pixels) is
    // shown: the cell a live image replaced.
    void UpdateImageRect(const QRect& rect);
    const ImagingImage* Image() const { return m_image; }
    // The window shows the composite whole at 100 %, so that a cell can be
    // drawn straight into its surface.
    bool ShowsCompositeWhole() const;
    // Paints the deferred cell's part of the window now: drawn straight into
    // the window's surface where it can be, else placed into the composite
    // and painted from there. false when nothing was painted (a hidden
    // window).
    bool PaintDeferredCell(CDeferredCell& cell);
    // Set while the view's live images run (the live session's image window
    // flag, which the live worker sets from its thread).
    void SetLive(bool live);
    bool IsLive() const;
    // The panes of the view's layout and its display mode (33102 to 33105).
    void SetPanes(int paneCount, int displayMode);
    int PaneCount() const { return m_paneCount; }
    int DisplayMode() const { return m_displayMode; }

    // Shows the picture at the percentage of its size.
    void Zoom(int percent);
    int ZoomPercent() const { return m_zoom; }
    // The pane under a point of the window.
    int PaneAt(const QPoint& point) const;

    // The popup menu for a right click at the point; null when it would
    // have no entry. Runs the chosen entry's command.
    QMenu* BuildPopupMenu(const QPoint& point);
    void RunCommand(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF Placement() const;
    void OnViewAsSingleImage();
    void OnSelectCamera(const std::string& name);

    CMainViewCore& m_view;
    const ImagingImage* m_image = nullptr;
    CDeferredCell* m_deferred = nullptr; // while PaintDeferredCell paints
    bool m_deferredPainted = false;
    int m_paneCount = 1;
    int m_displayMode = 33102;
    int m_zoom = 100;
    QPointF m_centre{-1, -1}; // the picture's point at the window's centre; -1 its own centre
    QMenu* m_popup = nullptr;
    QPoint m_clickPoint;
    std::vector<std::string> m_menuCameras; // by id - ID_FIRST_CAMERA
};
