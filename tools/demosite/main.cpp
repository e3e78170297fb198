// demosite: puts a network site of one unit into the site list of the data
// folder ($KELMVIEW_HOME), for the demo: demosite CUSTOMER SITE ADDRESS PORT
// USER PASSWORD. A site of that customer and name is replaced. What the
// list's load found wrong with the file, and where the file as it was is
// kept, go to standard error: the program started next loads the list as
// this tool saved it and has nothing left to tell.
#include "protocol/IPv4Address.h"
#include "site/sitelist/SiteListData.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: demosite CUSTOMER SITE ADDRESS PORT USER PASSWORD\n");
        return 2;
    }
    uint32_t address = 0;
    const long port = std::strtol(argv[4], nullptr, 10);
    if (!IPv4FromText(argv[3], address) || port < 1 || port > 65535) {
        std::fprintf(stderr, "demosite: bad address or port\n");
        return 2;
    }
    CSiteListData sites;
    sites.Load();
    const std::string problem = sites.GetLoadProblem();
    if (!problem.empty())
        std::fprintf(stderr, "demosite: %s\n", problem.c_str());
    const int existing = sites.FindSite(argv[1], argv[2]);
    if (existing >= 0)
        sites.RemoveSite(existing);
    if (!sites.AddSite() || !sites.SetCustomer(argv[1]) || !sites.SetSite(argv[2]) || !sites.SetConnectionType(2) ||
        !sites.SetUnits({address}, {static_cast<uint32_t>(port)}, {true}, argv[5], argv[6]) || !sites.Save()) {
        std::fprintf(stderr, "demosite: cannot write %s: %s\n", CSiteListData::FilePath().c_str(),
                     sites.GetSaveError().c_str());
        return 1;
    }
    if (!sites.GetBackupPath().empty())
        std::fprintf(stderr, "demosite: the file as it was is kept as %s; the list was saved.\n",
                     sites.GetBackupPath().c_str());
    return 0;
}
