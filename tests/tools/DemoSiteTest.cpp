// The demo's site tool on a damaged site list: the list is saved with the
// demo's site, and the damage the load found, with the name the file as it
// was is kept under, is told on standard error, since the program started
// after it finds nothing wrong with the list it reads.
#include "platform/DataRoot.h"
#include "platform/WholeFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

std::string DemoFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the tool for the demo's site; its status and standard error.
int RunDemoSite(std::string& told, const std::string& errors)
{
    const std::string command = "'" + std::string(DEMOSITE_PATH) +
                                "' Demo 'Simulated Site' 127.0.0.2 5200 username quibbler 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    told = DemoFileText(errors);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DemoSite, ADamagedSiteListIsToldOnStandardErrorAndKept)
{
    TempHome home;
    const std::string file = DataRoot() + "/KelmView/SiteList.DAT";
    ASSERT_TRUE(MakeFolders(DataRoot() + "/KelmView"));
    const std::string damaged = "KelmView Site List File V1.05\r\n"
                                "Cust\tA\t\t\t\t\t0\t1\t2\t\tuser\tBADFORM\t\t\t1\t10.0.0.1\t5200\t\r\n"
                                "Cust\tB\t\r\n";
    ASSERT_TRUE(WriteWholeFileAtomically(file, damaged, 0600));

    std::string told;
    ASSERT_EQ(RunDemoSite(told, home.File("errors.txt")), 0) << told;
    EXPECT_NE(told.find("demosite: "), std::string::npos) << told;
    EXPECT_NE(told.find("line 3"), std::string::npos) << told;
    EXPECT_NE(told.find(file + ".damaged"), std::string::npos) << told;
    EXPECT_EQ(DemoFileText(file + ".damaged"), damaged);
    const std::string saved = DemoFileText(file);
    EXPECT_NE(saved.find("Simulated Site"), std::string::npos);
    EXPECT_NE(saved.find("\tA\t"), std::string::npos) << "the site read is kept";

    // Run again on the list it saved, it has nothing to tell.
    ASSERT_EQ(RunDemoSite(told, home.File("errors.txt")), 0) << told;
    EXPECT_EQ(told, "");
}

} // namespace
