// The composed picture through the widgets, off screen: a PAL field image
// with caption, GPS and telemetry fitted into the image window, the layouts'
// cells, the text panel beside the picture, the area following the view, and
// the zoom and image size messages. The pictures are also written to PNG
// files in the temporary folder to be looked at.
#include "ViewerFixture.h"

#include "framework/CommandIds.h"
#include "viewcore/image/CompositionGeometry.h"
#include "viewcore/image/TextMask.h"

#include <QDir>
#include <QPlainTextEdit>

namespace {

class MainViewPictureTest : public ViewerFixture {
protected:
    void Save(QWidget* widget, const char* name) const
    {
        EXPECT_TRUE(widget->grab().save(QDir::temp().filePath(QStringLiteral("kelmview-%1.png").arg(name))));
    }

    // Two 720 x 288 fields of 24 top rows, stripes of grey levels, with a
    // caption, a GPS fix and telemetry.
    void ShowPalFields()
    {
        m_view->Core().m_bFieldImage = true;
        ASSERT_TRUE(m_view->Core().m_semImage.Lock(CMainViewCore::kImageLockWait));
        for (CDib* dib : {&m_view->Core().m_dibField1, &m_view->Core().m_dibField2}) {
            dib->Create(720, 288);
            for (int s = 0; s < 288; ++s)
                std::fill_n(dib->Bits() + size_t(s) * 2160, 2160, static_cast<uint8_t>(40 + (s / 24) * 15));
            dib->TopRows = 24;
        }
        m_view->Core().m_dibField2.FirstField = false;
        m_view->Core().m_dibField1.Caption = "Gate 17/08/2006 10:20:30";
        SGPSData gps;
        gps.Valid = true;
        gps.LatDegrees = 33;
        gps.LatMinutes = 52;
        gps.LatFraction = 1234;
        gps.LonDegrees = 151;
        gps.LonMinutes = 12;
        gps.LonFraction = 5000;
        gps.East = true;
        gps.Speed = 42;
        gps.Heading = 90;
        m_view->Core().m_extraData.GPS = gps;
        m_view->Core().m_extraData.Telemetry = STelemetryData{};
        m_view->Core().m_semImage.Unlock();
        m_view->Core().m_bImageShown = false;
        PostWindowMessage(m_view, DisplayImageMessage(), kDisplayLiveImage, 0);
        ASSERT_TRUE(WaitUntil([&] { return m_view->Core().m_bImageShown; }));
    }

    // What the composition works out for the first field in the view now.
    SCompositionGeometry Expected() const
    {
        SCompositionInput in;
        in.imageWidth = m_view->Core().m_dibField1.Width();
        in.imageHeight = m_view->Core().m_dibField1.Height();
        in.topRows = m_view->Core().m_dibField1.TopRows;
        in.twoFields = m_view->Core().m_dibField2.Width() == in.imageWidth;
        in.viewMode = m_view->Core().m_nViewMode;
        in.captionLines = m_view->Core().m_dibField1.CountCaptionLines();
        in.fieldImage = m_view->Core().m_bFieldImage;
        in.area = m_view->Core().m_rcImageArea;
        in.showTextLines = m_view->Core().m_dibField1.ShowTextLines;
        in.transmitLevel = m_view->Core().m_nTransmitLevel;
        in.cell = m_view->Core().m_nCell;
        return ComputeComposition(in);
    }

    static QRect RectOf(const SEdges& e) { return QRect(e.left, e.top, e.Width(), e.Height()); }
};

} // namespace

TEST_F(MainViewPictureTest, PalFieldsAreFittedInterlacedAndCaptioned)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    ShowPalFields();
    ASSERT_FALSE(HasFatalFailure());
    const SCompositionGeometry g = Expected();
    ASSERT_TRUE(g.valid);
    EXPECT_TRUE(g.interlaced);
    CIGearWnd* window = m_view->ImageWindow();
    EXPECT_EQ(window->geometry(), RectOf(g.picture));
    EXPECT_EQ(window->Image(), m_view->Core().m_hImage.get());
    EXPECT_EQ(window->PaneCount(), 1);
    Save(m_frame.get(), "mainview-single");

    const QImage shown = WindowPicture();
    ASSERT_EQ(shown.size(), window->size());
    // The caption band at the bottom is white behind black text; the top of
    // the picture is the stripes' brightest grey.
    const int h = shown.height();
    int white = 0, black = 0;
    for (int x = 0; x < shown.width(); ++x) {
        const QRgb p = shown.pixel(x, h - 3);
        white += p == qRgb(255, 255, 255);
    }
    for (int y = h - 30 * h / 600; y < h; ++y)
        for (int x = 0; x < shown.width(); ++x)
            black += shown.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_GT(white, shown.width() / 2);
    EXPECT_GT(black, 10);
    EXPECT_EQ(qGray(shown.pixel(shown.width() - 5, 2)), 40 + 11 * 15);
    EXPECT_EQ(m_view->Core().m_strLastCaption, "Gate 17/08/2006 10:20:30");
}

TEST_F(MainViewPictureTest, LayoutCellsFillOneAfterTheOther)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    m_view->Core().m_nViewMode = 33105;
    m_view->Core().m_bLayoutChanged = true;
    const QRgb colours[] = {qRgb(200, 0, 0),   qRgb(0, 200, 0),   qRgb(0, 0, 200),     qRgb(200, 200, 0),
                            qRgb(0, 200, 200), qRgb(200, 0, 200), qRgb(120, 120, 120), qRgb(250, 250, 250)};
    for (int cell = 0; cell < 8; ++cell) {
        m_view->Core().m_nCell = cell;
        ShowPicture(720, 288, colours[cell], "Camera " + std::to_string(cell + 1));
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(m_view->ImageWindow()->PaneCount(), 12);
    Save(m_frame.get(), "mainview-twelve");

    const QImage shown = WindowPicture();
    const SCompositionGeometry g = Expected();
    for (int cell = 0; cell < 12; ++cell) {
        const QPoint middle((cell % 4) * g.cellWidth + g.cellWidth / 2, (cell / 4) * g.cellHeight + g.cellHeight / 3);
        EXPECT_EQ(shown.pixel(middle), cell < 8 ? colours[cell] : qRgb(0, 0, 0)) << cell;
    }
}

TEST_F(MainViewPictureTest, TextPanelBesideThePicture)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    m_view->Core().m_bFieldImage = false;
    ASSERT_TRUE(m_view->Core().m_semImage.Lock(CMainViewCore::kImageLockWait));
    CDib& dib = m_view->Core().m_dibField1;
    dib.Create(640, 480);
    std::fill_n(dib.Bits(), dib.BitsSize(), uint8_t(90));
    dib.ShowTextLines = true;
    dib.SetTextLines({"TILL 2  SALE", "1 x COFFEE        3.50", "TOTAL             3.50"});
    m_view->Core().m_semImage.Unlock();
    PostWindowMessage(m_view, DisplayImageMessage(), kDisplayLiveImage, 0);
    ASSERT_TRUE(WaitUntil([&] { return m_view->Core().m_bImageShown; }));

    QPlainTextEdit* panel = m_view->TextPanel();
    const SCompositionGeometry g = Expected();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_EQ(panel->geometry(), QRect(g.textLeft, g.area.top, g.area.right - g.textLeft, g.area.Height()));
    EXPECT_EQ(panel->toPlainText(), "TILL 2  SALE\n1 x COFFEE        3.50\nTOTAL             3.50");
    EXPECT_EQ(panel->font().family(), QString(kFixedFace));
    const int height = TextPanelFontHeight(panel->contentsRect().width(), m_view->Core().m_dibField1.TextLines, 12);
    EXPECT_EQ(panel->font().pixelSize(), TextFont(kFixedFace, height).pixelSize());
    Save(m_frame.get(), "mainview-text");

    // A narrow picture (as a field image is) at the frame's maximised size
    // off-screen and at its minimum: the picture gets the room, the panel
    // no more than the picture's width, to the picture's right.
    ASSERT_TRUE(m_view->Core().m_semImage.Lock(CMainViewCore::kImageLockWait));
    dib.Create(240, 480);
    std::fill_n(dib.Bits(), dib.BitsSize(), uint8_t(90));
    dib.ShowTextLines = true;
    dib.SetTextLines({"DOOR 1  CARD W1000123"});
    m_view->Core().m_semImage.Unlock();
    for (const QSize size : {QSize(800, 600), QSize(CMainFrame::kMinimumWidth, CMainFrame::kMinimumHeight)}) {
        const int before = m_view->Core().m_rcImageArea.Width();
        m_frame->resize(size);
        ASSERT_TRUE(WaitUntil([&] { return m_view->Core().m_rcImageArea.Width() != before; })) << size.width();
        m_view->Core().m_bImageShown = false;
        PostWindowMessage(m_view, DisplayImageMessage(), kDisplayLiveImage, 0);
        ASSERT_TRUE(WaitUntil([&] { return m_view->Core().m_bImageShown && !m_view->Core().m_bLayoutChanged; }));
        const QRect picture = m_view->ImageWindow()->geometry();
        EXPECT_TRUE(panel->isVisible()) << size.width();
        EXPECT_GE(picture.width(), panel->width()) << size.width();
        EXPECT_LT(picture.left() + picture.width() / 2, panel->x()) << size.width();
        Save(m_frame.get(), size.width() == 800 ? "mainview-text-800" : "mainview-text-minimum");
    }
}

TEST_F(MainViewPictureTest, AreaFollowsTheViewAndAMinimisedAreaWaits)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    ShowPicture(720, 576, qRgb(10, 120, 10), "Yard", false);
    ASSERT_FALSE(HasFatalFailure());
    const QRect before = m_view->ImageWindow()->geometry();
    m_frame->resize(1200, 700);
    ASSERT_TRUE(
        WaitUntil([&] { return m_view->ImageWindow()->geometry() != before && !m_view->Core().m_bLayoutChanged; }));
    EXPECT_EQ(m_view->ImageWindow()->geometry(), RectOf(Expected().picture));

    // A view too small for any area composes nothing until it grows again.
    m_view->Core().m_rcImageArea = SEdges{8, 60, 8, 60};
    m_view->Core().m_bImageShown = false;
    PostWindowMessage(m_view, DisplayImageMessage(), kDisplayLiveImage, 0);
    QTest::qWait(50);
    EXPECT_FALSE(m_view->Core().m_bImageShown);
    m_frame->resize(1000, 650);
    ASSERT_TRUE(WaitUntil([&] { return m_view->Core().m_rcImageArea.Width() > 0; }));
    PostWindowMessage(m_view, DisplayImageMessage(), kDisplayLiveImage, 0);
    ASSERT_TRUE(WaitUntil([&] { return m_view->Core().m_bImageShown; }));
    EXPECT_EQ(m_view->ImageWindow()->geometry(), RectOf(Expected().picture));
}

TEST_F(MainViewPictureTest, ZoomAndImageSizeMessages)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    // Before any image the zoom is left alone; the size only marks the
    // layout changed.
    PostWindowMessage(m_view, ID_ZOOM_COMBO, 200, 0);
    PostWindowMessage(m_view, ID_SIZE_COMBO, 25, 0);
    ASSERT_TRUE(WaitUntil([&] { return m_view->Core().m_nTransmitLevel == 4; }));
    EXPECT_EQ(m_view->Core().m_nZoom, 100);
    EXPECT_TRUE(m_view->Core().m_bLayoutChanged);

    ShowPicture(720, 576, qRgb(30, 30, 160), "Dock", false);
    ASSERT_FALSE(HasFatalFailure());
    const std::pair<int, int> zooms[] = {{200, 200}, {50, 50}, {100, 99}};
    for (const auto& [percent, kept] : zooms) {
        PostWindowMessage(m_view, ID_ZOOM_COMBO, WPARAM(percent), 0);
        ASSERT_TRUE(WaitUntil([&] { return m_view->Core().m_nZoom == kept; })) << percent;
        EXPECT_EQ(m_view->ImageWindow()->ZoomPercent(), kept);
    }
    const std::pair<int, int> sizes[] = {{26, 5}, {50, 5}, {51, 0}, {25, 4}};
    for (const auto& [percent, level] : sizes) {
        m_view->OnImageSize(WPARAM(percent));
        EXPECT_EQ(m_view->Core().m_nTransmitLevel, level) << percent;
    }
    // At quarter size the single camera's picture takes the middle quarter.
    ShowPicture(720, 576, qRgb(30, 30, 160), "Dock", false);
    const SCompositionGeometry g = Expected();
    EXPECT_EQ(m_view->ImageWindow()->geometry(), RectOf(g.picture));
    EXPECT_LT(g.picture.Width(), m_view->Core().m_rcImageArea.Width() / 3);
    Save(m_frame.get(), "mainview-quarter");
}
