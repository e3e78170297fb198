// The Time page on a site of two simulated units: the zone list from the
// user's time-zone file or the program's own, what a save sends, the clocks
// and the Set Time buttons.
#include "ConfigSite.h"

#include "config/ConfigTime.h"
#include "site/model/SiteClock.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>

namespace {

// Open writes a small zone file and opens the Time page over two simulated units. The tests then
// work the page's widgets and read back, through Requested and Events, what reached each unit.
// Both pointers stay null until a test opens the editor, so nothing may use them earlier.
class ConfigTimeTest : public ConfigSite {
protected:
    void TearDown() override
    {
        // Drops the clock a test installed before the base class takes the site down, because that
        // clock refers to a local variable of the test body.
        InstallSiteClock({});
        ConfigSite::TearDown();
    }

    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, since a fatal failure in a helper ends only
    // the helper and not the test.
    void Open(const std::string& secondUnitExtra = "")
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the page opens. Its names are deliberately unsorted, one of them in lower case.
        std::ofstream(m_home.File("TimeZone.DAT"))
            << "KelmView Time Zone List File V1.00\r\nTokyo\tTokyo Standard Time\r\nAUS Eastern\tAUS Eastern Standard "
               "Time\r\nbrisbane\tE. Australia Standard Time\r\n";
        OpenPage(m_editor, m_page, secondUnitExtra);
    }

    QStringList Zones() const
    {
        QStringList zones;
        for (int i = 0; i < m_page->ZoneCombo()->count(); ++i)
            zones << m_page->ZoneCombo()->itemText(i);
        return zones;
    }

    CConfigMain* m_editor = nullptr;
    CConfigTime* m_page = nullptr;
};

} // namespace

TEST_F(ConfigTimeTest, ListsTheFilesZonesAndSendsOnlyAChosenOne)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The order ignores case: by character code "brisbane" would come after "Tokyo".
    EXPECT_EQ(Zones(), (QStringList{"AUS Eastern", "brisbane", "Tokyo"}));
    EXPECT_EQ(m_page->ZoneCombo()->currentText(), "AUS Eastern") << "unit 1's zone";

    // A save of another page sends no zone.
    Choose(m_page->ZoneCombo(), "AUS Eastern");
    EXPECT_FALSE(m_page->IsModified());
    // Marks the page changed without a zone having been chosen, so the save runs with nothing to
    // send for the zone.
    m_page->SetModified(true);
    Save(m_editor);
    EXPECT_FALSE(Requested(0, "82"));
    EXPECT_FALSE(Requested(1, "82"));

    Choose(m_page->ZoneCombo(), "Tokyo");
    EXPECT_TRUE(m_editor->SaveButton()->isEnabled());
    Save(m_editor);
    // One save sets both units, though only unit 1's zone was on show.
    for (size_t unit : {0u, 1u})
        EXPECT_EQ(Events(unit, "time zone"), std::vector<std::string>{"time zone \"Tokyo Standard Time\""});
    std::string zone;
    System()->GetTimeZone(1, zone);
    EXPECT_EQ(zone, "Tokyo Standard Time");
    // Saved once: a further save does not send it again.
    m_page->SetModified(true);
    Save(m_editor);
    EXPECT_EQ(Events(0, "time zone").size(), 1u);
}

TEST_F(ConfigTimeTest, ClocksTickAndSetTimeSetsTheUnitShownOrWarns)
{
    // The raw reply goes to the second unit alone, so setting the first unit's time still works.
    ASSERT_NO_FATAL_FAILURE(Open(R"(, "rawReplies": {"4A": ["4A01"]})"));
    EXPECT_TRUE(m_page->IsRefreshRunning());
    EXPECT_EQ(m_page->TimeToSetEdit()->maximumDateTime().date().year(), 2099);

    // The PC's clock, moved by the test.
    std::atomic<double> pc{CDateTime(2024, 3, 5, 11, 59, 0).GetDays()};
    // The clock reads pc at each call, so time stands still until the test changes it and the
    // exact text comparisons below hold.
    InstallSiteClock([&pc] { return CDateTime(pc.load()); });
    m_page->TimeToSetEdit()->setDateTime(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    m_page->SetTimeButton()->click();
    EXPECT_EQ(Events(0, "unit time"), std::vector<std::string>{"unit time 2031-05-06 07:08:09"});
    EXPECT_EQ(m_page->UnitTimeEdit()->text(), CConfigTime::FormatClock(CDateTime(2031, 5, 6, 7, 8, 9)));
    // One second on the PC's clock must move the unit's shown time from 07:08:09 to 07:08:10, once
    // the page's refresh has run.
    pc = pc + CDateTime::kSecond;
    ASSERT_TRUE(WaitUntil(
        [&] { return m_page->UnitTimeEdit()->text() == CConfigTime::FormatClock(CDateTime(2031, 5, 6, 7, 8, 10)); },
        3000))
        << m_page->UnitTimeEdit()->text().toStdString();
    EXPECT_TRUE(m_boxes.Shown().empty());

    // The second unit refuses its clock: a warning names it.
    Choose(m_page->UnitCombo(), "Unit 2");
    m_page->SetFromPcButton()->click();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "The time of Unit 2 could not be set.");
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Set Time");
    EXPECT_EQ(m_boxes.Shown()[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(Events(1, "unit time").empty());
}

TEST_F(ConfigTimeTest, WithoutTheUsersFileTheProgramsListShowsTheUnitsZone)
{
    std::string north = SimSite::CompleteUnit("North");
    const std::string zone = R"("timeZone": "AUS Eastern Standard Time")";
    // If the unit's text no longer holds this exact zone entry, find gives npos and replace
    // throws, so the test cannot go on with the wrong zone.
    north.replace(north.find(zone), zone.size(), R"("timeZone": "GMT Standard Time")");
    Connect({north, SimSite::CompleteUnit("South")});
    ASSERT_FALSE(HasFatalFailure());
    m_editor = OpenEditor();
    ASSERT_NE(m_editor, nullptr);
    m_page = PageOf<CConfigTime>(m_editor);
    ASSERT_NE(m_page, nullptr);
    EXPECT_EQ(m_page->ZoneCombo()->currentText(), "(UTC+00:00) Dublin, Edinburgh, Lisbon, London");
    EXPECT_TRUE(m_page->ZoneCombo()->isEnabled());
    // A count above 100 shows that the whole list is offered, not just the unit's own zone.
    EXPECT_GT(Zones().size(), 100);
    EXPECT_TRUE(m_page->ZoneNote()->isHidden());
    EXPECT_TRUE(m_page->State().initialMatched);
}

TEST_F(ConfigTimeTest, ADamagedFileOfTheUsersIsSaidOnThePage)
{
    // The first line differs from the header Open writes, while the entry below it has the usual
    // form.
    std::ofstream(m_home.File("TimeZone.DAT")) << "Time zones\nTokyo\tTokyo Standard Time\n";
    OpenPage(m_editor, m_page);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_page->ZoneCombo()->currentText(), "(UTC+10:00) Canberra, Melbourne, Sydney");
    EXPECT_FALSE(m_page->ZoneNote()->isHidden());
    const QString note = m_page->ZoneNote()->text();
    EXPECT_TRUE(note.contains("TimeZone.DAT was not read")) << note.toStdString();
    EXPECT_TRUE(note.contains("The program's own list is shown.")) << note.toStdString();
    // The page must be the current tab to appear in the picture. Only the writing of the file is
    // checked, not what it shows.
    m_editor->findChild<QTabWidget*>()->setCurrentWidget(m_page);
    EXPECT_TRUE(m_page->window()->grab().save(QDir::temp().filePath(QStringLiteral("kelmview-time-page.png"))));
}
