#include "site/sitelist/SiteListData.h"
#include "site/sitelist/SiteListFile.h"

#include "platform/AppLog.h"
#include "platform/DataRoot.h"
#include "platform/TumbixLog.h"
#include "platform/WholeFile.h"
#include "protocol/PasswordScrambler.h"
#include "site/settings/Registry.h"
#include "support/FileFaults.h"
#include "support/LogTexts.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using UnitCodes = std::vector<uint32_t>;
using Flags = std::vector<bool>;
using Texts = std::vector<std::string>;

// Every stored field of one site, as the getters give it.
struct Site {
    std::string customer, site, address, phone, fax, contact;
    int32_t connectionType;
    std::string systemPhone, userName, password, relayCustomer, relaySite;
    bool autoTest;
    Texts addresses;
    UnitCodes ports;
    Flags enabled;

    bool operator==(const Site&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Site& s)
{
    out << s.customer << "/" << s.site << " [" << s.address << "] " << s.phone << " " << s.fax << " " << s.contact
        << " type " << s.connectionType << " " << s.systemPhone << " " << s.userName << ":" << s.password << " relay "
        << s.relayCustomer << "/" << s.relaySite << " auto " << s.autoTest << " units";
    for (size_t i = 0; i < s.addresses.size(); ++i)
        out << " " << s.addresses[i] << ":" << (i < s.ports.size() ? s.ports[i] : 0)
            << (i < s.enabled.size() && s.enabled[i] ? "+" : "-");
    return out;
}

std::vector<Site> Sites(const CSiteListData& list)
{
    std::vector<Site> sites;
    for (int i = 0; i < list.GetSiteCount(); ++i) {
        Site s{};
        list.GetCustomer(i, s.customer);
        list.GetSite(i, s.site);
        list.GetAddress(i, s.address);
        list.GetContactPhone(i, s.phone);
        list.GetContactFax(i, s.fax);
        list.GetContactName(i, s.contact);
        list.GetConnectionType(i, s.connectionType);
        list.GetSystemPhone(i, s.systemPhone);
        list.GetUserName(i, s.userName);
        list.GetPassword(i, s.password);
        list.GetPellorinAccount(i, s.relayCustomer, s.relaySite);
        list.GetAutoTest(i, s.autoTest);
        for (int u = 0; u < list.GetUnitCount(i); ++u) {
            std::string address;
            uint32_t port = 0;
            bool enabled = false;
            EXPECT_TRUE(list.GetUnitAddress(i, u, address, port, enabled));
            s.addresses.push_back(address);
            s.ports.push_back(port);
            s.enabled.push_back(enabled);
        }
        sites.push_back(s);
    }
    return sites;
}

std::string FileText(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

std::string Fixture(const std::string& version)
{
    return FileText(std::string(KV_SITE_TEST_DATA) + "/SiteList-" + version + ".DAT");
}

// The default site list file of a fresh data root.
std::string DefaultFile()
{
    return DataRoot() + "/KelmView/SiteList.DAT";
}

void PlaceFile(const std::string& bytes)
{
    ASSERT_TRUE(MakeFolders(DataRoot() + "/KelmView"));
    ASSERT_TRUE(WriteWholeFileAtomically(DefaultFile(), bytes, 0600));
}

const char* const kBad = CPasswordScrambler::kBadPassword;

struct FixtureCase {
    const char* version;
    int32_t fileVersion;
    std::vector<Site> expected;
};

const FixtureCase kFixtures[] = {
    {"1.00",
     100,
     {
         {"Alpha", "Main", "A", "", "", "", 1, "", "", "", "", "", false, {}, {}, {}},
         {"Beta", "Site 2", "", "", "", "", 2, "", "admin", "oldpass", "", "", false, {"192.168.1.5"}, {5200}, {true}},
         {"Beta",
          "Site 10",
          "High St\r\nTown",
          "0123",
          "0456",
          "Ann",
          1,
          "0999",
          "u2",
          "p2",
          "",
          "",
          false,
          {"10.0.0.1", "10.0.0.2"},
          {5200, 5200},
          {true, true}},
     }},
    {"1.01",
     101,
     {
         {"Delta", "One", "", "", "", "", 1, "555", "du", "oldpass", "", "", false, {"10.9.9.9"}, {5200}, {true}},
         {"Gamma", "Depot", "", "", "", "", 2, "", "unituser", "unitpass", "", "", false, {"10.1.2.3"}, {5200}, {true}},
     }},
    {"1.02",
     102,
     {
         {"Cust", "Aaa", "", "", "", "", 2, "", "c", "site-pw", "", "", false, {"10.0.0.3"}, {5200}, {true}},
         {"Cust",
          "Site",
          "Addr",
          "ph",
          "fx",
          "nm",
          1,
          "777",
          "b",
          "unitpass",
          "",
          "",
          true,
          {"10.0.0.1", "10.0.0.2"},
          {5200, 5200},
          {true, true}},
         {"Cust", "Site", "dup second", "", "", "", 2, "", "", "", "", "", false, {}, {}, {}},
     }},
    {"1.03",
     103,
     {
         {"Echo", "First", "", "", "", "", 3, "", "u", "oldpass", "", "", true, {}, {}, {}},
         {"Echo",
          "Site",
          "Line1\r\nLine2\r\nLine3",
          "1",
          "2",
          "3",
          1,
          "999",
          "op",
          "site-pw",
          "",
          "",
          false,
          {"10.0.0.1", "10.0.0.2"},
          {5200, 5200},
          {true, false}},
     }},
    {"1.04",
     104,
     {
         {"Fox", "HQ", "", "", "", "", 2, "", "admin", "unitpass", "", "", false, {"172.16.0.9"}, {5300}, {true}},
     }},
    {"1.05",
     105,
     {
         {"Golf", "Site 9", "", "", "", "", 2, "", "admin", kBad, "", "", false, {"cam.local"}, {5200}, {true}},
         {"Golf",
          "Site 10",
          "Unit 4\r\nPark Road",
          "01",
          "02",
          "Bob",
          3,
          "",
          "relayop",
          "relay pw 105",
          "RC",
          "RS",
          true,
          {"10.0.0.1", "10.0.0.2"},
          {5200, 6000},
          {true, false}},
     }},
};

} // namespace

TEST(SiteListFile, EachVersionLoadsToItsRecords)
{
    for (const FixtureCase& fixture : kFixtures) {
        SCOPED_TRACE(fixture.version);
        TempHome home;
        PlaceFile(Fixture(fixture.version));
        CSiteListData list;
        EXPECT_TRUE(list.Load());
        EXPECT_EQ(list.GetFileVersion(), fixture.fileVersion);
        EXPECT_EQ(Sites(list), fixture.expected);
    }
}

TEST(SiteListFile, LoadSaveLoadKeepsEveryStoredField)
{
    for (const FixtureCase& fixture : kFixtures) {
        SCOPED_TRACE(fixture.version);
        TempHome home;
        PlaceFile(Fixture(fixture.version));
        CSiteListData list;
        ASSERT_TRUE(list.Load());
        ASSERT_TRUE(list.Save()) << list.GetSaveError();
        const std::string saved = FileText(DefaultFile());
        CSiteListData again;
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.GetFileVersion(), 105);
        EXPECT_EQ(Sites(again), fixture.expected);
        // A second round writes the same bytes: stored passwords are kept.
        ASSERT_TRUE(again.Save());
        EXPECT_EQ(FileText(DefaultFile()), saved);
    }
}

TEST(SiteListFile, VersionFiveFileIsWrittenBackByteForByte)
{
    TempHome home;
    const std::string original = Fixture("1.05");
    PlaceFile(original);
    CSiteListData list;
    ASSERT_TRUE(list.Load());
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(FileText(DefaultFile()), original);
}

TEST(SiteListFile, SavedFileHasTheWritersForm)
{
    TempHome home;
    PlaceFile(Fixture("1.02"));
    CSiteListData list;
    ASSERT_TRUE(list.Load());
    ASSERT_TRUE(list.Save());
    const std::string text = FileText(DefaultFile());
    ASSERT_TRUE(text.starts_with("KelmView Site List File V1.05\r\n"));
    size_t lines = 0;
    for (size_t end = text.find("\r\n"), start = end + 2; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2, ++lines)
        EXPECT_EQ(text[end - 1], '\t') << "line " << lines;
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(text.find("unitpass"), std::string::npos); // passwords scrambled
    struct stat info;
    ASSERT_EQ(stat(DefaultFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SiteListFile, PlainPasswordOfTheOldestVersionIsScrambledOnSave)
{
    TempHome home;
    PlaceFile(Fixture("1.00"));
    CSiteListData list;
    ASSERT_TRUE(list.Load());
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(FileText(DefaultFile()).find("oldpass"), std::string::npos);
}

TEST(SiteListFile, UnreadablePasswordKeepsItsStoredForm)
{
    TempHome home;
    PlaceFile(Fixture("1.05"));
    CSiteListData list;
    ASSERT_TRUE(list.Load());
    std::string password;
    ASSERT_TRUE(list.GetPassword(0, password));
    EXPECT_EQ(password, kBad);
    // The site list form writes back what it read.
    ASSERT_TRUE(list.SetCurrentSite(0));
    ASSERT_TRUE(list.SetUnits({0x0A000001}, {5200}, {true}, "admin", password));
    ASSERT_TRUE(list.Save());
    EXPECT_NE(FileText(DefaultFile()).find("\tadmin\tBADFORM\t"), std::string::npos);
    // A new password replaces it.
    ASSERT_TRUE(list.SetUnits({0x0A000001}, {5200}, {true}, "admin", "fresh"));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(FileText(DefaultFile()).find("BADFORM"), std::string::npos);
    CSiteListData again;
    ASSERT_TRUE(again.Load());
    again.GetPassword(0, password);
    EXPECT_EQ(password, "fresh");
}

TEST(SiteListFile, HeaderDecidesTheVersion)
{
    TempHome home;
    // A version this program does not know is refused, not read as 1.00:
    // its lines would be misread (the Y/N connection, the meaningless unit
    // field) and the next save would write them so.
    for (const char* version : {"2.00", "1.06", "1.0", ""}) {
        SCOPED_TRACE(version);
        PlaceFile(std::string("KelmView Site List File V") + version +
                  "\r\nC\tS\t\t\t\t\t1\tY\t\tx\t1.2.3.4\tu\tpw\t\r\n");
        CSiteListData list;
        EXPECT_FALSE(list.Load());
        EXPECT_EQ(list.GetSiteCount(), 0);
        EXPECT_NE(list.GetLoadProblem().find(std::string("names the version \"") + version + "\", which"),
                  std::string::npos)
            << list.GetLoadProblem();
    }
    // A marker further into the line was found, and the version read at 25,
    // so its lines were misread: such a file is refused, and kept by a save.
    PlaceFile("xxKelmView Site List File V1.05\r\nC\tS\t\t\t\t\t1\tY\t\tx\t1.2.3.4\tu\tpw\t\r\n");
    CSiteListData shifted;
    EXPECT_FALSE(shifted.Load());
    EXPECT_EQ(shifted.GetSiteCount(), 0);
    EXPECT_NE(shifted.GetLoadProblem().find("2 bytes before"), std::string::npos) << shifted.GetLoadProblem();
}

TEST(SiteListFile, MissingFileOrMarker)
{
    TempHome home;
    CSiteListData list;
    list.SetReloadPending(true);
    EXPECT_FALSE(list.Load());
    EXPECT_FALSE(list.IsReloadPending());
    EXPECT_EQ(list.GetSiteCount(), 0);
    // The default path became entry 0 of the preferences' list.
    std::vector<std::string> paths;
    CRegistry().ReadSiteListFiles(paths);
    EXPECT_EQ(paths, std::vector<std::string>{"C:\\KelmView\\SiteList.DAT"});

    PlaceFile("Some other file\r\nC\tS\t\r\n");
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(list.GetSiteCount(), 0);
    PlaceFile("");
    EXPECT_TRUE(list.Load());
}

TEST(SiteListFile, PathFromThePreferences)
{
    TempHome home;
    const std::string path = home.File("elsewhere.DAT");
    ASSERT_TRUE(CRegistry().WriteSiteListFiles({path, "C:\\KelmView\\Other.DAT"}));
    EXPECT_EQ(CSiteListData::FilePath(), path);
    ASSERT_TRUE(WriteWholeFileAtomically(path, Fixture("1.04"), 0600));
    CSiteListData list;
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(list.GetSiteCount(), 1);
    ASSERT_TRUE(CRegistry().WriteSiteListFiles({"C:\\KelmView\\Other.DAT"}));
    EXPECT_EQ(CSiteListData::FilePath(), DataRoot() + "/KelmView/Other.DAT");
    list.SetReloadPending(true);
    list.ReloadIfChanged();
    EXPECT_EQ(list.GetSiteCount(), 0);
}

TEST(SiteListFile, FailedSaveReportsAndLeavesThePreviousFile)
{
    TempHome home;
    const std::string original = Fixture("1.03");
    PlaceFile(original);
    CSiteListData list;
    ASSERT_TRUE(list.Load());
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(list.AddSite());
        ASSERT_TRUE(list.SetCustomer("Customer " + std::to_string(i)));
    }
    {
        FileSizeLimit fullDisk(original.size());
        EXPECT_FALSE(list.Save());
        EXPECT_FALSE(list.GetSaveError().empty());
    }
    EXPECT_EQ(FileText(DefaultFile()), original);
    {
        ReadOnlyFolder readOnly(DataRoot() + "/KelmView");
        EXPECT_FALSE(list.Save());
        EXPECT_NE(list.GetSaveError().find("temporary"), std::string::npos) << list.GetSaveError();
    }
    EXPECT_EQ(FileText(DefaultFile()), original);
    // No temporary file is left; the fixture's damaged line had the file
    // kept under its backup name before the first save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DataRoot() + "/KelmView"),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_EQ(FileText(DefaultFile() + ".damaged"), original);
    EXPECT_TRUE(list.Save());
}

namespace {

// A version 1.05 line of one site with one unit; units and port as given.
std::string SiteLine(const std::string& site, const std::string& units = "1", const std::string& port = "5200")
{
    return "Cust\t" + site + "\t\t\t\t\t0\t" + units + "\t2\t\tuser\tBADFORM\t\t\t1\t10.0.0.1\t" + port + "\t\r\n";
}

const std::string kHeader = "KelmView Site List File V1.05\r\n";

} // namespace

// A file that is not read whole is kept under a backup name before the first
// save writes the list over it; lines past the bounds, or with a port the
// file cannot mean, are refused with the line named and fail the load.
TEST(SiteListFile, FileNotReadWholeIsKeptBeforeItIsWrittenOver)
{
    const struct {
        const char* name;
        std::string file;
        bool loaded;
        int sites;
        std::vector<std::string> problem; // each in the reason given
    } cases[] = {
        {"damaged header", "KelmView Site Lisx File V1.05\r\n" + SiteLine("A"), true, 0, {"header"}},
        {"line lacking a field",
         kHeader + SiteLine("A") + "Cust\tB\t\r\n" + SiteLine("C"),
         true,
         2,
         {"line 3", "field"}},
        {"negative port", kHeader + SiteLine("A") + SiteLine("B", "1", "-12"), false, 1, {"line 3", "-12"}},
        {"port past 65535", kHeader + SiteLine("A", "1", "65536"), false, 0, {"line 2", "65536"}},
        {"port 0", kHeader + SiteLine("A", "1", "0") + SiteLine("B"), false, 1, {"line 2", "outside 1 to 65535"}},
        {"too many units", kHeader + SiteLine("A", "1001") + SiteLine("B"), false, 1, {"line 2", "1001 units"}},
        {"line of TABs",
         kHeader + std::string(CSiteListData::kMaxLineLength + 1, '\t') + "\r\n" + SiteLine("B"),
         false,
         1,
         {"line 2", "longer"}},
    };
    for (const auto& c : cases) {
        TempHome home;
        PlaceFile(c.file);
        // An older backup keeps its name; this one takes the next.
        ASSERT_TRUE(WriteWholeFileAtomically(DefaultFile() + ".damaged", "older", 0600));
        CSiteListData list;
        EXPECT_EQ(list.Load(), c.loaded) << c.name;
        EXPECT_EQ(list.GetSiteCount(), c.sites) << c.name;
        for (const std::string& part : c.problem)
            EXPECT_NE(list.GetLoadProblem().find(part), std::string::npos) << c.name << ": " << list.GetLoadProblem();
        ASSERT_TRUE(list.Save()) << c.name << ": " << list.GetSaveError();
        EXPECT_EQ(list.GetBackupPath(), DefaultFile() + ".damaged-2") << c.name;
        EXPECT_EQ(FileText(DefaultFile() + ".damaged-2"), c.file) << c.name;
        EXPECT_EQ(FileText(DefaultFile() + ".damaged"), "older") << c.name;
        // The file now on disk is the list's own: the next save keeps nothing.
        ASSERT_TRUE(list.Save());
        EXPECT_EQ(list.GetBackupPath(), "") << c.name;
        CSiteListData again;
        EXPECT_TRUE(again.Load()) << c.name;
        EXPECT_EQ(again.GetLoadProblem(), "") << c.name;
        EXPECT_EQ(again.GetSiteCount(), c.sites) << c.name;
    }
}

// Files that editors of other systems write, and a line cut short: each
// loads with its problem named, in the load's problem and in the program's
// log, and a save loses nothing: the sites read are saved whole, and the
// file as it was is kept under its backup name. Before, a byte-order mark
// made the 1.05 lines read as 1.00 ones (the next save dropped every unit's
// address, port and log-on), CRs alone made the file one header line (the
// next save wrote the header alone), and a cut line went without a word.
TEST(SiteListFile, OtherEditorsFilesAndACutLineAreToldAndLoseNothingWhenSaved)
{
    const std::string clean = Fixture("1.05");
    const std::vector<Site>& sites = kFixtures[5].expected;
    std::string crAlone;
    for (const char c : clean)
        if (c != '\n')
            crAlone += c;
    const size_t second = clean.find("\r\n") + 2;
    const size_t third = clean.find("\r\n", second) + 2;
    const std::string header = clean.substr(0, second);
    const std::string site9 = clean.substr(second, third - second);
    const std::string site10 = clean.substr(third);
    const std::string cut = header + site10.substr(0, site10.find("10.0.0.2")) + "\r\n" + site9;
    std::string newer = clean;
    newer.replace(newer.find("V1.05"), 5, "V1.06");
    std::string shortVersion = clean;
    shortVersion.replace(shortVersion.find("V1.05"), 5, "V1.0");
    // CR CR LF is what a CR LF becomes written as text once more; the 4th
    // line is cut.
    std::string doubleCR;
    for (const char c : clean + "Cut\t4\r\n")
        doubleCR += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const struct {
        const char* name;
        std::string file;
        bool loaded;
        std::optional<std::vector<Site>> sites; // none: not checked
        std::vector<std::string> problem;       // each in the problem told
        bool savedAsClean;                      // the saved file is the clean one, byte for byte
        const char* absent = nullptr;           // not in the problem told
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + clean, true, sites, {"byte-order mark"}, true},
        {"CRs alone", crAlone, true, sites, {"CR alone"}, true},
        {"cut line", cut, true, std::vector<Site>{sites[0]}, {"A line was left out: line 2 lacks a field."}, false},
        {"bytes before the header", "x" + clean, false, std::vector<Site>{}, {"1 byte before", "nothing"}, false},
        {"unknown version", newer, false, std::vector<Site>{}, {"refused", "\"1.06\"", "nothing"}, false},
        {"version 1.0", shortVersion, false, std::vector<Site>{}, {"refused", "\"1.0\"", "nothing"}, false},
        {"CR CR LF",
         doubleCR,
         true,
         sites,
         {"CR CR LF", "A line was left out: line 4 lacks a field."},
         true,
         "CR alone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        CTumbixLog log;
        ASSERT_TRUE(log.Open());
        InstallAppLog(&log);
        PlaceFile(c.file);
        CSiteListData list;
        EXPECT_EQ(list.Load(), c.loaded);
        const std::string problem = list.GetLoadProblem();
        EXPECT_TRUE(problem.starts_with("The site list file " + DefaultFile() + " ")) << problem;
        for (const std::string& part : c.problem)
            EXPECT_NE(problem.find(part), std::string::npos) << problem;
        if (c.absent) {
            EXPECT_EQ(problem.find(c.absent), std::string::npos) << problem;
        }
        InstallAppLog(nullptr);
        log.Close();
        EXPECT_EQ(LogTexts(log.Path()), (std::vector<std::string>{problem}));
        if (c.sites) {
            EXPECT_EQ(Sites(list), *c.sites);
        }
        const std::vector<Site> read = Sites(list);

        ASSERT_TRUE(list.Save()) << list.GetSaveError();
        EXPECT_EQ(list.GetBackupPath(), DefaultFile() + ".damaged");
        EXPECT_EQ(FileText(DefaultFile() + ".damaged"), c.file);
        if (c.savedAsClean) {
            EXPECT_EQ(FileText(DefaultFile()), clean);
        }
        CSiteListData again;
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(again.GetLoadProblem(), "");
        EXPECT_EQ(Sites(again), read);
    }
}

// Every line left out is named: the first ones with why, the rest by number.
TEST(SiteListFile, EveryLineLeftOutIsNamed)
{
    TempHome home;
    std::string file = kHeader + SiteLine("A");
    for (int line = 3; line <= 15; ++line)
        file += "Cut\t" + std::to_string(line) + "\r\n";
    // Line 16 is read, the blank line 17 holds no site, line 18 is refused.
    file += SiteLine("B") + "\r\n" + SiteLine("C", "1", "0") + "Cut\t19\r\nCut\t20\r\n";
    PlaceFile(file);
    CSiteListData list;
    EXPECT_FALSE(list.Load());
    EXPECT_EQ(list.GetSiteCount(), 2);
    std::string lines;
    for (int line = 3; line <= 12; ++line)
        lines += "line " + std::to_string(line) + " lacks a field; ";
    EXPECT_TRUE(list.GetLoadProblem().ends_with("Lines were left out: " + lines + "and lines 13-15, 18-20."))
        << list.GetLoadProblem();
}

TEST(SiteListFile, FileThatCannotBeKeptIsNotWrittenOver)
{
    TempHome home;
    // A folder where the file should be: it cannot be read nor copied.
    ASSERT_TRUE(MakeFolders(DefaultFile()));
    CSiteListData list;
    EXPECT_FALSE(list.Load());
    EXPECT_FALSE(list.GetLoadProblem().empty());
    ASSERT_TRUE(list.AddSite());
    EXPECT_FALSE(list.Save());
    EXPECT_NE(list.GetSaveError().find("not written over"), std::string::npos) << list.GetSaveError();
    EXPECT_TRUE(std::filesystem::is_directory(DefaultFile()));

    // A file that is whole, or none at all, needs no backup.
    std::filesystem::remove(DefaultFile());
    ASSERT_TRUE(list.Load() == false && list.GetLoadProblem().empty());
    PlaceFile(kHeader + SiteLine("A"));
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetLoadProblem(), "");
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(list.GetBackupPath(), "");
    EXPECT_FALSE(std::filesystem::exists(DefaultFile() + ".damaged"));
}

// The list refuses to hold what its file could not read back.
// The file reads bytes into the records and writes a record back as it was
// read; a line it does not read leaves the records as they were.
TEST(SiteListFile, ReadsIntoTheRecordsAndALineNotReadLeavesThemAsTheyWere)
{
    const auto withoutEnd = [](const std::string& line) { return line.substr(0, line.size() - 2); };
    CSiteListFile file;
    SSiteRecords records;
    ASSERT_TRUE(file.Read(kHeader + SiteLine("A"), records));
    EXPECT_EQ(file.GetFileVersion(), 105);
    ASSERT_EQ(records.sites.size(), 1u);
    std::string written;
    CSiteListFile::AppendLine(records, records.sites[0], written);
    EXPECT_EQ(written, SiteLine("A"));

    const std::string texts = records.texts;
    const size_t units = records.units.size();
    for (const std::string& line : {SiteLine("B", "2"), SiteLine("C", "1", "0"), SiteLine("D", "1001")}) {
        SSiteRecords::SSiteData record;
        EXPECT_FALSE(file.ReadLine(withoutEnd(line), '\t', records, record)) << line;
        EXPECT_EQ(records.texts, texts) << line;
        EXPECT_EQ(records.units.size(), units) << line;
    }
    SSiteRecords::SSiteData record;
    ASSERT_TRUE(file.ReadLine(withoutEnd(SiteLine("E")), '\t', records, record));
    written.clear();
    CSiteListFile::AppendLine(records, record, written);
    EXPECT_EQ(written, SiteLine("E"));
}

TEST(SiteListFile, UnitsTheFileCannotHoldAreRefused)
{
    CSiteListData list;
    ASSERT_TRUE(list.AddSite());
    ASSERT_TRUE(list.SetCurrentSite(0));
    EXPECT_FALSE(list.SetUnits({1, 2}, {5200, 0}, {true, true}, "u", "p"));
    EXPECT_FALSE(list.SetUnits({1}, {65536}, {true}, "u", "p"));
    EXPECT_FALSE(list.SetUnits(UnitCodes(CSiteListData::kMaxUnits + 1, 1), {}, {}, "u", "p"));
    EXPECT_TRUE(list.SetUnits(UnitCodes(CSiteListData::kMaxUnits, 1), {1, 65535}, {}, "u", "p"));
    EXPECT_EQ(list.GetUnitCount(0), static_cast<int>(CSiteListData::kMaxUnits));
}

// Memory running out while the file is read fails the load with a reason
// instead of ending the program. The address space of a child process is
// held just above what it uses, so the file's sites do not fit.
// The sanitizers' shadow memory takes more address space than any limit on
// it leaves the program, and their allocators end the program instead of
// failing an allocation, so the test is built where the limit holds: the
// normal build (GCC and clang name the sanitizers differently).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_SHADOW_MEMORY 1
#endif
#endif

#if !defined(KV_SHADOW_MEMORY)
TEST(SiteListFile, MemoryRunningOutFailsTheLoad)
{
    TempHome home;
    std::string units;
    for (int i = 0; i < 1000; ++i)
        units += "1\t10.0.0.1\t5200\t";
    const std::string line = "Cust\tSite\t\t\t\t\t0\t1000\t2\t\tuser\tBADFORM\t\t\t" + units + "\r\n";
    std::string file = kHeader;
    while (file.size() < (size_t{16} << 20))
        file += line;
    PlaceFile(file);
    file.clear();
    file.shrink_to_fit();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{40} << 20);
        const rlimit bound{limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &bound) != 0)
            ::_exit(3);
        try {
            CSiteListData list;
            const bool loaded = list.Load();
            const bool told = list.GetLoadProblem().find("memory") != std::string::npos;
            ::_exit(!loaded && told && list.GetSiteCount() == 0 ? 0 : 1);
        } catch (...) {
            ::_exit(2); // the load let the failure out
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the load did not fail with a reason, 2: it let the failure out";
}
#endif
