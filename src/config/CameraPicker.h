/*
 * Declares a widget whose answers come from one SCameraPicker, m_state, and not from the list
 * widgets. Fill takes a system, a unit and a record's cameras; Cameras() turns the state back into
 * numbers through PickedCameras, so cameras that neither list shows still come back.
 */
#pragma once

#include "config/CameraPickerState.h"

#include <QWidget>

class CSystemData;
class QListWidget;
class QPushButton;

// The two camera lists of a record editor with the four move buttons
// between them. Changed() follows every move and change of choice.
class CCameraPicker : public QWidget {
    Q_OBJECT
public:
    explicit CCameraPicker(QWidget* parent = nullptr);

    void Fill(const CSystemData* system, int unit, const std::vector<uint32_t>& cameras);
    std::vector<uint32_t> Cameras() const { return PickedCameras(m_state); }
    // Looks at the Selected list alone. Cameras in m_state.kept do not count, so this can be false
    // while Cameras() still returns numbers.
    bool HasSelected() const { return !m_state.selected.empty(); }
    const SCameraPicker& State() const { return m_state; }

    QListWidget* AvailableList() const { return m_available; }
    QListWidget* SelectedList() const { return m_selected; }
    QPushButton* MoveAllRightButton() const { return m_allRight; }
    QPushButton* MoveRightButton() const { return m_right; }
    QPushButton* MoveLeftButton() const { return m_left; }
    QPushButton* MoveAllLeftButton() const { return m_allLeft; }

signals:
    void Changed();

private:
    void Show();
    void Move(bool right, bool all);

    const CSystemData* m_system = nullptr;
    int m_unit = 0;
    SCameraPicker m_state;
    bool m_showing = false;
    QListWidget* m_available;
    QListWidget* m_selected;
    QPushButton* m_allRight;
    QPushButton* m_right;
    QPushButton* m_left;
    QPushButton* m_allLeft;
};
