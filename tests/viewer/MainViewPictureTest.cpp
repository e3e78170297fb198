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
#include <functional>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

class MainViewPictureTest : public ViewerFixture {
protected:
    void Save(QWidget* widget, const char* name) const
    {
        EXPECT_TRUE(widget->grab().save(QDir::temp().filePath(QStringLiteral("kelmview-%1.png").arg(name))));
    }

    // Two 720 x 288 fields of 24 top rows, stripes of grey levels (or the
    // bytes a pattern gives for each stored row and byte of it), with a
    // caption, a GPS fix and telemetry.
    void ShowPalFields(const std::function<uint8_t(int, int)>& pattern = nullptr)
    {
        m_next.fieldImage = true;
        for (CDib* dib : {&m_next.first, &m_next.second}) {
            dib->Create(720, 288);
            for (int s = 0; s < 288; ++s)
                for (int i = 0; i < 2160; ++i)
                    dib->Bits()[size_t(s) * 2160 + size_t(i)] =
                        pattern ? pattern(s, i) : static_cast<uint8_t>(40 + (s / 24) * 15);
            dib->TopRows = 24;
        }
        m_next.first.FirstField = true;
        m_next.second.FirstField = false;
        m_next.first.Caption = "Gate 17/08/2006 10:20:30";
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
        m_next.extra.GPS = gps;
        m_next.extra.Telemetry = STelemetryData{};
        m_next.viewMode = 33102;
        m_next.cell = 0;
        ShowNext();
    }

    // What the composition works out for the first field in the view now.
    SCompositionGeometry Expected() const
    {
        CMainViewPicture& picture = m_view->Core().Picture();
        const CMainViewPicture::CHold hold(picture);
        const CDib& first = picture.First(hold);
        SCompositionInput in;
        in.imageWidth = first.Width();
        in.imageHeight = first.Height();
        in.topRows = first.TopRows;
        in.twoFields = picture.Second(hold).Width() == in.imageWidth;
        in.viewMode = picture.ViewMode();
        in.captionLines = first.CountCaptionLines();
        in.fieldImage = picture.FieldImage();
        in.area = picture.ImageArea().value_or(SEdges{});
        in.showTextLines = first.ShowTextLines;
        in.transmitLevel = picture.TransmitLevel();
        in.cell = picture.Cell();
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
    EXPECT_EQ(window->Image(), m_view->Core().Picture().Composite());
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
    EXPECT_EQ(m_view->Core().Picture().LastCaption(), "Gate 17/08/2006 10:20:30");
}

TEST_F(MainViewPictureTest, ASingleCellIsDrawnStraightIntoTheWindowAsTheCompositeShowsIt)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    ShowPalFields();
    ASSERT_FALSE(HasFatalFailure());
    CIGearWnd* window = m_view->ImageWindow();
    CMainViewPicture& picture = m_view->Core().Picture();
    ASSERT_TRUE(window->ShowsCompositeWhole());
    // The window's pixels as its surface holds them, painted or not.
    const auto surface = [&] {
        const QPoint at = window->mapTo(window->window(), QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->window()->winId(), at.x(), at.y(), window->width(), window->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto showPattern = [&](int seed) {
        ShowPalFields([seed](int s, int i) { return static_cast<uint8_t>(i * 7 + s * 3 + seed); });
    };

    // A picture of the same size goes straight into the window's surface;
    // the composite is brought up to date by the next paint from it (a grab
    // paints into a pixmap, which takes nothing in place), to the same
    // pixels.
    showPattern(11);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(picture.CompositeBehind());
    const QImage drawnInPlace = surface();
    const QImage painted = WindowPicture().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(picture.CompositeBehind());
    EXPECT_TRUE(drawnInPlace == painted);
    EXPECT_TRUE(picture.Composite()->Picture().convertToFormat(QImage::Format_RGB32) == drawnInPlace);
    Save(window, "mainview-in-place");

    // Zoomed, the window shows the composite: it is composed first.
    window->Zoom(200);
    showPattern(60);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(picture.CompositeBehind());
    EXPECT_FALSE(picture.Composite()->Picture().convertToFormat(QImage::Format_RGB32) == drawnInPlace);
    window->Zoom(100);

    // Partly outside its parent, the window's surface holds only part of
    // it: the cell is composed, then painted from there (and the window put
    // back in its place).
    window->move(window->parentWidget()->width() - window->width() / 2, window->y());
    showPattern(90);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(picture.CompositeBehind());
    const QImage composed = picture.Composite()->Picture().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(composed == drawnInPlace);
    EXPECT_TRUE(WindowPicture().convertToFormat(QImage::Format_RGB32) == composed);

    // Hidden, it paints nothing: the cell is placed into the composite when
    // the composition's hold ends.
    window->hide();
    showPattern(120);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(picture.CompositeBehind());
    window->show();
    EXPECT_TRUE(WindowPicture().convertToFormat(QImage::Format_RGB32) ==
                picture.Composite()->Picture().convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(picture.Composite()->Picture().convertToFormat(QImage::Format_RGB32) == composed);
}

TEST_F(MainViewPictureTest, LayoutCellsFillOneAfterTheOther)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    const QRgb colours[] = {qRgb(200, 0, 0),   qRgb(0, 200, 0),   qRgb(0, 0, 200),     qRgb(200, 200, 0),
                            qRgb(0, 200, 200), qRgb(200, 0, 200), qRgb(120, 120, 120), qRgb(250, 250, 250)};
    for (int cell = 0; cell < 8; ++cell) {
        ShowPicture(720, 288, colours[cell], "Camera " + std::to_string(cell + 1), true, 33105, cell);
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(m_view->ImageWindow()->PaneCount(), 12);
    Save(m_frame.get(), "mainview-twelve");

    // Each cell after the first went straight into the window's surface at
    // its place, and into the composite, which the window paints from.
    CIGearWnd* window = m_view->ImageWindow();
    ASSERT_TRUE(window->ShowsCompositeWhole());
    const QPoint at = window->mapTo(window->window(), QPoint(0, 0));
    const QImage surface =
        window->screen()
            ->grabWindow(window->window()->winId(), at.x(), at.y(), window->width(), window->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(m_view->Core().Picture().CompositeBehind());
    EXPECT_TRUE(surface == WindowPicture().convertToFormat(QImage::Format_RGB32));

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
    m_next.fieldImage = false;
    m_next.first.Create(640, 480);
    std::fill_n(m_next.first.Bits(), m_next.first.BitsSize(), uint8_t(90));
    m_next.first.ShowTextLines = true;
    m_next.first.SetTextLines({"TILL 2  SALE", "1 x COFFEE        3.50", "TOTAL             3.50"});
    ShowNext();
    ASSERT_FALSE(HasFatalFailure());

    QPlainTextEdit* panel = m_view->TextPanel();
    const SCompositionGeometry g = Expected();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_EQ(panel->geometry(), QRect(g.textLeft, g.area.top, g.area.right - g.textLeft, g.area.Height()));
    EXPECT_EQ(panel->toPlainText(), "TILL 2  SALE\n1 x COFFEE        3.50\nTOTAL             3.50");
    EXPECT_EQ(panel->font().family(), QString(kFixedFace));
    const int height = TextPanelFontHeight(panel->contentsRect().width(), First().TextLines, 12);
    EXPECT_EQ(panel->font().pixelSize(), TextFont(kFixedFace, height).pixelSize());
    Save(m_frame.get(), "mainview-text");

    // A narrow picture (as a field image is) at the frame's maximised size
    // off-screen and at its minimum: the picture gets the room, the panel
    // no more than the picture's width, to the picture's right.
    m_next.fieldImage = false;
    m_next.first.Create(240, 480);
    std::fill_n(m_next.first.Bits(), m_next.first.BitsSize(), uint8_t(90));
    m_next.first.ShowTextLines = true;
    m_next.first.SetTextLines({"DOOR 1  CARD W1000123"});
    ShowNext();
    ASSERT_FALSE(HasFatalFailure());
    CMainViewPicture& shown = m_view->Core().Picture();
    for (const QSize size : {QSize(800, 600), QSize(CMainFrame::kMinimumWidth, CMainFrame::kMinimumHeight)}) {
        const int before = shown.ImageArea()->Width();
        m_frame->resize(size);
        ASSERT_TRUE(WaitUntil([&] { return shown.ImageArea()->Width() != before; })) << size.width();
        ComposeAgain();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(WaitUntil([&] { return !shown.LayoutChanged(); }));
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
    ASSERT_TRUE(WaitUntil(
        [&] { return m_view->ImageWindow()->geometry() != before && !m_view->Core().Picture().LayoutChanged(); }));
    EXPECT_EQ(m_view->ImageWindow()->geometry(), RectOf(Expected().picture));

    // A view too small for any area composes nothing until it grows again.
    CMainViewPicture& picture = m_view->Core().Picture();
    picture.SetImageArea(SEdges{8, 60, 8, 60});
    const unsigned composed = picture.Compositions();
    PostWindowMessage(m_view, DisplayImageMessage(), kDisplayLiveImage, 0);
    QTest::qWait(50);
    EXPECT_EQ(picture.Compositions(), composed);
    m_frame->resize(1000, 650);
    ASSERT_TRUE(WaitUntil([&] { return picture.ImageArea()->Width() > 0; }));
    ComposeAgain();
    ASSERT_FALSE(HasFatalFailure());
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
    CMainViewPicture& picture = m_view->Core().Picture();
    ASSERT_TRUE(WaitUntil([&] { return picture.TransmitLevel() == 4; }));
    EXPECT_EQ(picture.Zoom(), 100);
    EXPECT_TRUE(picture.LayoutChanged());

    ShowPicture(720, 576, qRgb(30, 30, 160), "Dock", false);
    ASSERT_FALSE(HasFatalFailure());
    const std::pair<int, int> zooms[] = {{200, 200}, {50, 50}, {100, 99}};
    for (const auto& [percent, kept] : zooms) {
        PostWindowMessage(m_view, ID_ZOOM_COMBO, WPARAM(percent), 0);
        ASSERT_TRUE(WaitUntil([&, zoom = kept] { return picture.Zoom() == zoom; })) << percent;
        EXPECT_EQ(m_view->ImageWindow()->ZoomPercent(), kept);
    }
    const std::pair<int, int> sizes[] = {{26, 5}, {50, 5}, {51, 0}, {25, 4}};
    for (const auto& [percent, level] : sizes) {
        m_view->OnImageSize(WPARAM(percent));
        EXPECT_EQ(picture.TransmitLevel(), level) << percent;
    }
    // At quarter size the single camera's picture takes the middle quarter.
    ShowPicture(720, 576, qRgb(30, 30, 160), "Dock", false);
    const SCompositionGeometry g = Expected();
    EXPECT_EQ(m_view->ImageWindow()->geometry(), RectOf(g.picture));
    EXPECT_LT(g.picture.Width(), picture.ImageArea()->Width() / 3);
    Save(m_frame.get(), "mainview-quarter");
}
