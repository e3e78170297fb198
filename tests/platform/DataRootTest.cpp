/*
 * Checks where the program keeps its data and how Windows paths are mapped below that folder. The
 * lookups depend on environment variables, so each test first sets up a temporary home or
 * overrides the variables through scoped objects. These restore the old values in reverse order
 * when they go out of scope, which keeps one test's settings from reaching the next.
 */
#include "platform/DataRoot.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

// Sets or unsets one environment variable for the life of the object.
class ScopedVariable {
public:
    // A null value unsets the variable, while an empty string sets it to empty; the tests need
    // both.
    ScopedVariable(const char* name, const char* value)
        : m_name(name)
    {
        // Copied into a string before the change, because setenv or unsetenv may invalidate the
        // pointer from getenv.
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        // The optional tells a variable that was unset from one that was empty, so each returns to
        // its exact former state.
        if (m_previous)
            setenv(m_name, m_previous->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    std::optional<std::string> m_previous;
};

} // namespace

TEST(DataRoot, KelmViewHomeHoldsEverything)
{
    TempHome home;
    EXPECT_EQ(DataRoot(), home.Path());
    EXPECT_EQ(ProgramFolder(), home.Path());
    EXPECT_EQ(RegistryFilePath(), home.Path() + "/registry.ini");
    EXPECT_EQ(LogFilePath(), home.Path() + "/kelmview.log");
}

TEST(DataRoot, FallsBackToTheXdgFolders)
{
    ScopedVariable noHome("KELMVIEW_HOME", nullptr);
    // A fixed home folder makes the default paths below predictable.
    ScopedVariable user("HOME", "/home/op");
    {
        // Data, configuration and state each follow their own variable, so three different folders
        // show that none is mixed up.
        ScopedVariable data("XDG_DATA_HOME", "/srv/data");
        ScopedVariable config("XDG_CONFIG_HOME", "/srv/config");
        ScopedVariable state("XDG_STATE_HOME", "/srv/state");
        EXPECT_EQ(DataRoot(), "/srv/data/kelmview");
        EXPECT_EQ(RegistryFilePath(), "/srv/config/kelmview/registry.ini");
        EXPECT_EQ(LogFilePath(), "/srv/state/kelmview/kelmview.log");
    }
    // An empty variable must count as unset, so both go through the same checks. The cast gives
    // the two list entries one common type, which the loop needs.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        ScopedVariable data("XDG_DATA_HOME", unset);
        ScopedVariable config("XDG_CONFIG_HOME", unset);
        ScopedVariable state("XDG_STATE_HOME", unset);
        EXPECT_EQ(DataRoot(), "/home/op/.local/share/kelmview");
        EXPECT_EQ(ProgramFolder(), "/home/op/.local/share/kelmview");
        EXPECT_EQ(RegistryFilePath(), "/home/op/.config/kelmview/registry.ini");
        EXPECT_EQ(LogFilePath(), "/home/op/.local/state/kelmview/kelmview.log");
    }
    // Overrides the variable a second time. This object is destroyed before noHome, so it goes
    // back to unset first and then to its original value.
    ScopedVariable emptyHome("KELMVIEW_HOME", "");
    EXPECT_EQ(DataRoot(), "/home/op/.local/share/kelmview");
}

TEST(DataRoot, MapsWindowsPathsUnderTheRoot)
{
    TempHome home;
    const std::string root = home.Path();
    struct Case {
        const char* path;
        std::string mapped;
    };
    // The drive is dropped and backslashes become slashes, so "D:\Exports\day.avi" lands in
    // Exports below the root. The folder KelmView matches in any case and gets its usual spelling,
    // but only as a whole name: KelmViewer stays as it is. Paths starting with a forward slash and
    // relative paths without a drive pass unchanged.
    for (const Case& c : {
             Case{"C:\\KelmView\\Temp\\Tumb.X1", root + "/KelmView/Temp/Tumb.X1"},
             Case{"C:\\Tumbix\\x", root + "/Tumbix/x"},
             Case{"c:\\kelmview\\Movies\\a.kvm", root + "/KelmView/Movies/a.kvm"},
             Case{"C:/KelmView/Temp", root + "/KelmView/Temp"},
             Case{"C:\\KelmView", root + "/KelmView"},
             Case{"C:\\KelmViewer\\x", root + "/KelmViewer/x"},
             Case{"D:\\Exports\\day.avi", root + "/Exports/day.avi"},
             Case{"C:users.dat", root + "/users.dat"},
             Case{"\\users.dat", root + "/users.dat"},
             Case{"/var/tmp/kelmview/x.jpg", "/var/tmp/kelmview/x.jpg"},
             Case{"relative/file.txt", "relative/file.txt"},
             Case{"", ""},
         })
        EXPECT_EQ(MapWindowsPath(c.path), c.mapped) << c.path;
}

TEST(DataRoot, MakeFolders)
{
    TempHome home;
    const std::string nested = home.File("a/b/c");
    EXPECT_TRUE(MakeFolders(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(MakeFolders(nested)); // already there

    // The temporary stream closes at the end of this statement, so the file exists before the next
    // call. A file cannot hold a folder, hence the expected failure.
    std::ofstream(home.File("plain")) << "x";
    EXPECT_FALSE(MakeFolders(home.File("plain/sub")));
}
