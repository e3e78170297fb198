/*
 * Runs CRegistry over a real store file in a temporary home, mostly as round trips: what a read
 * gives from an empty store, what a write answers and what then reads back. Groups() lists the
 * groups of settings with three callbacks apiece, and two tests go through the whole table, so a
 * group added there is covered by both. The other tests fill the store or look into it with
 * CRegistryStore, to check key names, damage, threads and removal. Each test makes its TempHome
 * before it touches the store and commits what it fills in before CRegistry reads it.
 */
#include "site/settings/Registry.h"

#include "platform/AppLog.h"
#include "platform/RegistryStore.h"
#include "platform/TumbixLog.h"
#include "platform/WholeFile.h"
#include "protocol/LogOnDefaults.h"
#include "protocol/PasswordScrambler.h"
#include "site/sitelist/SiteListData.h"
#include "support/FileFaults.h"
#include "support/LogTexts.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using Codes = std::vector<uint32_t>;

// Reads the file itself, past CRegistryStore, for checks on its size and on text that must or must
// not be in it.
std::string StoreText()
{
    std::string text;
    ReadWholeFile(RegistryFilePath(), text);
    return text;
}

// One group of settings: what an empty store reads, a write of values other
// than the defaults, and what reads back.
struct SettingsGroup {
    // Shown with a failure, as the tests run the groups in one loop.
    const char* name;
    // Also run after a refused write, in a store that already holds another key, so it must not
    // count on the file being absent.
    std::function<void()> expectDefaults;
    // Hands back the writer's own answer, which one test expects to be true and another false. The
    // values have to differ from the defaults, or reading them back would prove nothing.
    std::function<bool()> write;
    std::function<void()> expectWritten;
};

// The time of the automatic test when none is stored. The date is the one the reader puts with a
// stored time of day.
const CDateTime kTenOClock(2000, 1, 1, 10, 0, 0);

// The callbacks capture nothing and make a new CRegistry for each call, so a value read back has
// been through the store. The variables start with something other than what is expected; a reader
// that leaves one untouched is noticed.
std::vector<SettingsGroup> Groups()
{
    return {
        {"LastDirectory",
         [] {
             std::string folder = "x";
             // False says that nothing was stored, yet the argument is set to its default, so a
             // caller can go on with it either way.
             EXPECT_FALSE(CRegistry().ReadLastDirectory(folder));
             EXPECT_EQ(folder, "");
         },
         [] { return CRegistry().WriteLastDirectory("/home/op/images"); },
         [] {
             std::string folder;
             EXPECT_TRUE(CRegistry().ReadLastDirectory(folder));
             EXPECT_EQ(folder, "/home/op/images");
         }},
        {"SaveHistorySettings",
         [] {
             std::string folder = "x", altName = "x", altCaption = "x";
             int duration = 0, xth = 0;
             bool useName = true, useCaption = true;
             EXPECT_FALSE(
                 CRegistry().ReadSaveHistorySettings(folder, duration, xth, useName, altName, useCaption, altCaption));
             // Compares all seven values at once; the defaults that are not empty or false are 60
             // for the duration and 50 for xth.
             EXPECT_EQ(std::tie(folder, duration, xth, useName, altName, useCaption, altCaption),
                       std::make_tuple(std::string(), 60, 50, false, std::string(), false, std::string()));
         },
         [] { return CRegistry().WriteSaveHistorySettings("/saved", 30, 5, true, "name", true, "caption"); },
         [] {
             std::string folder, altName, altCaption;
             int duration = 0, xth = 0;
             bool useName = false, useCaption = false;
             // The writer spells "ALt", the reader "Alt": one value each.
             EXPECT_TRUE(
                 CRegistry().ReadSaveHistorySettings(folder, duration, xth, useName, altName, useCaption, altCaption));
             EXPECT_EQ(std::tie(folder, duration, xth, useName, altName, useCaption, altCaption),
                       std::make_tuple(std::string("/saved"), 30, 5, true, std::string("name"), true,
                                       std::string("caption")));
         }},
        {"SaveHistorySession",
         [] {
             int session = 9, number = 9, incident = 9, incidentNumber = 9;
             std::string text = "x", incidentText = "x";
             EXPECT_FALSE(
                 CRegistry().ReadSaveHistorySession(session, number, text, incident, incidentNumber, incidentText));
             EXPECT_EQ(std::tie(session, number, text, incident, incidentNumber, incidentText),
                       std::make_tuple(0, 0, std::string(), 0, 0, std::string()));
         },
         [] { return CRegistry().WriteSaveHistorySession(1, 22, "other", 3, 44, "incident"); },
         [] {
             int session = 0, number = 0, incident = 0, incidentNumber = 0;
             std::string text, incidentText;
             EXPECT_TRUE(
                 CRegistry().ReadSaveHistorySession(session, number, text, incident, incidentNumber, incidentText));
             EXPECT_EQ(std::tie(session, number, text, incident, incidentNumber, incidentText),
                       std::make_tuple(1, 22, std::string("other"), 3, 44, std::string("incident")));
         }},
        {"AVIFileName",
         [] {
             std::string name = "x";
             EXPECT_FALSE(CRegistry().ReadAVIFileName(name));
             EXPECT_EQ(name, "");
         },
         [] { return CRegistry().WriteAVIFileName("movie.avi"); },
         [] {
             std::string name;
             EXPECT_TRUE(CRegistry().ReadAVIFileName(name));
             EXPECT_EQ(name, "movie.avi");
         }},
        {"AVIMWFDirectory",
         [] {
             std::string folder = "x";
             EXPECT_FALSE(CRegistry().ReadAVIMWFDirectory(folder));
             EXPECT_EQ(folder, "");
         },
         [] { return CRegistry().WriteAVIMWFDirectory("/movies"); },
         [] {
             std::string folder;
             EXPECT_TRUE(CRegistry().ReadAVIMWFDirectory(folder));
             EXPECT_EQ(folder, "/movies");
         }},
        {"AVISettings",
         [] {
             std::string text = "x";
             bool useText = true, averaging = true;
             int lines = 77; // kept when nothing is stored
             EXPECT_FALSE(CRegistry().ReadAVISettings(text, useText, averaging, lines));
             // The flags and the text are reset while the number of lines keeps the caller's 77,
             // so a caller has to set it beforehand.
             EXPECT_EQ(std::tie(text, useText, averaging, lines), std::make_tuple(std::string(), false, false, 77));
         },
         [] { return CRegistry().WriteAVISettings("caption", true, true, 3); },
         [] {
             std::string text;
             bool useText = false, averaging = false;
             int lines = 0;
             EXPECT_TRUE(CRegistry().ReadAVISettings(text, useText, averaging, lines));
             EXPECT_EQ(std::tie(text, useText, averaging, lines),
                       std::make_tuple(std::string("caption"), true, true, 3));
         }},
        {"AVIMaxFileSize",
         [] {
             int size = 9;
             EXPECT_FALSE(CRegistry().ReadAVIMaxFileSize(size));
             EXPECT_EQ(size, 0);
         },
         [] { return CRegistry().WriteAVIMaxFileSize(650); },
         [] {
             int size = 0;
             EXPECT_TRUE(CRegistry().ReadAVIMaxFileSize(size));
             EXPECT_EQ(size, 650);
         }},
        {"FlipVideo",
         [] {
             bool flip = true;
             EXPECT_FALSE(CRegistry().ReadFlipVideo(flip));
             EXPECT_FALSE(flip);
         },
         [] { return CRegistry().WriteFlipVideo(true); },
         [] {
             bool flip = false;
             EXPECT_TRUE(CRegistry().ReadFlipVideo(flip));
             EXPECT_TRUE(flip);
         }},
        {"Interlace",
         [] {
             bool interlace = false;
             EXPECT_FALSE(CRegistry().ReadInterlace(interlace));
             EXPECT_TRUE(interlace);
         },
         [] { return CRegistry().WriteInterlace(false); },
         [] {
             bool interlace = true;
             EXPECT_TRUE(CRegistry().ReadInterlace(interlace));
             EXPECT_FALSE(interlace);
         }},
        {"SiteListFiles",
         [] {
             std::string path = "x";
             std::vector<std::string> paths{"x"};
             EXPECT_FALSE(CRegistry().ReadSiteListFile(path));
             EXPECT_EQ(path, "");
             // The list reader answers true for an empty list, whereas the reader of a single file
             // answers false when there is none.
             EXPECT_TRUE(CRegistry().ReadSiteListFiles(paths));
             EXPECT_TRUE(paths.empty());
         },
         [] {
             return CRegistry().WriteSiteListFiles({"/a.DAT", "/b.DAT"});
         },
         [] {
             std::string path;
             std::vector<std::string> paths;
             // The single reader gives the first entry of the list that was written, so the order
             // of the list matters.
             EXPECT_TRUE(CRegistry().ReadSiteListFile(path));
             EXPECT_EQ(path, "/a.DAT");
             EXPECT_TRUE(CRegistry().ReadSiteListFiles(paths));
             EXPECT_EQ(paths, (std::vector<std::string>{"/a.DAT", "/b.DAT"}));
         }},
        {"SaveHistTimes",
         [] {
             int before = 0, after = 0;
             EXPECT_FALSE(CRegistry().ReadSaveHistTimes(before, after));
             EXPECT_EQ(std::tie(before, after), std::make_tuple(20, 10));
         },
         [] { return CRegistry().WriteSaveHistTimes(5, 6); },
         [] {
             int before = 0, after = 0;
             EXPECT_TRUE(CRegistry().ReadSaveHistTimes(before, after));
             EXPECT_EQ(std::tie(before, after), std::make_tuple(5, 6));
         }},
        {"HistorySizes",
         [] {
             int local = 0, download = 0;
             EXPECT_FALSE(CRegistry().ReadHistorySizes(local, download));
             EXPECT_EQ(std::tie(local, download), std::make_tuple(1000, 25));
         },
         [] { return CRegistry().WriteHistorySizes(2000, 50); },
         [] {
             int local = 0, download = 0;
             EXPECT_TRUE(CRegistry().ReadHistorySizes(local, download));
             EXPECT_EQ(std::tie(local, download), std::make_tuple(2000, 50));
         }},
        {"MinimumTextSize",
         [] {
             int size = 0;
             EXPECT_FALSE(CRegistry().ReadMinimumTextSize(size));
             // The test of the damaged store expects the same 12; a new default has to be changed
             // there too.
             EXPECT_EQ(size, 12);
         },
         [] { return CRegistry().WriteMinimumTextSize(18); },
         [] {
             int size = 0;
             EXPECT_TRUE(CRegistry().ReadMinimumTextSize(size));
             EXPECT_EQ(size, 18);
         }},
        {"MinimumTextWindowWidth",
         [] {
             int width = 9;
             EXPECT_FALSE(CRegistry().ReadMinimumTextWindowWidth(width));
             EXPECT_EQ(width, 0);
         },
         [] { return CRegistry().WriteMinimumTextWindowWidth(640); },
         [] {
             int width = 0;
             EXPECT_TRUE(CRegistry().ReadMinimumTextWindowWidth(width));
             EXPECT_EQ(width, 640);
         }},
        {"CheckPing",
         [] {
             bool check = true;
             EXPECT_FALSE(CRegistry().ReadCheckPing(check));
             EXPECT_FALSE(check);
         },
         [] { return CRegistry().WriteCheckPing(true); },
         [] {
             bool check = false;
             EXPECT_TRUE(CRegistry().ReadCheckPing(check));
             EXPECT_TRUE(check);
         }},
        {"SortCameras",
         [] {
             bool sort = true;
             EXPECT_FALSE(CRegistry().ReadSortCameras(sort));
             EXPECT_FALSE(sort);
         },
         [] { return CRegistry().WriteSortCameras(true); },
         [] {
             bool sort = false;
             EXPECT_TRUE(CRegistry().ReadSortCameras(sort));
             EXPECT_TRUE(sort);
         }},
        {"SoftwareUpdateDir",
         [] {
             std::string folder = "x";
             EXPECT_FALSE(CRegistry().ReadSoftwareUpdateDir(folder));
             EXPECT_EQ(folder, "");
         },
         [] { return CRegistry().WriteSoftwareUpdateDir("/updates"); },
         [] {
             std::string folder;
             EXPECT_TRUE(CRegistry().ReadSoftwareUpdateDir(folder));
             EXPECT_EQ(folder, "/updates");
         }},
        {"LogOnDefaults",
         [] {
             std::string user, password;
             EXPECT_FALSE(CRegistry().ReadLogOnDefaults(user, password));
             // The fallback is a fixed pair and not empty text. The test of the installed reader
             // expects the same pair.
             EXPECT_EQ(std::tie(user, password), std::make_tuple(std::string("username"), std::string("quibbler")));
         },
         [] { return CRegistry().WriteLogOnDefaults("operator", "s3cret"); },
         [] {
             std::string user, password;
             EXPECT_TRUE(CRegistry().ReadLogOnDefaults(user, password));
             // The password is scrambled in the store, so this also proves that it comes back in
             // the form it was given.
             EXPECT_EQ(std::tie(user, password), std::make_tuple(std::string("operator"), std::string("s3cret")));
         }},
        {"HiddenCameras",
         [] {
             Codes cameras{1};
             // False here means that no entry exists for this customer and site; the list passed
             // in is emptied all the same.
             EXPECT_FALSE(CRegistry().ReadHiddenCameras("Cust", "Site", cameras));
             EXPECT_TRUE(cameras.empty());
         },
         [] {
             return CRegistry().WriteHiddenCameras("Cust", "Site", {0x0101, 0x0203});
         },
         [] {
             Codes cameras;
             EXPECT_TRUE(CRegistry().ReadHiddenCameras("Cust", "Site", cameras));
             EXPECT_EQ(cameras, (Codes{0x0101, 0x0203}));
         }},
        {"MultiCamView",
         [] {
             // The names go in as pointers because null has a meaning of its own: the current
             // site.
             const std::string customer = "Cust", site = "Site";
             Codes cameras{1};
             // A view that was not stored reads as true with an empty list, unlike the hidden
             // cameras, so the result does not tell whether anything was saved.
             EXPECT_TRUE(CRegistry().ReadMultiCamView(&customer, &site, 4, cameras));
             EXPECT_TRUE(cameras.empty());
         },
         [] {
             const std::string customer = "Cust", site = "Site";
             return CRegistry().WriteMultiCamView(&customer, &site, 4, {3, 1, 4, 2});
         },
         [] {
             const std::string customer = "Cust", site = "Site";
             Codes cameras;
             EXPECT_TRUE(CRegistry().ReadMultiCamView(&customer, &site, 4, cameras));
             // The cameras come back in the order given, not sorted.
             EXPECT_EQ(cameras, (Codes{3, 1, 4, 2}));
             // Views are kept apart by their number of panes: storing the one for 4 leaves the one
             // for 9 empty.
             EXPECT_TRUE(CRegistry().ReadMultiCamView(&customer, &site, 9, cameras));
             EXPECT_TRUE(cameras.empty());
         }},
        {"AutoTest",
         [] {
             bool images = false, setTime = true;
             CDateTime time;
             EXPECT_FALSE(CRegistry().ReadAutoTest(images, time, setTime));
             // Without a stored time the images are on, setting the time is off and the time is
             // ten o'clock.
             EXPECT_EQ(std::tie(images, time, setTime), std::make_tuple(true, kTenOClock, false));
         },
         [] { return CRegistry().WriteAutoTest(false, CDateTime(2023, 5, 6, 7, 8, 9), true); },
         [] {
             bool images = true, setTime = false;
             CDateTime time;
             EXPECT_TRUE(CRegistry().ReadAutoTest(images, time, setTime));
             // Only the time of day is kept: 2023-05-06 07:08:09 comes back as 2000-01-01
             // 07:08:09.
             EXPECT_EQ(std::tie(images, time, setTime), std::make_tuple(false, CDateTime(2000, 1, 1, 7, 8, 9), true));
         }},
        {"PellorinServers",
         [] {
             std::string user = "x", password = "x";
             Codes addresses{1}, ports{1};
             std::vector<bool> enabled{true};
             EXPECT_FALSE(CRegistry().ReadPellorinServers(user, password, addresses, ports, enabled));
             // Joined, the two are empty only if both are.
             EXPECT_EQ(user + password, "");
             EXPECT_TRUE(addresses.empty() && ports.empty() && enabled.empty());
         },
         [] {
             // Two addresses but one port: the second server has no port stored, and the reader
             // fills in 5201 for it.
             return CRegistry().WritePellorinServers("relay", "pw", {0x0A000001, 0xC0A80102}, {6000}, {true, false});
         },
         [] {
             std::string user, password;
             Codes addresses, ports;
             std::vector<bool> enabled;
             EXPECT_TRUE(CRegistry().ReadPellorinServers(user, password, addresses, ports, enabled));
             EXPECT_EQ(std::tie(user, password), std::make_tuple(std::string("relay"), std::string("pw")));
             EXPECT_EQ(addresses, (Codes{0x0A000001, 0xC0A80102}));
             EXPECT_EQ(ports, (Codes{6000, 5201}));
             EXPECT_EQ(enabled, (std::vector<bool>{true, false}));
         }},
        {"Autodial",
         [] {
             uint32_t machine = 9, user = 9;
             // Both values are reset to 0 and the result is true even though nothing is stored.
             EXPECT_TRUE(CRegistry().ReadAutodial(machine, user));
             EXPECT_EQ(std::tie(machine, user), std::make_tuple(0u, 0u));
         },
         [] { return CRegistry().WriteAutodial(1, 0x01020304); },
         [] {
             uint32_t machine = 0, user = 0;
             EXPECT_TRUE(CRegistry().ReadAutodial(machine, user));
             EXPECT_EQ(std::tie(machine, user), std::make_tuple(1u, 0x01020304u));
         }},
    };
}

} // namespace

TEST(Registry, EveryGroupReadsDefaultsThenWhatWasWritten)
{
    for (const SettingsGroup& group : Groups()) {
        SCOPED_TRACE(group.name);
        // Made anew for each group: several groups share the Preferences key, and each is to start
        // from an empty store.
        TempHome home;
        group.expectDefaults();
        EXPECT_TRUE(group.write());
        group.expectWritten();
    }
}

TEST(Registry, WritersReportAStoreThatCannotBeWritten)
{
    for (const SettingsGroup& group : Groups()) {
        SCOPED_TRACE(group.name);
        TempHome home;
        {
            // The inner block closes the store again before the folder is made read-only.
            CRegistryStore store; // the store file and its lock exist
            store.CreateKey({"Other"});
            ASSERT_TRUE(store.Commit());
        }
        {
            // The folder is read-only for the write alone. The block ends before the defaults are
            // read, as a reader may itself have to create its key.
            ReadOnlyFolder readOnly(home.Path());
            EXPECT_FALSE(group.write());
        }
        // Defaults after the refusal prove that no part of the write reached the file.
        group.expectDefaults();
    }
}

TEST(Registry, DamagedStoreGivesDefaultsAndIsNotOverwritten)
{
    TempHome home;
    CTumbixLog log;
    ASSERT_TRUE(log.Open());
    // The log is installed as a pointer to a local object, so it has to be taken out again before
    // the test ends.
    InstallAppLog(&log);
    // The first value is well formed and would read as 0x20, that is 32. The last line is not, and
    // it spoils the whole file, not just itself.
    const std::string damaged = "[Preferences]\nMinimumTextSize=dword:00000020\ngarbage\n";
    ASSERT_TRUE(WriteWholeFileAtomically(RegistryFilePath(), damaged, 0600));
    int size = 0;
    EXPECT_FALSE(CRegistry().ReadMinimumTextSize(size));
    // 12 and not 32: nothing is taken from a file that is damaged in one place.
    EXPECT_EQ(size, 12);
    EXPECT_FALSE(CRegistry().WriteMinimumTextSize(14));
    // The refused write leaves the file byte for byte as it was, so it can still be repaired by
    // hand.
    EXPECT_EQ(StoreText(), damaged);
    // Told in the log, once for the two sessions that came at once.
    InstallAppLog(nullptr);
    log.Close();
    // The read and the write each ran into the damage with the same text; the log writes a
    // repeated text as a count.
    EXPECT_EQ(LogTexts(log.Path()),
              (std::vector<std::string>{"The settings file " + RegistryFilePath() +
                                            " is damaged: the program's defaults are used, and it is left as it is.",
                                        "(the line before came 1 more time)"}));
}

TEST(Registry, ReadingAGroupCreatesItsKey)
{
    TempHome home;
    std::string folder, altName, altCaption;
    int duration = 0, xth = 0;
    bool useName = true, useCaption = true;
    // The result does not matter here; the call is made for its effect on the store.
    CRegistry().ReadSaveHistorySettings(folder, duration, xth, useName, altName, useCaption, altCaption);
    // So a read can change the store file, which is why readers also have to get along with a
    // writer at the same time.
    EXPECT_TRUE(CRegistryStore().KeyExists({"Recent"}));
}

// A reader whose key is missing creates it; readers doing so side by side
// with a writer lose neither a key nor a written value.
TEST(Registry, ReadersCreatingKeysAtOnceLoseNothing)
{
    // Declared before the threads, which are joined further down, so the home outlives them.
    TempHome home;
    constexpr int kReaders = 4;
    constexpr int kViewsEach = 8;
    // The threads hold references to these two names and to nothing that changes.
    const std::string customer = "Acme", site = "North";
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&, r] {
            Codes cameras;
            for (int v = 0; v < kViewsEach; ++v) {
                // Gives each call a view of its own: reader 0 takes 1 to 8 and reader 3 takes 25
                // to 32, so all 32 keys are new and no two threads create the same one.
                CRegistry().ReadMultiCamView(&customer, &site, r * kViewsEach + v + 1, cameras);
                int size = 0;
                // Not checked in the thread, since the size depends on how far the writer has
                // come.
                CRegistry().ReadMinimumTextSize(size);
            }
        });
    bool written = true;
    // The writer runs on the main thread meanwhile. The call stands before the "&&", so one
    // failure does not keep the later sizes from being written.
    for (int size = 1; size <= kReaders * kViewsEach; ++size)
        written = CRegistry().WriteMinimumTextSize(size) && written;
    // The checks have to wait until no thread is still changing the store.
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(written);
    int size = 0;
    EXPECT_TRUE(CRegistry().ReadMinimumTextSize(size));
    // The last size written is 32. A reader that saved an older state of the store along with its
    // new key would bring back a smaller one.
    EXPECT_EQ(size, kReaders * kViewsEach);
    CRegistryStore store;
    // Looks for each of the 32 views, as a key lost between two sessions would leave a gap.
    for (int panes = 1; panes <= kReaders * kViewsEach; ++panes)
        EXPECT_TRUE(store.KeyExists({"Sites", customer, site, "MultiCam", "View" + std::to_string(panes)})) << panes;
}

TEST(Registry, NamesDifferingInCaseAddressOneValue)
{
    TempHome home;
    {
        CRegistryStore store;
        // The key and the value are stored in capitals, unlike the names CRegistry uses.
        store.CreateKey({"PREFERENCES"});
        store.WriteNumber({"PREFERENCES"}, "MINIMUMTEXTSIZE", 20);
        ASSERT_TRUE(store.Commit());
    }
    int size = 0;
    EXPECT_TRUE(CRegistry().ReadMinimumTextSize(size));
    EXPECT_EQ(size, 20);
    EXPECT_TRUE(CRegistry().WriteMinimumTextSize(22));
    CRegistryStore store;
    uint32_t stored = 0;
    // Asked for in the other spelling, the new 22 is found, so the write went to the value that
    // was there.
    EXPECT_TRUE(store.ReadNumber({"Preferences"}, "MinimumTextSize", stored));
    EXPECT_EQ(stored, 22u);
    std::string second;
    // Subkeys are counted from 0, so a key at index 1 of the root would mean that the write had
    // added one in its own spelling.
    EXPECT_FALSE(store.EnumKey({}, 1, second)) << "a second Preferences key: " << second;
}

TEST(Registry, ShorterSiteListFileListDeletesTheNextEntry)
{
    TempHome home;
    ASSERT_TRUE(CRegistry().WriteSiteListFiles({"/a", "/b", "/c"}));
    // The entries are numbered from 0: this writes SiteListFile0 and deletes SiteListFile1, while
    // SiteListFile2 keeps "/c". One gap is enough to end the reading. A list of two written next
    // would delete entry 2 in turn, so an old one does not come back.
    ASSERT_TRUE(CRegistry().WriteSiteListFiles({"/z"}));
    std::vector<std::string> paths;
    EXPECT_TRUE(CRegistry().ReadSiteListFiles(paths));
    EXPECT_EQ(paths, std::vector<std::string>{"/z"});
    CRegistryStore store;
    std::string text;
    EXPECT_FALSE(store.ReadText({"Preferences"}, "SiteListFile1", text));
    EXPECT_TRUE(store.ReadText({"Preferences"}, "SiteListFile2", text)); // behind the end, as the reader stops
}

// Before, only File1 to File16 were ever deleted: a store holding ten
// thousand entries stayed that large, and every session read them all.
TEST(Registry, WritingTheRecentFilesRemovesEveryEntryBeyondThem)
{
    TempHome home;
    const RegistryKeyPath recent{"Recent File List"};
    {
        // Filled directly, as CRegistry does not write this many entries.
        CRegistryStore store;
        ASSERT_TRUE(store.CreateKey(recent));
        for (int n = 1; n <= 10000; ++n)
            ASSERT_TRUE(store.WriteText(recent, "File" + std::to_string(n), "/images/picture" + std::to_string(n)));
        // A value that is not one of the numbered files, to see whether the writer leaves such
        // values alone.
        ASSERT_TRUE(store.WriteText(recent, "Settings", "left by an older program"));
        ASSERT_TRUE(store.Commit());
    }
    // Taken before CRegistry writes the list, for the comparison below.
    const size_t before = StoreText().size();
    std::vector<std::string> files;
    ASSERT_TRUE(CRegistry().ReadRecentFiles(files));
    // An assertion and not an expectation, because the next line reads index 15, which holds
    // File16: names count from 1, the list from 0.
    ASSERT_EQ(files.size(), CRegistry::kRecentFileCount);
    EXPECT_EQ(files[15], "/images/picture16");

    // A newly opened picture goes to the front, and the resize drops the oldest one off the end.
    files.insert(files.begin(), "/images/new");
    files.resize(CRegistry::kRecentFileCount);
    ASSERT_TRUE(CRegistry().WriteRecentFiles(files));
    // 16 of 10000 entries remain, about one in 625, so a hundredth leaves room for the rest of the
    // file.
    EXPECT_LT(StoreText().size(), before / 100);
    std::vector<std::string> read;
    ASSERT_TRUE(CRegistry().ReadRecentFiles(read));
    EXPECT_EQ(read, files);
    CRegistryStore store;
    std::string text;
    // The first entry beyond the list, the last one, and the value that is not a numbered file:
    // all have to be gone.
    for (const char* gone : {"File17", "File10000", "Settings"})
        EXPECT_FALSE(store.ReadText(recent, gone, text)) << gone;

    // A shorter list leaves nothing of the longer one behind.
    ASSERT_TRUE(CRegistry().WriteRecentFiles({"/images/only"}));
    // The list read before had 16 entries; the reader replaces it and does not add to it.
    ASSERT_TRUE(CRegistry().ReadRecentFiles(read));
    EXPECT_EQ(read, std::vector<std::string>{"/images/only"});
}

TEST(Registry, MultiCamViewKeysOfTheCurrentSite)
{
    TempHome home;
    Codes cameras;
    // No site list and no current site: "Cust" and "Site".
    ASSERT_TRUE(CRegistry().WriteMultiCamView(nullptr, nullptr, 9, {5}));
    // The number of panes is part of the key name, so the 9 passed in ends up as View9.
    EXPECT_TRUE(CRegistryStore().KeyExists({"Sites", "Cust", "Site", "MultiCam", "View9"}));

    CSiteListData list;
    ASSERT_TRUE(list.AddSite());
    // Backslash, brackets and the equals sign have a meaning in the text of the store file or in
    // key paths. The customer and the site must still each stay one key.
    ASSERT_TRUE(list.SetCustomer("North\\East [1]"));
    ASSERT_TRUE(list.SetSite("Depot=2"));
    // The source is shared by all CRegistry objects and refers to the local list, so it is removed
    // below while the list still exists.
    CRegistry::InstallCurrentSiteSource(
        [&list](std::string& customer, std::string& site) { return list.GetCurrentSiteNames(customer, site); });
    ASSERT_TRUE(CRegistry().WriteMultiCamView(nullptr, nullptr, 4, {7, 8}));
    const std::string customer = "North\\East [1]", site = "Depot=2";
    // Asked by name, the view written with null names is found: null stood for the current site of
    // the list.
    EXPECT_TRUE(CRegistry().ReadMultiCamView(&customer, &site, 4, cameras));
    EXPECT_EQ(cameras, (Codes{7, 8}));
    EXPECT_TRUE(CRegistryStore().KeyExists({"Sites", "North\\East [1]", "Depot=2", "MultiCam", "View4"}));
    CRegistry::InstallCurrentSiteSource(nullptr);

    // A shorter list leaves the old values behind NumCams, unread.
    ASSERT_TRUE(CRegistry().WriteMultiCamView(&customer, &site, 4, {9}));
    EXPECT_TRUE(CRegistry().ReadMultiCamView(&customer, &site, 4, cameras));
    // One camera is read although the list before held 7 and 8.
    EXPECT_EQ(cameras, Codes{9});
}

TEST(Registry, AutoTestTimeTakenOnlyInItsExactForm)
{
    // Two digits for each part, colons between them and values in range are required. "07:30:000"
    // is refused although its first eight characters would make a good time, so the length counts
    // as well.
    struct {
        const char* text;
        CDateTime expected;
    } cases[] = {
        {"07:30:00", CDateTime(2000, 1, 1, 7, 30, 0)},
        {"23:59:59", CDateTime(2000, 1, 1, 23, 59, 59)},
        {"7:30:00", kTenOClock},
        {"24:00:00", kTenOClock},
        {"07:60:00", kTenOClock},
        {"07-30-00", kTenOClock},
        {"ab:cd:ef", kTenOClock},
        {"07:30:000", kTenOClock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets its own store, so a time accepted before cannot stand in for one that is
        // refused.
        TempHome home;
        {
            CRegistryStore store;
            store.CreateKey({"AutoTest"});
            store.WriteText({"AutoTest"}, "Time", c.text);
            ASSERT_TRUE(store.Commit());
        }
        bool images = false, setTime = true;
        CDateTime time;
        const bool taken = CRegistry().ReadAutoTest(images, time, setTime);
        // Ten o'clock stands for a refused text in the table, so a stored "10:00:00" could not be
        // added as a case that is taken.
        EXPECT_EQ(taken, !(c.expected == kTenOClock));
        EXPECT_EQ(time, c.expected);
        // The key holds nothing but the time, so the other two come out as their defaults whether
        // the time was taken or not.
        EXPECT_TRUE(images);
        EXPECT_FALSE(setTime);
    }
}

TEST(Registry, HiddenCamerasFoundAndReplacedWithoutRegardToCase)
{
    TempHome home;
    ASSERT_TRUE(CRegistry().WriteHiddenCameras("ACME", "NORTH", {1, 2}));
    // A second entry, to see that replacing the first neither touches it nor takes its number.
    ASSERT_TRUE(CRegistry().WriteHiddenCameras("Other", "Site", {3}));
    Codes cameras;
    EXPECT_TRUE(CRegistry().ReadHiddenCameras("acme", "north", cameras));
    EXPECT_EQ(cameras, (Codes{1, 2}));
    // Other letters but the same site: the old list is replaced, not joined by a second one.
    ASSERT_TRUE(CRegistry().WriteHiddenCameras("acme", "north", {4}));
    EXPECT_TRUE(CRegistry().ReadHiddenCameras("Acme", "North", cameras));
    EXPECT_EQ(cameras, Codes{4});

    CRegistryStore store;
    std::string name;
    std::vector<std::string> names;
    for (size_t i = 0; store.EnumKey({"Preferences", "HC"}, i, name); ++i)
        names.push_back(name);
    // Two subkeys and not three. Number 1 is listed after 2, as it was removed and made again.
    EXPECT_EQ(names, (std::vector<std::string>{"2", "1"})); // subkey 1 was taken again
    std::string customer;
    EXPECT_TRUE(store.ReadText({"Preferences", "HC", "1"}, "Customer", customer));
    // The entry carries the spelling of the last write.
    EXPECT_EQ(customer, "acme");
    // Customer and site both have to match; a known customer alone finds nothing.
    EXPECT_FALSE(CRegistry().ReadHiddenCameras("ACME", "South", cameras));
}

TEST(Registry, RelayServersWithoutServersOrOptionalValues)
{
    TempHome home;
    ASSERT_TRUE(CRegistry().WritePellorinServers("relay", "pw", {0x01020304}, {}, {}));
    // Writing no servers clears what the call before stored, the user and the password included.
    ASSERT_TRUE(CRegistry().WritePellorinServers("relay", "pw", {}, {}, {}));
    std::string user = "x", password = "x";
    Codes addresses, ports;
    std::vector<bool> enabled;
    EXPECT_FALSE(CRegistry().ReadPellorinServers(user, password, addresses, ports, enabled));
    EXPECT_EQ(user + password, "");
    std::string name;
    // The key itself stays behind without its values, so the block below can write into it
    // directly.
    EXPECT_TRUE(CRegistryStore().KeyExists({"Pellorin"}));
    // Searched for in the raw file, as the reader's empty text would not tell a removed value from
    // an ignored one.
    EXPECT_EQ(StoreText().find("User Name"), std::string::npos);

    {
        CRegistryStore store;
        store.WriteText({"Pellorin"}, "User Name", "relay");
        store.WriteText({"Pellorin"}, "Password", "garbage");
        store.WriteText({"Pellorin"}, "IPAddr1", "10.1");
        ASSERT_TRUE(store.Commit());
    }
    // One address is enough for true, even with a password that cannot be unscrambled and no port
    // or flag.
    EXPECT_TRUE(CRegistry().ReadPellorinServers(user, password, addresses, ports, enabled));
    EXPECT_EQ(password, CPasswordScrambler::kBadPassword);
    EXPECT_EQ(addresses, Codes{0x0A010000});
    // Without stored values a server gets port 5201 and is not enabled.
    EXPECT_EQ(ports, Codes{5201});
    EXPECT_EQ(enabled, std::vector<bool>{false});
    // Writing back what was read keeps the stored form that did not unscramble.
    ASSERT_TRUE(CRegistry().WritePellorinServers(user, password, addresses, ports, enabled));
    std::string stored;
    EXPECT_TRUE(CRegistryStore().ReadText({"Pellorin"}, "Password", stored));
    // The placeholder password that was read is not scrambled and stored in its turn, so reading
    // and saving the settings does not destroy the stored text.
    EXPECT_EQ(stored, "garbage");
}

TEST(Registry, PasswordsAreStoredScrambled)
{
    TempHome home;
    ASSERT_TRUE(CRegistry().WritePellorinServers("relay", "RelaySecret", {0x01020304}, {}, {}));
    ASSERT_TRUE(CRegistry().WriteLogOnDefaults("user", "LogOnSecret"));
    // The search goes over the whole file, so a password left in plain form under any name would
    // be found.
    const std::string text = StoreText();
    EXPECT_EQ(text.find("RelaySecret"), std::string::npos);
    EXPECT_EQ(text.find("LogOnSecret"), std::string::npos);
    std::string stored;
    EXPECT_TRUE(CRegistryStore().ReadText({"Preferences"}, "Default Password", stored));
    // The stored form is far longer than the 11 characters of the password itself.
    EXPECT_GE(stored.size(), 40u);
    // An unchanged password keeps its stored form; a new one gets a new one.
    ASSERT_TRUE(CRegistry().WriteLogOnDefaults("user", "LogOnSecret"));
    std::string again;
    EXPECT_TRUE(CRegistryStore().ReadText({"Preferences"}, "Default Password", again));
    EXPECT_EQ(again, stored);
    ASSERT_TRUE(CRegistry().WriteLogOnDefaults("user", "Other"));
    EXPECT_TRUE(CRegistryStore().ReadText({"Preferences"}, "Default Password", again));
    EXPECT_NE(again, stored);
}

TEST(Registry, InstalledLogOnDefaultsReaderUsesTheStore)
{
    TempHome home;
    // Installed once; CurrentLogOnDefaults then goes through this reader.
    InstallRegistryLogOnDefaults();
    EXPECT_EQ(CurrentLogOnDefaults().userName, "username");
    EXPECT_EQ(CurrentLogOnDefaults().password, "quibbler");
    ASSERT_TRUE(CRegistry().WriteLogOnDefaults("site-admin", "letmein"));
    // The new pair shows without installing again, so the store is read at each call and not once
    // at the start.
    EXPECT_EQ(CurrentLogOnDefaults().userName, "site-admin");
    EXPECT_EQ(CurrentLogOnDefaults().password, "letmein");
    // The reader applies to the whole program, so it is taken out before other tests run.
    InstallLogOnDefaultsReader(nullptr);
}

TEST(Registry, GlobalOfflineIsReportedThenSwitchedOff)
{
    TempHome home;
    uint32_t found = 77;
    // Nothing to switch off counts as success.
    EXPECT_TRUE(CRegistry().SwitchOffGlobalOffline(found));
    EXPECT_EQ(found, 77u); // nothing stored: the caller's value stays
    {
        CRegistryStore store;
        store.WriteNumber({"System Internet Settings", "Current User"}, "GlobalUserOffline", 1);
        ASSERT_TRUE(store.Commit());
    }
    found = 0;
    EXPECT_TRUE(CRegistry().SwitchOffGlobalOffline(found));
    // Reports the value from before the switch, here the stored 1.
    EXPECT_EQ(found, 1u);
    EXPECT_TRUE(CRegistry().SwitchOffGlobalOffline(found));
    // The call before stored the 0 that this one finds.
    EXPECT_EQ(found, 0u);
}

TEST(Registry, ShortAutodialValueIsPaddedWithZeros)
{
    TempHome home;
    {
        CRegistryStore store;
        store.CreateKey({"System Internet Settings", "Local Machine"});
        // One byte where four make up the number. The zeros are put behind it and the lowest byte
        // comes first, so 05 becomes 05 00 00 00, which is 5.
        store.WriteValue({"System Internet Settings", "Local Machine"}, "EnableAutodial", kRegBinary, "\x05");
        ASSERT_TRUE(store.Commit());
    }
    uint32_t machine = 0, user = 9;
    EXPECT_TRUE(CRegistry().ReadAutodial(machine, user));
    EXPECT_EQ(machine, 5u);
    // The user's value is not stored at all, so the 9 is replaced by 0, and the result is still
    // true.
    EXPECT_EQ(user, 0u);
}
