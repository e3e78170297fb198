// The time field typed into as the operator does: a whole time in one go,
// from a click at its start or from the keyboard's focus.
#include "controls/TimeEdit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct STyping {
    const char* what;
    const char* format;
    QTime held;
    const char* typed;
    QTime shown;
};

TEST(TimeEdit, AWholeTimeTypedFromTheStartGivesThatTime)
{
    const STyping cases[] = {
        {"with separators", "HH:mm:ss", QTime(14, 30, 0), "10:00:00", QTime(10, 0, 0)},
        {"without separators", "HH:mm:ss", QTime(23, 59, 59), "100000", QTime(10, 0, 0)},
        {"23 over 08", "HH:mm:ss", QTime(8, 45, 12), "23:15:00", QTime(23, 15, 0)},
        {"one digit before a separator", "HH:mm:ss", QTime(14, 30, 0), "1:5:7", QTime(1, 5, 7)},
        {"a digit that cannot lead", "HH:mm:ss", QTime(14, 30, 0), "9:30", QTime(9, 30, 0)},
        {"part of a time keeps the rest", "HH:mm:ss", QTime(14, 30, 20), "07", QTime(7, 30, 20)},
        {"minutes and seconds", "mm:ss", QTime(0, 1, 0), "05:30", QTime(0, 5, 30)},
        {"hours and minutes", "HH:mm", QTime(0, 0), "1730", QTime(17, 30)},
    };
    for (const STyping& c : cases) {
        CTimeEdit edit;
        edit.setDisplayFormat(QString::fromLatin1(c.format));
        edit.setTime(c.held);
        edit.show();
        QSignalSpy changed(&edit, &QTimeEdit::timeChanged);
        auto* line = edit.findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(1, line->height() / 2));
        ASSERT_EQ(line->cursorPosition(), 0) << c.what;
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.time(), c.shown) << c.what << ": " << edit.text().toStdString();
        EXPECT_FALSE(changed.isEmpty()) << c.what;
    }
}

TEST(TimeEdit, TheKeyboardsFocusSelectsTheStartAndImpossibleDigitsAreRefused)
{
    QWidget form;
    auto* before = new QLineEdit(&form);
    auto* edit = new CTimeEdit(&form);
    edit->move(0, 40);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edit->setTimeRange(QTime(0, 0), QTime(0, 59, 59));
    edit->setTime(QTime(0, 20, 0));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(edit->hasFocus());
    // An hour past the range's top is refused and the cursor stays, so the
    // digits after it still land; 7 cannot lead the minutes, so it is their
    // only digit.
    QTest::keyClicks(edit, QStringLiteral("1"));
    EXPECT_EQ(edit->time(), QTime(0, 20, 0)) << edit->text().toStdString();
    QTest::keyClicks(edit, QStringLiteral("007"));
    EXPECT_EQ(edit->time(), QTime(0, 7, 0)) << edit->text().toStdString();
    QTest::keyClicks(edit, QStringLiteral("45"));
    EXPECT_EQ(edit->time(), QTime(0, 7, 45)) << edit->text().toStdString();
}

} // namespace
