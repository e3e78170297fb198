#pragma once

#include <QToolBar>

#include <string>
#include <vector>

class CCommandRouter;
class QComboBox;

// The camera tool bar: interlace, flip video, one, four, nine or twelve
// cameras, and the choice of the camera shown alone. The frame handles its
// commands.
class CCameraToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CCameraToolBar(QWidget* parent = nullptr);

    // sorted: the camera choice keeps its entries in alphabetical order.
    void Create(CCommandRouter& router, bool sorted);

    // Empties the camera choice and adds the names (bytes as the site
    // model holds them), in alphabetical order when the choice is sorted.
    void SetCameras(const std::vector<std::string>& names);
    // The names in the order the choice shows them.
    std::vector<std::string> Cameras() const;

    QComboBox* CameraCombo() const { return m_cameras; }
    bool IsSorted() const { return m_sorted; }

private:
    QComboBox* m_cameras = nullptr;
    bool m_sorted = false;
};
