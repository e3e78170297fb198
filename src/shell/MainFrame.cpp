/*
 * Runs the main window: it keeps a stack of forms with one view shown at a time, and owns the
 * connection manager and the site model. A push records the form number and the present title,
 * then InstallView logs the user on if needed, shows the view and activates it; a pop brings back
 * the hidden view of the form below. Commands go through a router that asks the shown form, then
 * the frame, then the application. The site objects come into being at the first paint, so code
 * that uses them must accept null before that. Connection state and rights are read atomically,
 * and the connected site's names under a lock.
 */
#include "shell/MainFrame.h"

#include "framework/CommandIds.h"
#include "framework/InterfaceThread.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "protocol/CommandProcessor.h"
#include "shell/EmptyMainView.h"
#include "shell/KVFormView.h"
#include "shell/KelmViewView.h"
#include "shell/MainFrameMessages.h"
#include "shell/MainViewInterface.h"
#include "shell/Password.h"
#include "shell/PasswordList.h"
#include "shell/Preferences.h"
#include "shell/ProgramOptions.h"
#include "site/comms/Comms.h"
#include "site/common/MakeOrNull.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"

#include <QAction>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cstdio>

namespace {

// The identifier travels with the widget as a dynamic property, so any QWidget can be put in the
// stack without a common base class.
constexpr const char* kViewIdProperty = "kvViewId";

// The unit's input and output configuration command.
constexpr uint32_t kIOConfigCommand = 0x5B;

// Names of the frame's registered messages.
constexpr const char* kOnFilePrint = "KelmViewMainFrameOnFilePrint";
constexpr const char* kOnFilePrintPreview = "KelmViewMainFrameOnFilePrintPreview";

// A widget that was never given an identifier yields 0, because an unset property converts to 0.
unsigned ViewId(const QWidget* view)
{
    return view->property(kViewIdProperty).toUInt();
}

void SetViewId(QWidget* view, unsigned id)
{
    view->setProperty(kViewIdProperty, id);
}

// One row of a menu table. The text is read as Latin-1 and its ampersand marks the access key; an
// entry without a shortcut keeps the empty key sequence.
struct SMenuEntry {
    unsigned id; // 0: separator
    const char* text;
    QKeySequence shortcut = {};
};

} // namespace

// The router gets a function and not a fixed list, so the command route follows the view shown at
// the time. m_currentForm starts with a value of its own, which the first view receives as its
// identifier when the first form replaces it.
CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent)
    , m_views(new QStackedWidget(this))
    , m_firstView(new CKelmViewView(m_views))
    , m_router(new CCommandRouter(this, [this] { return Route(); }))
    , m_currentForm(AFX_IDW_PANE_FIRST_REPLACED)
    , m_displayMode(ID_SINGLE_CAM)
{
    setObjectName("mainFrame");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_views);
    // The view on show carries AFX_IDW_PANE_FIRST, and hidden views carry their form number;
    // InstallView swaps these at each change.
    SetViewId(m_firstView, AFX_IDW_PANE_FIRST);
    m_views->addWidget(m_firstView);

    BuildCommands();
    BuildMenus();
    ReadSettings();
    BuildToolBars();
    BuildStatusBar();
    // Update handlers reach the tool bar and the status bar, so the periodic update starts after
    // both are built.
    m_router->StartPeriodicUpdate(250);
    // The camera list is filled again after each successful load of the site data.
    connect(this, &CMainFrame::SiteDataRefreshed, this, [this] { FillCameraCombo(); });

    // A missing or unreadable site list leaves it empty; the site list form
    // reports problems when the operator works with it. The log-on reports
    // a user list that cannot be used.
    m_siteList.Load();
    m_users.Load();
    for (const char* name : {kCreateProgressBarMessage, kDestroyProgressBarMessage, kUpdateButtonsMessage, kOnFilePrint,
                             kOnFilePrintPreview})
        RegisterWindowMessage(name);
    UpdateTitle();
}

// The views go first, while everything they use is still here: the main
// view stops its workers and disconnects the site. Then the site model:
// disconnecting its units still reaches the connection manager's
// relay-service client.
CMainFrame::~CMainFrame()
{
    // Counts down because taking a widget out shifts the indexes of those after it; upwards, every
    // second view would be skipped. removeWidget does not delete, hence the explicit delete.
    for (int i = m_views->count() - 1; i >= 0; --i) {
        QWidget* view = m_views->widget(i);
        if (view == m_firstView)
            continue;
        m_views->removeWidget(view);
        delete view;
    }
    // The main view was among the views just deleted, so the pointer to it is dropped before
    // anything else can use it.
    SetMainView(nullptr);
    // The exchange leaves null behind before the delete, so a later load finds no object instead
    // of a dead one.
    delete m_systemData.exchange(nullptr);
    delete m_comms.exchange(nullptr);
}

// The first paint creates the site objects; from then on m_comms is set and the test costs one
// atomic read.
void CMainFrame::paintEvent(QPaintEvent* event)
{
    if (!m_comms.load())
        CreateSiteObjects();
    QMainWindow::paintEvent(event);
}

// Builds both objects completely before publishing them in the atomic pointers, so a reader gets
// either null or an object already wired up. Until release the unique pointers own them and clean
// up if an exception is thrown.
void CMainFrame::CreateSiteObjects()
{
    auto comms = std::make_unique<CComms>(&m_siteList);
    // Options given before the first paint arrive here; SetCommandLineOptions passes on later ones
    // itself.
    comms->SetCommandLineOptions(m_connection, m_reconnectTime);
    // Without a site model the connection manager is still kept.
    if (std::unique_ptr<CSystemData> system = MakeOrNull<CSystemData>()) {
        // The model keeps working with the connection manager, which is why the destructor deletes
        // the model first.
        system->SetComms(comms.get());
        m_systemData.store(system.release());
    }
    // Stored last because paintEvent takes a set m_comms as the sign that creation is finished.
    m_comms.store(comms.release());
}

// True also means there was nothing to do: no site model yet, or no connection and force not
// given. False is returned only when the load itself failed.
bool CMainFrame::RefreshSiteData(bool force)
{
    CSystemData* system = m_systemData.load();
    if ((!m_connected.load() && !force) || !system)
        return true;
    // Reset before the load, so a failed load leaves the I/O status marked as unknown and not as
    // the previous site had it.
    m_unitKnowsIOStatus.store(false);
    if (!system->LoadAll())
        return false;
    // The load asked the unit for the command's version; this reads it back.
    CCommandProcessor* unit = system->GetCommandProcessor(0);
    m_unitKnowsIOStatus.store(unit && unit->GetCommandVersion(kIOConfigCommand) > 0);
    // The signal's receivers touch widgets, such as the camera list, so it is emitted on the
    // interface thread whatever thread loaded the data.
    RunOnInterfaceThread(this, [this] { emit SiteDataRefreshed(); });
    return true;
}

// The order matters: listeners hear of it while the site is still connected, then the units are
// disconnected, and the connection beneath them goes last. Before the first paint both pointers
// are null and only the signal is sent.
void CMainFrame::DisconnectSite()
{
    emit SiteDisconnecting();
    if (CSystemData* system = m_systemData.load())
        system->DisconnectAll();
    if (CComms* comms = m_comms.load())
        comms->Disconnect();
}

// Both names are filled in even when the result is false, so a caller must check the result before
// using them.
bool CMainFrame::GetConnectedSite(std::string& customer, std::string& site) const
{
    // One lock covers both copies, so a rename on another thread cannot give the customer of one
    // site with the name of another.
    std::lock_guard<std::mutex> hold(m_connectedSiteLock);
    customer = m_connectedCustomer;
    site = m_connectedSiteName;
    return m_hasConnectedSite && m_connected.load();
}

// Changes the names only; whether a site is connected stays as it was.
void CMainFrame::RenameConnectedSite(const std::string& customer, const std::string& site)
{
    std::lock_guard<std::mutex> hold(m_connectedSiteLock);
    m_connectedCustomer = customer;
    m_connectedSiteName = site;
}

// Does nothing without a connected site. The names are copied out first, so the lock is already
// released when the site list is searched.
void CMainFrame::RestoreConnectedSite()
{
    std::string customer, site;
    if (GetConnectedSite(customer, site))
        m_siteList.FindSite(customer, site);
}

void CMainFrame::ReadSettings()
{
    CRegistry registry;
    // Each variable is given a start value before its read, so a read that leaves it alone yields
    // interlace on, flip off and sizes of 0.
    bool interlace = true;
    registry.ReadInterlace(interlace);
    m_interlace.store(interlace);
    bool flip = false;
    registry.ReadFlipVideo(flip);
    m_flipVideo.store(flip);
    int local = 0, download = 0, textSize = 0, textWidth = 0;
    registry.ReadHistorySizes(local, download);
    registry.ReadMinimumTextSize(textSize);
    registry.ReadMinimumTextWindowWidth(textWidth);
    SetHistorySizes(local, download);
    SetMinimumTextSize(textSize);
    SetMinimumTextWindowWidth(textWidth);
}

// The order is the precedence: the form shown, then the frame, then the application. The route is
// built anew on each call and holds plain pointers into the form, so it must not be kept beyond a
// change of view.
std::vector<const CCommandMap*> CMainFrame::Route() const
{
    std::vector<const CCommandMap*> route;
    if (auto* form = qobject_cast<CKVFormView*>(ActiveView()))
        route.push_back(&form->Commands());
    route.push_back(&m_commands);
    if (m_appCommands)
        route.push_back(m_appCommands);
    return route;
}

// The handlers look up the view or the bars when they run, not when they are registered here, so
// they can be set up before any form or tool bar exists.
void CMainFrame::BuildCommands()
{
    // Print and Save need a form that says it can; other views never can.
    const auto printable = [this](CCmdUI& state) {
        auto* form = qobject_cast<CKVFormView*>(ActiveView());
        state.Enable(form && form->CanPrint());
    };
    const auto savable = [this](CCmdUI& state) {
        auto* form = qobject_cast<CKVFormView*>(ActiveView());
        state.Enable(form && form->CanSave());
    };
    // The frame does not print by itself: it posts a registered message to the shown view. The
    // message is found by name, so frame and view need to agree only on the text.
    m_commands.On(
        ID_FILE_PRINT, [this] { PostWindowMessage(ActiveView(), RegisterWindowMessage(kOnFilePrint), 0, 0); },
        printable);
    m_commands.On(
        ID_FILE_PRINT_PREVIEW,
        [this] { PostWindowMessage(ActiveView(), RegisterWindowMessage(kOnFilePrintPreview), 0, 0); }, printable);
    // Only the enabling is decided here; the frame registers no handler of its own for saving.
    m_commands.OnUpdate(ID_FILE_SAVE, savable);
    m_commands.OnUpdate(ID_FILE_SAVE_AS, savable);
    m_commands.On(ID_APP_EXIT, [this] { close(); });
    m_commands.On(ID_PREFERENCES, [this] {
        CPreferences preferences(*this);
        preferences.DoModal();
    });
    // isHidden tells whether the bar itself was hidden, regardless of whether the frame is on the
    // screen. A hidden bar gives true, which setVisible turns into showing it.
    m_commands.On(
        ID_VIEW_TOOLBAR, [this] { m_standardToolBar->setVisible(m_standardToolBar->isHidden()); },
        [this](CCmdUI& state) { state.SetCheck(!m_standardToolBar->isHidden()); });
    m_commands.On(
        ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](CCmdUI& state) { state.SetCheck(statusBar()->isVisible()); });
}

// Each menu comes from a table whose entries are bound by command number, so state and handling
// come from the command maps. A new entry needs a table row and a handler in one of the maps on
// the route.
void CMainFrame::BuildMenus()
{
    const auto addMenu = [this](const QString& title, const std::vector<SMenuEntry>& entries) {
        QMenu* menu = menuBar()->addMenu(title);
        m_router->WatchMenu(menu);
        for (const SMenuEntry& entry : entries) {
            // Id 0 marks a separator, so it cannot serve as a command number in these tables.
            if (entry.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromLatin1(entry.text));
            action->setShortcut(entry.shortcut);
            // The name is "command" followed by the number; the View menu's handler finds the
            // police item through it, so a change here must be made there too.
            action->setObjectName(QStringLiteral("command%1").arg(entry.id));
            m_router->Bind(action, entry.id);
        }
        return menu;
    };
    QMenu* fileMenu = addMenu(tr("&File"), {
                                               {ID_FILE_OPEN, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O)},
                                               {ID_FILE_SAVE, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
                                               {ID_FILE_SAVE_AS, "Save &As..."},
                                               {ID_FILE_SAVE_AVI, "Save AVI &File..."},
                                               {0, ""},
                                               {ID_FILE_PRINT, "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P)},
                                               {ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
                                               {ID_FILE_PRINT_SETUP, "P&rint Setup..."},
                                               {0, ""},
                                               {ID_PREFERENCES, "Pr&eferences"},
                                               {0, ""},
                                               {ID_FILE_MRU_FIRST, "Recent File"},
                                               {0, ""},
                                               {ID_APP_EXIT, "E&xit"},
                                           });
    // Called once the table's entries are in the menu, among them the one for ID_FILE_MRU_FIRST.
    BuildRecentFileMenu(fileMenu);
    addMenu(tr("&Action"), {
                               {ID_EDIT_SITE_LIST, "&Edit Site List"},
                               {ID_EDIT_USER_LIST, "Edit &User List"},
                               {0, ""},
                               {ID_CONNECT, "&Connect"},
                               {ID_DISCONNECT, "&Disconnect"},
                               {0, ""},
                               {ID_EDIT_SITE_CONFIG, "Edit &Site Config"},
                               {ID_AUTO_TEST, "&Auto Test"},
                               {ID_RESET_SYSTEM, "&Reset System"},
                           });
    QMenu* viewMenu = addMenu(tr("&View"), {
                                               {ID_LIVE_IMAGES, "&Live Images"},
                                               {ID_HISTORY_IMAGES, "&History Images"},
                                               {ID_SAVE_HISTORY_IMAGES, "&Save History Images"},
                                               {ID_SAVE_POLICE_FILES, "Save &Police Files"},
                                               {0, ""},
                                               {ID_VIEW_TOOLBAR, "&Toolbar"},
                                               {ID_VIEW_STATUS_BAR, "&Status Bar"},
                                               {0, ""},
                                               {ID_IO_STATUS, "&I/O Status"},
                                               {ID_INPUT_HISTORY, "I&nput History"},
                                           });
    // Police downloads are not offered to the operator: the list forms and
    // the main view take the item off the menu, so only forms without a
    // handler show it, disabled.
    connect(viewMenu, &QMenu::aboutToShow, this, [this] {
        // Decided each time the menu opens, because m_currentForm changes with every view
        // installed while the item stays the same object.
        if (auto* police = findChild<QAction*>(QStringLiteral("command%1").arg(ID_SAVE_POLICE_FILES)))
            police->setVisible(m_currentForm != IDD_SITE_LIST && m_currentForm != IDD_PASSWORD_LIST &&
                               m_currentForm != IDD_MAIN_VIEW);
    });
    addMenu(tr("&Tools"), {{ID_SYSTEM_VERSION, "System &Version"}});
    addMenu(tr("&Help"), {
                             {ID_HELP_FINDER, "&Help Topics"},
                             {0, ""},
                             {ID_SET_INTERNET_DIAL, "Set Internet &Dial"},
                             {ID_SPECIAL_FUNCTION, "Special Function"},
                             {0, ""},
                             {ID_APP_ABOUT, "&About KelmView..."},
                         });

    // Keys that no menu entry carries.
    const std::vector<std::pair<unsigned, QKeySequence>> keys = {
        {ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ID_EDIT_UNDO, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {ID_EDIT_UNDO, QKeySequence(Qt::ALT | Qt::Key_Backspace)},
        {ID_EDIT_CUT, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {ID_EDIT_CUT, QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
        {ID_EDIT_COPY, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {ID_EDIT_COPY, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {ID_EDIT_PASTE, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {ID_EDIT_PASTE, QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
        {ID_NEXT_PANE, QKeySequence(Qt::Key_F6)},
        {ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {ID_CONTEXT_HELP, QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {ID_HELP, QKeySequence(Qt::Key_F1)},
    };
    // Each key gets an action on the frame itself, since a shortcut works only for an action that
    // belongs to a widget. Two keys may share a command, as both undo keys do. The "key" prefix
    // keeps these names apart from the menu items' "command" names.
    for (const auto& [id, key] : keys) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setObjectName(QStringLiteral("key%1").arg(id));
        addAction(action);
        m_router->Bind(action, id);
    }
}

// Null stands for "no form yet": the first view is never handed out, and the casts in the callers
// turn null into null.
QWidget* CMainFrame::ActiveView() const
{
    QWidget* view = m_views->currentWidget();
    return view == m_firstView ? nullptr : view;
}

// Finds hidden views by form number. The shown view answers to AFX_IDW_PANE_FIRST instead, so
// asking for the form on show finds nothing.
QWidget* CMainFrame::FindView(unsigned identifier) const
{
    for (int i = 0; i < m_views->count(); ++i)
        if (ViewId(m_views->widget(i)) == identifier)
            return m_views->widget(i);
    return nullptr;
}

void CMainFrame::UpdateTitle()
{
    setWindowTitle(m_titleFormat ? m_titleFormat(QString()) : LoadQString(IDS_APP_NAME));
}

// The frame takes over the view, which InstallView may delete. The title stored is the one showing
// before the push, so the two stacks stay equally long and each title belongs to the form below
// its entry.
QWidget* CMainFrame::PushView(CKVFormView* view, unsigned form, bool deleteCurrent)
{
    m_formStack.push_back(form);
    m_titleStack.push_back(windowTitle());
    return InstallView(view, form, deleteCurrent);
}

QWidget* CMainFrame::PushFormView(unsigned form, bool deleteCurrent)
{
    // Checked before the stacks grow, so a refused form leaves nothing behind that a later pop
    // would have to undo.
    if (!MayOpenForm(form))
        return nullptr;
    m_formStack.push_back(form);
    m_titleStack.push_back(windowTitle());
    return CreateFormView(form, deleteCurrent);
}

// The user list is only for a user with the right to edit it, the
// configuration editor for one with the right to edit the configuration,
// whatever asks for them.
bool CMainFrame::MayOpenForm(unsigned form) const
{
    // With rights of 0 the user list and the configuration editor are refused, while other forms
    // open. Each of the two needs only its own bit.
    const uint32_t rights = m_rights.load();
    return (form != IDD_PASSWORD_LIST || (rights & RIGHT_EDIT_USER_LIST) != 0) &&
           (form != IDD_CONFIG_MAIN || (rights & RIGHT_EDIT_CONFIGURATION) != 0);
}

QWidget* CMainFrame::CreateFormView(unsigned form, bool deleteCurrent)
{
    // Checked here as well, for callers that come to this method without PushFormView.
    if (!MayOpenForm(form))
        return nullptr;
    CKVFormView* view = nullptr;
    if (form == IDD_PASSWORD_LIST)
        view = new CPasswordList(*this);
    else if (m_formFactory)
        view = m_formFactory(form);
    // A form that neither the frame nor the factory can build still gets an empty view, so
    // InstallView has something to show for each form number.
    if (!view)
        view = new CEmptyMainView;
    // Registered before the install, because InstallView may start the unattended session on
    // MainView() straight away.
    if (auto* mainView = dynamic_cast<IMainView*>(view))
        SetMainView(mainView);
    return InstallView(view, form, deleteCurrent);
}

// Goes back up to count forms, and the lowest form always stays: with three forms on the stack, a
// count of 5 pops two. The result is the view installed last, or null when nothing was popped.
QWidget* CMainFrame::PopViews(bool deleteCurrent, int count)
{
    QWidget* installed = nullptr;
    for (int i = 0; i < count && m_formStack.size() > 1; ++i) {
        m_formStack.pop_back();
        // Each step installs the form below completely, so the views passed on the way are
        // activated too. The null view means that only a view still hidden in the stack can be
        // shown.
        installed = InstallView(nullptr, m_formStack.back(), deleteCurrent);
        // Set after InstallView, which puts the plain program title in place and would otherwise
        // overwrite the restored one.
        const QString title = m_titleStack.back();
        m_titleStack.pop_back();
        setWindowTitle(m_titleFormat ? m_titleFormat(title) : title);
    }
    return installed;
}

// Shows the form's hidden view if there is one, else the view passed in, and returns the view now
// shown; with neither it returns null and the old view stays. All pushes and pops end here, so
// this is also where the first one brings up the log-on.
QWidget* CMainFrame::InstallView(CKVFormView* view, unsigned form, bool deleteCurrent)
{
    // A failed log-on does not stop here: the view is still installed, and the test near the end
    // closes the frame.
    if (!m_loggedOn)
        RunLogOn();

    // Read before the switch below, which makes another widget current.
    QWidget* replaced = m_views->currentWidget();
    QWidget* installed = FindView(form);
    if (installed) {
        if (view && view != installed) {
            // A second view for a form that already has a hidden one is thrown away. If it had
            // been registered as the main view, the registration moves to the kept one first, so
            // it does not point to the deleted view.
            if (dynamic_cast<IMainView*>(view) == MainView())
                SetMainView(dynamic_cast<IMainView*>(installed));
            delete view;
        }
    } else if (view) {
        // The document is set and the widget is in the stack before the first update, so that
        // update can rely on both. Adding it also makes the stack its parent.
        view->SetDocument(&m_document);
        m_views->addWidget(view);
        view->OnInitialUpdate();
        installed = view;
    } else {
        // Popping requires the hidden view of the form below.
        return nullptr;
    }

    // Runs once, when the main view first appears after a log-on with the command line's user.
    // Clearing the flag keeps a later return to the main view from starting the session again.
    if (m_loggedOn && m_commandLineLogOn && form == IDD_MAIN_VIEW) {
        m_commandLineLogOn = false;
        // No screen tells an unattended session what its site list lacks.
        if (!m_customer.empty() && !m_siteList.GetLoadProblem().empty())
            std::fprintf(stderr, "%s\n", m_siteList.GetLoadProblem().c_str());
        if (IMainView* mainView = MainView())
            mainView->StartUnattendedSession(m_customer, m_site, m_camera, m_view, m_save, m_reconnect, m_histStart,
                                             m_histEnd);
    }

    m_views->setCurrentWidget(installed);
    // m_currentForm still names the old form here, so this must come before it is changed. Going
    // from the main view to the user list, the main view gets IDD_MAIN_VIEW, by which a pop finds
    // it again, and the list gets AFX_IDW_PANE_FIRST.
    if (replaced && replaced != installed) {
        SetViewId(replaced, m_currentForm);
        SetViewId(installed, AFX_IDW_PANE_FIRST);
    }
    m_currentForm = form;

    if (deleteCurrent && replaced && replaced != installed && replaced != m_firstView) {
        // Taken out of the stack at once so FindView can no longer return it, although the object
        // lives on until the event loop deletes it.
        m_views->removeWidget(replaced);
        if (dynamic_cast<IMainView*>(replaced) == MainView())
            SetMainView(nullptr);
        // The view may be running the handler that popped it.
        replaced->deleteLater();
    }

    UpdateTitle();
    m_router->UpdateCommands();
    // Nobody is logged on, so the frame closes and the view is not activated; the pointer returned
    // is still that of the installed view.
    if (!m_loggedOn) {
        close();
        return installed;
    }
    // Comes last, when the view is current and title and commands are up to date, so a form may
    // itself push or pop from here.
    if (auto* active = qobject_cast<CKVFormView*>(installed))
        active->OnActivateView();
    return installed;
}

// Reports success only through m_loggedOn; each early return leaves it false, and InstallView then
// closes the frame.
void CMainFrame::RunLogOn()
{
    // Only a new installation, which has no user list yet, makes a first
    // user: a list that is there but cannot be used is left for the
    // operator to mend or restore, and nobody logs on meanwhile.
    switch (m_users.GetLoadState()) {
    case CPasswordListData::LoadState::Missing:
        m_loggedOn = LogOnFirstUser();
        return;
    case CPasswordListData::LoadState::Unusable:
        RefuseLogOn(tr("The user list %1 cannot be used: %2.")
                        .arg(QString::fromStdString(CPasswordListData::FilePath()),
                             QString::fromStdString(m_users.LoadProblem())));
        return;
    case CPasswordListData::LoadState::Loaded:
        // A list that loads but is empty does not count as a new installation, so no first user is
        // offered for it.
        if (m_users.GetCount() == 0) {
            RefuseLogOn(
                tr("The user list %1 holds no user.").arg(QString::fromStdString(CPasswordListData::FilePath())));
            return;
        }
        break;
    }
    // After a wrong password the name typed stays: only the password is
    // asked again.
    QString typedName;
    // Three attempts in all, and one with the command line's user counts: if that is wrong, the
    // dialog gets two more tries.
    for (int attempt = 1; !m_loggedOn; ++attempt) {
        UpdateTitle();
        std::string name;
        std::string password;
        if (m_user.empty()) {
            CPassword dialog(this);
            dialog.SetUserName(typedName);
            // Cancel ends the log-on at once, whatever attempts remain.
            if (dialog.exec() != QDialog::Accepted)
                return;
            typedName = dialog.UserName();
            name = ToCore(typedName);
            password = ToCore(dialog.PasswordText());
        } else {
            name = m_user;
            password = m_password;
            // Cleared as soon as they are taken, so a wrong name from the command line is tried
            // once and the next round opens the dialog.
            m_user.clear();
            m_password.clear();
            m_commandLineLogOn = true;
        }
        uint32_t rights = 0;
        if (m_users.CheckUser(name, password, rights)) {
            m_rights.store(rights);
            m_loggedOn = true;
            return;
        }
        // Withdrawn after a failure, so a user who then logs on by hand does not set off the
        // unattended session.
        m_commandLineLogOn = false;
        // The third failure returns without the message box, as there is no further try to prepare
        // for.
        if (attempt == 3)
            return;
        ShowMessageBox(this, IDS_INCORRECT_USER, IDS_INCORRECT_USER_CAPTION, MessageButtons::Ok, MessageIcon::Warning);
    }
}

void CMainFrame::RefuseLogOn(const QString& problem)
{
    UpdateTitle();
    // The command line's user is dropped as well, so it cannot be used if the log-on runs again.
    m_user.clear();
    m_password.clear();
    ShowMessageBox(this,
                   problem + tr("\nNobody can log on until the file is mended or restored from a copy; "
                                "it is left as it is."),
                   QString(), MessageButtons::Ok, MessageIcon::Error);
}

// A new installation has no users: the first log-on creates the first user,
// with every right, so that somebody can log on and add the others.
bool CMainFrame::LogOnFirstUser()
{
    UpdateTitle();
    // A name and password from the command line do not become the first user; they must be entered
    // in the dialog.
    m_user.clear();
    m_password.clear();
    CPassword dialog(this, true);
    if (dialog.exec() != QDialog::Accepted) {
        ShowMessageBox(this,
                       tr("KelmView cannot be used without a user. The program ends now; start it again to "
                          "create the first user."),
                       QString(), MessageButtons::Ok, MessageIcon::Information);
        return false;
    }
    // The setters name no user, so they must follow AddUser directly, and Save comes after all of
    // them.
    m_users.AddUser();
    m_users.SetUserName(ToCore(dialog.UserName()));
    m_users.SetPassword(ToCore(dialog.PasswordText()));
    m_users.SetRights(RIGHT_ALL);
    // A failed write only brings a warning: the user is in the list in memory and the log-on still
    // counts.
    if (!m_users.Save())
        ShowMessageBox(this,
                       tr("The user list could not be written to %1.\nThe new user can log on until the program ends.")
                           .arg(QString::fromStdString(CPasswordListData::FilePath())),
                       QString(), MessageButtons::Ok, MessageIcon::Warning);
    m_rights.store(RIGHT_ALL);
    return true;
}

// Keeps the texts as given; each is used where it is needed. User and password are read at the
// first log-on and the session's values when the main view first appears, so they must be set
// before the first form is pushed.
void CMainFrame::SetCommandLineOptions(const std::string& user, const std::string& password,
                                       const std::string& customer, const std::string& site, const std::string& camera,
                                       const std::string& view, const std::string& save, const std::string& reconnect,
                                       const std::string& connection, const std::string& reconnectTime,
                                       const std::string& maxConnTime, const std::string& histStart,
                                       const std::string& histEnd, const std::string& limitCamView)
{
    m_user = user;
    m_password = password;
    m_customer = customer;
    m_site = site;
    m_camera = camera;
    m_view = view;
    m_save = save;
    m_reconnect = reconnect;
    m_connection = connection;
    m_reconnectTime = reconnectTime;
    m_maxConnTime = maxConnTime;
    m_histStart = histStart;
    m_histEnd = histEnd;
    m_limitCamView = limitCamView;
    // Before the first paint there is no connection manager; CreateSiteObjects then hands it the
    // stored values.
    if (CComms* comms = m_comms.load())
        comms->SetCommandLineOptions(m_connection, m_reconnectTime);
}

// An empty connection option gives "Linux"; any other text is returned unchanged.
std::string CMainFrame::GetDialUpEntryName() const
{
    return m_connection.empty() ? std::string("Linux") : m_connection;
}

// Turns the option texts into numbers once, so GetImageSaveOptions only copies. Only the JPEG
// quality is bounded here: 150 becomes 100 and -5 becomes 0.
void CMainFrame::SetImageSaveOptions(const std::string& cropLeft, const std::string& cropRight,
                                     const std::string& cropTop, const std::string& cropBottom,
                                     const std::string& scale, const std::string& thumb, const std::string& prename,
                                     const std::string& saveCT, const std::string& jpegQuality)
{
    m_cropLeft = OptionNumber(cropLeft);
    m_cropRight = OptionNumber(cropRight);
    m_cropTop = OptionNumber(cropTop);
    m_cropBottom = OptionNumber(cropBottom);
    OptionSize(scale, m_scaleWidth, m_scaleHeight);
    OptionSize(thumb, m_thumbWidth, m_thumbHeight);
    m_prename = prename;
    m_saveCT = saveCT;
    m_jpegQuality = std::clamp(OptionNumber(jpegQuality), 0, 100);
}

// Overwrites every argument passed. Eight of the outputs are plain int references in a row, so a
// swapped pair at a call compiles without complaint; keep to the order of the declaration.
void CMainFrame::GetImageSaveOptions(int& cropLeft, int& cropRight, int& cropTop, int& cropBottom, int& scaleWidth,
                                     int& scaleHeight, int& thumbWidth, int& thumbHeight, std::string& prename,
                                     std::string& saveCT, int& jpegQuality) const
{
    cropLeft = m_cropLeft;
    cropRight = m_cropRight;
    cropTop = m_cropTop;
    cropBottom = m_cropBottom;
    scaleWidth = m_scaleWidth;
    scaleHeight = m_scaleHeight;
    thumbWidth = m_thumbWidth;
    thumbHeight = m_thumbHeight;
    prename = m_prename;
    saveCT = m_saveCT;
    jpegQuality = m_jpegQuality;
}

// Replaces the four values together, including with empty ones, and does not connect to anything.
void CMainFrame::SetFtpOptions(const std::vector<std::string>& addresses, const std::string& folder,
                               const std::string& user, const std::string& password)
{
    m_ftpAddresses = addresses;
    m_ftpFolder = folder;
    m_ftpUser = user;
    m_ftpPassword = password;
}

void CMainFrame::GetFtpOptions(std::vector<std::string>& addresses, std::string& folder, std::string& user,
                               std::string& password) const
{
    addresses = m_ftpAddresses;
    folder = m_ftpFolder;
    user = m_ftpUser;
    password = m_ftpPassword;
}

// The text is converted on each call, so a value set later by SetCommandLineOptions takes effect
// at the next one.
int CMainFrame::GetLimitCamView() const
{
    return OptionNumber(m_limitCamView);
}
