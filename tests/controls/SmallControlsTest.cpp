/*
 * Drives small controls with synthetic mouse, keyboard and help events and checks the texts,
 * parent messages and pixels that come out. Each test builds its own control, so a value set in
 * one does not reach the next. Inside a test the steps build on each other: cursor position,
 * insert mode and signal counts carry over from one check to the following one. The calendar test
 * also needs its window exposed first, because clicks are aimed at cells the view has laid out.
 */
#include "controls/BlankDateTimeEdit.h"
#include "controls/ElidedLabel.h"
#include "controls/HalvekCalendar.h"
#include "controls/KelmProgressCtrl.h"
#include "controls/SECMaskEditHex.h"
#include "framework/WindowMessage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// One calendar report, with the date held by value so that it can be checked after the handler
// that was given the pointer has returned.
struct SReport {
    WPARAM selected;
    CDateTime date;
};

// Clicks the cell of the day in the calendar's month view.
void ClickDay(CHalvekCalendar& calendar, const QDate& day)
{
    // The view is found by type among the calendar's children. A failed ASSERT leaves only this
    // helper; the calling test goes on to its own check of the report count.
    auto* view = calendar.findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            const QModelIndex index = view->model()->index(row, column);
            // A month grid can show a number twice, once for this month and once for a
            // neighbour's. Days below 15 are therefore taken only from rows 1 to 3 and later days
            // only from row 3 down, so 12 must lie in the upper part and 20 in the lower. Row 0
            // and column 0 are left out as header cells.
            if (row > 0 && column > 0 && view->model()->data(index).toInt() == day.day() &&
                (day.day() < 15 ? row < 4 : row > 2)) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return;
            }
        }
    }
    FAIL() << "day not shown";
}

} // namespace

TEST(HalvekCalendar, ReportsNewlyClickedDaysToItsParent)
{
    QWidget parent;
    CMessageMap messages(&parent);
    std::vector<SReport> reports;
    // lParam carries the address of a date, which is copied here while the message is being
    // handled.
    messages.On("HalvekCalendarDateSelected", [&](WPARAM w, LPARAM l) {
        reports.push_back({w, *reinterpret_cast<const CDateTime*>(l)});
        return LRESULT(0);
    });
    auto* calendar = new CHalvekCalendar(&parent);
    // The selection starts on a day that is not clicked below, so that the click on the 12th is a
    // change. The page is fixed because ClickDay knows only day numbers, not months.
    calendar->setSelectedDate(QDate(2024, 3, 1));
    calendar->setCurrentPage(2024, 3);
    parent.resize(400, 300);
    calendar->resize(400, 300);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    ClickDay(*calendar, QDate(2024, 3, 12));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].selected, 1u);
    EXPECT_EQ(reports[0].date.GetYear(), 2024);
    EXPECT_EQ(reports[0].date.GetMonth(), 3);
    EXPECT_EQ(reports[0].date.GetDay(), 12);

    ClickDay(*calendar, QDate(2024, 3, 12));
    EXPECT_EQ(reports.size(), 1u) << "the selected day again is not reported";

    ClickDay(*calendar, QDate(2024, 3, 20));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].date.GetDay(), 20);
}

TEST(HalvekCalendar, MarksDaysInBold)
{
    CHalvekCalendar calendar;
    calendar.SetMarkedDays({QDate(2024, 3, 5), QDate(2024, 3, 9)});
    EXPECT_TRUE(calendar.IsMarked(QDate(2024, 3, 5)));
    EXPECT_FALSE(calendar.IsMarked(QDate(2024, 3, 6)));
    EXPECT_EQ(calendar.dateTextFormat(QDate(2024, 3, 9)).fontWeight(), QFont::Bold);
    // A second call replaces the marks instead of adding to them: the 9th loses its bold and the
    // 6th gains it.
    calendar.SetMarkedDays({QDate(2024, 3, 6)});
    EXPECT_NE(calendar.dateTextFormat(QDate(2024, 3, 9)).fontWeight(), QFont::Bold);
    EXPECT_EQ(calendar.dateTextFormat(QDate(2024, 3, 6)).fontWeight(), QFont::Bold);
}

TEST(SECMaskEditHex, MaskCharactersTestWhatIsTyped)
{
    SECMaskEditHex edit;
    // Positions run from 0 to 6: H at 0 and 1, a literal at 2, h at 3 and 4, a literal at 5, P at
    // 6. Each input position shows an underscore until it is filled.
    edit.SetMask("HH-hh P");
    EXPECT_TRUE(edit.InsertMode());
    EXPECT_EQ(edit.text(), "__-__ _");
    edit.setFocus();

    QTest::keyClicks(&edit, "a");
    EXPECT_EQ(edit.text(), "A_-__ _") << "H shows upper case";
    QTest::keyClicks(&edit, "G");
    EXPECT_EQ(edit.text(), "A_-__ _") << "G is no hexadecimal digit";
    QTest::keyClicks(&edit, "9");
    QTest::keyClicks(&edit, "B");
    EXPECT_EQ(edit.text(), "A9-b_ _") << "h shows lower case, the literal is skipped";
    QTest::keyClicks(&edit, "f(");
    EXPECT_EQ(edit.text(), "A9-bf (") << "( is a telephone character";
    // Data leaves the literals out, so the seven characters shown give five.
    EXPECT_EQ(edit.Data(), "A9bf(");

    QChar c = u'x';
    EXPECT_FALSE(edit.IsValidChar(c, 2)) << "a literal position takes nothing";
    EXPECT_FALSE(edit.IsValidChar(c, 40)) << "nor a position outside the mask";
    for (QChar phone : QStringLiteral("0 ()+-")) {
        // The copy keeps phone unchanged for the failure message, whatever the call does with its
        // argument.
        QChar test = phone;
        EXPECT_TRUE(edit.IsValidChar(test, 6)) << QString(phone).toStdString();
    }
    QChar letter = u'a';
    EXPECT_FALSE(edit.IsValidChar(letter, 6));
    EXPECT_TRUE(edit.IsMaskChar(u'H'));
    EXPECT_TRUE(edit.IsMaskChar(u'#'));
    EXPECT_FALSE(edit.IsMaskChar(u'-'));
}

// Both modes are traced on one edit. Inserting "a" at 0 pushes "12" to the right and leaves the
// cursor at 1; after the Insert key, "b" replaces the "1" there. Backspace then blanks position 1
// and does not pull the "2" back.
TEST(SECMaskEditHex, InsertModePushesAndOverwriteReplaces)
{
    SECMaskEditHex edit;
    edit.SetMask("HHHH");
    edit.SetData("12");
    EXPECT_EQ(edit.text(), "12__");
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, "a");
    EXPECT_EQ(edit.text(), "A12_");
    QTest::keyClick(&edit, Qt::Key_Insert);
    EXPECT_FALSE(edit.InsertMode());
    QTest::keyClicks(&edit, "b");
    EXPECT_EQ(edit.text(), "AB2_");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "A_2_");
}

TEST(BlankDateTimeEdit, EmptyShowsPromptsAndTheFirstStepOrKeyGivesAValue)
{
    CBlankDateTimeEdit edit;
    edit.setDisplayFormat("HH:mm");
    // The time set before SetEmpty is what the first step brings back: 07:30, not 07:31 or 08:30.
    edit.setTime(QTime(7, 30));
    QSignalSpy edited(&edit, &CBlankDateTimeEdit::ValueEdited);
    edit.SetEmpty();
    EXPECT_TRUE(edit.IsEmpty());
    // The prompts cover the whole width of "HH:mm", the colon included, hence five.
    EXPECT_EQ(edit.text(), "_____");
    edit.stepBy(1);
    EXPECT_FALSE(edit.IsEmpty()) << "the first step only fills the edit";
    EXPECT_EQ(edit.text(), "07:30");
    EXPECT_EQ(edited.count(), 1);

    edit.SetEmpty();
    QTest::keyClick(&edit, Qt::Key_Shift);
    EXPECT_TRUE(edit.IsEmpty()) << "a key that types nothing";
    QTest::keyClick(&edit, Qt::Key_1);
    EXPECT_FALSE(edit.IsEmpty());
    // The count runs on from the step above; filling by key adds one more.
    EXPECT_EQ(edited.count(), 2);

    edit.SetValue(QDateTime(QDate(2000, 1, 1), QTime(23, 5)));
    EXPECT_EQ(edit.text(), "23:05");
    EXPECT_EQ(edited.count(), 2) << "a value set by the program is no edit";
}

// 50 in a range of 0 to 200 is 25%, and that text takes the place of %s in the format.
TEST(KelmProgressCtrl, WindowTextIsAFormatForItsOwnText)
{
    CKelmProgressCtrl bar;
    bar.setRange(0, 200);
    bar.setValue(50);
    EXPECT_EQ(bar.text(), "25%");
    bar.SetWindowText("Loading %s done");
    EXPECT_EQ(bar.text(), "Loading 25% done");
}

// A status text wider than its centred label keeps its beginning in view,
// cut at the end, and gives the whole of it as the tool tip; one that fits
// is shown whole, without a tip.
TEST(ElidedLabel, ATextTooWideKeepsItsBeginningAndTipsTheWhole)
{
    const QString text = QStringLiteral("Unit 1 (127.0.0.2:42307) sent nothing for 5.0 s during the transfer of "
                                        "/home/ftp/kelm/live/cam2.kvl (command 0x42); the transfer was stopped.");
    CElidedLabel label;
    label.setAlignment(Qt::AlignCenter);
    label.setText(text);
    label.resize(240, 24);
    label.show();
    const QString shown = label.ShownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Unit 1 ("))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(label.text(), text);
    // Painted from its left edge, not centred past both ends.
    const QImage picture = label.grab().toImage();
    picture.save(QDir::temp().filePath(QStringLiteral("kelmview-elided-label.png")));
    // The full width stands for "no ink found", so a blank picture fails the check below instead
    // of passing it.
    int firstInk = picture.width();
    for (int x = 0; x < picture.width() && firstInk == picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (qGray(picture.pixel(x, y)) < 128) {
                firstInk = x;
                break;
            }
    EXPECT_LT(firstInk, 8);
    QHelpEvent tip(QEvent::ToolTip, QPoint(10, 10), label.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&label, &tip);
    EXPECT_EQ(QToolTip::text(), text);

    // The label is now 20 pixels wider than its text, so nothing needs cutting.
    label.resize(label.fontMetrics().horizontalAdvance(text) + 20, 24);
    EXPECT_EQ(label.ShownText(), text);
    // The tip from the first event may still be up and need not vanish at once, so its going is
    // waited for.
    QApplication::sendEvent(&label, &tip);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}
