/*
 * Checks a store of typed values under nested keys, kept in one text file. A test usually changes
 * a session, commits it and opens another session to see what reached the file; the inner blocks
 * end one session before the next opens. TempHome comes before the default sessions because their
 * file lies in its folder. Syntax tests instead give a path in a folder that does not exist and
 * work on text through Parse and Serialize. The later tests run sessions on several threads and in
 * two processes, and push depth, size and closing at exit.
 */
#include "platform/RegistryStore.h"
#include "platform/WholeFile.h"
#include "support/FileFaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string FileText(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// Counts hidden files too, so a temporary file left behind raises the number.
size_t FilesIn(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// A store with one text value, committed.
void WriteOne(const RegistryKeyPath& key, const std::string& name, const std::string& text)
{
    CRegistryStore store;
    // Creating a key that already exists succeeds as well, so a second call with the same key just
    // replaces the value.
    ASSERT_TRUE(store.CreateKey(key));
    ASSERT_TRUE(store.WriteText(key, name, text));
    ASSERT_TRUE(store.Commit()) << store.GetError();
}

} // namespace

// Each awkward string serves as a key name and as part of a value name and a text, because all
// three share the file with the separators, brackets, comment signs and line ends that they
// contain.
TEST(RegistryStore, NamesAndTextsWithSyntaxCharactersRoundTrip)
{
    TempHome home;
    const std::vector<std::string> awkward = {
        "back\\slash",     "a=b",   "[bracketed]", "two\r\nlines", "lone\nfeed", "100%",
        "; not a comment", "#hash", " blanks ",    "caf\xE9",      "tab\there",  "",
    };
    for (const std::string& name : awkward) {
        const RegistryKeyPath key{"Sites", name, "site " + name, "MultiCam", "View4"};
        // Every round is a session of its own, so the names of earlier rounds are read and saved
        // again up to eleven times.
        WriteOne(key, "value " + name, "text " + name);
    }
    CRegistryStore store;
    ASSERT_TRUE(store.IsOpen()) << store.GetError();
    for (size_t i = 0; i < awkward.size(); ++i) {
        const std::string& name = awkward[i];
        std::string enumerated;
        // Keys are listed in the order of their creation, also across sessions.
        ASSERT_TRUE(store.EnumKey({"Sites"}, i, enumerated));
        EXPECT_EQ(enumerated, name);
        std::string text;
        EXPECT_TRUE(store.ReadText({"Sites", name, "site " + name, "MultiCam", "View4"}, "value " + name, text))
            << name;
        EXPECT_EQ(text, "text " + name);
    }
    std::string past;
    // Twelve names take the indices 0 to 11, so 12 is the first one past the end.
    EXPECT_FALSE(store.EnumKey({"Sites"}, awkward.size(), past));
}

TEST(RegistryStore, NamesCompareWithoutCase)
{
    TempHome home;
    WriteOne({"Recent"}, "SaveHistUseALtName", "first");
    {
        CRegistryStore store;
        EXPECT_TRUE(store.KeyExists({"RECENT"}));
        // The name differs from the first one only in the case of one letter, so this must replace
        // that value and not add a second.
        ASSERT_TRUE(store.WriteText({"recent"}, "SaveHistUseAltName", "second"));
        ASSERT_TRUE(store.CreateKey({"Sites", "CAF\xC9"}));
        // A write needs an existing key, so its success shows that the bytes C9 and E9, the two
        // cases of one accented letter in Latin-1, count as equal.
        ASSERT_TRUE(store.WriteNumber({"sites", "caf\xE9"}, "NumCams", 3));
        ASSERT_TRUE(store.Commit());
    }
    CRegistryStore store;
    std::string text;
    EXPECT_TRUE(store.ReadText({"Recent"}, "savehistusealtname", text));
    EXPECT_EQ(text, "second");
    std::string name;
    EXPECT_TRUE(store.EnumKey({"Sites"}, 0, name));
    EXPECT_EQ(name, "CAF\xC9"); // the name as first created
    // One key only: the other spelling did not create a second.
    EXPECT_FALSE(store.EnumKey({"Sites"}, 1, name));
    uint32_t number = 0;
    EXPECT_TRUE(store.ReadNumber({"SITES", "Caf\xC9"}, "numcams", number));
    EXPECT_EQ(number, 3u);
}

TEST(RegistryStore, TypedValuesKeepTheirTypeAndBytes)
{
    TempHome home;
    const RegistryKeyPath key{"Internet"};
    // The length is given because the bytes include a zero; without it the string would end after
    // the first byte.
    const std::string bytes("\x01\x00\xFF\x7F", 4);
    {
        CRegistryStore store;
        ASSERT_TRUE(store.CreateKey(key));
        // The top bit is set, so a round trip through a signed 32-bit number would show.
        ASSERT_TRUE(store.WriteNumber(key, "Number", 0xDEADBEEF));
        ASSERT_TRUE(store.WriteValue(key, "Binary", kRegBinary, bytes));
        // A type given as a bare number must come back with its bytes unchanged.
        ASSERT_TRUE(store.WriteValue(key, "Other", 7, std::string("a\0b", 3)));
        ASSERT_TRUE(store.WriteText(key, "Text", std::string("nul\0inside", 10)));
        ASSERT_TRUE(store.Commit());
    }
    CRegistryStore store;
    uint32_t number = 0;
    EXPECT_TRUE(store.ReadNumber(key, "Number", number));
    EXPECT_EQ(number, 0xDEADBEEF);
    uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(store.ReadValue(key, "Binary", type, data));
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(data, bytes);
    EXPECT_TRUE(store.ReadValue(key, "Other", type, data));
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(data, std::string("a\0b", 3));
    std::string text;
    EXPECT_TRUE(store.ReadText(key, "Text", text));
    EXPECT_EQ(text, std::string("nul\0inside", 10));

    // A value of another type is not read as text or number.
    number = 42;
    // A failed number read leaves the variable alone, so callers can set a default first; the
    // counters in the tests below rely on this to start from 0.
    EXPECT_FALSE(store.ReadNumber(key, "Text", number));
    EXPECT_EQ(number, 42u);
    text = "old";
    // A failed text read clears its output instead, so a default set beforehand is lost.
    EXPECT_FALSE(store.ReadText(key, "Number", text));
    EXPECT_EQ(text, "");
}

TEST(RegistryStore, DeletesValuesAndWholeKeys)
{
    TempHome home;
    {
        CRegistryStore store;
        ASSERT_TRUE(store.CreateKey({"Preferences", "HC", "1"}));
        ASSERT_TRUE(store.CreateKey({"Preferences", "HC", "2"}));
        ASSERT_TRUE(store.WriteText({"Preferences", "HC", "1"}, "Customer", "c"));
        ASSERT_TRUE(store.WriteText({"Preferences"}, "SiteListFile1", "x"));
        // Writing does not create a missing key; CreateKey has to come first.
        EXPECT_FALSE(store.WriteText({"Missing"}, "Value", "x"));
        ASSERT_TRUE(store.Commit());
    }
    {
        CRegistryStore store;
        EXPECT_TRUE(store.DeleteValue({"preferences"}, "sitelistfile1"));
        // The deletion holds within the session at once, before any commit, and for every spelling
        // of the name.
        EXPECT_FALSE(store.DeleteValue({"Preferences"}, "SiteListFile1"));
        EXPECT_TRUE(store.DeleteKey({"Preferences", "hc", "1"}));
        EXPECT_FALSE(store.DeleteKey({"Preferences", "HC", "1"}));
        // The empty path is the root, which cannot be deleted.
        EXPECT_FALSE(store.DeleteKey({}));
        ASSERT_TRUE(store.Commit());
    }
    CRegistryStore store;
    std::string text;
    EXPECT_FALSE(store.ReadText({"Preferences"}, "SiteListFile1", text));
    EXPECT_FALSE(store.KeyExists({"Preferences", "HC", "1"}));
    EXPECT_TRUE(store.KeyExists({"Preferences", "HC", "2"})); // an empty key stays
    std::string name;
    // With "1" gone, "2" moves up to index 0, so a loop that deletes while it enumerates must not
    // advance its index.
    EXPECT_TRUE(store.EnumKey({"Preferences", "HC"}, 0, name));
    EXPECT_EQ(name, "2");
    {
        CRegistryStore again;
        // Deleting a key takes the keys below it along.
        EXPECT_TRUE(again.DeleteKey({"Preferences"}));
        ASSERT_TRUE(again.Commit());
    }
    CRegistryStore after;
    EXPECT_FALSE(after.KeyExists({"Preferences", "HC"}));
}

TEST(RegistryStore, FileIsOwnerOnlyAndReplacedWhole)
{
    TempHome home;
    WriteOne({"Pellorin"}, "Password", "scrambled");
    struct stat info;
    ASSERT_EQ(stat(RegistryFilePath().c_str(), &info), 0);
    // The mask drops the file type bits; 0600 lets only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    WriteOne({"Pellorin"}, "Password", "changed");
    // Only the store and its lock file: no temporary file is left behind.
    EXPECT_EQ(FilesIn(home.Path()), 2u);
    EXPECT_NE(FileText(RegistryFilePath()).find("changed"), std::string::npos);
}

TEST(RegistryStore, DamagedFileIsLeftAlone)
{
    TempHome home;
    // The first two lines are well formed. One bad line still makes the whole file unusable, so
    // even LastDirectory cannot be read below.
    const std::string damaged = "[Recent]\nLastDirectory=sz:ok\nthis line means nothing\n";
    ASSERT_TRUE(WriteWholeFileAtomically(RegistryFilePath(), damaged, 0600));
    CRegistryStore store;
    EXPECT_FALSE(store.IsOpen());
    EXPECT_NE(store.GetError().find("damaged"), std::string::npos);
    std::string text;
    EXPECT_FALSE(store.ReadText({"Recent"}, "LastDirectory", text));
    EXPECT_FALSE(store.CreateKey({"Recent"}));
    // A commit here would replace the user's damaged but perhaps recoverable file by an empty
    // store.
    EXPECT_FALSE(store.Commit());
    EXPECT_EQ(FileText(RegistryFilePath()), damaged);
}

TEST(RegistryStore, RefusesMalformedValueSyntax)
{
    // Each text breaks one rule: a dword of two digits, an odd number of hex digits, a percent
    // sign without two hex digits, an unclosed header, an unknown type name and an empty type
    // number.
    for (const std::string text : {"[Key]\nName=dword:12\n", "[Key]\nName=hex:ABC\n", "[Key]\nName=sz:bad%G1\n",
                                   "[Key\n", "[Key]\nName=unknown:1\n", "[Key]\nName=hex():00\n"}) {
        CRegistryStore store("/nonexistent-folder/registry.ini");
        EXPECT_FALSE(store.Parse(text)) << text;
    }
    CRegistryStore store("/nonexistent-folder/registry.ini");
    // Comments, blank lines and both kinds of line end are accepted, as is a type number in
    // brackets.
    EXPECT_TRUE(store.Parse("; comment\n\n[Key]\r\nName=hex(11):00ff\r\n"));
}

TEST(RegistryStore, FailedCommitLeavesThePreviousFileWhole)
{
    TempHome home;
    WriteOne({"Recent"}, "LastDirectory", "before");
    const std::string before = FileText(RegistryFilePath());
    const std::string big(100000, 'x');
    {
        CRegistryStore store;
        ASSERT_TRUE(store.WriteText({"Recent"}, "LastDirectory", big));
        // The new text of 100000 bytes cannot fit in the old size plus 10, so the write breaks off
        // part way. The limit ends with this block, before the file is examined.
        FileSizeLimit limit(before.size() + 10); // the disk fills up half way
        EXPECT_FALSE(store.Commit());
        EXPECT_FALSE(store.GetError().empty());
    }
    EXPECT_EQ(FileText(RegistryFilePath()), before);
    {
        CRegistryStore store;
        ASSERT_TRUE(store.WriteText({"Recent"}, "LastDirectory", "after"));
        // Set only once the session is open, so it is the commit that fails, on creating its
        // temporary file.
        ReadOnlyFolder readOnly(home.Path());
        EXPECT_FALSE(store.Commit());
        EXPECT_NE(store.GetError().find("temporary"), std::string::npos) << store.GetError();
    }
    EXPECT_EQ(FileText(RegistryFilePath()), before);
    // The store and its lock file; neither failed commit left a temporary file.
    EXPECT_EQ(FilesIn(home.Path()), 2u);
}

TEST(RegistryStore, ConcurrentSessionsLoseNoUpdate)
{
    TempHome home;
    const RegistryKeyPath key{"Counter"};
    auto increment = [&key] {
        for (int i = 0; i < 25; ++i) {
            // Opening, reading and committing must act as one unit. If two sessions both read 7,
            // both would write 8 and one increment would be lost.
            CRegistryStore store;
            uint32_t count = 0;
            // Any of the threads may come first, so each makes sure of the key.
            store.CreateKey(key);
            store.ReadNumber(key, "Count", count);
            store.WriteNumber(key, "Count", count + 1);
            store.Commit();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(increment);
    for (auto& thread : threads)
        thread.join();
    CRegistryStore store;
    uint32_t count = 0;
    EXPECT_TRUE(store.ReadNumber(key, "Count", count));
    // Four threads with 25 increments each.
    EXPECT_EQ(count, 100u);
}

// Writers in two processes and readers on four threads at once: a reader
// never finds the file half-written or a commit half applied (a count and
// its long copy are written together), and no writer's update is lost.
TEST(RegistryStore, ReadersAndWritersOfTwoProcessesAtOnce)
{
    TempHome home;
    const RegistryKeyPath key{"Counter"};
    // Creates the key up front, as the increments only write and would fail without it.
    WriteOne(key, "Start", "");
    // For a count of 7 this is 4000 times "x" and then "7": long enough to make a partly written
    // file likely to show, and tied to its count.
    const auto copyOf = [](uint32_t count) { return std::string(4000, 'x') + std::to_string(count); };
    const auto increment = [&](const std::string& name, int times) {
        for (int i = 0; i < times; ++i) {
            CRegistryStore store;
            uint32_t count = 0;
            store.ReadNumber(key, name, count);
            if (!store.WriteNumber(key, name, count + 1) || !store.WriteText(key, name + " copy", copyOf(count + 1)) ||
                !store.Commit())
                return false;
        }
        return true;
    };
    constexpr int kChildWrites = 40;
    constexpr int kParentWrites = 20;
    const pid_t child = ::fork(); // before any thread is started
    ASSERT_GE(child, 0);
    // _exit runs no destructors, so the child does not run the one of home while the parent still
    // uses the folder. Its result travels in the exit status.
    if (child == 0)
        ::_exit(increment("Child", kChildWrites) ? 0 : 1);

    std::atomic<bool> writing{true};
    std::atomic<int> reads{0};
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            uint32_t lastChild = 0;
            while (writing) {
                // A new session for each pass, so that each pass reads the file afresh.
                CRegistryStore store;
                bool whole = store.IsOpen();
                for (const std::string name : {"Child", "Parent"}) {
                    uint32_t count = 0;
                    std::string copy;
                    // A missing count is no fault, since that writer may not have committed yet; a
                    // count without its matching copy is one.
                    if (store.ReadNumber(key, name, count))
                        whole = whole && store.ReadText(key, name + " copy", copy) && copy == copyOf(count);
                    if (name == "Child") {
                        // Counts only grow, so a smaller one means that an older state came back.
                        // A count that vanished reads as 0 and is caught too.
                        whole = whole && count >= lastChild;
                        lastChild = count;
                    }
                }
                faults += whole ? 0 : 1;
                ++reads;
            }
        });
    const bool parentWrote = increment("Parent", kParentWrites);
    int status = 0;
    // The readers are stopped only after both writers have ended, so they overlap the whole of the
    // writing.
    const bool childEnded = ::waitpid(child, &status, 0) == child;
    writing = false;
    for (auto& thread : readers)
        thread.join();
    // The checks wait until the readers are joined: an ASSERT that returned earlier would destroy
    // running threads and end the program.
    EXPECT_TRUE(parentWrote);
    ASSERT_TRUE(childEnded);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Without a single read, the absence of faults would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(faults.load(), 0);
    CRegistryStore store;
    uint32_t childCount = 0;
    uint32_t parentCount = 0;
    EXPECT_TRUE(store.ReadNumber(key, "Child", childCount));
    EXPECT_TRUE(store.ReadNumber(key, "Parent", parentCount));
    EXPECT_EQ(childCount, static_cast<uint32_t>(kChildWrites));
    EXPECT_EQ(parentCount, static_cast<uint32_t>(kParentWrites));
}

// Keys nest at most 512 deep: a file with a deeper key is damaged (however
// deep, reading it neither overflows the stack nor runs long), and a chain
// of keys costs one header on save, not one per level.
TEST(RegistryStore, DeepKeysAreBoundedAndSavedOnce)
{
    // A depth of 3 gives "[k\k\k]" and one value below it.
    const auto header = [](size_t depth) {
        std::string text = "[k";
        for (size_t i = 1; i < depth; ++i)
            text += "\\k";
        return text + "]\nLeaf=sz:x\n";
    };
    CRegistryStore store("/nonexistent-folder/registry.ini");
    EXPECT_FALSE(store.Parse(header(200000)));
    // One level past the limit, to pin down the exact bound together with the accepted text below.
    EXPECT_FALSE(store.Parse(header(CRegistryStore::kMaxKeyDepth + 1)));
    const std::string deepest = header(CRegistryStore::kMaxKeyDepth);
    ASSERT_TRUE(store.Parse(deepest));
    const std::string saved = store.Serialize();
    // The deepest text has 1036 bytes. A header for each of the 512 levels would come to over
    // 260000, so the margin of 100 rules that out.
    EXPECT_LT(saved.size(), deepest.size() + 100);
    CRegistryStore again("/nonexistent-folder/registry.ini");
    ASSERT_TRUE(again.Parse(saved));
    // Saving what was just loaded changes nothing.
    EXPECT_EQ(again.Serialize(), saved);

    TempHome home;
    CRegistryStore created;
    // The limit holds for keys created by call as well, or a session could save a file that it
    // then refuses to load.
    EXPECT_TRUE(created.CreateKey(RegistryKeyPath(CRegistryStore::kMaxKeyDepth, "k")));
    EXPECT_FALSE(created.CreateKey(RegistryKeyPath(CRegistryStore::kMaxKeyDepth + 1, "k")));
}

// A key with an empty name, also directly below the root, keeps its values
// through a save; so do empty keys, and a key with many values is read in
// less than quadratic time (quadratic would run past the test's time-out).
TEST(RegistryStore, EmptyNamesEmptyKeysAndManyValuesRoundTrip)
{
    TempHome home;
    {
        CRegistryStore store;
        // A path with one empty name is a key below the root; the path without names, used further
        // down, is the root itself.
        ASSERT_TRUE(store.CreateKey({""}));
        ASSERT_TRUE(store.CreateKey({"Other"}));
        ASSERT_TRUE(store.CreateKey({"", ""}));
        // Creates "Empty" on the way, the third key below the root.
        ASSERT_TRUE(store.CreateKey({"Empty", "Below"}));
        ASSERT_TRUE(store.WriteText({}, "AtRoot", "root"));
        ASSERT_TRUE(store.WriteText({""}, "Name", "empty"));
        ASSERT_TRUE(store.WriteText({"", ""}, "", "both empty"));
        ASSERT_TRUE(store.WriteText({"Other"}, "Name", "other"));
        for (int i = 0; i < 100000; ++i)
            ASSERT_TRUE(store.WriteNumber({"Other"}, "Value" + std::to_string(i), static_cast<uint32_t>(i)));
        ASSERT_TRUE(store.Commit()) << store.GetError();
    }
    CRegistryStore store;
    ASSERT_TRUE(store.IsOpen()) << store.GetError();
    std::string text;
    EXPECT_TRUE(store.ReadText({}, "AtRoot", text));
    EXPECT_EQ(text, "root");
    EXPECT_TRUE(store.ReadText({""}, "Name", text));
    EXPECT_EQ(text, "empty");
    EXPECT_TRUE(store.ReadText({"", ""}, "", text));
    EXPECT_EQ(text, "both empty");
    EXPECT_TRUE(store.ReadText({"Other"}, "Name", text));
    EXPECT_EQ(text, "other");
    // The value of the key with the empty name must not have slipped into the root.
    EXPECT_FALSE(store.ReadText({}, "Name", text));
    EXPECT_TRUE(store.KeyExists({"Empty", "Below"}));
    std::string name;
    EXPECT_TRUE(store.EnumKey({}, 0, name));
    EXPECT_EQ(name, "");
    // Index 2 follows the creation order: the empty name, "Other", "Empty".
    EXPECT_TRUE(store.EnumKey({}, 2, name));
    EXPECT_EQ(name, "Empty");
    uint32_t number = 0;
    EXPECT_TRUE(store.ReadNumber({"Other"}, "VALUE99999", number));
    EXPECT_EQ(number, 99999u);
    // One value is removed from among 100000; the lookups after it check that its neighbour is
    // still found under its own name.
    EXPECT_TRUE(store.DeleteValue({"Other"}, "value5"));
    EXPECT_FALSE(store.ReadNumber({"Other"}, "Value5", number));
    EXPECT_TRUE(store.ReadNumber({"Other"}, "Value6", number));
    EXPECT_EQ(number, 6u);
}

// A session that is a static object closes at exit, after the thread's own
// objects are gone (under the sanitizers a late touch of them shows); a
// session nested in it meanwhile does not wait for its lock.
TEST(RegistryStoreDeathTest, StaticSessionClosesAtExit)
{
    TempHome home;
    // The block runs in a child process, where std::exit destroys the static session but no local
    // objects, so home is left to the parent. Exit code 0 needs both sessions open and a clean end
    // of the process.
    EXPECT_EXIT(
        {
            static CRegistryStore store;
            bool nestedOpen = false;
            {
                CRegistryStore nested;
                nestedOpen = nested.IsOpen();
            }
            std::exit(store.IsOpen() && nestedOpen ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
