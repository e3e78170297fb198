#pragma once

#include "controls/CheckTreeData.h"

#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

class CCheckComboBox;

// The drop-down part of a check combo box: a tree of check boxes in a popup
// window below the combo box.
class CCheckTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CCheckTreeCtrl(CCheckComboBox* combo);

    void Fill(const CCheckTreeData& entries, const QList<QPixmap>& images);
    void ApplyChecks(const CCheckTreeData& entries);
    QTreeWidgetItem* ItemOf(int index) const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    CCheckComboBox* m_combo;
    std::vector<QTreeWidgetItem*> m_items; // by entry index
    bool m_applying = false;
};

// A button that looks like a drop-down combo box; its drop-down is a tree of
// check boxes and its face shows the caption and what is checked. The click
// notification (clicked()) comes when the drop-down closes, so the owner
// reads the choice once it is made.
class CCheckComboBox : public QPushButton {
    Q_OBJECT
public:
    explicit CCheckComboBox(QWidget* parent = nullptr);
    ~CCheckComboBox() override;

    bool Create(const QString& caption, const QString& noneChecked, const QString& allChecked, int id);
    void SetImageList(const QList<QPixmap>& images) { m_images = images; }

    void AddString(const QString& text, int id, int level);
    void ResetContent();
    void CheckAll(bool checked);
    int GetCount() const { return m_data.Count(); }
    int GetCheck(int index) const { return index >= 0 && index < m_data.Count() ? m_data.Node(index).checked : 0; }
    int GetItemId(int index) const { return index >= 0 && index < m_data.Count() ? m_data.Node(index).id : -1; }
    int ControlId() const { return m_id; }

    void ToggleDropDown();
    bool IsDroppedDown() const;
    CCheckTreeCtrl* Tree() const { return m_tree; }

    // Called by the tree when the user changed a check.
    void OnTreeCheckChanged(int index, bool checked);
    void OnDropDownClosed();

    static constexpr int kTooltipLimit = 1000;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateFace();

    CCheckTreeData m_data;
    CCheckTreeCtrl* m_tree = nullptr;
    QList<QPixmap> m_images;
    int m_dropWidth = -1;
    int m_id = 0;
};
