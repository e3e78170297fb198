/*
 * Edits the frame's user list through a form that holds one user at a time in its fields.
 * m_selected is the index of that user, m_userChanged marks fields not yet stored, and
 * m_listChanged marks stored edits not yet written to the file. Picking another row, New User and
 * OK first go through SaveCurrentUser, which may refuse and so keep the form where it is. Stored
 * edits land directly in the frame's list, which is held by reference; OK can write them to the
 * file, and Cancel undoes them by loading the list again.
 */
#include "shell/PasswordList.h"

#include "controls/TumbixListCtrl.h"
#include "framework/CommandIds.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "shell/FrameServices.h"
#include "shell/PasswordListData.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

// Ties a right's bit to its label. The table also drives the reading and setting of the check
// boxes, so each bit in it needs a case in RightBox.
struct SRightLabel {
    uint32_t bit;
    const char* label;
};

// The Access column's labels, in the order they are listed.
constexpr SRightLabel kRightLabels[] = {
    {RIGHT_VIEWING, "Viewing"},
    {RIGHT_EDIT_SITE_LIST, "Edit Site List"},
    {RIGHT_EDIT_CONFIGURATION, "Edit Configuration"},
    {RIGHT_EDIT_USER_LIST, "Edit User List"},
};

// Labels follow the order of the table, not the order in which rights were given. A user with
// viewing and user list rights shows "Viewing, Edit User List"; rights of 0 give an empty text.
QString AccessText(uint32_t rights)
{
    QStringList labels;
    for (const SRightLabel& right : kRightLabels)
        if (rights & right.bit)
            labels << QString::fromLatin1(right.label);
    return labels.join(QStringLiteral(", "));
}

} // namespace

CPasswordList::CPasswordList(IFrameServices& frame, QWidget* parent)
    : CKVFormView(IDD_PASSWORD_LIST, parent)
    , m_frame(frame)
    , m_users(frame.Users())
    , m_list(new CTumbixListCtrl(this))
    , m_userNameLabel(new QLabel(tr("User Name:"), this))
    , m_userName(new QLineEdit(this))
    , m_passwordLabel(new QLabel(tr("Password:"), this))
    , m_password(new QLineEdit(this))
    , m_viewing(new QCheckBox(tr("Viewing"), this))
    , m_editSiteList(new QCheckBox(tr("Edit Site List"), this))
    , m_editConfiguration(new QCheckBox(tr("Edit Configuration"), this))
    , m_editUsers(new QCheckBox(tr("Edit Users"), this))
    , m_newUser(new QPushButton(tr("New User"), this))
    , m_deleteUser(new QPushButton(tr("Delete User"), this))
    , m_ok(new QPushButton(tr("OK"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    m_list->setObjectName("userList");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The user in the fields stays marked while the fields have the focus.
    m_list->SetShowSelectionAlways(true);
    m_userName->setObjectName("userName");
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);
    m_userNameLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_passwordLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // A user is one line of the file with TABs between its fields: neither
    // field may hold a TAB or a line break.
    for (QLineEdit* edit : {m_userName, m_password}) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\t\\r\\n]*")), edit));
        // textEdited, and clicked for the boxes below, fire for the user's own input but not for
        // setText or setChecked. Loading a user into the fields therefore does not count as a
        // change.
        connect(edit, &QLineEdit::textEdited, this, [this] { m_userChanged = true; });
    }
    for (QCheckBox* box : {m_viewing, m_editSiteList, m_editConfiguration, m_editUsers})
        connect(box, &QCheckBox::clicked, this, [this] { m_userChanged = true; });
    connect(m_newUser, &QPushButton::clicked, this, &CPasswordList::OnNewUser);
    connect(m_deleteUser, &QPushButton::clicked, this, &CPasswordList::OnDeleteUser);
    connect(m_ok, &QPushButton::clicked, this, &CPasswordList::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CPasswordList::OnCancel);
    // A click or an arrow key in the list: the list tells its parent.
    Messages().On(CTumbixListCtrl::SelChangedMessage(), [this](WPARAM, LPARAM) -> LRESULT {
        OnClickList();
        return 0;
    });
}

// Gives null for a bit without a box. FieldRights and OnClickList use the result unchecked, which
// holds as long as they pass only bits from kRightLabels.
QCheckBox* CPasswordList::RightBox(int bit) const
{
    switch (bit) {
    case RIGHT_VIEWING:
        return m_viewing;
    case RIGHT_EDIT_SITE_LIST:
        return m_editSiteList;
    case RIGHT_EDIT_CONFIGURATION:
        return m_editConfiguration;
    case RIGHT_EDIT_USER_LIST:
        return m_editUsers;
    default:
        return nullptr;
    }
}

// The tool bars hidden here come back in Leave. No user is selected yet, so UpdateControls leaves
// the fields disabled; the list itself is filled at the first paint.
void CPasswordList::OnInitialUpdate()
{
    m_frame.ShowMainToolBars(false);
    m_frame.ShowVideoToolBar(false);
    ApplyLayout();
    UpdateControls();
}

void CPasswordList::paintEvent(QPaintEvent* event)
{
    // The columns take their share of the list's width once it has one.
    if (m_firstPaint) {
        m_firstPaint = false;
        m_list->SetColumns({tr("User"), tr("Access")}, {20, 80});
        m_list->SetDrawOption1(true);
        m_list->SetDrawOption2(true);
        // Offered as the list offers them; the form does not act on them.
        m_list->AddPopupMenuOption(tr("&New"), true, true);
        m_list->AddPopupMenuOption(tr("&Delete"), true, false);
        // The rows come after SetColumns, since FillList writes the rights into the second column.
        FillList();
    }
    CKVFormView::paintEvent(event);
}

void CPasswordList::resizeEvent(QResizeEvent* event)
{
    CKVFormView::resizeEvent(event);
    ApplyLayout();
}

// Places everything from the bottom up: buttons, then check boxes, then the list in the height
// that is left. The fields and the user buttons start level with the topmost box. Runs again on
// each resize, so all positions derive from the current size.
void CPasswordList::ApplyLayout()
{
    constexpr int kMargin = 5;
    const int w = width();
    const int h = height();

    const QSize ok = m_ok->sizeHint();
    const QSize cancel = m_cancel->sizeHint();
    const int buttonsTop = h - kMargin - std::max(ok.height(), cancel.height());
    // Centres the pair with its gap: in a width of 600 with two buttons of 80, the left one starts
    // at (600 - 80 - 5 - 80) / 2 = 217.
    const int buttonsLeft = (w - ok.width() - kMargin - cancel.width()) / 2;
    m_ok->setGeometry(buttonsLeft, buttonsTop, ok.width(), ok.height());
    m_cancel->setGeometry(buttonsLeft + ok.width() + kMargin, buttonsTop, cancel.width(), cancel.height());

    // The boxes upwards from "Edit Users", 20 above the buttons.
    int bottom = buttonsTop - 20;
    // Each box sets the bottom edge of the next one above it. With buttonsTop at 371 and boxes 20
    // high, the tops are 331, 306, 281 and 256, so "Viewing" ends up highest.
    for (QCheckBox* box : {m_editUsers, m_editConfiguration, m_editSiteList, m_viewing}) {
        const QSize size = box->sizeHint();
        box->setGeometry(w * 52 / 100, bottom - size.height(), size.width(), size.height());
        bottom = box->y() - kMargin;
    }
    const int fieldsTop = m_viewing->y();
    // With the fields at 256 the list is 241 high and ends at 246, 10 above them. A form too low
    // for that gets a height of 0 instead of a negative one.
    m_list->setGeometry(kMargin, kMargin, w - 2 * kMargin, std::max(0, fieldsTop - 10 - kMargin));

    const int editLeft = w * 20 / 100;
    // The fields span 20 to 48 percent of the width, short of the boxes at 52. For 600 that is a
    // left edge of 120 and a width of 168.
    const int editWidth = w * 48 / 100 - editLeft;
    int top = fieldsTop;
    for (auto [label, edit] : {std::pair{m_userNameLabel, m_userName}, std::pair{m_passwordLabel, m_password}}) {
        const int height = edit->sizeHint().height();
        edit->setGeometry(editLeft, top, editWidth, height);
        label->setGeometry(kMargin, top + 2, std::max(0, editLeft - 2 - kMargin), label->sizeHint().height());
        top += height + kMargin;
    }

    top = fieldsTop;
    for (QPushButton* button : {m_newUser, m_deleteUser}) {
        const QSize size = button->sizeHint();
        button->setGeometry(w - kMargin - size.width(), top, size.width(), size.height());
        top += size.height() + kMargin;
    }
}

// Brings the enabled states and the marked row in line with m_selected, so it has to follow a
// change of that index.
void CPasswordList::UpdateControls()
{
    const bool selected = m_selected >= 0;
    for (QWidget* control : std::initializer_list<QWidget*>{m_deleteUser, m_editSiteList, m_editConfiguration,
                                                            m_editUsers, m_userName, m_password})
        control->setEnabled(selected);
    // The viewing right cannot be changed here: ClearFields checks it for a new user, and an
    // existing user keeps the stored value.
    m_viewing->setEnabled(false);
    for (QPushButton* button : {m_newUser, m_ok, m_cancel})
        button->setEnabled(true);
    ShowSelectedRow();
}

// Makes the list follow m_selected. An index without a row, such as -1 or that of a user not yet
// added, yields null and leaves no row marked.
void CPasswordList::ShowSelectedRow()
{
    QTreeWidgetItem* row = m_list->topLevelItem(m_selected);
    m_list->clearSelection();
    m_list->setCurrentItem(row);
    if (row)
        row->setSelected(true);
}

void CPasswordList::FillList()
{
    m_list->DeleteAllItems();
    for (int i = 0; i < m_users.GetCount(); ++i) {
        std::string name;
        uint32_t rights = 0;
        m_users.GetUserName(i, name);
        m_users.GetRights(i, rights);
        const int row = m_list->InsertItem(i, FromCore(name));
        m_list->SetItemText(row, 1, AccessText(rights));
    }
}

void CPasswordList::ClearFields()
{
    m_userName->clear();
    m_password->clear();
    m_viewing->setChecked(true);
    for (QCheckBox* box : {m_editSiteList, m_editConfiguration, m_editUsers})
        box->setChecked(false);
}

// Collects the bits of the checked boxes. SaveCurrentUser stores the result as the user's whole
// rights, so a bit outside the table is not carried over.
uint32_t CPasswordList::FieldRights() const
{
    uint32_t rights = 0;
    for (const SRightLabel& right : kRightLabels)
        if (RightBox(static_cast<int>(right.bit))->isChecked())
            rights |= right.bit;
    return rights;
}

// Walks the list as it would be after the change, using the given rights for the user at index and
// the stored ones for the others. If only the first of two users has the right, removing the first
// gives false and removing the second gives true.
bool CPasswordList::KeepsUserEditor(int index, bool removed, uint32_t rights) const
{
    bool hadEditor = false;
    bool keepsEditor = false;
    for (int i = 0; i < m_users.GetCount(); ++i) {
        uint32_t userRights = 0;
        m_users.GetRights(i, userRights);
        const bool editor = (userRights & RIGHT_EDIT_USER_LIST) != 0;
        hadEditor = hadEditor || editor;
        if (i == index)
            keepsEditor = keepsEditor || (!removed && (rights & RIGHT_EDIT_USER_LIST) != 0);
        else
            keepsEditor = keepsEditor || editor;
    }
    // A list that had no such user to begin with loses nothing, so the change is allowed.
    return keepsEditor || !hadEditor;
}

// A log-on names one user: the name may be neither empty nor another
// user's (names compare as the log-on compares them, case and all).
bool CPasswordList::NameIsUsable()
{
    const std::string name = ToCore(m_userName->text());
    QString refusal;
    if (m_userName->text().trimmed().isEmpty()) {
        refusal = tr("A user needs a name.");
    } else {
        for (int i = 0; i < m_users.GetCount(); ++i) {
            std::string other;
            m_users.GetUserName(i, other);
            // The user's own entry is skipped, or saving under an unchanged name would be refused.
            // OnNewUser sets m_selected to the count, which matches no entry, so a new name is
            // compared with them all.
            if (i != m_selected && other == name) {
                refusal = tr("There is already a user named \"%1\". Each user needs a name of their own.")
                              .arg(m_userName->text());
                break;
            }
        }
    }
    if (refusal.isEmpty())
        return true;
    ShowMessageBox(this, refusal, LoadQString(IDS_USER_CHANGED_CAPTION), MessageButtons::Ok, MessageIcon::Warning);
    m_userName->setFocus();
    return false;
}

void CPasswordList::ShowLockOutRefusal()
{
    ShowMessageBox(this,
                   tr("This is the only user with the Edit Users right.\n"
                      "Give another user that right first, or nobody could change the user list any more."),
                   LoadQString(IDS_USER_CHANGED_CAPTION), MessageButtons::Ok, MessageIcon::Warning);
}

// Has to succeed before the form moves to another user or leaves. It gives true when there is
// nothing to store, after No and after storing; it gives false after Cancel, an unusable name, a
// refused loss of the last user editor or a failed AddUser.
bool CPasswordList::SaveCurrentUser()
{
    // Tells OnClickList whether its row index may be out of date, so it is reset before the early
    // returns.
    m_listRebuilt = false;
    if (m_selected < 0 || !m_userChanged)
        return true;
    const int answer =
        ShowMessageBox(this, IDS_SAVE_USER, IDS_USER_CHANGED_CAPTION, MessageButtons::YesNoCancel, MessageIcon::None);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDNO) {
        m_addingNewUser = false;
        UpdateControls();
        return true;
    }
    if (!NameIsUsable())
        return false;
    const uint32_t rights = FieldRights();
    // Adding a user takes the right from nobody, so only a change to an existing user is checked.
    if (!m_addingNewUser && !KeepsUserEditor(m_selected, false, rights)) {
        ShowLockOutRefusal();
        return false;
    }
    bool result = true;
    if (m_addingNewUser) {
        result = m_users.AddUser();
        if (result)
            m_selected = m_users.CurrentUser();
    }
    if (result) {
        // The setters take no index and work on the list's current user, so that one has to be
        // chosen first.
        m_users.SetCurrentUser(m_selected);
        m_users.SetUserName(ToCore(m_userName->text()));
        m_users.SetPassword(ToCore(m_password->text()));
        m_users.SetRights(rights);
        m_userChanged = false;
        m_listChanged = true;
    }
    FillList();
    m_listRebuilt = true;
    m_addingNewUser = false;
    UpdateControls();
    return result;
}

// Moves the fields to the row now focused. A click on the user already shown is ignored, which
// keeps edits in progress.
void CPasswordList::OnClickList()
{
    const int focused = m_list->GetFocusedItem();
    if (focused < 0 || focused == m_selected)
        return;
    // The name is read before saving, because the save can rebuild the list and the row number
    // alone would then not identify the user.
    std::string name;
    m_users.GetUserName(focused, name);
    if (!SaveCurrentUser()) {
        // The list shows again the user the fields hold.
        ShowSelectedRow();
        return;
    }
    int index = focused;
    if (m_listRebuilt) {
        index = m_users.FindUser(name);
        if (index < 0)
            return;
    }
    m_selected = index;
    m_users.SetCurrentUser(index);
    std::string password;
    uint32_t rights = 0;
    m_users.GetPassword(index, password);
    m_users.GetRights(index, rights);
    m_userName->setText(FromCore(name));
    m_password->setText(FromCore(password));
    for (const SRightLabel& right : kRightLabels)
        RightBox(static_cast<int>(right.bit))->setChecked((rights & right.bit) != 0);
    // Answering No to the save question leaves this flag set from the previous user; the fields
    // now match the stored one.
    m_userChanged = false;
    UpdateControls();
}

void CPasswordList::OnNewUser()
{
    if (!SaveCurrentUser())
        return;
    m_addingNewUser = true;
    // One past the last entry: it counts as selected, which enables the fields, but has no row in
    // the list. The entry itself is made in SaveCurrentUser.
    m_selected = m_users.GetCount();
    ClearFields();
    UpdateControls();
    // The new user's name is typed next.
    m_userName->setFocus(Qt::OtherFocusReason);
}

// Removes the user from the list in memory at once; the file changes only through OnOK. While
// m_addingNewUser is set there is no entry to remove, so only the fields are cleared and
// m_listChanged stays as it was.
void CPasswordList::OnDeleteUser()
{
    if (m_selected < 0)
        return;
    if (!m_addingNewUser) {
        if (!KeepsUserEditor(m_selected, true, 0)) {
            ShowLockOutRefusal();
            return;
        }
        m_users.DeleteUser(m_selected);
        m_listChanged = true;
    }
    m_addingNewUser = false;
    ClearFields();
    // Without this, the next SaveCurrentUser could ask about a user who is gone.
    m_userChanged = false;
    FillList();
    m_selected = -1;
    UpdateControls();
}

// Asks in two steps: the user in the fields first, then the file. No to the second question leaves
// the form without writing, and the edits stay in the frame's list.
void CPasswordList::OnOK()
{
    if (!SaveCurrentUser())
        return;
    if (m_listChanged) {
        const int answer = ShowMessageBox(this, IDS_SAVE_USER_LIST, IDS_USER_LIST_CHANGED_CAPTION,
                                          MessageButtons::YesNoCancel, MessageIcon::None);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES) {
            if (!m_users.Save()) {
                ShowMessageBox(this,
                               tr("The user list could not be written to %1.")
                                   .arg(QString::fromStdString(CPasswordListData::FilePath())),
                               LoadQString(IDS_USER_LIST_CHANGED_CAPTION), MessageButtons::Ok, MessageIcon::Warning);
                // The form stays open with m_listChanged still set, so another OK offers the save
                // again.
                return;
            }
            m_listChanged = false;
        }
    }
    Leave();
}

// Fields not yet stored and edits already in the list are asked about separately, and No to either
// keeps the form open.
void CPasswordList::OnCancel()
{
    if (m_selected >= 0 && m_userChanged &&
        ShowMessageBox(this, IDS_DISCARD_USER, IDS_USER_CHANGED_CAPTION, MessageButtons::YesNo, MessageIcon::None) ==
            IDNO)
        return;
    if (m_listChanged) {
        if (ShowMessageBox(this, IDS_DISCARD_USER_LIST, IDS_USER_LIST_CHANGED_CAPTION, MessageButtons::YesNo,
                           MessageIcon::None) == IDNO)
            return;
        // Earlier edits went straight into the frame's list, so discarding them means reading the
        // list again.
        m_users.Load();
    }
    Leave();
}

// The common way out for OK and Cancel, reached only once their questions are settled; it asks
// nothing itself.
void CPasswordList::Leave()
{
    m_frame.ShowMainToolBars(true);
    m_frame.ShowVideoToolBar(true);
    m_frame.PopViews(true, 1);
}
