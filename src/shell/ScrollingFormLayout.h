#pragma once

#include <QLayout>

class QScrollBar;

// The top layout of a form whose fields keep their room however small its
// window: the form's own layout (the content) fills the form, but never
// below its minimum size. Where the window is smaller than that, as with a
// large font on a small main window, the form scrolls as a form view does:
// scroll bars show along its edges, the mouse wheel scrolls it, and a field
// that takes the keyboard focus is scrolled into view. The form asks for no
// minimum size of its own, so it never holds the main window larger.
class CScrollingFormLayout : public QLayout {
    Q_OBJECT
public:
    // Lays out form with content, which it owns.
    CScrollingFormLayout(QWidget* form, QLayout* content);
    ~CScrollingFormLayout() override;

    // The part of the form that shows the content (the form less the scroll
    // bars shown), in the form's coordinates.
    QRect View() const;
    // Scrolls so that as much of the widget, a part of the form, shows,
    // with the content's margins around it.
    void EnsureVisible(const QWidget* widget);
    const QScrollBar* HorizontalBar() const { return m_horizontal; }
    const QScrollBar* VerticalBar() const { return m_vertical; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QLayout* m_content;
    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
    // How far the content's widgets are moved up and left.
    QPoint m_shift;
    bool m_placing = false;
};
