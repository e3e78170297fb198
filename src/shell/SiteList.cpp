/*
 * Runs the form that lists the stored sites, in one of three modes: editing the list, choosing a
 * site to connect, or marking sites for the auto test. The mode setters must run before
 * OnInitialUpdate, which picks buttons by mode and fills the customer boxes; the columns and rows
 * follow after the first paint, through a queued call. Rows and sites are tied together by
 * m_rowSites, and m_currentSite (below zero for none) is what the buttons, the menu and
 * UpdateControls work from. The site list itself is the frame's, so changes made here act on the
 * shared list at once, and m_listModified remembers that they are not yet in the file. A connect
 * pushes a connecting view over this one, while OK and Cancel end in Leave, which restores the
 * frame and takes the form off.
 */
#include "shell/SiteList.h"
#include "controls/ControlBitmaps.h"

#include "controls/CheckList.h"
#include "controls/TumbixListCtrl.h"
#include "framework/CommandIds.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "platform/AppLog.h"
#include "platform/DateTime.h"
#include "platform/NoCase.h"
#include "shell/Connecting.h"
#include "shell/FrameServices.h"
#include "shell/MainViewInterface.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr int kSystemsListId = 1319;
constexpr unsigned kAutomaticTimer = 2;
constexpr unsigned kAutomaticDelay = 50;
// The name is registered to get the message's number, so the receiving window has to register
// exactly the same text.
constexpr const char* kAutoTestMessage = "KelmViewMainViewAutoTest";

QPushButton* Button(const char* text, QWidget* parent)
{
    return new QPushButton(QString::fromLatin1(text), parent);
}

QLabel* Label(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromLatin1(text), parent);
}

} // namespace

// The controls are children of the form, which deletes them with itself. The site list is held by
// address, not copied, so every edit reaches the list the frame uses.
CSiteList::CSiteList(IFrameServices& frame, QWidget* parent)
    : CKVFormView(IDD_SITE_LIST, parent)
    , m_frame(frame)
    , m_filterLabel(Label("Customer:", this))
    , m_filter(new QComboBox(this))
    , m_list(new CTumbixListCtrl(this))
    , m_customer(new QComboBox(this))
    , m_site(new QLineEdit(this))
    , m_address(new QPlainTextEdit(this))
    , m_phone(new QLineEdit(this))
    , m_fax(new QLineEdit(this))
    , m_contact(new QLineEdit(this))
    , m_connectionType(new QComboBox(this))
    , m_systemPhoneLabel(Label("System Phone:", this))
    , m_systemPhone(new QLineEdit(this))
    , m_relayCustomerLabel(Label("Pellorin Cust:", this))
    , m_relayCustomer(new QLineEdit(this))
    , m_relaySiteLabel(Label("Pellorin Site:", this))
    , m_relaySite(new QLineEdit(this))
    , m_userNameLabel(Label("User Name:", this))
    , m_userName(new QLineEdit(this))
    , m_passwordLabel(Label("Password:", this))
    , m_password(new QLineEdit(this))
    , m_systemsLabel(Label("Systems:", this))
    , m_systems(new CCheckList)
    , m_newUnit(Button("New", this))
    , m_deleteUnit(Button("Del", this))
    , m_modifyUnit(Button("Mod", this))
    , m_up(Button("Up", this))
    , m_down(Button("Dn", this))
    , m_newSite(Button("New Site", this))
    , m_editSite(Button("Edit Site", this))
    , m_deleteSite(Button("Delete Site", this))
    , m_saveSite(Button("Save Site", this))
    , m_selectAll(Button("Select All", this))
    , m_deselectAll(Button("Deselect All", this))
    , m_setTime(new QCheckBox(QStringLiteral("Set Time From PC"), this))
    , m_testImageTime(new QCheckBox(QStringLiteral("Test Image Time:"), this))
    , m_timeField(new QTimeEdit(this))
    , m_ok(Button("OK", this))
    , m_cancel(Button("Cancel", this))
    , m_connect(Button("Connect", this))
    , m_timers(new CWindowTimers(this, [this](unsigned id) { OnTimer(id); }))
    , m_siteList(&frame.SiteList())
{
    // The check list is constructed without a parent and joins the form only here, so this must
    // come before BuildLayout places it.
    m_systems->Create(QRect(), this, kSystemsListId, IDB_CHECK, IDB_UNCHECK, IDB_MIDDLE_CHECK,
                      palette().color(QPalette::Window));
    // Has to come before ConnectHandlers: a combo box has no line edit until it is editable, and
    // the handlers connect to that line edit.
    m_customer->setEditable(true);
    // Without this, Return in the box would add the typed text as a new entry, out of the order
    // AddSorted keeps.
    m_customer->setInsertPolicy(QComboBox::NoInsert);
    m_password->setEchoMode(QLineEdit::Password);
    // Tab moves on to the next field instead of putting a tab character into the address.
    m_address->setTabChangesFocus(true);
    m_timeField->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_timeField->setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
    m_list->SetShowSelectionAlways(true);
    BuildLayout();
    ConnectHandlers();
}

CSiteList::~CSiteList() = default;

// The window is told by OnOK when the user has accepted the choice; with a null window nothing is
// posted.
void CSiteList::SetAutoTestMode(bool autoTest, QObject* autoTestWindow)
{
    m_autoTestMode = autoTest;
    m_autoTestWindow = autoTestWindow;
}

// Only notes what to connect. OnActivateView then starts a timer, and OnTimer looks the site up by
// these names and pushes the connection. Auto test mode is switched off because it would otherwise
// win over connect mode in the choice of buttons and columns.
void CSiteList::SetAutoConnect(const std::string& customer, const std::string& site, bool reconnect, bool unattended)
{
    m_connectMode = true;
    m_autoConnectPending = true;
    m_autoTestMode = false;
    m_autoCustomer = customer;
    m_autoSite = site;
    m_reconnect = reconnect;
    m_unattended = unattended;
}

// Each label shares a grid row with its field, so when UpdateControls hides both, the row closes
// up and the rows below move up. A label that is hidden by type therefore needs a member of its
// own; the others are made in place.
void CSiteList::BuildLayout()
{
    // Site editor: the site's own fields on the left, its connection on the
    // right; the connection's rows hide with the connection type.
    auto* left = new QGridLayout;
    left->addWidget(Label("Customer:", this), 0, 0);
    left->addWidget(m_customer, 0, 1);
    left->addWidget(Label("Site:", this), 1, 0);
    left->addWidget(m_site, 1, 1);
    left->addWidget(Label("Address:", this), 2, 0, Qt::AlignTop);
    left->addWidget(m_address, 2, 1);
    left->addWidget(Label("Contact Phone:", this), 3, 0);
    left->addWidget(m_phone, 3, 1);
    left->addWidget(Label("Contact Fax:", this), 4, 0);
    left->addWidget(m_fax, 4, 1);
    left->addWidget(Label("Contact Name:", this), 5, 0);
    left->addWidget(m_contact, 5, 1);
    // The address row takes the spare height, so the single-line fields keep theirs.
    left->setRowStretch(2, 1);
    m_address->setMinimumHeight(48);

    auto* right = new QGridLayout;
    right->addWidget(Label("Connection:", this), 0, 0);
    right->addWidget(m_connectionType, 0, 1);
    right->addWidget(m_systemPhoneLabel, 1, 0);
    right->addWidget(m_systemPhone, 1, 1);
    right->addWidget(m_userNameLabel, 2, 0);
    right->addWidget(m_userName, 2, 1);
    right->addWidget(m_passwordLabel, 3, 0);
    right->addWidget(m_password, 3, 1);
    right->addWidget(m_relayCustomerLabel, 4, 0);
    right->addWidget(m_relayCustomer, 4, 1);
    right->addWidget(m_relaySiteLabel, 5, 0);
    right->addWidget(m_relaySite, 5, 1);
    right->addWidget(m_systemsLabel, 6, 0, Qt::AlignTop);
    auto* systems = new QHBoxLayout;
    systems->addWidget(m_systems, 1);
    auto* unitButtons = new QVBoxLayout;
    for (QPushButton* button : {m_newUnit, m_deleteUnit, m_modifyUnit, m_up, m_down}) {
        button->setMaximumWidth(48);
        unitButtons->addWidget(button);
    }
    unitButtons->addStretch(1);
    systems->addLayout(unitButtons);
    right->addLayout(systems, 6, 1);
    right->setRowStretch(6, 1);
    m_systems->setMinimumHeight(80);

    auto* siteButtons = new QVBoxLayout;
    for (QPushButton* button : {m_newSite, m_editSite, m_deleteSite, m_saveSite})
        siteButtons->addWidget(button);
    siteButtons->addStretch(1);

    auto* editor = new QHBoxLayout;
    editor->addLayout(left, 1);
    editor->addLayout(right, 1);
    editor->addLayout(siteButtons);

    auto* filter = new QHBoxLayout;
    filter->addWidget(m_filterLabel);
    filter->addWidget(m_filter);
    filter->addStretch(1);

    auto* autoTest = new QHBoxLayout;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_selectAll, m_deselectAll, m_setTime, m_testImageTime, m_timeField})
        autoTest->addWidget(widget);
    autoTest->addStretch(1);

    auto* leave = new QHBoxLayout;
    leave->addStretch(1);
    for (QPushButton* button : {m_ok, m_connect, m_cancel})
        leave->addWidget(button);
    leave->addStretch(1);

    // Made before Connect, Cancel would come first on Tab.
    setTabOrder(m_ok, m_connect);
    setTabOrder(m_connect, m_cancel);

    // Constructed on the form, this becomes its layout and takes over the nested ones. Spare
    // height is shared three parts to the list and two to the editor, as the other rows have no
    // stretch.
    auto* form = new QVBoxLayout(this);
    form->addLayout(filter);
    form->addWidget(m_list, 3);
    form->addLayout(autoTest);
    form->addLayout(editor, 2);
    form->addLayout(leave);
}

// Qt controls report through signals, the list and the check list through the form's message map,
// whose handlers return 0. Runs once, from the constructor; a second run would double every
// signal's handler.
void CSiteList::ConnectHandlers()
{
    connect(m_ok, &QPushButton::clicked, this, &CSiteList::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CSiteList::OnCancel);
    connect(m_connect, &QPushButton::clicked, this, &CSiteList::OnConnect);
    connect(m_newSite, &QPushButton::clicked, this, &CSiteList::OnNewSite);
    connect(m_editSite, &QPushButton::clicked, this, &CSiteList::OnEditSite);
    connect(m_deleteSite, &QPushButton::clicked, this, &CSiteList::OnDeleteSite);
    connect(m_saveSite, &QPushButton::clicked, this, &CSiteList::OnSaveSite);
    connect(m_newUnit, &QPushButton::clicked, this, &CSiteList::OnNewUnit);
    connect(m_deleteUnit, &QPushButton::clicked, this, &CSiteList::OnDeleteUnit);
    connect(m_modifyUnit, &QPushButton::clicked, this, &CSiteList::OnModifyUnit);
    connect(m_up, &QPushButton::clicked, this, &CSiteList::OnUnitUp);
    connect(m_down, &QPushButton::clicked, this, &CSiteList::OnUnitDown);
    connect(m_selectAll, &QPushButton::clicked, this, &CSiteList::OnSelectAll);
    connect(m_deselectAll, &QPushButton::clicked, this, &CSiteList::OnDeselectAll);
    // The time field can be changed only while this box is checked, so its state is worked out
    // again on each click.
    connect(m_testImageTime, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    // The activated signal comes only from a choice by the user, so filling the boxes or setting
    // their index in code does not run these handlers.
    connect(m_customer, &QComboBox::activated, this, [this] { OnCustomerSelChange(); });
    // Unlike textChanged, textEdited is silent when code sets the text, so the flag stands for
    // real typing only.
    connect(m_customer->lineEdit(), &QLineEdit::textEdited, this, [this] { m_customerTyped = true; });
    m_customer->lineEdit()->installEventFilter(this);
    // The textChanged signal also fires when code fills a field, so OnFieldChange runs then as
    // well as on typing.
    for (QLineEdit* field :
         {m_site, m_phone, m_fax, m_contact, m_systemPhone, m_userName, m_password, m_relayCustomer, m_relaySite})
        connect(field, &QLineEdit::textChanged, this, [this] { OnFieldChange(); });
    connect(m_address, &QPlainTextEdit::textChanged, this, [this] { OnFieldChange(); });
    // The order matters: LayoutControls enables Connect without looking at the current site, and
    // UpdateControls then corrects that.
    connect(m_connectionType, &QComboBox::activated, this, [this] {
        LayoutControls();
        UpdateControls();
    });
    connect(m_filter, &QComboBox::activated, this, [this] { OnCustomerFilterChange(); });

    CMessageMap& messages = Messages();
    messages.On(CTumbixListCtrl::SelChangedMessage(), [this](WPARAM wParam, LPARAM lParam) {
        OnSelChanged(wParam, lParam);
        return 0;
    });
    messages.On(CTumbixListCtrl::ItemChangedMessage(), [this](WPARAM, LPARAM lParam) {
        OnItemChanged(lParam);
        return 0;
    });
    messages.On(CTumbixListCtrl::PopupMenuItemMessage(), [this](WPARAM command, LPARAM) {
        OnPopupMenuItem(command);
        return 0;
    });
    // In the other modes a double click is swallowed here without effect.
    messages.On(CTumbixListCtrl::DoubleClickMessage(), [this](WPARAM, LPARAM) {
        if (m_connectMode)
            OnConnect();
        return 0;
    });
    messages.On(CCheckList::SelChangeMessage(), [this](WPARAM, LPARAM) {
        OnSystemsCheckChange();
        return 0;
    });
    // The police files belong to a connected main view only.
    Commands().OnUpdate(ID_SAVE_POLICE_FILES, [](CCmdUI& state) { state.Show(false); });
}

// Fills the form's boxes from the stored options and the site list, and sets m_initialised only
// when they are complete. Until then paintEvent does not queue FirstPaint, so no rows are built
// from a list that may still be reloaded.
void CSiteList::OnInitialUpdate()
{
    m_frame.ShowMainToolBars(false);
    m_frame.ShowVideoToolBar(false);

    bool getImages = true, setTime = false;
    CDateTime time;
    CRegistry().ReadAutoTest(getImages, time, setTime);
    m_testImageTimeValue = QTime(time.GetHour(), time.GetMinute(), time.GetSecond());
    m_timeField->setTime(m_testImageTimeValue);

    LayoutControls();
    // Return presses Connect or OK, whichever the mode shows; Escape Cancel.
    SetDialogButtons(m_connectMode && !m_autoTestMode ? m_connect : m_ok, m_cancel);

    m_filter->clear();
    m_customer->clear();
    // Comes before the customers are collected and long before FillSiteRows, since a reload can
    // change which site an index means.
    m_siteList->ReloadIfChanged();
    // Collects each customer once, ignoring case and keeping the spelling met first: sites of
    // "Birch", "BIRCH" and "Cedar" give two entries, "Birch" and "Cedar". Sites without a customer
    // add nothing.
    std::vector<std::string> customers;
    for (int site = 0; site < m_siteList->GetSiteCount(); ++site) {
        std::string customer;
        if (!m_siteList->GetCustomer(site, customer) || customer.empty())
            continue;
        bool known = false;
        for (const std::string& seen : customers)
            known = known || EqualNoCase(seen, customer);
        if (!known)
            customers.push_back(customer);
    }
    for (const std::string& customer : customers) {
        AddSorted(m_customer, FromCore(customer));
        AddSorted(m_filter, FromCore(customer));
    }
    AddSorted(m_filter, LoadQString(IDS_FILTER_ALL));
    // The entry for all customers is sorted in among the names, so it can stand anywhere and is
    // found by its text, not by position.
    m_filter->setCurrentIndex(m_filter->findText(LoadQString(IDS_FILTER_ALL)));
    // A combo box selects its first entry when it is filled from empty; this takes that back so
    // that the editor starts without a customer.
    m_customer->setCurrentIndex(-1);
    m_customer->setEditText(QString());

    m_setTime->setChecked(setTime);
    m_testImageTime->setChecked(getImages);

    FillConnectionTypes();
    m_initialised = true;
    UpdateControls();

    // What the last load left out or read otherwise than the file stands,
    // once a load; an unattended connect's start told it on standard error.
    if (!m_autoConnectPending && !m_siteList->GetLoadProblem().empty() && !m_siteList->IsLoadProblemShown()) {
        // Marked before the box opens, so the problem already counts as shown while the box waits
        // for an answer.
        m_siteList->SetLoadProblemShown();
        ShowMessageBox(this,
                       FromCore(m_siteList->GetLoadProblem()) +
                           QStringLiteral("\nThe next save of the list first keeps the file as it is under a backup "
                                          "name."),
                       QStringLiteral("Site List"), MessageButtons::Ok, MessageIcon::Warning);
    }
}

// The connection is left to the timer, so this activation has returned before another view is
// pushed over the form. The pending flag is not cleared here, so coming back to this view starts
// the timer again.
void CSiteList::OnActivateView()
{
    if (!m_autoConnectPending)
        return;
    m_timers->SetTimer(kAutomaticTimer, kAutomaticDelay);
    m_autoTimer = kAutomaticTimer;
}

// Returns the position taken. Equal texts go after those already there. Adding "beta" to "Alpha",
// "Delta" passes "Alpha", stops at "Delta" and inserts at 1. This relies on the box having been
// filled through here alone.
int CSiteList::AddSorted(QComboBox* box, const QString& text, const QVariant& data)
{
    // Sorted lists order their entries without regard to case.
    int index = 0;
    while (index < box->count() && box->itemText(index).compare(text, Qt::CaseInsensitive) <= 0)
        ++index;
    box->insertItem(index, text, data);
    return index;
}

// The entries' order follows their loaded texts, so the type's number travels as item data: 1 for
// dial-up, 2 for network, 3 for Pellorin. ConnectionType reads it back, and the numbers must match
// those the site list stores.
void CSiteList::FillConnectionTypes()
{
    m_connectionType->clear();
    AddSorted(m_connectionType, LoadQString(IDS_CHOICE_NETWORK), 2);
    AddSorted(m_connectionType, LoadQString(IDS_CHOICE_DIALUP), 1);
    AddSorted(m_connectionType, LoadQString(IDS_CHOICE_PELLORIN), 3);
    // Filling the empty box selected its first entry; with none selected, ConnectionType gives 0
    // and the connection's fields stay hidden.
    m_connectionType->setCurrentIndex(-1);
}

// Gives 0 when no type is chosen, which UpdateControls takes as a sign to hide everything that
// belongs to a connection.
int CSiteList::ConnectionType() const
{
    const int index = m_connectionType->currentIndex();
    return index < 0 ? 0 : m_connectionType->itemData(index).toInt();
}

void CSiteList::paintEvent(QPaintEvent* event)
{
    CKVFormView::paintEvent(event);
    // The columns need the list's final width; the rest of the first paint's
    // work (a connect among it) must not run inside the paint.
    if (m_columnsPending && m_initialised && !m_firstPaintQueued) {
        // Further paints can come before the queued call runs, and each would queue another
        // without this flag. The call is bound to the form, so it is dropped if the form is
        // deleted first.
        m_firstPaintQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { FirstPaint(); }, Qt::QueuedConnection);
    }
}

// Sets up the list for the mode, fills it, and connects at once if there is nothing to choose. The
// columns come before FillSiteRows, which writes texts into them.
void CSiteList::FirstPaint()
{
    QStringList titles;
    std::vector<unsigned> widths;
    if (m_autoTestMode) {
        titles << QStringLiteral("Auto Test");
        widths.push_back(5);
    }
    titles << QStringLiteral("Customer") << QStringLiteral("Site") << QStringLiteral("Connection Type")
           << QStringLiteral("Connection Info");
    // The shares add up to 100 in both layouts: 5 + 20 + 20 + 10 + 45 with the auto test column,
    // 20 + 20 + 10 + 50 without. A change to one width needs another to make up for it.
    widths.insert(widths.end(), {20, 20, 10, m_autoTestMode ? 45u : 50u});
    m_list->SetColumns(titles, widths);
    if (m_autoTestMode)
        m_list->SetCheckColumn(0);
    m_columnsPending = false;
    m_list->SetDrawOption1(true);
    m_list->SetDrawOption2(true);
    m_list->SetPostDoubleClick(m_connectMode && !m_autoTestMode);

    // The returned ids are kept for OnPopupMenuItem, which finds the command by comparing with
    // them. Auto test mode gets no menu entries.
    if (!m_autoTestMode) {
        if (m_connectMode) {
            m_connectOption = m_list->AddPopupMenuOption(QStringLiteral("&Connect"), true, false);
        } else {
            m_newOption = m_list->AddPopupMenuOption(QStringLiteral("&New"), true, true);
            m_editOption = m_list->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
            m_deleteOption = m_list->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
        }
    }
    FillSiteRows();

    // A pending automatic connect starts its own connection from the timer.
    if (m_connectMode && !m_autoConnectPending && m_siteList->GetSiteCount() == 1 && m_list->GetItemCount() == 1) {
        // OnConnect does nothing while no site is current, so the only row is marked and reported
        // to OnSelChanged first.
        m_list->SetMarkedItem(0);
        OnSelChanged(1, 0);
        OnConnect();
    }
}

// Rebuilds all rows under the customer filter. The entry of m_rowSites at a row's position is that
// row's site index: with sites of Birch, Cedar, Birch and the filter Birch it holds 0 and 2, so
// row 1 is site 2. It has to be built again whenever the sites' indexes change.
void CSiteList::FillSiteRows()
{
    m_list->DeleteAllItems();
    m_rowSites.clear();
    // The auto test column stands first in its mode and moves the customer and all columns after
    // it one to the right.
    const int column = m_autoTestMode ? 1 : 0;
    for (int site = 0; site < m_siteList->GetSiteCount(); ++site) {
        std::string customer, name;
        m_siteList->GetCustomer(site, customer);
        // An empty filter stands for all customers; otherwise the comparison ignores case, as the
        // collecting of customers does.
        if (!m_customerFilter.empty() && !EqualNoCase(customer, m_customerFilter))
            continue;
        m_siteList->GetSite(site, name);
        const int row = m_list->InsertItem(m_list->GetItemCount(), m_autoTestMode ? QString() : FromCore(customer));
        if (row < 0)
            continue;
        // Added only once the row exists. A site whose row could not be inserted must leave no
        // entry, or every later row would point at the wrong site.
        m_rowSites.push_back(site);
        if (m_autoTestMode) {
            bool autoTest = false;
            m_siteList->GetAutoTest(site, autoTest);
            // The row's item data carries the auto test mark as 1 or 0; StoreAutoTest reads it
            // back from there.
            m_list->SetItemData(row, autoTest ? 1 : 0);
            m_list->SetItemText(row, column, FromCore(customer));
        }
        m_list->SetItemText(row, column + 1, FromCore(name));
        int32_t type = 0;
        // Three question marks stay if the type cannot be read, four show a type that was read but
        // is not one of the known numbers.
        QString typeText = QStringLiteral("???");
        if (m_siteList->GetConnectionType(site, type)) {
            switch (type) {
            case 1:
                typeText = LoadQString(IDS_TYPE_DIALUP);
                break;
            case 2:
                typeText = LoadQString(IDS_TYPE_NETWORK);
                break;
            case 3:
                typeText = LoadQString(IDS_TYPE_PELLORIN);
                break;
            default:
                typeText = QStringLiteral("????");
                break;
            }
        }
        m_list->SetItemText(row, column + 2, typeText);
        m_list->SetItemText(row, column + 3, ConnectionInfo(site));
    }
}

// Joins the parts with " / ": the system phone for a dial-up site, then each enabled unit. A
// network site with units "a", "b" and "c", of which "b" is disabled, gives "a / c". Units are
// asked for by rising index until the list reports that there are no more.
QString CSiteList::ConnectionInfo(int site) const
{
    int32_t type = 0;
    if (!m_siteList->GetConnectionType(site, type))
        return QStringLiteral("???");
    QString text;
    std::string phone;
    if (type == 1 && m_siteList->GetSystemPhone(site, phone))
        text = FromCore(phone);
    const QString separator = QStringLiteral(" / ");
    bool anyEnabled = false;
    std::string address;
    uint32_t port = 0;
    bool enabled = false;
    for (int unit = 0; m_siteList->GetUnitAddress(site, unit, address, port, enabled); ++unit) {
        if (!enabled)
            continue;
        anyEnabled = true;
        if (!text.isEmpty())
            text += separator;
        // Pellorin units show a number instead of an address. It counts from 1 and includes
        // disabled units, so if only the units at index 0 and 2 are enabled, they show as 1 and 3.
        text += type == 3 ? LoadQString(IDS_UNIT_NUMBER).replace(QStringLiteral("%d"), QString::number(unit + 1))
                          : FromCore(address);
    }
    // Added after a phone if there is one, so a dial-up site still shows its phone along with the
    // notice.
    if (!anyEnabled) {
        if (!text.isEmpty())
            text += separator;
        text += LoadQString(IDS_NO_SYSTEMS_ENABLED);
    }
    return text;
}

// Works out every control's state afresh from the mode, the current site, the type and the
// selected unit, and keeps nothing between calls. Call it after any of these changes; calling it
// too often does no harm.
void CSiteList::UpdateControls()
{
    const bool editable = !m_connectMode && m_editing && !m_autoTestMode;
    const bool current = m_currentSite >= 0;
    const int type = ConnectionType();
    const int selected = m_systems->GetCurSel();
    // Unlike the fields, the site buttons do not wait for editing to be on, as they are what
    // starts it.
    const bool siteCommands = !m_connectMode && !m_autoTestMode;

    m_editSite->setEnabled(siteCommands && current && !m_editing);
    m_deleteSite->setEnabled(siteCommands && current);
    m_newSite->setEnabled(siteCommands);
    m_saveSite->setEnabled(siteCommands && current && m_siteModified);

    // The fields and unit buttons open only when a site is current and being edited, outside
    // connect and auto test mode.
    const bool units = editable && current;
    m_newUnit->setEnabled(units);
    m_deleteUnit->setEnabled(units && selected != -1);
    m_modifyUnit->setEnabled(units && type != 3 && selected != -1);
    // A unit can move up if one stands above it and down if one stands below. Of three units, the
    // first allows only Down, the second both, the third only Up.
    m_up->setEnabled(units && type != 0 && selected >= 1);
    m_down->setEnabled(units && type != 0 && selected != -1 && selected < m_systems->GetCount() - 1);
    for (QPushButton* button : {m_newUnit, m_deleteUnit, m_modifyUnit, m_up, m_down})
        button->setVisible(type != 0);

    for (QWidget* field :
         std::initializer_list<QWidget*>{m_customer, m_site, m_address, m_phone, m_fax, m_contact, m_connectionType})
        field->setEnabled(units);
    m_systemPhone->setEnabled(units);
    // The phone shows for type 1 only, the Pellorin customer and site for type 3 only, and the
    // user name, password and systems for any chosen type.
    m_systemPhone->setVisible(type == 1);
    m_systemPhoneLabel->setVisible(type == 1);
    for (QWidget* field : std::initializer_list<QWidget*>{m_userName, m_password}) {
        field->setEnabled(units);
        field->setVisible(type != 0);
    }
    m_userNameLabel->setVisible(type != 0);
    m_passwordLabel->setVisible(type != 0);
    for (QWidget* field : std::initializer_list<QWidget*>{m_relayCustomer, m_relaySite}) {
        field->setEnabled(units && type == 3);
        field->setVisible(type == 3);
    }
    m_relayCustomerLabel->setVisible(type == 3);
    m_relaySiteLabel->setVisible(type == 3);
    m_systems->setEnabled(units && type != 0);
    m_systems->setVisible(type != 0);
    m_systemsLabel->setVisible(type != 0);

    for (QWidget* widget : std::initializer_list<QWidget*>{m_selectAll, m_deselectAll, m_setTime, m_testImageTime}) {
        widget->setEnabled(m_autoTestMode);
        widget->setVisible(m_autoTestMode);
    }
    // In auto test mode the field stays visible while it is disabled, so the time remains readable
    // when the box is unchecked.
    m_timeField->setEnabled(m_autoTestMode && m_testImageTime->isChecked());
    m_timeField->setVisible(m_autoTestMode);

    if (m_connectMode)
        m_connect->setEnabled(current);
}

// Connect and OK share one place in the row, and exactly one of them shows. Run UpdateControls
// afterwards: it disables Connect again while no site is current.
void CSiteList::LayoutControls()
{
    // The rows of the connection's fields follow the type through their
    // visibility (UpdateControls); here the leaving buttons.
    const bool connecting = m_connectMode && !m_autoTestMode;
    m_connect->setVisible(connecting);
    m_connect->setEnabled(connecting);
    m_ok->setVisible(!connecting);
    m_ok->setEnabled(!connecting);
}

void CSiteList::OnCustomerFilterChange()
{
    const int index = m_filter->currentIndex();
    if (index < 0)
        return;
    const QString chosen = m_filter->itemText(index);
    const std::string filter = chosen == LoadQString(IDS_FILTER_ALL) ? std::string() : ToCore(chosen);
    // Choosing the same entry again keeps the rows and the current site as they are.
    if (filter == m_customerFilter)
        return;
    m_customerFilter = filter;
    // The current site may not be among the new rows, so it is given up before they are built, and
    // the controls follow.
    m_currentSite = -1;
    UpdateControls();
    FillSiteRows();
}

void CSiteList::OnPopupMenuItem(WPARAM command)
{
    const int id = static_cast<int>(command);
    // Dropped before the comparisons, so that it cannot match an option whose id is still zero in
    // this mode.
    if (id == 0)
        return;
    if (id == m_connectOption)
        OnConnect();
    else if (id == m_newOption)
        OnNewSite();
    else if (id == m_editOption)
        OnEditSite();
    else if (id == m_deleteOption)
        OnDeleteSite();
}

void CSiteList::OnItemChanged(LPARAM lParam)
{
    const auto* notify = reinterpret_cast<const CTumbixListCtrl::SNotifyData*>(lParam);
    // Only a change in the check column of this form's own list, in auto test mode, concerns the
    // site list.
    if (!notify || notify->control != m_list || notify->subitem != 0 || !m_autoTestMode)
        return;
    StoreAutoTest(notify->item);
}

// Copies a row's mark into the site list in memory, finding the site by its customer and name. A
// row that m_rowSites does not hold yet is ignored, which covers a change reported while
// FillSiteRows is still inserting it.
void CSiteList::StoreAutoTest(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_rowSites.size())
        return;
    std::string customer, site;
    m_siteList->GetCustomer(m_rowSites[size_t(row)], customer);
    m_siteList->GetSite(m_rowSites[size_t(row)], site);
    const int index = m_siteList->FindSite(customer, site);
    if (index < 0)
        return;
    m_siteList->SetAutoTest(index, m_list->GetItemData(row) != 0);
    m_listModified = true;
}

// Reaches only the rows shown: with a customer filter set, the other customers' sites keep their
// marks. The list is repainted once, after the last row.
void CSiteList::SetAllAutoTest(intptr_t value)
{
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        m_list->SetItemData(row, value);
        StoreAutoTest(row);
    }
    m_list->viewport()->update();
}

// The edits of the current site go into the list first; if that fails or is refused, the form
// stays open. Auto test mode then saves without asking, while the other modes ask if the list has
// changed.
void CSiteList::OnOK()
{
    if (!SaveSiteEdits(false))
        return;
    if (m_autoTestMode) {
        const QTime time = m_timeField->time();
        // Only the time of day counts. The date merely completes the value, and OnInitialUpdate
        // reads back just hour, minute and second.
        CRegistry().WriteAutoTest(m_testImageTime->isChecked(),
                                  CDateTime(2000, 1, 1, time.hour(), time.minute(), time.second()),
                                  m_setTime->isChecked());
        if (m_listModified) {
            // The test runs on the list in memory whatever the file says.
            SaveList();
            // Cleared whether or not the save succeeded, so the question below is not asked in
            // this mode.
            m_listModified = false;
        }
        if (m_autoTestWindow)
            PostWindowMessage(m_autoTestWindow, RegisterWindowMessage(kAutoTestMessage), 0, 0);
    }
    if (m_listModified) {
        // Cancel stays on the form, Yes leaves only if the save succeeds, and No leaves with the
        // changes in memory but not in the file.
        const int answer = ShowMessageBox(this, IDS_SITE_LIST_CHANGED_SAVE, IDS_SITE_LIST_CHANGED_CAPTION,
                                          MessageButtons::YesNoCancel, MessageIcon::None);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES) {
            if (!SaveList())
                return;
            m_listModified = false;
        }
    }
    Leave();
}

// Asks separately about unsaved fields of the current site and about changes already in the list;
// any answer but Yes keeps the form open.
void CSiteList::OnCancel()
{
    if (m_currentSite >= 0 && m_siteModified &&
        ShowMessageBox(this, IDS_SITE_CHANGED_EXIT, IDS_SITE_CHANGED_CAPTION, MessageButtons::YesNo,
                       MessageIcon::None) != IDYES)
        return;
    if (m_listModified) {
        if (ShowMessageBox(this, IDS_SITE_LIST_CHANGED_EXIT, IDS_SITE_LIST_CHANGED_CAPTION, MessageButtons::YesNo,
                           MessageIcon::None) != IDYES)
            return;
        // The changes were made in the frame's own list, so leaving without them means reading the
        // file again.
        m_siteList->Load();
        m_listModified = false;
    }
    Leave();
}

// Returns false only if the file could not be written, after telling the user why; callers use
// this to stay on the form.
bool CSiteList::SaveList()
{
    const QString caption = QStringLiteral("Site List");
    // Copied before Save, so the message below can still quote it whatever the save does to the
    // stored text.
    const std::string problem = m_siteList->GetLoadProblem();
    if (!m_siteList->Save()) {
        ShowMessageBox(this,
                       QStringLiteral("The site list was not saved: %1.").arg(FromCore(m_siteList->GetSaveError())),
                       caption, MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    if (!m_siteList->GetBackupPath().empty())
        ShowMessageBox(this,
                       QStringLiteral("%1\nThe file as it was is kept as \"%2\"; the list was saved.")
                           .arg(FromCore(problem), FromCore(m_siteList->GetBackupPath())),
                       caption, MessageButtons::Ok, MessageIcon::Warning);
    return true;
}

// Undoes what OnInitialUpdate did to the tool bars and stops the timer, so no automatic connect
// starts from a form being left. PopViews comes last, as the form may be gone once it returns.
void CSiteList::Leave()
{
    m_timers->KillTimer(kAutomaticTimer);
    // Choosing sites here moved the list's current site away from the one
    // still connected.
    m_frame.RestoreConnectedSite();
    m_frame.ShowMainToolBars(true);
    m_frame.ShowVideoToolBar(true);
    m_frame.PopViews(true, 1);
}

// Shared by the button, the menu, the double click and FirstPaint; without a current site it does
// nothing.
void CSiteList::OnConnect()
{
    if (m_currentSite >= 0)
        PushConnection(m_currentSite, false);
}

void CSiteList::PushConnection(int site, bool automatic)
{
    // One connection at a time: a second request while one is shown is dropped.
    if (m_frame.CurrentForm() != IDD_SITE_LIST || m_frame.ActiveView() != this)
        return;
    auto* view = new CConnecting(m_frame);
    // The site and the automatic options are set before the push, so they are in place when the
    // frame first shows the view.
    view->SetSiteIndex(site);
    if (automatic)
        view->SetAutomatic(true, m_reconnect, m_unattended);
    m_frame.PushView(view, IDD_CONNECTING, false);
}

void CSiteList::OnTimer(unsigned id)
{
    if (id != kAutomaticTimer)
        return;
    // The timer would go on firing until killed; one shot is enough for one attempt.
    m_timers->KillTimer(kAutomaticTimer);
    m_autoTimer = 0;
    // The timer may have been started by a return on the way past this view.
    if (m_frame.ActiveView() != this)
        return;
    // Looked up by name only now, because OnInitialUpdate may have reloaded the list after
    // SetAutoConnect was called, and an index from before could mean another site.
    const int index = m_siteList->FindSite(m_autoCustomer, m_autoSite);
    if (index >= 0) {
        PushConnection(index, true);
        return;
    }
    // With nobody there to answer a message box, the missing site goes to the log and, if there is
    // a main view, to it as a failed connection; then the form closes.
    if (m_unattended) {
        WriteAppLog(m_autoCustomer + ", " + m_autoSite, LoadString(IDS_SITE_MISSING));
        if (IMainView* main = m_frame.MainView())
            main->OnConnectionComplete(false, LoadString(IDS_SITE_MISSING));
        Leave();
        return;
    }
    // With a user present, a missing site narrows the list to its customer so that another site
    // can be picked. If the customer is not in the box either, the list stays as it is.
    const int entry = m_filter->findText(FromCore(m_autoCustomer), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0) {
        m_filter->setCurrentIndex(entry);
        // Called by hand, since setting the index in code does not send the activated signal.
        OnCustomerFilterChange();
    }
}
