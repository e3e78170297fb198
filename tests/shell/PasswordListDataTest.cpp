/*
 * Checks how the user list is parsed, edited, looked up, loaded and saved. The file is a scrambled
 * header line followed by one scrambled line per user, holding name, rights and password with TABs
 * between them. Tests that touch the disk create a TempHome before they ask for FilePath(), so
 * that the list lies in a folder of their own. They write the file by hand and load it, or save a
 * list and read the lines back, which keeps the reading and the writing side checked apart from
 * each other.
 */
#include "platform/AppLog.h"
#include "platform/TumbixLog.h"
#include "platform/WholeFile.h"
#include "protocol/PasswordScrambler.h"
#include "shell/PasswordListData.h"
#include "support/LogTexts.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Scrambling works in place, so the text is taken by value and the changed copy is returned.
std::string Scrambled(std::string text)
{
    CPasswordScrambler::ScramblePassword(text);
    return text;
}

// Binary mode keeps the CR LF as written on any platform. An empty string becomes a line of CR LF
// alone, which is how the tests make a blank line.
void WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines)
        file << line << "\r\n";
}

// getline takes off the LF only, so the CR is still there to be checked. It has to go before
// unscrambling, as it was added after the text was scrambled.
std::vector<std::string> ReadPlainLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r') << "lines end with CR LF";
        line.pop_back();
        CPasswordScrambler::UnscramblePassword(line);
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// The blank line uses up no index: ann is user 0 and cy is user 1, though cy stands on the fourth
// line of the file.
TEST(PasswordListData, LoadReadsEveryUserAndPassesOverBlankLines)
{
    TempHome home;
    WriteLines(CPasswordListData::FilePath(), {Scrambled("KelmView Password List File V1.00"),
                                               Scrambled("ann\t15\tsecret"), "", Scrambled("cy\t3\tpw\textra")});
    CPasswordListData list;
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.GetCount(), 2);
    std::string name;
    std::string password;
    uint32_t rights = 0;
    EXPECT_TRUE(list.GetUserName(1, name));
    EXPECT_EQ(name, "cy");
    EXPECT_TRUE(list.GetPassword(1, password));
    EXPECT_EQ(password, "pw") << "the password ends at a third TAB";
    EXPECT_TRUE(list.GetRights(0, rights));
    EXPECT_EQ(rights, 15u);
    // name still holds "cy" from the call above, so the empty result shows that a failed lookup
    // clears its output.
    EXPECT_FALSE(list.GetUserName(2, name));
    EXPECT_EQ(name, "");
}

// Each case puts something in the list's place, loads it and then tries to save. Missing and
// Loaded allow the save; Unusable refuses it, so that a damaged list is not lost under a new one.
TEST(PasswordListData, OnlyAMissingFileIsANewInstallation)
{
    using State = CPasswordListData::LoadState;
    std::string damaged = Scrambled("KelmView Password List File V1.00");
    // A bit of the header text itself (the salt digits read the same in either case).
    damaged[26] = static_cast<char>(damaged[26] ^ 0x01);
    struct SCase {
        const char* name;
        std::function<void(const std::string& path)> make;
        State state;
        const char* problem; // part of what Load reports
    };
    const SCase cases[] = {
        {"no file", [](const std::string&) {}, State::Missing, "does not exist"},
        {"a byte flipped in the header",
         [&](const std::string& path) {
             WriteLines(path, {damaged, Scrambled("ann\t15\tsecret")});
         },
         State::Unusable, "damaged"},
        {"another file's header",
         [](const std::string& path) {
             WriteLines(path, {Scrambled("Some Other File"), Scrambled("ann\t15\tsecret")});
         },
         State::Unusable, "damaged"},
        {"an empty file", [](const std::string& path) { std::ofstream(path, std::ios::binary).flush(); },
         State::Unusable, "empty"},
        {"a user line not scrambled",
         [](const std::string& path) {
             WriteLines(path, {Scrambled("KelmView Password List File V1.00"), Scrambled("ann\t15\tsecret"),
                               "not scrambled at all", Scrambled("bob\t1\tpw")});
         },
         State::Unusable, "line 3 "},
        {"user lines without a password field",
         [](const std::string& path) {
             WriteLines(path, {Scrambled("KelmView Password List File V1.00"), Scrambled("bob\t1"),
                               Scrambled("ann\t15\tsecret"), Scrambled("cy")});
         },
         State::Unusable, "line 2 does not hold a user (the file is damaged) (and 1 more lines)"},
        {"a folder in its place", [](const std::string& path) { std::filesystem::create_directory(path); },
         State::Unusable, "cannot read"},
        {"a byte-order mark before the header",
         [](const std::string& path) {
             WriteLines(
                 path, {"\xEF\xBB\xBF" + Scrambled("KelmView Password List File V1.00"), Scrambled("ann\t15\tsecret")});
         },
         State::Unusable, "damaged"},
        {"a header and no users",
         [](const std::string& path) { WriteLines(path, {Scrambled("KelmView Password List File V1.00")}); },
         State::Loaded, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const std::string path = CPasswordListData::FilePath();
        c.make(path);
        CPasswordListData list;
        // A user is put in first, so that the count of 0 further down proves that Load empties the
        // list even when it fails.
        list.ParseLine("left\t1\tover", '\t');
        CTumbixLog log(home.File("kelmview.log"));
        ASSERT_TRUE(log.Open());
        // The log is installed around Load alone, so a message from the later Save cannot slip
        // into the comparison. It is taken out again before it is closed and before the local
        // object goes away.
        InstallAppLog(&log);
        EXPECT_EQ(list.Load(), c.state == State::Loaded);
        InstallAppLog(nullptr);
        log.Close();
        EXPECT_EQ(list.GetLoadState(), c.state);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_NE(list.LoadProblem().find(c.problem), std::string::npos) << list.LoadProblem();
        // A file that cannot be used is told in the log.
        EXPECT_EQ(LogTexts(log.Path()), c.state == State::Unusable
                                            ? std::vector<std::string>{"The user list " + path +
                                                                       " cannot be used: " + list.LoadProblem() + "."}
                                            : std::vector<std::string>{});

        // A file that is there but cannot be used is never written over.
        std::string before;
        // False for the missing file and for the folder, neither of which can be read as text. For
        // the folder before and after both stay empty, and the refused Save is the real check.
        const bool existed = std::filesystem::is_regular_file(path);
        if (existed)
            ReadWholeFile(path, before);
        // The refusal has to hold even though the list in memory now has a user worth saving.
        list.ParseLine("new\t15\tuser", '\t');
        EXPECT_EQ(list.Save(), c.state != State::Unusable);
        if (c.state == State::Unusable) {
            std::string after;
            if (existed)
                ReadWholeFile(path, after);
            EXPECT_EQ(after, before);
        }
    }
}

// Lines that end in a CR alone, as other systems' editors write them, are
// lines: before, the file read as one line, and none of its users could log on.
TEST(PasswordListData, LinesEndingInACrAloneAreRead)
{
    TempHome home;
    std::ofstream(CPasswordListData::FilePath(), std::ios::binary)
        << Scrambled("KelmView Password List File V1.00") << "\r" << Scrambled("ann\t15\tsecret") << "\r"
        << Scrambled("bob\t1\tpw") << "\r";
    CPasswordListData list;
    ASSERT_TRUE(list.Load()) << list.LoadProblem();
    // Both calls write to rights, so the value compared at the end is that of ann, who is checked
    // last.
    uint32_t rights = 0;
    EXPECT_TRUE(list.CheckUser("bob", "pw", rights));
    EXPECT_TRUE(list.CheckUser("ann", "secret", rights));
    EXPECT_EQ(rights, 15u);
}

// A line needs two separators to be a user. The rights are read as a number that may follow a
// blank and stops at the first other character, so " 7x" gives 7.
TEST(PasswordListData, ParseLineRules)
{
    CPasswordListData list;
    EXPECT_FALSE(list.ParseLine("no separators", '\t'));
    EXPECT_FALSE(list.ParseLine("one\tseparator", '\t'));
    EXPECT_FALSE(list.ParseLine(CPasswordScrambler::kBadPassword, '\t'));
    // The password starts after the second TAB. Here the third TAB follows at once and counts as
    // part of the password, unlike in "pw\textra", where it ends it.
    ASSERT_TRUE(list.ParseLine("ann\t 7x\t\ttail", '\t'));
    std::string password;
    list.GetPassword(0, password);
    EXPECT_EQ(password, "\ttail") << "a TAB right after the rights keeps the whole rest";
    uint32_t rights = 0;
    list.GetRights(0, rights);
    EXPECT_EQ(rights, 7u);
}

TEST(PasswordListData, CheckUserIsExactAndTakesTheFirstOfAName)
{
    CPasswordListData list;
    list.ParseLine("ann\t15\tsecret", '\t');
    list.ParseLine("ann\t1\tother", '\t');
    // Starts at a value no user has, so that both the 15 of a match and the 0 of a refusal must
    // have been written by CheckUser.
    uint32_t rights = 99;
    EXPECT_TRUE(list.CheckUser("ann", "secret", rights));
    EXPECT_EQ(rights, 15u);
    // The second ann does have this password, but the first entry of the name decides and the
    // search goes no further.
    EXPECT_FALSE(list.CheckUser("ann", "other", rights));
    EXPECT_EQ(rights, 0u);
    EXPECT_FALSE(list.CheckUser("Ann", "secret", rights));
    EXPECT_FALSE(list.CheckUser("ann", "Secret", rights));
    EXPECT_FALSE(list.CheckUser("nobody", "", rights));
}

TEST(PasswordListData, EditOperationsWorkOnTheCurrentUser)
{
    CPasswordListData list;
    // With no users there is no current one, so there is nothing to rename. AddUser makes the new
    // user the current one, which is why the setters below need no index.
    EXPECT_FALSE(list.SetUserName("x"));
    list.AddUser();
    EXPECT_EQ(list.CurrentUser(), 0);
    list.SetUserName("ann");
    list.SetRights(RIGHT_VIEWING | RIGHT_EDIT_USER_LIST);
    list.AddUser();
    list.SetUserName("bob");
    // bob, at 1, was the current user until here. After the two searches it is ann at 0, so
    // finding a name also selects it and the failed search does not undo that.
    EXPECT_EQ(list.FindUser("ann"), 0);
    EXPECT_EQ(list.FindUser("zed"), -1);
    EXPECT_EQ(list.CurrentUser(), 0);
    // An index out of range does not keep the old selection: the current user becomes -1, none.
    EXPECT_FALSE(list.SetCurrentUser(5));
    EXPECT_EQ(list.CurrentUser(), -1);
    // Later users move down by one, so bob is now at 0 and index 1 no longer exists.
    EXPECT_TRUE(list.DeleteUser(0));
    EXPECT_FALSE(list.DeleteUser(1));
    std::string name;
    list.GetUserName(0, name);
    EXPECT_EQ(name, "bob");
}

TEST(PasswordListData, SaveWritesScrambledLinesOwnerOnlyAndReadsBack)
{
    TempHome home;
    CPasswordListData list;
    list.ParseLine("ann\t15\tsecret", '\t');
    // An empty password still needs its TAB, or the line would have one separator and be refused
    // when read.
    list.ParseLine("bob\t1\t", '\t');
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(ReadPlainLines(CPasswordListData::FilePath()),
              (std::vector<std::string>{"KelmView Password List File V1.00", "ann\t15\tsecret", "bob\t1\t"}));
    struct stat info {};
    ASSERT_EQ(stat(CPasswordListData::FilePath().c_str(), &info), 0);
    // The mask drops the file type bits of st_mode; 0600 leaves reading and writing to the owner
    // and nothing to others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
        EXPECT_EQ(entry.path().filename(), "Password.DAT") << "no temporary file is left";

    CPasswordListData again;
    ASSERT_TRUE(again.Load());
    uint32_t rights = 0;
    EXPECT_TRUE(again.CheckUser("bob", "", rights));
    EXPECT_EQ(rights, 1u);
}

TEST(PasswordListData, FailedSaveLeavesNoTemporaryAndReportsFalse)
{
    TempHome home;
    // The rename cannot replace a folder, so the write fails at its end.
    std::filesystem::create_directory(CPasswordListData::FilePath());
    CPasswordListData list;
    list.ParseLine("ann\t15\tsecret", '\t');
    EXPECT_FALSE(list.Save());
    // The one entry expected is the folder created above, so a second one would be a temporary
    // file left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(PasswordListData, SaveReplacesTheOldFileWhole)
{
    TempHome home;
    CPasswordListData list;
    list.ParseLine("ann\t15\tsecret", '\t');
    list.ParseLine("bob\t1\tpw", '\t');
    ASSERT_TRUE(list.Save());
    list.DeleteUser(1);
    ASSERT_TRUE(list.Save());
    // Two lines are the header and ann. A third would mean that bob's line had survived from the
    // longer first save.
    EXPECT_EQ(ReadPlainLines(CPasswordListData::FilePath()).size(), 2u);
}
