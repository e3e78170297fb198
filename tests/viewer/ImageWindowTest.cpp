// The full-image window and the multi-camera layouts over a connected site
// of a simulated unit: the layouts loaded and repaired from the settings
// store, the cell's camera, the popup menu while live images run and
// otherwise, the swap of two cells, the single view of a pane, and the
// layouts emptied by a disconnect.
#include "ViewerFixture.h"

#include "controls/ListTestSupport.h"
#include "framework/CommandIds.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"

#include <QMenu>

namespace {

// The settings store takes the current site from the frame's site list for
// as long as the test runs.
class SiteListSource {
public:
    explicit SiteListSource(CMainFrame& frame)
    {
        CRegistry::InstallCurrentSiteSource([&frame](std::string& customer, std::string& site) {
            return frame.SiteList().GetCurrentSiteNames(customer, site);
        });
    }
    ~SiteListSource() { CRegistry::InstallCurrentSiteSource(nullptr); }
};

QStringList Entries(QMenu* menu)
{
    return menu ? MenuEntries(menu) : QStringList();
}

class ImageWindowTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
        StartViewer();
        ASSERT_FALSE(HasFatalFailure());
        ConnectSite("Acme", "North");
    }

    // Right-clicks the window at the point and answers the menu with the
    // entry of that text; the entries it showed.
    QStringList RightClick(const QPoint& point, const QString& choose)
    {
        CPopupMenuDriver driver(choose);
        QTest::mouseClick(m_view->ImageWindow(), Qt::RightButton, {}, point);
        EXPECT_TRUE(driver.answered);
        return driver.shown;
    }

    const uint32_t gate = CameraCode(0, 1, 1, 1);
    const uint32_t second = CameraCode(0, 1, 1, 2);
    const uint32_t dock = CameraCode(0, 1, 2, 1);
    const uint32_t office = CameraCode(0, 2, 1, 1);
    const std::string m_customer = "Acme";
    const std::string m_siteName = "North";
};

} // namespace

TEST_F(ImageWindowTest, LayoutsAreRepairedAndTheirCellsSwapThroughTheMenu)
{
    ASSERT_FALSE(HasFatalFailure());
    SiteListSource source(*m_frame);
    CRegistry registry;
    // A stored four-cell layout naming a camera the site no longer has.
    ASSERT_TRUE(registry.WriteMultiCamView(&m_customer, &m_siteName, 4, {dock, CameraCode(0, 3, 1, 1)}));
    EXPECT_TRUE(m_view->Core().LoadCameraLayouts());
    EXPECT_EQ(m_view->Core().Layouts().Layout(1), (std::vector<uint32_t>{dock, gate, second, office}));
    EXPECT_EQ(m_view->Core().Layouts().Layout(0), std::vector<uint32_t>{gate});
    std::string name;
    EXPECT_TRUE(m_view->Core().GetCellCameraName(0, ID_QUAD_CAM, name));
    EXPECT_EQ(name, "Dock");
    EXPECT_FALSE(m_view->Core().GetCellCameraName(4, ID_QUAD_CAM, name));

    // Live images in four panes: the menu offers the single view and the
    // site's cameras.
    CIGearWnd* window = m_view->ImageWindow();
    // The picture shown is a cell of the four-pane layout.
    ASSERT_TRUE(m_view->Core().Picture().DeliverEmptyCell(ID_QUAD_CAM, 0, m_run));
    m_view->Core().Picture().WakeDelivery();
    window->SetLive(true);
    window->SetPanes(4, ID_QUAD_CAM);
    const QSize size = window->size();
    const QPoint lowerRight(size.width() * 3 / 4, size.height() * 3 / 4);
    const QStringList shown = RightClick(lowerRight, "Dock");
    EXPECT_EQ(shown, (QStringList{"View As &Single Image", "", "Gate", "Camera 2", "Dock", "Office"}));
    // Dock goes into pane 3; pane 0 that showed it takes Office.
    EXPECT_EQ(m_view->Core().Layouts().Layout(1), (std::vector<uint32_t>{office, gate, second, dock}));
    std::vector<uint32_t> stored;
    ASSERT_TRUE(registry.ReadMultiCamView(&m_customer, &m_siteName, 4, stored));
    EXPECT_EQ(stored, (std::vector<uint32_t>{office, gate, second, dock}));

    // The upper right pane alone: its camera is selected, one camera shown.
    RightClick(QPoint(size.width() * 3 / 4, size.height() / 4), "View As &Single Image");
    EXPECT_EQ(m_frame->DisplayMode(), static_cast<unsigned>(ID_SINGLE_CAM));
    std::string selected;
    m_frame->GetSelectedCamera(selected);
    EXPECT_EQ(selected, "Gate");

    // One pane: the single view is greyed; the sorted camera list.
    ASSERT_TRUE(registry.WriteSortCameras(true));
    window->SetPanes(1, ID_SINGLE_CAM);
    QMenu* menu = window->BuildPopupMenu(QPoint(5, 5));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().front()->isEnabled());
    EXPECT_EQ(Entries(menu), (QStringList{"View As &Single Image", "", "Camera 2", "Dock", "Gate", "Office"}));
    // With one pane a camera of the menu is chosen in the camera box.
    RightClick(QPoint(5, 5), "Office");
    m_frame->GetSelectedCamera(selected);
    EXPECT_EQ(selected, "Office");
}

TEST_F(ImageWindowTest, WithoutLiveImagesOnlySavingHistoryIsOffered)
{
    ASSERT_FALSE(HasFatalFailure());
    int saveRequests = 0;
    m_view->Messages().On(kIGearWndSaveHistoryImages, [&](WPARAM, LPARAM) -> LRESULT {
        ++saveRequests;
        return 0;
    });
    CIGearWnd* window = m_view->ImageWindow();
    EXPECT_EQ(RightClick(QPoint(10, 10), "&Save History Images"), QStringList{"&Save History Images"});
    ASSERT_TRUE(WaitUntil([&] { return saveRequests == 1; }));
    window->SetPanes(4, ID_QUAD_CAM);
    EXPECT_EQ(window->BuildPopupMenu(QPoint(10, 10)), nullptr);

    // A disconnect empties the layouts; a disconnected view offers nothing.
    m_view->Core().LoadCameraLayouts();
    ASSERT_TRUE(m_view->Core().Layouts().IsLoaded());
    window->SetPanes(1, ID_SINGLE_CAM);
    EXPECT_TRUE(m_frame->Router().Execute(ID_TB_DISCONNECT));
    EXPECT_FALSE(m_frame->IsConnected());
    EXPECT_FALSE(m_view->Core().Layouts().IsLoaded());
    EXPECT_EQ(window->BuildPopupMenu(QPoint(10, 10)), nullptr);
}
