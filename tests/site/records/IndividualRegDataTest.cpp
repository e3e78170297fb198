// Register records against the simulated unit: settings, days, one day's
// transactions on demand, receipt texts and the newest transactions; and,
// without a command-port client, the same from the unit's cgi programs on a
// small HTTP server, with the replies' parsers on their own.
#include "RecordUnit.h"

#include "platform/HttpConnection.h"
#include "platform/AppLog.h"
#include "platform/InternetSession.h"
#include "platform/TumbixLog.h"
#include "site/common/DigitDateTime.h"
#include "site/comms/RegisterCgiReplies.h"
#include "site/records/RegisterData.h"
#include "support/LogTexts.h"
#include "support/ScriptServer.h"

#include <fstream>

namespace {

using RegTimes = std::vector<CDateTime>;
using RegPositions = std::vector<uint32_t>;
using Lines = std::vector<std::string>;

// The transactions of register 1 cover the cases of the minimum duration, 15 seconds: one shorter
// (5), one longer (20), one whose end lies before its start, and one of a full minute. Their texts
// cover trailing line breaks, a single line, no text and a carriage return. Register 2 is
// disabled, and there is no register 3.
const char* kRegisters = R"("registers": [
    {"number": 1, "settings": {"enabled": true, "name": "Till", "minimumDuration": 15}, "transactions": [
        {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:05", "value": 1, "text": "a\nb\n\n"},
        {"start": "2024-03-01 11:00:00", "end": "2024-03-01 11:00:20", "value": 2, "text": "one line"},
        {"start": "2024-03-02 09:00:00", "end": "2024-03-02 08:59:00", "value": 3, "text": ""},
        {"start": "2024-03-02 12:00:00", "end": "2024-03-02 12:01:00", "value": 4, "text": "Total\r\n4.50"}]},
    {"number": 2, "settings": {"enabled": false, "name": "Spare"}}])";

// Starts the unit with the two registers but loads nothing, so that a test can first work with
// records that have no client. LoadedRegister does the connecting and loading when a test wants
// it.
class Registers : public RecordUnit {
protected:
    void SetUp() override { Start(kRegisters); }
    size_t Asked(const std::string& code) const { return Log("RX 1 " + code).size(); }

    // Loads three registers, one more than the unit has. The check is EXPECT_TRUE because an
    // ASSERT cannot be used in a function that returns a value; each caller therefore asserts that
    // the pointer is not null.
    std::shared_ptr<CIndividualRegData> LoadedRegister(int number)
    {
        m_registers.SetComms(&m_comms, m_processor.get());
        EXPECT_TRUE(m_registers.LoadAll(3));
        return m_registers.GetRegister(number);
    }

    CRegisterData m_registers{0};
};

} // namespace

TEST_F(Registers, LoadAllKeepsARecordPerRegisterAndDropsOnesThatFail)
{
    CRegisterData registers(0);
    EXPECT_FALSE(registers.SetComms(nullptr, nullptr));
    // Loading no registers is a success with an empty list.
    EXPECT_TRUE(registers.LoadAll(0));
    EXPECT_EQ(registers.GetCount(), 0);
    // Without a client every register fails to load.
    EXPECT_TRUE(registers.LoadAll(2));
    // The count is the number asked for, not the number loaded: failed registers stay as null
    // entries, so LoadAll can return true with no usable record.
    EXPECT_EQ(registers.GetCount(), 2);
    EXPECT_EQ(registers.GetRegister(1), nullptr);

    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    EXPECT_EQ(m_registers.GetCount(), 3);
    EXPECT_EQ(m_registers.GetRegister(3), nullptr); // the unit has no register 3
    // Register numbers start at 1, so both 0 and 4 lie outside the three entries.
    EXPECT_EQ(m_registers.GetRegister(0), nullptr);
    EXPECT_EQ(m_registers.GetRegister(4), nullptr);
    EXPECT_EQ(till->Number(), 1);
    EXPECT_TRUE(till->IsSearchSupported());

    // A disabled register keeps its settings, no days and no search.
    const auto spare = m_registers.GetRegister(2);
    ASSERT_NE(spare, nullptr);
    SRegisterSettings settings;
    spare->GetSettings(settings);
    EXPECT_EQ(settings.name, "Spare");
    EXPECT_EQ(spare->GetDayCount(), 0);
    EXPECT_FALSE(spare->IsSearchSupported());

    // A record handed out outlives the reload that replaces it.
    EXPECT_TRUE(m_registers.LoadAll(1));
    // The list now has one entry, so number 2 is out of range, while the shared pointer in spare
    // keeps the old record alive.
    EXPECT_EQ(m_registers.GetRegister(2), nullptr);
    EXPECT_EQ(spare->GetDayCount(), 0);
    // The reload makes a new record even for a register that was there before; a holder of the old
    // pointer does not see the new data.
    EXPECT_NE(m_registers.GetRegister(1), till);
}

TEST_F(Registers, DaysAndTheNewestDaysTransactionsWithTheMinimumDuration)
{
    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    ASSERT_EQ(till->GetDayCount(), 2);
    CDateTime date;
    ASSERT_TRUE(till->GetDay(1, date));
    // Days are dated at midnight, which is why FindDay below has to ignore the time of day in
    // 17:30.
    EXPECT_EQ(date, At(2, 0));
    EXPECT_FALSE(till->GetDay(2, date));
    EXPECT_EQ(till->FindDay(At(1, 17, 30)), 0);
    EXPECT_EQ(till->FindDay(At(3, 0)), -1);

    // The newest day came with the load; the other answers 0 until a
    // window asks for it under the please-wait dialog.
    EXPECT_EQ(till->GetDayTimeCount(1, nullptr), 2);
    EXPECT_EQ(till->GetDayTimeCount(0, nullptr), 0);
    EXPECT_TRUE(m_screens.waits.empty());
    EXPECT_EQ(till->GetDayTimeCount(0, SomeWindow()), 2);
    ASSERT_EQ(m_screens.waits.size(), 1u);
    EXPECT_EQ(m_screens.waits[0].text, "Loading the selected days transaction times\r\nPlease wait...");
    EXPECT_EQ(m_screens.open, 0);
    EXPECT_EQ(till->GetDayTimeCount(0, SomeWindow()), 2);
    // Two requests for three answered counts: one for the newest day during the load, one for day
    // 0 when a window was first given. The second call with a window was answered from the record.
    EXPECT_EQ(Asked("31"), 2u);
    // An index past the last day gives -1, which sets it apart from the 0 of a day not loaded yet.
    EXPECT_EQ(till->GetDayTimeCount(2, SomeWindow()), -1);

    CDateTime start, end;
    ASSERT_TRUE(till->GetTransactionTimes(0, 0, start, end));
    // The transaction lasts 5 seconds, less than the minimum of 15, so its end moves to 10:00:15.
    // The next one lasts 20 seconds and keeps its end.
    EXPECT_EQ(end.Format("%H:%M:%S"), "10:00:15");
    ASSERT_TRUE(till->GetTransactionTimes(0, 1, start, end));
    EXPECT_EQ(end, At(1, 11, 0, 20));
    ASSERT_TRUE(till->GetTransactionTimes(1, 0, start, end));
    // An end before the start, 08:59 against 09:00, is treated like a short one: the start plus 15
    // seconds.
    EXPECT_EQ(end.Format("%H:%M:%S"), "09:00:15");
    EXPECT_FALSE(till->GetTransactionTimes(1, 2, start, end));
    EXPECT_FALSE(till->GetTransactionTimes(1, -1, start, end));
}

TEST_F(Registers, ReceiptTextsAsLines)
{
    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    Lines lines = {"old"};
    ASSERT_TRUE(till->ReqTransData(At(1, 10), lines));
    // The text is "a\nb\n\n": the empty lines at the end are dropped.
    EXPECT_EQ(lines, (Lines{"a", "b"}));
    // A transaction with an empty text is a success with no lines, unlike the missing one below,
    // which returns false. Both clear what the caller had in the list.
    ASSERT_TRUE(till->ReqTransData(At(2, 9), lines));
    EXPECT_TRUE(lines.empty());
    ASSERT_TRUE(till->ReqTransData(At(2, 12), lines));
    // Lines are split at the line feed only, so the carriage return stays at the end of "Total".
    EXPECT_EQ(lines, (Lines{"Total\r", "4.50"}));
    lines = {"old"};
    EXPECT_FALSE(till->ReqTransData(At(2, 13), lines));
    EXPECT_TRUE(lines.empty());
}

TEST_F(Registers, NewTransactionsOnTheSameDayAndOnNewDays)
{
    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    // The leftover value shows that the positions are cleared even when nothing new has come.
    RegPositions positions = {5};
    EXPECT_EQ(till->UpdateTransactions(positions), 0);
    EXPECT_TRUE(positions.empty());

    // The three are added out of time order, with a new day first, to show that the positions
    // below follow the days and not the order of arrival.
    ASSERT_TRUE(m_processor->AddTransaction(0x30, 1, At(4, 8), At(4, 8, 1), 7, "x"));
    ASSERT_TRUE(m_processor->AddTransaction(0x30, 1, At(2, 15), At(2, 15, 1), 5, "y"));
    ASSERT_TRUE(m_processor->AddTransaction(0x30, 1, At(4, 9), At(4, 9, 1), 8, "z"));
    EXPECT_EQ(till->UpdateTransactions(positions), 3);
    // Each position is the day index times 65536 plus the index within the day. 2 March is day 1
    // and held two transactions, so 15:00 becomes 65536 + 2; 4 March is new as day 2 and gives
    // 131072 and 131073.
    EXPECT_EQ(positions, (RegPositions{1 * 65536 + 2, 2 * 65536, 2 * 65536 + 1}));
    ASSERT_EQ(till->GetDayCount(), 3);
    CDateTime start, end;
    ASSERT_TRUE(till->GetTransactionTimes(2, 1, start, end));
    EXPECT_EQ(start, At(4, 9));
    Lines lines;
    ASSERT_TRUE(till->ReqTransData(start, lines));
    EXPECT_EQ(lines, (Lines{"z"}));
    // The day of 2 March holds three now.
    EXPECT_EQ(till->GetDayTimeCount(1, nullptr), 3);

    // Asked from the newest known start on.
    EXPECT_EQ(till->UpdateTransactions(positions), 0);
    const std::vector<std::string> asked = Log("RX 1 33");
    // One request for each of the three UpdateTransactions calls, so the last entry is the call
    // made after 4 March 09:00 was known.
    ASSERT_EQ(asked.size(), 3u);
    // The digits are year, month, day, hour, minute and the first digit of the seconds; the last
    // digit of the seconds is left open.
    EXPECT_NE(asked[2].find("2024030409000"), std::string::npos) << asked[2];
}

TEST_F(Registers, SettingsAreStoredAndSent)
{
    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    SRegisterSettings settings;
    till->GetSettings(settings);
    EXPECT_EQ(settings.name, "Till");
    EXPECT_EQ(settings.minimumDuration, 15u);
    settings.name = "Front till";
    settings.minimumDuration = 30;
    ASSERT_TRUE(till->SetSettings(settings));
    // Loading again replaces the record's copy with the unit's, so the new name below proves that
    // the unit has stored it.
    ASSERT_TRUE(till->LoadSettings());
    SRegisterSettings again;
    till->GetSettings(again);
    EXPECT_EQ(again.name, "Front till");

    // A record without a client keeps the settings it is given although it cannot send them:
    // SetSettings returns false, yet the name reads back.
    CIndividualRegData alone(0);
    EXPECT_FALSE(alone.SetSettings(settings));
    alone.GetSettings(again);
    EXPECT_EQ(again.name, "Front till");
    EXPECT_FALSE(alone.LoadSettings());
    EXPECT_FALSE(alone.LoadDays());
    EXPECT_FALSE(alone.CheckSearchSupport());
    RegPositions positions = {1};
    // -1 means the update failed, while 0 means that nothing is new. The positions are emptied in
    // both cases.
    EXPECT_EQ(alone.UpdateTransactions(positions), -1);
    EXPECT_TRUE(positions.empty());
    Lines lines;
    EXPECT_FALSE(alone.ReqTransData(At(1, 10), lines));
}

// ---- the cgi fallback ----------------------------------------------------------

namespace {

// The lines of a reply as the HTTP file hands them out; reads counts how
// many were taken.
ReplyLineSource LinesOf(const std::string& text, int* reads = nullptr)
{
    // The remaining text is shared, so copies of the returned source go on from the same place
    // instead of each starting at the first line.
    auto rest = std::make_shared<std::string>(text);
    return [rest, reads](std::string& line) {
        if (rest->empty())
            return false;
        // For "A\nB" the first call gives "A" and erases two characters. The second finds no line
        // feed, takes the rest as "B" and erases it all, and the third returns false.
        const size_t end = rest->find('\n');
        line = rest->substr(0, end);
        // Replies may end their lines with a carriage return and line feed; the parsers get
        // neither.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The case without a line feed is kept apart because npos + 1 wraps to 0: nothing would be
        // erased, and the source would hand out the last line forever.
        rest->erase(0, end == std::string::npos ? rest->size() : end + 1);
        // Only lines handed out are counted, not the final call that returns false. The caller's
        // counter must live as long as the source.
        if (reads)
            ++*reads;
        return true;
    };
}

// Midnight of the day, the form in which the day parser returns its dates.
CDateTime RegDay(int year, int month, int day)
{
    return CDateTime(year, month, day, 0, 0, 0);
}

// The sentence that marks a missing program is on the second of the three lines; the check of how
// far the parser reads depends on that.
const char kNotFoundPage[] = "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD><BODY>\r\n"
                             "<P>The requested URL /cgi-bin/x.cgi was not found on this server.</P>\r\n"
                             "</BODY></HTML>\r\n";

} // namespace

TEST(DigitDateTime, FourteenDigitsMakeADateAndTime)
{
    // The rows that parse share one date, so the loop needs a single expected value. The first
    // fourteen characters decide, and text after them is ignored. The bad rows put a single field
    // out of range or break the digits, and 30 February shows that the day is checked against its
    // month.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"20060817123000", true},
        {"20060817123000 and more", true},
        {"2006081712300", false},   // 13 digits
        {"20061317123000", false},  // month 13
        {"18991231235959", false},  // before 1900
        {"20060832123000", false},  // day 32
        {"20060230120000", false},  // 30 February
        {"20060817243000", false},  // hour 24
        {"20060817126000", false},  // minute 60
        {"20060817123060", false},  // second 60
        {"2006-08-17 12:3", false}, // not digits
        {"", false},
    };
    // A valid date that differs from the expected one, so that a failed parse can be seen to leave
    // its output alone.
    const CDateTime untouched(2001, 1, 1, 1, 1, 1);
    for (const auto& c : cases) {
        CDateTime when = untouched;
        EXPECT_EQ(ParseDigitDateTime(c.text, when), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(when, CDateTime(2006, 8, 17, 12, 30, 0)) << c.text;
        else
            EXPECT_EQ(when, untouched) << c.text;
    }
}

TEST(RegisterCgiReplies, DaysGoToTheirDayNumbers)
{
    const CDateTime first = RegDay(2024, 3, 1);
    const CDateTime second = RegDay(2024, 3, 2);
    // The total must come first and sets the highest day number that counts. With Total=9, Day3
    // and Day9 give two dates side by side, in number order and without the empty places. Under
    // the huge total Day65536 is still taken but Day999999999 is not, and after the eleven-digit
    // total even Day1 is passed over. The page for a missing program undoes the days read before
    // it.
    const struct {
        const char* name;
        std::string reply;
        bool ok;
        RegTimes dates;
    } cases[] = {
        {"two days",
         "<P>AvailableTransDays Total=2</P>\r\n<P>AvailableTransDays Day1=01/03/2024</P>\r\n"
         "<P>AvailableTransDays Day2=02/03/2024</P>\r\n",
         true,
         {first, second}},
        {"markers at the start of a line, days out of order",
         "AvailableTransDays Total=2\nAvailableTransDays Day2=02/03/2024\nAvailableTransDays Day1=01/03/2024\n",
         true,
         {first, second}},
        {"a skipped day number leaves no hole",
         "AvailableTransDays Total=9\nAvailableTransDays Day3=01/03/2024\nAvailableTransDays Day9=02/03/2024\n",
         true,
         {first, second}},
        {"days before the total, or beyond it, are passed over",
         "AvailableTransDays Day1=01/03/2024\nAvailableTransDays Total=1\nAvailableTransDays Day0=02/03/2024\n"
         "AvailableTransDays Day2=02/03/2024\n",
         true,
         {}},
        {"dates that do not decode are passed over",
         "AvailableTransDays Total=8\nAvailableTransDays Day1=32/03/2024\nAvailableTransDays Day2=01/13/2024\n"
         "AvailableTransDays Day3=01/01/1899\nAvailableTransDays Day4=30/02/2024\nAvailableTransDays Day5=1/3/2024\n"
         "AvailableTransDays Day6=0x/03/2024\nAvailableTransDays Day7\nAvailableTransDays Dayx=01/03/2024\n"
         "AvailableTransDays Day8=02/03/2024\n",
         true,
         {second}},
        {"short and garbage lines", "AvailableTransDays Total=\nAvailableTransDays Day\nAvailableTrans\n\n", true, {}},
        {"a huge total and day number allocate nothing",
         "AvailableTransDays Total=999999999\nAvailableTransDays Day999999999=01/03/2024\n"
         "AvailableTransDays Day65536=02/03/2024\nAvailableTransDays Total=99999999999\n"
         "AvailableTransDays Day1=01/03/2024\n",
         true,
         {second}},
        {"an empty reply", "", true, {}},
        {"the program is missing",
         "AvailableTransDays Total=1\nAvailableTransDays Day1=01/03/2024\n" + std::string(kNotFoundPage),
         false,
         {}},
    };
    for (const auto& c : cases) {
        // The list starts with a date in it to show that the parser replaces the contents, and
        // leaves it empty when it fails.
        RegTimes dates = {first};
        EXPECT_EQ(ParseCashDaysReply(LinesOf(c.reply), dates), c.ok) << c.name;
        EXPECT_EQ(dates, c.dates) << c.name;
    }

    // Reading ends at the page that says the program is missing.
    int reads = 0;
    RegTimes dates;
    EXPECT_FALSE(ParseCashDaysReply(LinesOf(kNotFoundPage, &reads), dates));
    // The telling sentence is on line two, so the third line of the page is never taken.
    EXPECT_EQ(reads, 2);
}

TEST(RegisterCgiReplies, TimesGoAfterTheDaysTransactionsByNumber)
{
    // The transaction the day already has. It must stay first in each result, as the parser adds
    // to the lists rather than replacing them.
    const CDateTime earlier(2024, 3, 1, 8, 0, 0);
    const CDateTime ten(2024, 3, 1, 10, 0, 0);
    const CDateTime eleven(2024, 3, 1, 11, 0, 0);
    // Dates count in days, so a minute is 1/1440 and can be added to a date directly.
    const double minute = 1.0 / 1440;
    // Times are placed by their number, so Time2 listed before Time1 still comes out second.
    // Numbers 0 and 4 lie outside a total of 3. A bad start drops the entry, while a bad end, such
    // as the ten digits "2024030111", only costs the entry its end. When the program is missing,
    // the time already read is not added.
    const struct {
        const char* name;
        std::string reply;
        bool ok;
        RegTimes starts;
        RegTimes ends;
    } cases[] = {
        {"start and end",
         "<P>AvailableCashTimes Total=2</P>\r\n<P>AvailableCashTimes Time2=20240301110000 20240301110020</P>\r\n"
         "<P>AvailableCashTimes Time1=20240301100000 20240301100005</P>\r\n",
         true,
         {earlier, ten, eleven},
         {earlier, CDateTime(2024, 3, 1, 10, 0, 5), CDateTime(2024, 3, 1, 11, 0, 20)}},
        {"a missing or bad end is the start plus a minute",
         "AvailableCashTimes Total=2\nAvailableCashTimes Time1=20240301100000\n"
         "AvailableCashTimes Time2=20240301110000 2024030111\n",
         true,
         {earlier, ten, eleven},
         {earlier, ten + minute, eleven + minute}},
        {"bad starts and numbers are passed over",
         "AvailableCashTimes Total=3\nAvailableCashTimes Time1=2024030110000\nAvailableCashTimes Time4=20240301100000\n"
         "AvailableCashTimes Time0=20240301100000\nAvailableCashTimes Time=20240301100000\n"
         "AvailableCashTimes Time2=20241301100000\nAvailableCashTimes Time3=20240301110000\n",
         true,
         {earlier, eleven},
         {earlier, eleven + minute}},
        {"a huge total allocates nothing",
         "AvailableCashTimes Total=999999999\nAvailableCashTimes Time999999999=20240301100000\n",
         true,
         {earlier},
         {earlier}},
        {"an empty reply", "", true, {earlier}, {earlier}},
        {"the program is missing",
         "AvailableCashTimes Total=1\nAvailableCashTimes Time1=20240301100000\n" + std::string(kNotFoundPage),
         false,
         {earlier},
         {earlier}},
    };
    for (const auto& c : cases) {
        // Starts and ends are seeded alike, since the two lists run parallel and must grow
        // together.
        RegTimes starts = {earlier};
        RegTimes ends = {earlier};
        EXPECT_EQ(ParseCashTimesReply(LinesOf(c.reply), starts, ends), c.ok) << c.name;
        EXPECT_EQ(starts, c.starts) << c.name;
        EXPECT_EQ(ends, c.ends) << c.name;
    }
}

TEST(RegisterCgiReplies, ReceiptTextRunsFromItsMarkerToTheParagraphEnd)
{
    // The text begins right after the marker and ends before the closing tag; what follows is
    // skipped until a further marker. "A", then "B" and "C", are joined with line feeds into
    // "A\nB\nC". Without a closing tag each line keeps its line feed, hence "A\nB\n". A reply with
    // no text at all counts as a failure.
    const struct {
        const char* name;
        std::string reply;
        bool ok;
        std::string text;
    } cases[] = {
        {"one text",
         "<HTML><BODY>\r\n<P>Trans Data=COFFEE 2.50\r\nTOTAL 2.50</P>\r\n<P>later</P>\r\n</BODY></HTML>\r\n", true,
         "COFFEE 2.50\nTOTAL 2.50"},
        {"the end on the marker's line", "Trans Data=ONE</P> rest\nafter\n", true, "ONE"},
        {"a further marker adds to the text", "Trans Data=A</P>\nskipped\nTrans Data=B\nC</P>\n", true, "A\nB\nC"},
        {"a text without its end", "Trans Data=A\nB\n", true, "A\nB\n"},
        {"no marker", "<P>COFFEE 2.50</P>\n", false, ""},
        {"an empty text", "Trans Data=</P>\n", false, ""},
        {"the program is missing", kNotFoundPage, false, ""},
    };
    for (const auto& c : cases) {
        // Old text has to go in the failing cases too, where the expected text is empty.
        std::string text = "old";
        EXPECT_EQ(ParseTransDataReply(LinesOf(c.reply), text), c.ok) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }

    // A reply that never ends its text is refused once it outgrows a receipt.
    int lines = 0;
    // The first line opens the text, and after that 1023 characters come for ever. Without a limit
    // in the parser this test would not end.
    const ReplyLineSource endless = [&lines](std::string& line) {
        line = lines++ == 0 ? "Trans Data=" : std::string(1023, 'x');
        return true;
    };
    std::string text;
    EXPECT_FALSE(ParseTransDataReply(endless, text));
    EXPECT_TRUE(text.empty());
    // With its line feed each line adds 1024 characters, so 2000 lines would be about two million:
    // the parser must give up before that.
    EXPECT_LT(lines, 2000);
}

namespace {

// A unit's cgi programs: each script answers with the file of its name in
// the folder, or with the server's page for a missing program; every
// request's path goes to the log.
const std::string kCgiServer = HttpServerScript(R"(import os, sys, urllib.parse
folder, log = sys.argv[1], sys.argv[2]
)",
                                                R"(        with open(log, "a") as out:
            out.write(self.path + "\n")
        name = os.path.join(folder, os.path.basename(urllib.parse.urlsplit(self.path).path))
        if os.path.isfile(name):
            status = 200
            with open(name, "rb") as reply:
                body = reply.read()
        else:
            status = 404
            body = b"<HTML><BODY><P>The requested URL was not found on this server.</P></BODY></HTML>\r\n"
        self.reply(status, body, "text/html")
)");

// Runs a record whose unit has an HTTP connection but no command-port client, which makes it fall
// back to the cgi programs. The tests write the replies as files into the server's folder, call
// the record, and then compare the requests the server noted and the lines in the application log.
class RegisterCgi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is opened before it is installed, so failures reported during the set-up already
        // have a file to go to.
        ASSERT_TRUE(m_log.Open());
        InstallAppLog(&m_log);
        // The home folder is both where the server script is written and where the server looks
        // for reply files, so Reply can add one while the server runs.
        ASSERT_TRUE(m_http.Start(m_home.File("cgi_server.py"), kCgiServer, {m_home.Path(), m_home.File("cgi.log")}))
            << "the cgi server did not start: " << m_http.Errors();
        ASSERT_NE(m_comms.GetSession(), nullptr);
        // The connection is attached to unit 0 and leads to the port the script server listens on,
        // so the server has to be started before this.
        m_comms.AttachHTTPConnection(0, m_comms.GetSession()->GetHttpConnection("127.0.0.1", m_http.Port()));
        // Register 1 of unit 0, reached through the connection manager only:
        // its settings need the command port, so its load fails after
        // taking its number.
        ASSERT_TRUE(m_till.SetComms(&m_comms, nullptr));
        EXPECT_FALSE(m_till.Load(1));
    }
    // The log is a member of the fixture and is destroyed after this, so the application must stop
    // pointing to it first.
    void TearDown() override { InstallAppLog(nullptr); }

    void Reply(const std::string& script, const std::string& text) const
    {
        // Binary mode keeps the line ends as written. The stream is a temporary that closes at the
        // end of the statement, so the file is complete before the next request.
        std::ofstream(m_home.File(script), std::ios::binary) << text;
    }
    // The paths with their queries, one for each request, in the order in which the server wrote
    // them.
    std::vector<std::string> Requests() const
    {
        std::ifstream in(m_home.File("cgi.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> LogLines() const { return LogTexts(m_log.Path()); }

    // The order of the members matters: m_log takes its path from m_home, and m_comms takes the
    // address of m_siteList. They are destroyed in reverse, so the folder goes last.
    TempHome m_home;
    FakeScreens m_screens;
    CSiteListData m_siteList;
    CComms m_comms{&m_siteList};
    ScriptServer m_http;
    CIndividualRegData m_till{0};
    CTumbixLog m_log{m_home.File("kelmview.log")};
};

} // namespace

TEST_F(RegisterCgi, DaysTimesAndReceiptsComeFromTheUnitsCgiPrograms)
{
    Reply("cashdays.cgi", "<HTML><BODY>\r\n<P>AvailableTransDays Total=2</P>\r\n"
                          "<P>AvailableTransDays Day1=01/03/2024</P>\r\n<P>AvailableTransDays Day2=02/03/2024</P>\r\n"
                          "</BODY></HTML>\r\n");
    // The server picks the file by the program's name and ignores the query, so this reply is
    // given for either day. Time2 has no end, which makes it one minute long.
    Reply("cashtime.cgi", "<P>AvailableCashTimes Total=2</P>\r\n"
                          "<P>AvailableCashTimes Time1=20240302090000 20240302090005</P>\r\n"
                          "<P>AvailableCashTimes Time2=20240302120000</P>\r\n");
    Reply("buildcas.cgi", "<P>Trans Data=COFFEE 2.50\r\nTOTAL 2.50</P>\r\n");

    // Two requests are made here: the list of days, then the times of the newest one.
    ASSERT_TRUE(m_till.LoadDays());
    ASSERT_EQ(m_till.GetDayCount(), 2);
    CDateTime date;
    ASSERT_TRUE(m_till.GetDay(0, date));
    EXPECT_EQ(date, At(1, 0));
    // The newest day's transactions came with the days, the other day's
    // under the please-wait dialog.
    EXPECT_EQ(m_till.GetDayTimeCount(1, nullptr), 2);
    // The two are the lines written for 2 March, sent again for 1 March; the count shows that a
    // request was made, not which day it asked for.
    EXPECT_EQ(m_till.GetDayTimeCount(0, SomeWindow()), 2);
    EXPECT_EQ(m_screens.waits.size(), 1u);
    CDateTime start, end;
    ASSERT_TRUE(m_till.GetTransactionTimes(1, 1, start, end));
    EXPECT_EQ(start, At(2, 12));
    // The end is made up as 12:00 plus a minute, since the reply had none.
    EXPECT_EQ(end, At(2, 12, 1));

    Lines lines;
    ASSERT_TRUE(m_till.ReqTransData(At(2, 9), lines));
    EXPECT_EQ(lines, (Lines{"COFFEE 2.50", "TOTAL 2.50"}));
    // Without a client the newest transactions come with the days afresh.
    RegPositions positions = {1};
    EXPECT_EQ(m_till.UpdateTransactions(positions), 0);
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(m_till.GetDayCount(), 2);

    const std::vector<std::string> requests = Requests();
    // Four requests come from the calls above, and the last two from UpdateTransactions, which
    // loads the days and the newest day's times again.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0], "/cgi-bin/cashdays.cgi?till=1");
    // The date is written day first, with its slashes escaped as %2F. The newest day, 2 March, is
    // asked for before 1 March.
    EXPECT_EQ(requests[1], "/cgi-bin/cashtime.cgi?till=1&date=02%2F03%2F2024");
    EXPECT_EQ(requests[2], "/cgi-bin/cashtime.cgi?till=1&date=01%2F03%2F2024");
    // The start is the fourteen digits of 2 March 09:00:00 followed by two more zeros.
    EXPECT_EQ(requests[3], "/cgi-bin/buildcas.cgi?till=1&start=2024030209000000");

    // Requests that were answered are no event of the log.
    EXPECT_EQ(LogLines(), Lines{});
}

TEST_F(RegisterCgi, MissingProgramsAndAnUnreachableServerFail)
{
    // No reply files: every program is missing.
    EXPECT_FALSE(m_till.LoadDays());
    EXPECT_EQ(m_till.GetDayCount(), 0);
    // Filled beforehand, to show that a failed call leaves no old dates for the caller to take as
    // an answer.
    RegTimes dates = {At(1, 0)};
    std::vector<uint32_t> counts = {1};
    EXPECT_FALSE(m_till.GetAvailDays(dates, counts));
    EXPECT_TRUE(dates.empty());
    RegTimes starts, ends;
    std::vector<uint32_t> values;
    EXPECT_FALSE(m_till.GetTimesForDay(At(1, 0), starts, ends, values));
    Lines lines = {"old"};
    EXPECT_FALSE(m_till.ReqTransData(At(1, 10), lines));
    EXPECT_TRUE(lines.empty());

    // Each failure is told in the log, with the unit and the request.
    Lines log = LogLines();
    // One line for each of the four calls that failed: LoadDays, GetAvailDays, GetTimesForDay and
    // ReqTransData. The first names GetAvailDays, because LoadDays gets its days through it.
    ASSERT_EQ(log.size(), 4u);
    // Unit index 0 is written as "Unit 1". The server did answer, with its page for a missing
    // program, so the text speaks of a reply that could not be read.
    EXPECT_EQ(log[0],
              "Unit 1: register GetAvailDays: the request /cgi-bin/cashdays.cgi?till=1 had no reply that could be "
              "read.");
    // Only the first 49 characters are compared, enough for the unit, the method and the start of
    // the path.
    EXPECT_EQ(log[3].substr(0, 49), "Unit 1: register ReqTransData: the request /cgi-b");

    // The server gone, nothing is sent.
    m_http.Stop();
    EXPECT_FALSE(m_till.GetAvailDays(dates, counts));
    log = LogLines();
    ASSERT_EQ(log.size(), 5u);
    // The wording differs from the earlier lines: here the request itself failed, so a reader of
    // the log can tell an unreachable unit from one that lacks the program.
    EXPECT_EQ(log[4], "Unit 1: register GetAvailDays: the request /cgi-bin/cashdays.cgi?till=1 could not be sent.");

    // Without a connection manager there is nothing to ask.
    CIndividualRegData alone(0);
    EXPECT_FALSE(alone.SetComms(nullptr, nullptr));
    EXPECT_FALSE(alone.Load(1));
    EXPECT_FALSE(alone.LoadDays());
    EXPECT_FALSE(alone.GetAvailDays(dates, counts));
}
