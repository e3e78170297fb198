// The multi-camera layouts: repair of stored layouts for the site, the swap
// of two cells, and the layouts kept in the settings store.
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"
#include "support/TempHome.h"
#include "viewcore/workers/CameraLayouts.h"

#include <gtest/gtest.h>

namespace {

// Two units: unit 0 with card 1 of channels of 2 and 1 cameras, unit 1 with
// one camera.
SSiteCameras TwoUnits()
{
    // The counts are nested as unit, card and channel, each number being the cameras of one
    // channel. Codes and names run in parallel, and the total must match them. In CameraCode the
    // unit counts from 0, but card, channel and camera count from 1.
    SSiteCameras site;
    site.cameraCounts = {{{2, 1}}, {{1}}};
    site.codes = {CameraCode(0, 1, 1, 1), CameraCode(0, 1, 1, 2), CameraCode(0, 1, 2, 1), CameraCode(1, 1, 1, 1)};
    site.names = {"Gate", "Yard", "Dock", "Office"};
    site.totalCameras = 4;
    return site;
}

// The kind of a code stands from bit 24 upwards, so a plain camera code has kind 0.
constexpr uint32_t kKindOne = 1u << 24;

} // namespace

// Repair keeps the valid codes in their stored order, then adds the site's missing cameras in site
// order until the cells or the cameras run out. From {office, a vanished one, dock} and 4 cells
// come office and dock, then gate and yard. A kind 1 code survives only while the site has more
// cameras than cells: 4 cameras and 1 cell keep it, 4 cells drop it.
TEST(CameraLayouts, RepairDropsWhatTheSiteLacksAndFillsUp)
{
    const SSiteCameras site = TwoUnits();
    const uint32_t gate = site.codes[0], yard = site.codes[1], dock = site.codes[2], office = site.codes[3];
    struct SCase {
        const char* what;
        std::vector<uint32_t> stored;
        int capacity;
        std::vector<uint32_t> repaired;
    };
    const SCase cases[] = {
        {"nothing stored", {}, 4, {gate, yard, dock, office}},
        {"kept in its order", {office, dock, yard, gate}, 4, {office, dock, yard, gate}},
        {"a vanished camera is dropped and the layout filled up",
         {office, CameraCode(0, 1, 1, 3), dock},
         4,
         {office, dock, gate, yard}},
        {"unit, card, channel and camera checked",
         {CameraCode(2, 1, 1, 1), CameraCode(0, 2, 1, 1), CameraCode(0, 1, 3, 1), CameraCode(0, 1, 2, 2),
          CameraCode(0, 0, 1, 1), CameraCode(0, 1, 1, 0), dock},
         4,
         {dock, gate, yard, office}},
        {"kinds above 1 dropped", {(2u << 24) | yard}, 1, {gate}},
        {"kind 1 kept while the site has more cameras than cells", {kKindOne | 5, yard}, 1, {kKindOne | 5, yard}},
        {"kind 1 dropped when the cells hold every camera", {kKindOne | 5, yard}, 4, {yard, gate, dock, office}},
        {"nine cells: as many as the site has", {}, 9, {gate, yard, dock, office}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(RepairLayout(c.stored, c.capacity, site), c.repaired) << c.what;

    // A site of 3 cameras: the four-cell layout holds 3 codes.
    SSiteCameras three = site;
    // Codes, names, total and counts are shortened together, since they describe the same cameras.
    three.codes.pop_back();
    three.names.pop_back();
    three.totalCameras = 3;
    three.cameraCounts.pop_back();
    // The office was on the unit just removed, so its stored code is dropped and the three cells
    // are filled from the site.
    EXPECT_EQ(RepairLayout({office}, 4, three), (std::vector<uint32_t>{gate, yard, dock}));
}

TEST(CameraLayouts, ChoosingACameraShownElsewhereSwapsTheCells)
{
    std::vector<uint32_t> cells = {10, 20, 30, 40};
    // Camera 30 stood in cell 2, so the 10 it displaces from cell 0 goes there and no camera is
    // shown twice or lost.
    EXPECT_TRUE(PutCameraInCell(cells, 0, 30));
    EXPECT_EQ(cells, (std::vector<uint32_t>{30, 20, 10, 40}));
    EXPECT_TRUE(PutCameraInCell(cells, 1, 99)); // not shown elsewhere: only the cell changes
    EXPECT_EQ(cells, (std::vector<uint32_t>{30, 99, 10, 40}));
    // Choosing the camera a cell already shows succeeds and changes nothing.
    EXPECT_TRUE(PutCameraInCell(cells, 3, 40));
    EXPECT_EQ(cells, (std::vector<uint32_t>{30, 99, 10, 40}));
    // A cell outside the layout is refused on either side, with the cells left as they were.
    EXPECT_FALSE(PutCameraInCell(cells, 4, 10));
    EXPECT_FALSE(PutCameraInCell(cells, -1, 10));
    EXPECT_EQ(cells, (std::vector<uint32_t>{30, 99, 10, 40}));
}

TEST(CameraLayouts, KeptPerSiteInTheSettingsStore)
{
    // Made first, so it is in place before the registry and the layouts are built and goes only
    // after them.
    TempHome home;
    const SSiteCameras site = TwoUnits();
    const uint32_t gate = site.codes[0], yard = site.codes[1], dock = site.codes[2], office = site.codes[3];
    const std::string customer = "Cust", siteName = "Site"; // the names without a site list
    CRegistry registry;
    // The second code names a fifth camera on a channel that has one, so loading has something to
    // repair.
    ASSERT_TRUE(registry.WriteMultiCamView(&customer, &siteName, 4, {dock, CameraCode(1, 1, 1, 5)}));

    CCameraLayouts layouts;
    EXPECT_FALSE(layouts.IsLoaded());
    layouts.Load(site);
    ASSERT_TRUE(layouts.IsLoaded());
    EXPECT_EQ(layouts.Layout(0), std::vector<uint32_t>{gate});
    // Layout 1 is the one with four cells: the stored dock stays first, the unknown code is
    // dropped and the rest is filled up.
    EXPECT_EQ(layouts.Layout(1), (std::vector<uint32_t>{dock, gate, yard, office}));
    uint32_t code = 0;
    EXPECT_TRUE(layouts.GetCode(1, 3, code));
    EXPECT_EQ(code, office);
    EXPECT_FALSE(layouts.GetCode(1, 4, code));
    EXPECT_FALSE(layouts.GetCode(4, 0, code));

    // Office was in cell 3, so it changes places with dock. The change is written at once: the
    // registry below reads it without a separate save.
    EXPECT_TRUE(layouts.SetCellCamera(1, 0, office));
    EXPECT_FALSE(layouts.SetCellCamera(1, 7, office));
    layouts.SetSingleCamera(yard);
    std::vector<uint32_t> stored;
    ASSERT_TRUE(registry.ReadMultiCamView(&customer, &siteName, 4, stored));
    EXPECT_EQ(stored, (std::vector<uint32_t>{office, gate, yard, dock}));
    ASSERT_TRUE(registry.ReadMultiCamView(&customer, &siteName, 1, stored));
    EXPECT_EQ(stored, std::vector<uint32_t>{yard});

    // Loaded again, the stored choice comes back.
    CCameraLayouts again;
    // The stored lists are valid for the site by now, so the repair leaves them as they are.
    again.Load(site);
    EXPECT_EQ(again.Layout(1), (std::vector<uint32_t>{office, gate, yard, dock}));
    again.Clear();
    EXPECT_FALSE(again.IsLoaded());
}
