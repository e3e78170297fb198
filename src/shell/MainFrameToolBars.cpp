// The frame's tool bars: their creation, the state the views report for
// them, their commands and enable rules.
#include "shell/MainFrame.h"

#include "controls/CheckComboBox.h"
#include "framework/CommandIds.h"
#include "framework/InterfaceThread.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "shell/CameraToolBar.h"
#include "shell/KVFormView.h"
#include "shell/MainFrameMessages.h"
#include "shell/MainToolBar.h"
#include "shell/MainViewInterface.h"
#include "shell/PasswordListData.h"
#include "shell/ToolBarParts.h"
#include "shell/VideoToolBar.h"
#include "site/comms/Comms.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QToolBar>

namespace {

// Stores the value; true when it differs from what was there.
template <typename T>
bool Change(std::atomic<T>& member, T value)
{
    // exchange stores the value and returns the old one in one atomic step, so of two threads
    // reporting the same new value only one sees a change.
    return member.exchange(value) != value;
}

bool IsMultiCameraMode(unsigned mode)
{
    return mode == ID_QUAD_CAM || mode == ID_NINE_CAM || mode == ID_TWELVE_CAM;
}

} // namespace

void CMainFrame::BuildToolBars()
{
    m_standardToolBar = new QToolBar(tr("Standard"), this);
    m_standardToolBar->setObjectName("standardToolBar");
    for (unsigned command :
         std::initializer_list<unsigned>{ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                         ID_FILE_PRINT, ID_APP_ABOUT, ID_CONTEXT_HELP}) {
        if (command == 0)
            m_standardToolBar->addSeparator();
        else
            AddCommandButton(m_standardToolBar, *m_router, command);
    }

    bool sortCameras = false;
    CRegistry().ReadSortCameras(sortCameras);
    m_mainToolBar = new CMainToolBar(this);
    m_cameraToolBar = new CCameraToolBar(this);
    m_videoToolBar = new CVideoToolBar(this);
    m_mainToolBar->Create(*m_router);
    m_cameraToolBar->Create(*m_router, sortCameras);
    m_videoToolBar->Create(*m_router);

    // The bands of the rebar: two rows so that every band fits beside its
    // neighbour on a screen of ordinary width.
    addToolBar(Qt::TopToolBarArea, m_standardToolBar);
    addToolBar(Qt::TopToolBarArea, m_mainToolBar);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_cameraToolBar);
    addToolBar(Qt::TopToolBarArea, m_videoToolBar);

    // These come after the bars' Create calls, because BuildVideoCommands fetches the frames and
    // play rate combos at once and keeps the pointers in its update handlers.
    BuildToolBarCommands();
    BuildCameraCommands();
    BuildVideoCommands();
}

// The last two members are the flags Step uses as notLast and notFirst. Zooming in moves towards
// the end of the zoom list, so it is possible as long as the last entry is not selected.
CMainFrame::SStepCombo CMainFrame::ZoomChoice()
{
    return {m_mainToolBar->ZoomCombo(), ID_ZOOM_COMBO, &m_currentZoom, &m_zoomInPossible, &m_zoomOutPossible};
}

// The image size list runs from 100 % down to 25 %: Size Down moves towards
// its end.
CMainFrame::SStepCombo CMainFrame::SizeChoice()
{
    // The flags sit the other way round from the zoom list: at index 0, the largest size, notFirst
    // is false and Size Up is disabled.
    return {m_mainToolBar->SizeCombo(), ID_SIZE_COMBO, &m_currentImageSize, &m_sizeDownPossible, &m_sizeUpPossible};
}

void CMainFrame::BuildToolBarCommands()
{
    m_commands.On(
        ID_TB_CONNECT,
        [this] {
            if (CKVFormView* form = m_connectFormFactory ? m_connectFormFactory() : nullptr)
                PushView(form, IDD_SITE_LIST, false);
        },
        [](CCmdUI&) {});
    m_commands.On(
        ID_TB_DISCONNECT, [this] { OnDisconnect(); }, [](CCmdUI&) {});

    const auto whenImage = [this](const std::atomic<bool>& flag) {
        // Capturing flag by reference binds to the member passed in, not to the parameter, so the
        // returned rule stays valid after whenImage returns and reads the flag's value at each
        // update.
        return [this, &flag](CCmdUI& state) { state.Enable(m_imageShown.load() && flag.load()); };
    };
    m_commands.On(
        ID_ZOOM_IN, [this] { Step(ZoomChoice(), +1); }, whenImage(m_zoomInPossible));
    m_commands.On(
        ID_ZOOM_OUT, [this] { Step(ZoomChoice(), -1); }, whenImage(m_zoomOutPossible));
    m_commands.On(
        ID_ZOOM_COMBO, [this] { OnStepComboChanged(ZoomChoice()); },
        [this](CCmdUI& state) {
            SynchroniseCombo(m_mainToolBar->ZoomCombo(), m_syncZoomCombo, m_currentZoom.load());
            state.Enable(m_imageShown.load());
        });
    m_commands.On(
        ID_SIZE_UP, [this] { Step(SizeChoice(), -1); },
        [this](CCmdUI& state) { state.Enable(m_sizeUpPossible.load()); });
    m_commands.On(
        ID_SIZE_DOWN, [this] { Step(SizeChoice(), +1); },
        [this](CCmdUI& state) { state.Enable(m_sizeDownPossible.load()); });
    m_commands.On(
        ID_SIZE_COMBO, [this] { OnStepComboChanged(SizeChoice()); },
        [this](CCmdUI&) { SynchroniseCombo(m_mainToolBar->SizeCombo(), m_syncSizeCombo, m_currentImageSize.load()); });

    // The dialogs behind these buttons are installed by the parts that own
    // them; without one a button stays disabled.
    for (unsigned command : {ID_IMAGE_SETTINGS, ID_CONNECTION_INFO})
        m_commands.On(command, [this, command] {
            // Looked up at each click, so a dialog installed after the bars were built is found
            // too.
            if (auto found = m_dialogs.find(command); found != m_dialogs.end() && found->second)
                found->second();
        });
    m_commands.OnUpdate(ID_IMAGE_SETTINGS, [this](CCmdUI& state) {
        state.Enable(m_dialogs.count(ID_IMAGE_SETTINGS) && m_connected.load() && m_imageSettingsAvailable.load() &&
                     (m_rights.load() & RIGHT_EDIT_CONFIGURATION));
    });
    m_commands.OnUpdate(ID_CONNECTION_INFO, [this](CCmdUI& state) {
        state.Enable(m_dialogs.count(ID_CONNECTION_INFO) && m_connected.load());
    });
    // A failed load is not reported here.
    m_commands.On(
        ID_UPDATE_DATA,
        [this] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            RefreshSiteData(false);
            QApplication::restoreOverrideCursor();
        },
        [this](CCmdUI& state) { state.Enable(m_connected.load()); });
    m_commands.On(
        ID_AUTOMATION, [this] { PushFormView(IDD_AUTO_MAIN, false); },
        [this](CCmdUI& state) {
            // The pointer is loaded once, so the null test and the HasAutomation call work on the
            // same system.
            CSystemData* system = m_systemData.load();
            state.Enable(m_connected.load() && !m_live.load() && system && system->HasAutomation(0));
        });
}

void CMainFrame::BuildCameraCommands()
{
    m_commands.On(
        ID_INTERLACE,
        [this] {
            const bool on = !m_interlace.load();
            m_interlace.store(on);
            CRegistry().WriteInterlace(on);
        },
        [this](CCmdUI& state) { state.SetCheck(m_interlace.load()); });
    m_commands.On(
        ID_FLIP_VIDEO,
        [this] {
            const bool on = !m_flipVideo.load();
            m_flipVideo.store(on);
            CRegistry().WriteFlipVideo(on);
        },
        [this](CCmdUI& state) { state.SetCheck(m_flipVideo.load()); });

    const std::pair<unsigned, std::atomic<bool>*> layouts[] = {{ID_SINGLE_CAM, &m_singleAllowed},
                                                               {ID_QUAD_CAM, &m_quadAllowed},
                                                               {ID_NINE_CAM, &m_nineAllowed},
                                                               {ID_TWELVE_CAM, &m_twelveAllowed}};
    // The handlers copy layout and allowed, because the array they come from is gone when this
    // method returns. The copied pointer still refers to a member of the frame.
    for (const auto& [layout, allowed] : layouts)
        m_commands.On(
            layout, [this, mode = layout] { OnDisplayMode(mode); },
            [this, mode = layout, flag = allowed](CCmdUI& state) {
                state.Enable(m_live.load() && flag->load());
                state.SetCheck(m_displayMode.load() == mode);
            });

    m_commands.On(
        ID_CAMERA_COMBO,
        [this] {
            if (ActiveView())
                ShowCameraSelection(m_cameraToolBar->CameraCombo()->currentIndex());
        },
        [this](CCmdUI& state) { state.Enable(m_live.load() && m_cameraComboEnabled.load()); });
}

void CMainFrame::BuildVideoCommands()
{
    for (unsigned command : {ID_MOVIE_FIRST, ID_MOVIE_BACK_MULTI, ID_MOVIE_FORWARD_MULTI, ID_MOVIE_LAST})
        m_commands.On(
            command, [this, command] { PostMovieCommand(command); },
            [this](CCmdUI& state) { state.Enable(m_navigation.load()); });
    for (unsigned command : {ID_MOVIE_BACK, ID_MOVIE_FORWARD, ID_MOVIE_PLAY})
        m_commands.On(
            command, [this, command] { PostMovieCommand(command); },
            [this](CCmdUI& state) { state.Enable(m_stepAndPlay.load()); });

    // Both choices start out with their first entry once the bar is updated.
    const auto firstWhenNone = [this](QComboBox* combo) {
        // This runs at each update, so it leaves an existing choice alone and acts only on a
        // filled combo with nothing selected. An empty one stays at index -1.
        return [this, combo](CCmdUI& state) {
            if (combo->currentIndex() < 0 && combo->count() > 0)
                combo->setCurrentIndex(0);
            state.Enable(m_navigation.load());
        };
    };
    // Choosing a frame count sends nothing; PostMovieCommand reads the combo when the next movie
    // command goes out.
    m_commands.On(
        ID_FRAMES_COMBO, [] {}, firstWhenNone(m_videoToolBar->FramesCombo()));
    m_commands.On(
        ID_PLAY_RATE_COMBO,
        [this] {
            QComboBox* rate = m_videoToolBar->PlayRateCombo();
            PostWindowMessage(ActiveView(), ID_PLAY_RATE_COMBO,
                              static_cast<WPARAM>(static_cast<intptr_t>(ComboData(rate, rate->currentIndex(), 0))), 0);
        },
        firstWhenNone(m_videoToolBar->PlayRateCombo()));
    m_commands.On(
        ID_AUDIO_COMBO, [this] { OnAudioComboClicked(); },
        [this](CCmdUI& state) { state.Enable(m_navigation.load() && m_videoToolBar->AudioCombo()->GetCount() >= 2); });
}

// UpdateCommands touches widgets and so has to run on the interface thread, while the state
// setters below may be called from another one. They store their atomics first, so the update sees
// the new values.
void CMainFrame::UpdateBars()
{
    RunNowOrOnInterfaceThread(this, [this] { m_router->UpdateCommands(); });
}

// The argument is the command the button offers next, not the one just carried out:
// ID_TB_DISCONNECT means a site is connected, ID_TB_CONNECT that none is. Other values are
// ignored.
void CMainFrame::SetConnectedState(unsigned state)
{
    if (state != ID_TB_CONNECT && state != ID_TB_DISCONNECT)
        return;
    const bool connected = state == ID_TB_DISCONNECT;
    {
        // The site is known by its names: the site list form may re-sort,
        // delete or reload the sites while it stays connected.
        std::lock_guard<std::mutex> hold(m_connectedSiteLock);
        m_connectedCustomer.clear();
        m_connectedSiteName.clear();
        const int site = m_siteList.GetCurrentSite();
        // The names are looked up only when connected, so after a disconnect they stay empty. The
        // flag is true only if both lookups succeed, and it is set under the same lock, so a
        // reader holding the lock sees flag and names agree.
        m_hasConnectedSite = connected && m_siteList.GetCustomer(site, m_connectedCustomer) &&
                             m_siteList.GetSite(site, m_connectedSiteName);
    }
    m_connected.store(connected);
    // Every way a site is left (the menu, the auto test, an unattended end,
    // a lost link) comes here, so the status bar says it in one place.
    if (!connected)
        SetConnectionText(LoadQString(IDS_DISCONNECTED));
    RunNowOrOnInterfaceThread(this, [this, connected] {
        if (connected)
            EndConnectionProblem();
        m_mainToolBar->ShowDisconnect(connected);
        if (QWidget* view = ActiveView())
            PostWindowMessage(view, RegisterWindowMessage(kUpdateButtonsMessage), 0, 0);
    });
}

// A zoom of -1 leaves the current zoom as it is. A new one also sets the mark, and the update that
// follows moves the combo to it; without the mark the combo would keep its old entry.
void CMainFrame::SetImageState(bool imageShown, int zoom)
{
    bool changed = Change(m_imageShown, imageShown);
    if (zoom != -1 && Change(m_currentZoom, zoom)) {
        m_syncZoomCombo.store(true);
        changed = true;
    }
    if (changed)
        UpdateBars();
}

void CMainFrame::SetCameraLayoutState(bool live, int cameraCount)
{
    bool changed = Change(m_live, live);
    if (Change(m_cameraCount, cameraCount)) {
        // Each layout is allowed once the cameras no longer fit the next smaller one: 5 cameras
        // allow single, quad and nine but not twelve, and 0 allow none.
        m_singleAllowed.store(cameraCount > 0);
        m_quadAllowed.store(cameraCount > 1);
        m_nineAllowed.store(cameraCount > 4);
        m_twelveAllowed.store(cameraCount > 9);
        changed = true;
    }
    if (changed)
        UpdateBars();
}

void CMainFrame::SetMovieState(bool stepAndPlay, bool navigation)
{
    // Called ahead of the condition so that both flags are stored; with the two calls joined by
    // ||, the second would be skipped whenever the first reported a difference.
    const bool step = Change(m_stepAndPlay, stepAndPlay);
    if (Change(m_navigation, navigation) || step)
        UpdateBars();
}

void CMainFrame::SetImageSettingsAvailable(bool available)
{
    if (Change(m_imageSettingsAvailable, available))
        UpdateBars();
}

void CMainFrame::SetDisplayMode(unsigned mode)
{
    OnDisplayMode(IsMultiCameraMode(mode) ? mode : unsigned(ID_SINGLE_CAM));
}

void CMainFrame::OnDisplayMode(unsigned mode)
{
    m_displayMode.store(mode);
    m_cameraComboEnabled.store(mode == ID_SINGLE_CAM);
    UpdateBars();
}

void CMainFrame::OnDisconnect()
{
    // The state and the site's names are cleared before the view and the site are closed, so code
    // run by those calls already finds the frame disconnected.
    SetConnectedState(ID_TB_CONNECT);
    IMainView* mainView = MainView();
    // The null test is needed: when the active view is no main view the cast gives null, which
    // would equal a missing main view and lead to a call through null.
    if (mainView && dynamic_cast<IMainView*>(ActiveView()) == mainView)
        mainView->Disconnect(true, false);
    // Whatever the view did, no unit stays logged on.
    DisconnectSite();
}

// Moves the combo one entry, +1 towards the end of the list or -1 towards its start, and posts
// that entry's value to the active view. Without a view or a selected entry nothing happens.
void CMainFrame::Step(const SStepCombo& choice, int direction)
{
    QWidget* view = ActiveView();
    const int old = choice.combo->currentIndex();
    if (!view || old < 0)
        return;
    // towards is the flag for going on in this direction, back the one for returning. In a list of
    // four, stepping +1 from index 2 to 3 clears notLast, which disables that button.
    std::atomic<bool>& towards = direction > 0 ? *choice.notLast : *choice.notFirst;
    std::atomic<bool>& back = direction > 0 ? *choice.notFirst : *choice.notLast;
    const int last = choice.combo->count() - 1;
    const int next = old + direction;
    if (next >= 0 && next <= last) {
        const int value = ComboData(choice.combo, next, 0);
        PostWindowMessage(view, choice.message, static_cast<WPARAM>(value), 0);
        choice.current->store(value);
        choice.combo->setCurrentIndex(next);
        if (next == (direction > 0 ? last : 0))
            towards.store(false);
    } else {
        towards.store(false);
    }
    m_router->UpdateCommands();
    // Leaving the first or last entry makes the opposite step possible: +1 from index 0 sets
    // notFirst.
    if (old == (direction > 0 ? 0 : last)) {
        back.store(true);
        m_router->UpdateCommands();
    }
}

// A pick can jump anywhere in the list, so both flags are worked out anew from the index. In a
// list of four, index 0 gives notFirst false and notLast true.
void CMainFrame::OnStepComboChanged(const SStepCombo& choice)
{
    QWidget* view = ActiveView();
    const int index = choice.combo->currentIndex();
    if (!view || index < 0)
        return;
    const int value = ComboData(choice.combo, index, 0);
    PostWindowMessage(view, choice.message, static_cast<WPARAM>(value), 0);
    choice.current->store(value);
    choice.notLast->store(index != choice.combo->count() - 1);
    choice.notFirst->store(index != 0);
    m_router->UpdateCommands();
}

void CMainFrame::SynchroniseCombo(QComboBox* combo, std::atomic<bool>& mark, int current)
{
    // The mark is read and cleared in one step, so a reported value moves the combo once and later
    // updates leave the user's own choice alone.
    if (!mark.exchange(false))
        return;
    // The first entry at or above the value wins: with 50, 100 and 200 in the list, 120 selects
    // 200. When no entry is that large, the selection stays as it was.
    for (int i = 0; i < combo->count(); ++i)
        if (ComboData(combo, i, 0) >= current) {
            combo->setCurrentIndex(i);
            return;
        }
}

void CMainFrame::PostMovieCommand(unsigned command)
{
    QComboBox* rate = m_videoToolBar->PlayRateCombo();
    QComboBox* frames = m_videoToolBar->FramesCombo();
    PostWindowMessage(ActiveView(), command,
                      static_cast<WPARAM>(static_cast<intptr_t>(ComboData(rate, rate->currentIndex(), 0))),
                      ComboData(frames, frames->currentIndex(), 1));
}

// The click comes when the drop-down has closed; one that leaves it open
// changes nothing yet.
void CMainFrame::OnAudioComboClicked()
{
    CCheckComboBox* combo = m_videoToolBar->AudioCombo();
    if (combo->IsDroppedDown())
        return;
    CNumberTable2 channels;
    for (int i = 0; i < combo->GetCount(); ++i) {
        // SetAudioChannels packs unit and channel into the id: 203 is unit 2, channel 3. Entries
        // with an id of 0 or less stand for no channel and are skipped.
        const int id = combo->GetItemId(i);
        if (id > 0)
            SetTableValue2(channels, id / 100, id % 100, combo->GetCheck(i) ? 1 : 0, 0);
    }
    if (IMainView* mainView = MainView())
        mainView->SelectAudioChannels(channels);
}

void CMainFrame::SetAudioChannels(const CStringTable2& names)
{
    CCheckComboBox* combo = m_videoToolBar->AudioCombo();
    combo->ResetContent();
    CVideoToolBar::AddAudioRoot(combo);
    for (size_t unit = 1; unit <= names.size(); ++unit) {
        const CStringList* channels = names[unit - 1].get();
        for (size_t channel = 1; channels && channel <= channels->size(); ++channel) {
            const std::string& name = (*channels)[channel - 1];
            // An unnamed channel is left out but still counted, so the ids of the later ones keep
            // matching their channels. With 100 ids per unit, a channel number has to stay below
            // 100.
            if (!name.empty())
                combo->AddString(FromCore(name), static_cast<int>(100 * unit + channel), 1);
        }
    }
    combo->CheckAll(true);
    m_router->UpdateCommands();
}

void CMainFrame::ShowMainToolBars(bool show)
{
    m_mainToolBar->setVisible(show);
    m_cameraToolBar->setVisible(show);
}

void CMainFrame::ShowVideoToolBar(bool show)
{
    m_videoToolBar->setVisible(show);
}

// ---- the camera choice ------------------------------------------------------

void CMainFrame::GetSelectedCamera(std::string& name) const
{
    std::lock_guard lock(m_cameraLock);
    name = m_selectedCamera;
}

void CMainFrame::ShowCameraSelection(int index)
{
    std::lock_guard lock(m_cameraLock);
    if (index >= 0 && static_cast<size_t>(index) < m_cameraEntries.size())
        m_selectedCamera = m_cameraEntries[static_cast<size_t>(index)];
}

// An unknown name selects the first camera, and only an empty list leaves everything as it is.
// FindAndSelectCamera instead reports a miss and compares the case as well.
void CMainFrame::SelectCamera(const std::string& name)
{
    int index = 0;
    {
        std::lock_guard lock(m_cameraLock);
        const QString wanted = FromCore(name);
        for (size_t i = 0; i < m_cameraEntries.size(); ++i)
            if (QString::compare(FromCore(m_cameraEntries[i]), wanted, Qt::CaseInsensitive) == 0) {
                index = static_cast<int>(i);
                break;
            }
        if (m_cameraEntries.empty())
            return;
        m_selectedCamera = m_cameraEntries[static_cast<size_t>(index)];
    }
    // The lock is released by now, so a handler set off by the index change can enter
    // ShowCameraSelection, which takes the same lock.
    RunNowOrOnInterfaceThread(this, [this, index] { m_cameraToolBar->CameraCombo()->setCurrentIndex(index); });
}

bool CMainFrame::FindAndSelectCamera(const std::string& name)
{
    int index = -1;
    {
        std::lock_guard lock(m_cameraLock);
        for (size_t i = 0; i < m_cameraEntries.size() && index < 0; ++i)
            if (m_cameraEntries[i] == name)
                index = static_cast<int>(i);
        if (index < 0)
            return false;
        m_selectedCamera = name;
    }
    RunNowOrOnInterfaceThread(this, [this, index] { m_cameraToolBar->CameraCombo()->setCurrentIndex(index); });
    return true;
}

// Works on the combo directly and so has to be called on the interface thread, unlike
// SelectCamera. Without a system, or when its list cannot be read, the old entries stay.
bool CMainFrame::FillCameraCombo()
{
    CSystemData* system = m_systemData.load();
    std::vector<std::string> names;
    std::vector<uint32_t> codes;
    if (!system || !system->GetCameraList(names, codes))
        return false;
    QComboBox* combo = m_cameraToolBar->CameraCombo();
    // The position is kept, not the name. If it lies beyond the new list, the first camera is
    // selected.
    const int remembered = combo->currentIndex();
    m_cameraToolBar->SetCameras(names);
    combo->setCurrentIndex(remembered >= 0 && remembered < combo->count() ? remembered : 0);
    std::lock_guard lock(m_cameraLock);
    // Taken from the bar and not from names, because the bar may sort the cameras, and
    // m_cameraEntries has to match the combo index for index.
    m_cameraEntries = m_cameraToolBar->Cameras();
    m_selectedCamera = names.empty() ? std::string() : names.front();
    // With no cameras the index is -1 and the selected name stays empty.
    if (const int selected = combo->currentIndex(); selected >= 0)
        m_selectedCamera = m_cameraEntries[static_cast<size_t>(selected)];
    return true;
}
