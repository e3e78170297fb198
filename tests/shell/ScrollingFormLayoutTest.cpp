#include "shell/ScrollingFormLayout.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>

namespace {

// A form of three rows of two fields, each at least 150 x 60 pixels.
class ScrollingFormLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(6, 6, 6, 6);
        grid->setSpacing(4);
        for (int i = 0; i < 6; ++i) {
            m_fields[static_cast<size_t>(i)] = new QLineEdit(&m_form);
            m_fields[static_cast<size_t>(i)]->setMinimumSize(150, 60);
            m_fields[static_cast<size_t>(i)]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            grid->addWidget(m_fields[static_cast<size_t>(i)], i / 2, i % 2);
        }
        m_layout = new CScrollingFormLayout(&m_form, grid);
        m_need = grid->minimumSize();
        m_form.show();
        m_form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form));
    }

    void ResizeTo(QSize size)
    {
        m_form.resize(size);
        QApplication::processEvents();
    }

    QRect Place(const QWidget* widget) const { return QRect(widget->mapTo(&m_form, QPoint(0, 0)), widget->size()); }

    QWidget m_form;
    std::array<QLineEdit*, 6> m_fields{};
    CScrollingFormLayout* m_layout = nullptr;
    QSize m_need;
};

} // namespace

// With room the content fills the form and no bar shows; short of room in
// one direction or both, the bars along those edges show, the fields keep
// their minimum and the bars reach the whole content. The form asks for no
// minimum of its own.
TEST_F(ScrollingFormLayoutTest, BarsShowOnlyWhereTheFormIsSmallerThanItsFields)
{
    EXPECT_EQ(m_need, QSize(6 + 150 + 4 + 150 + 6, 6 + 3 * 60 + 2 * 4 + 6));
    EXPECT_EQ(m_form.minimumSizeHint().expandedTo(QSize(0, 0)), QSize(0, 0));
    const int barWidth = m_layout->VerticalBar()->sizeHint().width();
    const int barHeight = m_layout->HorizontalBar()->sizeHint().height();
    const struct {
        QSize size;
        bool horizontal, vertical;
    } cases[] = {
        {QSize(500, 400), false, false},
        {m_need, false, false},
        {QSize(500, 120), false, true},
        {QSize(200, 400), true, false},
        {QSize(200, 120), true, true},
        // A bar along one edge takes what the other direction had spare.
        {QSize(m_need.width() + barWidth - 1, 120), true, true},
        {QSize(m_need.width() + barWidth, 120), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height());
        ResizeTo(c.size);
        ASSERT_EQ(m_form.size(), c.size);
        EXPECT_EQ(m_layout->HorizontalBar()->isVisible(), c.horizontal);
        EXPECT_EQ(m_layout->VerticalBar()->isVisible(), c.vertical);
        const QRect view = m_layout->View();
        EXPECT_EQ(view, QRect(0, 0, c.size.width() - (c.vertical ? barWidth : 0),
                              c.size.height() - (c.horizontal ? barHeight : 0)));
        EXPECT_EQ(m_layout->HorizontalBar()->maximum(), c.horizontal ? m_need.width() - view.width() : 0);
        EXPECT_EQ(m_layout->VerticalBar()->maximum(), c.vertical ? m_need.height() - view.height() : 0);
        for (const QLineEdit* field : m_fields) {
            EXPECT_GE(field->width(), 150);
            EXPECT_GE(field->height(), 60);
        }
        // The last field reaches to the end of the content, or of the view.
        const QRect last = Place(m_fields[5]);
        EXPECT_EQ(last.right() + 1 + 6, std::max(view.width(), c.horizontal ? m_need.width() : 0));
        EXPECT_EQ(last.bottom() + 1 + 6, std::max(view.height(), c.vertical ? m_need.height() : 0));
    }
}

// A field that takes the focus scrolls into view; the wheel over the form
// scrolls it by lines and stops at the end; laid out again, the form keeps
// its place.
TEST_F(ScrollingFormLayoutTest, TheFocusAndTheWheelScrollTheForm)
{
    ResizeTo(QSize(200, 120));
    ASSERT_TRUE(m_layout->VerticalBar()->isVisible());
    const auto inView = [&](const QWidget* field) { return m_layout->View().contains(Place(field)); };
    EXPECT_TRUE(m_layout->View().contains(Place(m_fields[0]).topLeft()));
    EXPECT_FALSE(inView(m_fields[5]));
    m_fields[5]->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(inView(m_fields[5]));
    EXPECT_EQ(m_layout->VerticalBar()->value(), m_layout->VerticalBar()->maximum());
    m_fields[0]->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(inView(m_fields[0]));
    EXPECT_EQ(m_layout->VerticalBar()->value(), 0);

    // Wheel turns sent to the form itself, as one no field took.
    m_layout->EnsureVisible(m_fields[0]);
    const int before = m_layout->VerticalBar()->value();
    const auto turn = [&](int delta) {
        QWheelEvent wheel(QPointF(10, 10), m_form.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_form, &wheel);
    };
    turn(-120);
    EXPECT_EQ(m_layout->VerticalBar()->value(),
              std::min(m_layout->VerticalBar()->maximum(), before + QApplication::wheelScrollLines() * 20));
    for (int i = 0; i < 20; ++i)
        turn(-120);
    EXPECT_EQ(m_layout->VerticalBar()->value(), m_layout->VerticalBar()->maximum());
    EXPECT_EQ(Place(m_fields[5]).bottom() + 1 + 6, m_layout->View().height()) << "the end of the content shows";
    for (int i = 0; i < 20; ++i)
        turn(120);
    EXPECT_EQ(m_layout->VerticalBar()->value(), 0);

    // Laid out again while scrolled (a smaller form with the same content,
    // a field hidden and shown), the fields stay where the bars say.
    m_layout->EnsureVisible(m_fields[5]);
    const auto scrolled = [&] {
        const QPoint offset(m_layout->HorizontalBar()->value(), m_layout->VerticalBar()->value());
        EXPECT_NE(offset, QPoint(0, 0));
        EXPECT_EQ(Place(m_fields[0]).topLeft(), QPoint(6, 6) - offset);
        EXPECT_EQ(Place(m_fields[5]).topLeft(), QPoint(6 + 154, 6 + 128) - offset);
    };
    scrolled();
    ResizeTo(QSize(196, 116));
    scrolled();
    m_fields[3]->hide();
    QApplication::processEvents();
    m_fields[3]->show();
    QApplication::processEvents();
    scrolled();
    EXPECT_EQ(Place(m_fields[3]).topLeft(), Place(m_fields[5]).topLeft() - QPoint(0, 64));

    // Given room again, the form shows whole from its corner.
    ResizeTo(QSize(500, 400));
    EXPECT_EQ(Place(m_fields[0]).topLeft(), QPoint(6, 6));
}
