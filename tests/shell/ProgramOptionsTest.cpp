/*
 * Checks how the program's start options are read from a line of text or from a parameter file. A
 * table of lines covers quoting, key matching and repeated keys; further tests cover number and
 * size conversion, joining arguments, and each key in turn. The rest deals with /ParamFile: a
 * usable file takes the place of the whole command line, and one that is passed over leaves the
 * command line in force and says why. A file that cannot be opened is reported in notice, one that
 * is refused for its kind, size or mode in problem.
 */
#include "shell/ProgramOptions.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// One line and what must come of it. present is the expected return value, which in these cases
// follows from whether a real /User key is in the line. ftp holds the addresses in the order
// given, since that key may be repeated.
struct SOptionCase {
    const char* name;
    std::string text;
    bool present;
    std::string user, password, site;
    std::vector<std::string> ftp;
};

} // namespace

class ProgramOptionsCases : public testing::TestWithParam<SOptionCase> {};

// The fields are compared when the result is false too: a line without a user must leave them
// empty, even if it names a site.
TEST_P(ProgramOptionsCases, ParsesTheLine)
{
    const SOptionCase& c = GetParam();
    SProgramOptions options;
    EXPECT_EQ(ParseProgramOptions(c.text, options), c.present);
    EXPECT_EQ(options.user, c.user);
    EXPECT_EQ(options.password, c.password);
    EXPECT_EQ(options.site, c.site);
    EXPECT_EQ(options.ftpAddresses, c.ftp);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgramOptionsCases,
    testing::Values(
        SOptionCase{"SiteWithoutUserStoresNothing", "/Site:North", false, "", "", "", {}},
        SOptionCase{"UserStoresEverything", "/Site:North /User:ann", true, "ann", "", "North", {}},
        // A blank after the key gives an empty value; the rest is not swallowed.
        SOptionCase{"BlankAfterUser", "/User: /Password:pw /Site:S", true, "", "pw", "S", {}},
        SOptionCase{"UserAtEnd", "/Site:S /User:", true, "", "", "S", {}},
        SOptionCase{"QuotedValueHoldsBlanks", "/User:\"Ann Lee\" /Password:x", true, "Ann Lee", "x", "", {}},
        SOptionCase{"QuotedWholeToken", "\"/User:Ann Lee\" /Password:x", true, "Ann Lee", "x", "", {}},
        SOptionCase{"UnclosedQuoteTakesTheRest", "/Password:p /User:\"Ann /Site:S", true, "Ann /Site:S", "p", "", {}},
        SOptionCase{"EmptyQuotedValue", "/User:\"\" /Password:p", true, "", "p", "", {}},
        // A key inside another option's quoted value is no key.
        SOptionCase{"KeyInsideQuotedValue", "/Site:\"a /User:mallory\" /Password:p", false, "", "", "", {}},
        SOptionCase{"KeyInsideQuotedValueKeepsRealOne",
                    "/Site:\"x /Password:bad\" /User:u /Password:good",
                    true,
                    "u",
                    "good",
                    "x /Password:bad",
                    {}},
        SOptionCase{"KeyOnlyAtTokenStart", "/User:u x/Site:S", true, "u", "", "", {}},
        SOptionCase{
            "FtpTwice", "/User:u /FTPAddr:a.example /FTPAddr:b.example", true, "u", "", "", {"a.example", "b.example"}},
        SOptionCase{
            "FtpAtStartOfLine", "/FTPAddr:first /User:u /FTPAddr:second", true, "u", "", "", {"first", "second"}},
        SOptionCase{"CaseSensitiveKeys", "/user:u", false, "", "", "", {}}),
    [](const testing::TestParamInfo<SOptionCase>& param) { return std::string(param.param.name); });

// Reading skips leading blanks and stops at the first character that is no digit, so "  -7x" gives
// -7 and a text without a leading number gives 0. A number too large for an int stops at its
// highest value.
TEST(ProgramOptions, NumbersAndSizes)
{
    EXPECT_EQ(OptionNumber("42"), 42);
    EXPECT_EQ(OptionNumber("  -7x"), -7);
    EXPECT_EQ(OptionNumber("x7"), 0);
    EXPECT_EQ(OptionNumber(""), 0);
    EXPECT_EQ(OptionNumber("99999999999"), 2147483647);
    const struct {
        std::string text;
        // Both sides have to be above zero, or both results are 0: "640" does not keep its width.
        int width, height;
    } sizes[] = {{"640*480", 640, 480}, {"640", 0, 0}, {"0*480", 0, 0}, {"*480", 0, 0}, {"320*-1", 0, 0}};
    for (const auto& size : sizes) {
        // Starts at -1, so that a size left unwritten for a bad text is told apart from a 0 that
        // was set.
        int width = -1;
        int height = -1;
        OptionSize(size.text, width, height);
        EXPECT_EQ(width, size.width) << size.text;
        EXPECT_EQ(height, size.height) << size.text;
    }
}

TEST(ProgramOptions, ArgumentsJoinWithQuotesAroundBlanks)
{
    const std::string text = JoinArguments({"/User:Ann Lee", "/Password:x", ""});
    // An empty argument becomes a pair of quotes; without them it would be lost when the text is
    // split again.
    EXPECT_EQ(text, "\"/User:Ann Lee\" /Password:x \"\"");
    EXPECT_EQ(SplitOptionTokens(text), (std::vector<std::string>{"/User:Ann Lee", "/Password:x", ""}));
}

TEST(ProgramOptions, ParameterFileReplacesTheCommandLine)
{
    TempHome home;
    const std::string path = home.File("params.txt");
    {
        std::ofstream file(path, std::ios::binary);
        file << "/User:fromfile /Password:pw\r\n/Site:\"Big Site\"\n";
    }
    // A new file's mode depends on the umask and could let the group read it, which would get it
    // refused.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    SProgramOptions options;
    ASSERT_TRUE(ParseProgramOptions("/ParamFile:" + path + " /User:ignored /Customer:C", options));
    EXPECT_EQ(options.user, "fromfile");
    EXPECT_EQ(options.password, "pw");
    EXPECT_EQ(options.site, "Big Site");
    EXPECT_EQ(options.customer, "") << "the real command line is ignored";
    // Each line end becomes one blank, and \r\n counts as one, so options on separate lines stay
    // separate. The last line end leaves the blank at the end.
    EXPECT_EQ(EffectiveOptionText("/ParamFile:" + path), "/User:fromfile /Password:pw /Site:\"Big Site\" ");

    const std::string empty = home.File("empty.txt");
    std::ofstream(empty).close();
    // An empty file has no options to offer, so the command line counts, and no notice is given.
    ASSERT_TRUE(ParseProgramOptions("/ParamFile:" + empty + " /User:real", options));
    EXPECT_EQ(options.user, "real");
    EXPECT_EQ(options.notice, "");
    // One that cannot be opened (missing, or a link to nothing) is passed
    // over, and the notice says so.
    const std::string dangling = home.File("link");
    // The target is not made, so opening the link fails with the same error as a missing file.
    std::filesystem::create_symlink(home.File("gone"), dangling);
    for (const std::string& missing : {home.File("missing"), dangling}) {
        ASSERT_TRUE(ParseProgramOptions("/ParamFile:" + missing + " /User:real", options));
        EXPECT_EQ(options.user, "real");
        EXPECT_EQ(options.problem, "");
        EXPECT_EQ(options.notice, "The parameter file " + missing +
                                      " is not used: it cannot be opened (No such file or directory). The options "
                                      "of the command line are used.");
    }
    // Without a user on the command line nothing is left to start with, yet the notice is still
    // filled in.
    EXPECT_FALSE(ParseProgramOptions("/ParamFile:" + dangling, options));
    EXPECT_NE(options.notice, "");

    // It holds passwords: a file others may read or change is not used.
    for (const auto extra : {std::filesystem::perms::group_read, std::filesystem::perms::others_read,
                             std::filesystem::perms::others_write}) {
        std::filesystem::permissions(path,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | extra);
        ASSERT_TRUE(ParseProgramOptions("/ParamFile:" + path + " /User:real", options));
        EXPECT_EQ(options.user, "real");
        EXPECT_EQ(options.password, "");
    }
}

TEST(ProgramOptions, AParameterFileThatIsNoRegularFileOrTooLargeIsRefusedAndSaysWhy)
{
    TempHome home;
    const std::string fifo = home.File("fifo");
    // Owner rights alone, here and for the folder, so that the refusal comes from the kind of file
    // and not from its mode.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = home.File("folder");
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = home.File(name);
        std::ofstream(path, std::ios::binary) << text;
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return path;
    };
    const std::string line = "/User:fromfile ";
    // Blanks fill the file to exactly the limit: the line has 15 characters, so there are 15 fewer
    // blanks than the limit. The option stands at the very end, so finding it shows that the file
    // was read whole. The next file is one byte longer.
    const std::string full = write("full", std::string(kMaxParamFileBytes - line.size(), ' ') + line);
    const std::string over = write("over", std::string(kMaxParamFileBytes + 1 - line.size(), ' ') + line);
    const std::string open = write("open", line);
    // Adds 0004 to 0600, which gives the 0604 named in the message.
    std::filesystem::permissions(open, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    const struct {
        std::string path;
        const char* problem; // empty: used
    } cases[] = {
        {fifo, "it is not a regular file."},
        {folder, "it is not a regular file."},
        {over, "it is larger than 1 MiB."},
        {open, "its mode is 0604, so others than its owner may read or change it, and it may hold passwords."},
        {full, ""},
    };
    // A FIFO without a writer held the start for ever: a writer comes after
    // a while, so that a test of a blocking open ends, and fails.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // Without a reader this open fails at once instead of waiting, so the thread ends in
        // either case. If a reader is blocked, the open succeeds and releases it.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        SProgramOptions options;
        ASSERT_TRUE(ParseProgramOptions("/ParamFile:" + c.path + " /User:real", options));
        // The limit is below the writer's 1.5 seconds, so a parse that had to wait for the writer
        // fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(options.user, *c.problem ? "real" : "fromfile");
        const std::string told = *c.problem ? "The parameter file " + c.path + " is not used: " + c.problem : "";
        // Compares the beginning alone, because advice may follow the reason, as the last check of
        // this test shows. For a file that is used, told is empty and this passes for any text,
        // hence the next check.
        EXPECT_EQ(options.problem.substr(0, told.size()), told);
        EXPECT_EQ(options.problem.empty(), told.empty()) << options.problem;
    }
    // A thread that is still joinable when destroyed ends the program.
    writer.join();
    SProgramOptions options;
    EXPECT_FALSE(ParseProgramOptions("/ParamFile:" + open, options));
    EXPECT_NE(options.problem.find("\"chmod 600 " + open + "\" mends that."), std::string::npos) << options.problem;
}

// User, password and FTP address are given but not compared, as the table of lines covers them.
// Numbers and sizes are kept as text: 250 and 640*480 come back as written.
TEST(ProgramOptions, EveryKeyIsRead)
{
    SProgramOptions o;
    ASSERT_TRUE(ParseProgramOptions(
        "/User:u /Password:p /Customer:cu /Site:si /Camera:ca /View:vi /Save:sa /Reconnect:1 /Connection:dial "
        "/CropL:1 /CropR:2 /CropT:3 /CropB:4 /Scale:640*480 /Thumb:80*60 /Prename:pre /FTPAddr:f /FTPDir:d "
        "/FTPUser:fu /FTPPwd:fp /SaveCT:ct /JPGQuality:250 /MaxConnTime:60 /ReconnectTime:5 /HistStart:hs "
        "/HistEnd:he /LimitCamView:4",
        o));
    // Matched with want by position, so a new option needs its entry at the same place in both
    // lists.
    const std::vector<std::string> got = {o.customer,      o.site,        o.camera,   o.view,        o.save,
                                          o.reconnect,     o.connection,  o.cropLeft, o.cropRight,   o.cropTop,
                                          o.cropBottom,    o.scale,       o.thumb,    o.prename,     o.ftpFolder,
                                          o.ftpUser,       o.ftpPassword, o.saveCT,   o.jpegQuality, o.maxConnTime,
                                          o.reconnectTime, o.histStart,   o.histEnd,  o.limitCamView};
    const std::vector<std::string> want = {"cu", "si", "ca",  "vi",      "sa",    "1",   "dial", "1",
                                           "2",  "3",  "4",   "640*480", "80*60", "pre", "d",    "fu",
                                           "fp", "ct", "250", "60",      "5",     "hs",  "he",   "4"};
    EXPECT_EQ(got, want);
}
