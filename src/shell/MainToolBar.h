#pragma once

#include <QToolBar>

class CCommandRouter;
class QComboBox;

// The main tool bar: connect or disconnect, zoom in and out with the zoom
// choice, transmitted image size up and down with its choice, image
// settings, update data and connection information. The frame handles its
// commands.
class CMainToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CMainToolBar(QWidget* parent = nullptr);

    // Adds the buttons and choices; the choices have no selection until the
    // first update pass.
    void Create(CCommandRouter& router);

    // The first button is Connect while not connected, Disconnect while
    // connected.
    void ShowDisconnect(bool connected);

    QComboBox* ZoomCombo() const { return m_zoom; }
    QComboBox* SizeCombo() const { return m_size; }
    QAction* ConnectButton() const { return m_connect; }
    QAction* DisconnectButton() const { return m_disconnect; }

private:
    QAction* m_connect = nullptr;
    QAction* m_disconnect = nullptr;
    QComboBox* m_zoom = nullptr;
    QComboBox* m_size = nullptr;
};
