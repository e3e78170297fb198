/*
 * Runs the main view: buttons, status line, text panel and image window around a CMainViewCore
 * that holds the picture and the workers. Buttons, menu commands and window messages reach
 * handlers here, which ask the core to act; UpdateButtons then derives the button states from the
 * core. A display message composes the picture under a hold, after which ApplyComposition places
 * the windows and repaints, and a pending save is written last. The image window is created during
 * painting, so handlers have to expect a null m_pImageWnd. CCore leads the core's callbacks back
 * to the view.
 */
#include "viewer/MainView.h"

#include "framework/CommandIds.h"
#include "framework/InterfaceThread.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "platform/AppLog.h"
#include "platform/TcpSocket.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMessages.h"
#include "site/model/SystemData.h"
#include "viewcore/workers/DeferredCell.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewcore/alarm/RouteTool.h"
#include "viewcore/image/TextMask.h"
#include "viewcore/image/ZoomAndSize.h"
#include "viewer/Alarm.h"
#include "viewer/IGearWnd.h"
#include "viewer/MainViewFrameLink.h"
#include "viewer/MainViewHistoryLink.h"
#include "viewer/MainViewSaveHistoryLink.h"
#include "viewer/ViewerBitmaps.h"
#include "viewer/WaitForTrigger.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// 5 dialog units of the form's font.
constexpr int kMargin = 8;
// The panel's font height until the first text arrives; ShowText then fits the height to the text.
constexpr int kPanelFontHeight = 20;

QString ControlName(unsigned id)
{
    return QStringLiteral("control%1").arg(id);
}

QRect RectOf(const SEdges& e)
{
    return QRect(e.left, e.top, e.Width(), e.Height());
}

std::vector<std::string> SplitLines(const std::string& text)
{
    // The result holds at least one line: an empty text gives one empty line, and a text that ends
    // in a line break gives an empty last line. A lone \n does not split.
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 2;
    }
}

} // namespace

// The core with the view's hooks.
class CMainView::CCore : public CMainViewCore {
public:
    // The view is passed on while it is still being constructed, so this constructor only stores
    // the reference.
    CCore(CMainView& view, CMainFrame& frame)
        : CMainViewCore(&view, std::make_unique<CMainViewFrameLink>(frame, &view))
        , m_view(view)
    {
    }

protected:
    void OnFrameStatusChanged() override { m_view.OnFrameStatusChanged(); }
    std::optional<std::string> ChooseAVICodec(const std::vector<SAVICodec>& codecs) override
    {
        return m_view.ChooseAVICodec(codecs);
    }

private:
    CMainView& m_view;
};

CMainView::CMainView(CMainFrame& frame, QWidget* parent)
    : CKVFormView(IDD_MAIN_VIEW, parent)
    , m_core(std::make_unique<CCore>(*this, frame))
    , m_mainFrame(frame)
    , m_picture(new QLabel(this))
    , m_viewLive(new QPushButton(QStringLiteral("View Live Images"), this))
    , m_viewHistory(new QPushButton(QStringLiteral("View History Images"), this))
    , m_record(new QPushButton(QIcon(LoadViewerBitmap(IDB_RECORD)), QStringLiteral("Record"), this))
    , m_stop(new QPushButton(QIcon(LoadViewerBitmap(IDB_STOP)), QStringLiteral("Stop"), this))
    , m_waitForTrigger(new QPushButton(QStringLiteral("Wait For Trigger"), this))
    , m_frameStatus(new CElidedLabel(this))
    , m_imageArea(new QGroupBox(this))
    , m_textPanel(new QPlainTextEdit(this))
    , m_scanList(new QListWidget(this))
    , m_timers(new CWindowTimers(this, [this](unsigned id) { OnTimer(id); }))
    , m_routeTool(std::make_unique<CIpRouteTool>())
{
    setObjectName(QStringLiteral("mainView"));
    const std::pair<QWidget*, unsigned> controls[] = {
        {m_picture, IDC_MAIN_LOGO},
        {m_viewLive, IDC_VIEW_LIVE},
        {m_viewHistory, IDC_VIEW_HISTORY},
        {m_record, IDC_RECORD},
        {m_stop, IDC_STOP},
        {m_waitForTrigger, IDC_WAIT_FOR_TRIGGER},
        {m_frameStatus, IDC_FRAME_STATUS},
        {m_imageArea, IDC_IMAGE_AREA},
        {m_textPanel, IDC_TEXT_PANEL},
        {m_scanList, IDC_SCAN_LIST},
    };
    // The object names come from the control ids, so a control can be found by its id. The image
    // window later takes over the name of the group box it replaces.
    for (const auto& [control, id] : controls)
        control->setObjectName(ControlName(id));
    m_frameStatus->setAlignment(Qt::AlignCenter);
    m_textPanel->setReadOnly(true);
    m_textPanel->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textPanel->setEnabled(false);
    m_textPanel->hide();
    m_waitForTrigger->setEnabled(false);
    m_waitForTrigger->hide();
    m_scanList->setEnabled(false);
    m_scanList->hide();

    connect(m_viewLive, &QPushButton::clicked, this, [this] { OnViewLive(); });
    // The history request belongs to whoever handles its menu command.
    connect(m_viewHistory, &QPushButton::clicked, this, [this] { m_mainFrame.Router().Execute(ID_HISTORY_IMAGES); });
    connect(m_record, &QPushButton::clicked, this, [this] { OnRecord(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { OnStop(); });
    // The button rules keep this button hidden and disabled.
    connect(m_waitForTrigger, &QPushButton::clicked, this, [this] {
        CWaitForTrigger dialog(m_core->System());
        dialog.DoModal();
    });
    // The menu command follows the same rule as the View Live button, so the two are enabled and
    // disabled together.
    Commands().On(
        ID_LIVE_IMAGES, [this] { OnViewLive(); },
        [this](CCmdUI& state) { state.Enable(MainViewButtonRules(m_core->ButtonState()).viewLive); });
    BuildSessionCommands();
    BuildFileCommands();
    BuildPrintMessages();
    BuildMessageMap();
    // The history link has to exist first, because the save-history link is given a reference to
    // it.
    m_historyLink = std::make_unique<CMainViewHistoryLink>(*this);
    m_saveHistoryLink = std::make_unique<CMainViewSaveHistoryLink>(*this, *m_historyLink);
    BuildAVIExportCommand();
}

// Every worker is cancelled and joined before any member goes; then the
// site is disconnected as Disconnect does, without resetting the frame.
CMainView::~CMainView()
{
    m_core->StopAndJoinWorkers();
    Disconnect(false, true);
    // The image window is a child widget and is destroyed after this class's members. It therefore
    // gives up its pointer to the composite before the picture drops it.
    if (m_pImageWnd)
        m_pImageWnd->SetImage(nullptr);
    m_core->Picture().SetComposite(nullptr);
    // The frame may already have another main view, whose registration must stay.
    if (m_mainFrame.MainView() == static_cast<IMainView*>(this))
        m_mainFrame.SetMainView(nullptr);
}

void CMainView::BuildMessageMap()
{
    CMessageMap& messages = Messages();
    messages.On(kMainViewUpdateButtons, [this](WPARAM reason, LPARAM) { return OnUpdateButtonsMessage(reason); });
    // This message carries no usable reason, so its parameters are ignored and it is handled as a
    // plain button refresh, without a disconnect.
    messages.On(kUpdateButtonsMessage, [this](WPARAM, LPARAM) { return OnUpdateButtonsMessage(kButtonsOnly); });
    messages.On(kMainViewDisplayImage, [this](WPARAM kind, LPARAM) { return OnDisplayImageMessage(kind); });
    messages.On(ID_ZOOM_COMBO, [this](WPARAM percent, LPARAM) { return OnZoom(percent); });
    messages.On(ID_SIZE_COMBO, [this](WPARAM percent, LPARAM) { return OnImageSize(percent); });
    messages.On(kMainViewSocketMessage,
                [this](WPARAM wParam, LPARAM socket) { return OnSocketMessage(wParam, socket); });
    messages.On(kMainViewAutoTest, [this](WPARAM wParam, LPARAM lParam) { return OnAutoTestMessage(wParam, lParam); });
}

void CMainView::OnInitialUpdate()
{
    m_core->FirstUpdate();
    m_mainFrame.SetMainView(this);
    m_picture->setPixmap(LoadViewerBitmap(IDB_LOGO));
    m_core->Frame().SetConnectionText(LoadString(IDS_DISCONNECTED));
    LayOutControls();
    m_font = TextFont(kFixedFace, kPanelFontHeight);
    m_textPanel->setFont(m_font);
    UpdateButtons();
}

void CMainView::OnActivateView()
{
    UpdateButtons();
}

// ---- IMainView --------------------------------------------------------------------

bool CMainView::SelectAudioChannels(const CNumberTable2&)
{
    return false;
}

bool CMainView::GetIncomingAlarmTrigger(std::string&) const
{
    return false;
}

bool CMainView::HasImageWorkers() const
{
    return m_core->WorkerExists(EViewWorker::Live) || m_core->WorkerExists(EViewWorker::History) ||
           m_core->WorkerExists(EViewWorker::Playback);
}

// ---- buttons, Stop and Record -------------------------------------------------------

void CMainView::UpdateButtons()
{
    // Workers are reaped before the state is read, so that the rules judge the state left after
    // the reaping.
    m_core->ReapWorkers();
    const SMainViewButtons buttons = MainViewButtonRules(m_core->ButtonState());
    m_viewLive->setEnabled(buttons.viewLive);
    m_viewHistory->setEnabled(buttons.viewHistory);
    m_record->setEnabled(buttons.record);
    m_stop->setEnabled(buttons.stop);
    m_waitForTrigger->setEnabled(buttons.waitForTrigger);
    m_waitForTrigger->setVisible(buttons.waitForTrigger);
    m_scanList->setEnabled(buttons.scanList);
    m_scanList->setVisible(buttons.scanList);
}

void CMainView::OnViewLive()
{
    // Nothing starts without the right to view images or while the core is closing. When StartLive
    // returns false the buttons stay as they were.
    if (!m_core->MayViewImages() || m_core->IsClosing())
        return;
    // The unattended session's camera and layout, as they are at the start.
    if (m_core->StartLive(SLiveStartOptions{m_session.Unattended(), m_session.Camera(), m_session.View()}))
        UpdateButtons();
}

void CMainView::OnStop()
{
    if (m_core->IsClosing())
        return;
    // Stop and Record are disabled at once when the stop is accepted, ahead of the next
    // UpdateButtons, so that a second click can't follow the first.
    if (m_core->StopWorkers()) {
        m_stop->setEnabled(false);
        m_record->setEnabled(false);
    }
}

void CMainView::OnRecord()
{
    m_core->StartRecording();
    UpdateButtons();
}

LRESULT CMainView::OnUpdateButtonsMessage(WPARAM reason)
{
    if (m_core->IsClosing())
        return 0;
    // The names are fetched before any disconnect, because the log entry and the message box below
    // still need them afterwards.
    std::string customer, site;
    m_mainFrame.GetConnectedSite(customer, site);
    if (reason == kButtonsLinkLost || reason == kButtonsTimeUp) {
        const bool timeUp = reason == kButtonsTimeUp;
        WriteAppLog(customer + ", " + site, timeUp
                                                ? "the maximum connection time has passed; the site was disconnected."
                                                : "the link to a unit was lost; the site was disconnected.");
        // The servers are reset while the site is still connected to the view; the disconnect
        // comes after.
        if (CSystemData* system = m_core->System())
            system->ResetServers();
        Disconnect(true, false);
        // The session's own limit is no failure to be told of in a box.
        if (timeUp)
            m_mainFrame.ShowConnectionProblem(
                QStringLiteral("The maximum connection time has passed: the site was disconnected."));
        else
            TellConnectionLost(customer, site, "The link to a unit was lost: the site was disconnected.");
    } else if (reason == kButtonsUnitLost && m_mainFrame.IsConnected()) {
        // This branch is taken only while the frame is connected, so a report that arrives after
        // the site has gone causes no second disconnect or box.
        WriteAppLog(customer + ", " + site, "a unit stopped answering the keep-alive; the site was disconnected.");
        Disconnect(true, false);
        TellConnectionLost(customer, site, "A unit stopped answering: the site was disconnected.");
    }
    // Runs for each reason, so a plain refresh passes both branches above and does only this.
    UpdateButtons();
    return 0;
}

void CMainView::TellConnectionLost(const std::string& customer, const std::string& site, const std::string& text)
{
    // After the disconnect, which empties the status line: the status bar
    // keeps it until a connect succeeds, and an operator in front of the screen gets a box as a
    // connect that fails does. An unattended session or an auto test goes
    // on by itself.
    m_mainFrame.ShowConnectionProblem(FromCore(text));
    if (m_session.Unattended() || AutoTest().IsRunning())
        return;
    // Customer A and site B give the prefix 'A - B': before the text. The prefix is left out only
    // when both names are empty; with one of them the dash stays.
    const std::string named = customer.empty() && site.empty() ? std::string() : "'" + customer + " - " + site + "': ";
    ShowMessageBox(this, FromCore(named + text), QStringLiteral("Connection Lost"), MessageButtons::Ok,
                   MessageIcon::Warning);
}

void CMainView::OnFrameStatusChanged()
{
    // The text is read inside the function that is run, not captured beforehand, so a run that is
    // delayed shows the status as it is by then.
    RunNowOrOnInterfaceThread(this, [this] { m_frameStatus->setText(FromCore(m_core->FrameStatusText())); });
}

// ---- the image window -------------------------------------------------------------------

void CMainView::paintEvent(QPaintEvent* event)
{
    if (m_bCreateWindow) {
        // Cleared before the window is made, so that a paint set off by the creation does not
        // create another one.
        m_bCreateWindow = false;
        CreateImageWindow();
    }
    CKVFormView::paintEvent(event);
}

void CMainView::CreateImageWindow()
{
    CMainViewPicture& picture = m_core->Picture();
    // The old window lets go of the composite first, then the picture drops it, and only then is
    // the window deleted. In this order neither is left with a pointer to something already gone.
    if (m_pImageWnd)
        m_pImageWnd->SetImage(nullptr);
    picture.SetComposite(nullptr);
    delete m_pImageWnd;
    m_pImageWnd = nullptr;

    // An area already stored in the picture wins. The group box supplies one only when there is
    // none, which is why its geometry is read before it is deleted below.
    SEdges area = picture.ImageArea().value_or(SEdges{});
    if (!picture.ImageArea() && m_imageArea) {
        const QRect box = m_imageArea->geometry();
        // The right and bottom edges lie one past the last pixel, unlike QRect::right and
        // QRect::bottom: a box at 8 with width 100 gives 108. RectOf relies on this when it turns
        // edges back into a size.
        area = SEdges{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    }
    if (m_imageArea) {
        m_imageArea->setEnabled(false);
        m_imageArea->hide();
        // The group box only marks the place of the image window and is used once. The null
        // pointer tells LayOutControls and later calls of this method that it is gone.
        delete m_imageArea;
        m_imageArea = nullptr;
    }
    // Stored before the window is announced through ImageWindowMade, so that the picture already
    // knows its area by then.
    picture.SetImageArea(area);

    m_pImageWnd = new CIGearWnd(*m_core, this);
    m_pImageWnd->setObjectName(ControlName(IDC_IMAGE_AREA));
    m_pImageWnd->setGeometry(RectOf(area));
    m_pImageWnd->show();
    picture.ImageWindowMade();
}

void CMainView::resizeEvent(QResizeEvent* event)
{
    CKVFormView::resizeEvent(event);
    LayOutControls();
    // The image area follows the view: the next picture is fitted afresh,
    // and one already shown is composed again at once.
    if (m_pImageWnd) {
        CMainViewPicture& picture = m_core->Picture();
        const SEdges area = ImageAreaRect();
        // A resize that leaves the area unchanged causes no new layout or composition.
        if (picture.ImageArea() != area) {
            picture.SetImageArea(area);
            picture.MarkLayoutChanged();
            // With an image on show, the window is not moved here: the posted refresh composes a
            // new picture, and ApplyComposition sets the geometry to match it. Without one, no
            // composition is due, so the window is fitted to the area directly.
            if (picture.ImageShown())
                m_core->PostToView(DisplayImageMessage(), kDisplayRefresh);
            else
                m_pImageWnd->setGeometry(RectOf(area));
        }
    }
    update();
}

SEdges CMainView::ImageAreaRect() const
{
    // The area starts below the taller of the logo and the button row, with a margin on each side.
    // With a logo 40 high and buttons 24 high the top is 8 + 40 + 8 = 56.
    const int top = kMargin + std::max(m_picture->sizeHint().height(), m_viewLive->sizeHint().height()) + kMargin;
    return SEdges{kMargin, top, width() - kMargin, height() - kMargin};
}

void CMainView::LayOutControls()
{
    const QSize logo = m_picture->sizeHint();
    m_picture->setGeometry(kMargin, kMargin, logo.width(), logo.height());
    int x = kMargin + logo.width() + kMargin;
    // Hidden buttons take no room, so those after them move to the left.
    for (QPushButton* button : {m_viewLive, m_viewHistory, m_record, m_stop, m_waitForTrigger}) {
        if (button->isHidden())
            continue;
        const QSize size = button->sizeHint();
        button->setGeometry(x, kMargin, size.width(), size.height());
        x += size.width() + kMargin;
    }
    // The status line gets the width left beside the buttons; in a narrow view this is held at 0
    // instead of turning negative.
    m_frameStatus->setGeometry(x, kMargin, std::max(0, width() - x - kMargin), m_viewLive->sizeHint().height());
    const SEdges area = ImageAreaRect();
    if (m_imageArea)
        m_imageArea->setGeometry(RectOf(area));
    // The scan list covers the right third of the image area: an area from 8 to 908 is 900 wide,
    // so the list starts at 608 and is 300 wide.
    m_scanList->setGeometry(area.right - area.Width() / 3, area.top, area.Width() / 3, area.Height());
}

LRESULT CMainView::OnDisplayImageMessage(WPARAM)
{
    if (m_core->IsClosing())
        return 0;
    std::optional<SHeldSave> held;
    SCompositionResult result;
    {
        // The hold covers composing, painting a deferred cell and taking the data to be saved, so
        // these work on the same picture. A hold that can't be had drops this message without
        // effect.
        const CMainViewPicture::CHold hold(m_core->Picture());
        if (!hold)
            return 0;
        // Where the window shows the composite whole, the cell is drawn
        // straight into the window's surface, not into the composite and then
        // copied (a cell of several goes into the composite as it is drawn).
        result = m_core->ComposeImage(hold, m_pImageWnd != nullptr, m_pImageWnd && m_pImageWnd->ShowsCompositeWhole());
        if (result.deferred) {
            CDeferredCell cell(m_core->Picture(), hold);
            // The answer goes into the result, so that ApplyComposition does not repaint a cell
            // that is already on the screen.
            result.painted = m_pImageWnd->PaintDeferredCell(cell);
        }
        if (result.composed)
            m_bBlankShown = m_core->Picture().First(hold).Blank;
        // The unattended export names this image's own file and becomes the
        // session's save name; otherwise an unattended session with a save
        // name saves every image composed, to that one name.
        if (std::string pending = m_core->UnattendedExport().TakePendingSave(); !pending.empty()) {
            m_session.SetSaveName(std::move(pending));
            // The save is only taken here, under the hold; the writing waits until the hold has
            // ended.
            held = TakeHeldSave(hold, m_session.SaveName());
        } else if (result.composed && m_session.SavesUnattended()) {
            held = TakeHeldSave(hold, m_session.SaveName());
        }
    }
    // The block above has ended the hold, so neither the window changes nor the writing of the
    // file keeps the picture locked.
    ApplyComposition(result);
    if (held)
        WriteHeldSave(*held);
    return 0;
}

void CMainView::ApplyComposition(const SCompositionResult& result)
{
    if (!result.composed || !m_pImageWnd)
        return;
    const SCompositionGeometry& g = result.geometry;
    m_pImageWnd->SetPanes(g.paneCount, m_core->Picture().ViewMode());
    // A picture of the same size moves when the text panel beside it fills
    // or empties.
    const QRect picture = RectOf(g.picture);
    // The panel needs both text to show and room between the picture's text edge and the right
    // edge of the area; otherwise it is hidden.
    const bool panel = result.showTextPanel && g.area.right > g.textLeft;
    const QRect panelRect = panel ? QRect(g.textLeft, g.area.top, g.area.right - g.textLeft, g.area.Height()) : QRect();
    // Windows are touched only when something differs, so a run of live images of the same shape
    // moves nothing. The comparison of isHidden with panel is true exactly when the panel's
    // visibility has to change.
    if (result.placeWindows || m_pImageWnd->geometry() != picture || m_textPanel->isHidden() == panel ||
        (panel && m_textPanel->geometry() != panelRect)) {
        m_pImageWnd->setGeometry(picture);
        if (panel)
            m_textPanel->setGeometry(panelRect);
        m_textPanel->setEnabled(panel);
        m_textPanel->setVisible(panel);
    }
    // A new or moved composite is attached again, which repaints the whole window. Otherwise the
    // changed rectangle is enough, and after a painted deferred cell nothing is left to do.
    if (result.attachImage || result.placeWindows)
        m_pImageWnd->SetImage(m_core->Picture().Composite());
    else if (!result.painted)
        m_pImageWnd->UpdateImageRect(result.changed);
    if (result.hasText)
        ShowText(result.text);
    // The first image can change what the buttons allow. The refresh is posted, so it runs after
    // this message.
    if (result.firstImage)
        m_core->PostUpdateButtons();
}

void CMainView::ShowText(const std::string& text)
{
    // Images often repeat the same text, and this avoids fitting the font and refilling the panel
    // each time.
    if (text == m_panelText)
        return;
    m_panelText = text;
    const std::vector<std::string> lines = SplitLines(text);
    // The height is worked out from the panel's current width, so ApplyComposition sets the
    // panel's geometry before it calls this method.
    const int height =
        TextPanelFontHeight(m_textPanel->contentsRect().width(), lines, m_core->Frame().MinimumTextSize());
    m_font = TextFont(kFixedFace, height);
    m_textPanel->setFont(m_font);
    std::string shown;
    // The lines are joined with \n alone, and the break goes before each line but the first, so
    // none is added at the end.
    for (size_t i = 0; i < lines.size(); ++i)
        shown += (i ? "\n" : "") + lines[i];
    m_textPanel->setPlainText(FromCore(shown));
}

LRESULT CMainView::OnZoom(WPARAM percent)
{
    if (!m_pImageWnd || !m_core->Picture().Composite())
        return 0;
    // The steps are applied in order and the last one is the zoom the picture keeps. The list must
    // not be empty, since back() is called on it.
    const std::vector<int> steps = ZoomSteps(static_cast<int>(percent));
    for (int step : steps)
        m_pImageWnd->Zoom(step);
    m_core->Picture().SetZoom(steps.back());
    return 0;
}

LRESULT CMainView::OnImageSize(WPARAM percent)
{
    m_core->Picture().SetTransmitLevel(TransmitLevelForSize(static_cast<int>(percent)));
    // No repaint is asked for here; the mark makes the next composition work out its layout again.
    m_core->Picture().MarkLayoutChanged();
    return 0;
}
