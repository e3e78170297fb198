#pragma once

#include "framework/WindowMessage.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <vector>

class CCheckControl;

// A framed, scrolling tree of texts, each with a three-state check box
// (0 unchecked, 1 checked, 2 middle), always shown fully expanded. A click
// on a box sets the item and everything below it and recomputes the items
// above; a click on a row selects it. Each click is told to the parent
// window with "CheckListSelChange" (wParam the selected flat index).
// Items are addressed by their flat index: their place in a walk of each
// item, then the items below it, then the next.
class CCheckList : public QWidget {
    Q_OBJECT
public:
    struct SCheckItem {
        SCheckItem* parent = nullptr;
        int state = 0;
        int width = 0;
        int textWidth = 0;
        int level = 1;
        bool selected = false;
        int itemData = 0;
        QString text;
        QColor textColour;
        QColor selectedTextColour;
        QColor selectedBackColour;
        std::vector<std::unique_ptr<SCheckItem>> children;
    };

    explicit CCheckList(QWidget* parent = nullptr);
    ~CCheckList() override;

    bool Create(const QRect& rect, QWidget* parent, int id, unsigned checkedId, unsigned uncheckedId, unsigned middleId,
                const QColor& background, const QFont* font = nullptr);

    // None when the state is not 0, 1 or 2.
    SCheckItem* AddItem(const QString& text, SCheckItem* parent, int state, int itemData, const QColor& textColour,
                        const QColor& selectedTextColour, const QColor& selectedBackColour);
    int DeleteItem(int index);
    // A new text and state for the item at the index; false without one.
    bool SetItem(int index, const QString& text, int state);
    void ResetContent();
    int GetCount() const { return int(m_flat.size()); }
    SCheckItem* GetItem(int index) const;
    int GetCheck(int index) const;
    int GetCurSel() const;
    int SetCurSel(int index);

    static unsigned SelChangeMessage() { return RegisterWindowMessage("CheckListSelChange"); }
    CCheckControl* Control() const { return m_control; }

    // What the inner window draws with.
    const QPixmap& Bitmap(int state) const;
    int Indent() const { return m_indent; }
    int BoxPitch() const { return m_boxPitch; }
    int RowHeight() const { return m_rowHeight; }
    int WidestItem() const { return m_widest; }
    const QColor& Background() const { return m_background; }
    const QFont& ListFont() const { return m_font; }
    int IndexOf(const SCheckItem* item) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rebuild();
    void SetWidths(SCheckItem& item) const;

    std::vector<std::unique_ptr<SCheckItem>> m_items;
    std::vector<SCheckItem*> m_flat; // every item by flat index
    int m_widest = 0;
    QPixmap m_checked;
    QPixmap m_unchecked;
    QPixmap m_middle;
    int m_indent = 0;
    int m_boxPitch = 0;
    int m_rowHeight = 0;
    QColor m_background;
    QFont m_font;
    int m_id = 0;
    CCheckControl* m_control = nullptr;
};
