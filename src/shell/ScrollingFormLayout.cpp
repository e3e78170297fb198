#include "shell/ScrollingFormLayout.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

namespace {

// A line of the mouse wheel, in pixels.
constexpr int kLinePixels = 20;

void ForEachWidget(const QLayout& layout, const std::function<void(QWidget&)>& apply)
{
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QWidget* widget = item->widget())
            apply(*widget);
        else if (const QLayout* inner = item->layout())
            ForEachWidget(*inner, apply);
    }
}

} // namespace

CScrollingFormLayout::CScrollingFormLayout(QWidget* form, QLayout* content)
    : QLayout(form)
    , m_content(content)
    , m_horizontal(new QScrollBar(Qt::Horizontal, form))
    , m_vertical(new QScrollBar(Qt::Vertical, form))
{
    setContentsMargins(0, 0, 0, 0);
    addChildLayout(content);
    for (QScrollBar* bar : {m_horizontal, m_vertical}) {
        bar->hide();
        // The fields take the keyboard; the bars follow the focus.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(kLinePixels);
        connect(bar, &QScrollBar::valueChanged, this, [this] { Place(); });
    }
    form->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this, form](QWidget*, QWidget* now) {
        // The whole field, not only the part of it that took the focus.
        while (now && now->parentWidget() != form)
            now = now->parentWidget();
        if (now)
            EnsureVisible(now);
    });
}

CScrollingFormLayout::~CScrollingFormLayout()
{
    delete m_content;
}

QRect CScrollingFormLayout::View() const
{
    const QRect area = geometry();
    return QRect(area.topLeft(), QSize(area.width() - (m_vertical->isHidden() ? 0 : m_vertical->width()),
                                       area.height() - (m_horizontal->isHidden() ? 0 : m_horizontal->height())));
}

void CScrollingFormLayout::EnsureVisible(const QWidget* widget)
{
    QWidget* form = parentWidget();
    if (!widget || !form || !form->isAncestorOf(widget))
        return;
    // With the content's margins around it, so that a field at the edge of
    // the content brings the edge in.
    const QMargins margins = m_content ? m_content->contentsMargins() : QMargins();
    const QRect place = QRect(widget->mapTo(form, QPoint(0, 0)), widget->size()) + margins;
    const QRect view = View();
    // Its far edge into the view, but its near edge first when it is larger.
    const auto scroll = [](QScrollBar* bar, int start, int end, int viewStart, int viewEnd) {
        if (bar->isHidden())
            return;
        int shift = std::max(0, end - viewEnd);
        if (start - shift < viewStart)
            shift = start - viewStart;
        bar->setValue(bar->value() + shift);
    };
    scroll(m_horizontal, place.left(), place.left() + place.width(), view.left(), view.left() + view.width());
    scroll(m_vertical, place.top(), place.top() + place.height(), view.top(), view.top() + view.height());
}

void CScrollingFormLayout::addItem(QLayoutItem* item)
{
    // The content is the form's one item; what it lays out goes into it.
    qWarning("CScrollingFormLayout: an item goes into the content layout, not beside it");
    delete item;
}

int CScrollingFormLayout::count() const
{
    return m_content ? 1 : 0;
}

QLayoutItem* CScrollingFormLayout::itemAt(int index) const
{
    return index == 0 ? m_content : nullptr;
}

QLayoutItem* CScrollingFormLayout::takeAt(int index)
{
    if (index != 0 || !m_content)
        return nullptr;
    QLayout* taken = m_content;
    m_content = nullptr;
    return taken;
}

QSize CScrollingFormLayout::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QSize();
}

QSize CScrollingFormLayout::minimumSize() const
{
    return QSize(0, 0);
}

Qt::Orientations CScrollingFormLayout::expandingDirections() const
{
    return m_content ? m_content->expandingDirections() : Qt::Orientations();
}

void CScrollingFormLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Place();
}

void CScrollingFormLayout::Place()
{
    // Setting a bar's range may move it, which places the content again.
    if (m_placing || !m_content)
        return;
    m_placing = true;
    const QRect area = geometry();
    const QSize need = m_content->minimumSize();
    const int barWidth = m_vertical->sizeHint().width();
    const int barHeight = m_horizontal->sizeHint().height();
    // A bar along one edge takes room from the other direction.
    bool vertical = need.height() > area.height();
    const bool horizontal = need.width() > area.width() - (vertical ? barWidth : 0);
    vertical = vertical || need.height() > area.height() - (horizontal ? barHeight : 0);
    const QSize view(area.width() - (vertical ? barWidth : 0), area.height() - (horizontal ? barHeight : 0));
    const auto setUp = [](QScrollBar* bar, bool shown, int hidden, int page, const QRect& place) {
        bar->setRange(0, shown ? std::max(0, hidden) : 0);
        bar->setPageStep(std::max(1, page));
        bar->setGeometry(place);
        bar->setVisible(shown);
        bar->raise();
    };
    setUp(m_horizontal, horizontal, need.width() - view.width(), view.width(),
          QRect(area.left(), area.top() + view.height(), view.width(), barHeight));
    setUp(m_vertical, vertical, need.height() - view.height(), view.height(),
          QRect(area.left() + view.width(), area.top(), barWidth, view.height()));
    // Layouts never place a widget above or left of its parent's corner, so
    // the content is laid out unscrolled and its widgets moved after. They
    // are moved back first: a layout with nothing new to place leaves them
    // where they are.
    const QPoint offset(m_horizontal->value(), m_vertical->value());
    ForEachWidget(*m_content, [this](QWidget& widget) { widget.move(widget.pos() + m_shift); });
    m_content->setGeometry(QRect(area.topLeft(), view.expandedTo(need)));
    ForEachWidget(*m_content, [&offset](QWidget& widget) { widget.move(widget.pos() - offset); });
    m_shift = offset;
    m_placing = false;
}

bool CScrollingFormLayout::eventFilter(QObject* watched, QEvent* event)
{
    // A turn of the wheel that no field took scrolls the form.
    if (watched == parentWidget() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        QScrollBar* bar = !m_vertical->isHidden() ? m_vertical : !m_horizontal->isHidden() ? m_horizontal : nullptr;
        if (bar) {
            const QPoint turn = wheel->angleDelta();
            const int steps = turn.y() ? turn.y() : turn.x();
            bar->setValue(bar->value() - steps * QApplication::wheelScrollLines() * bar->singleStep() / 120);
            return true;
        }
    }
    return QLayout::eventFilter(watched, event);
}
