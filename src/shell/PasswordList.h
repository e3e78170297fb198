#pragma once

#include "shell/KVFormView.h"

#include <cstdint>

class CPasswordListData;
class CTumbixListCtrl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class IFrameServices;

// The user list form (form 142): the frame's users in a list, the selected
// user's name, password (masked) and rights in the fields below it. Edits go
// into the frame's list in place; OK writes the file when asked to, Cancel
// reads it back after discarding changes.
//
// The list always keeps a user with the Edit User List right once it has
// one: the change that would take away the last such user is refused, since
// nobody could open this form again. A user is stored only with a name that
// is not empty and no other user's.
class CPasswordList : public CKVFormView {
    Q_OBJECT
public:
    explicit CPasswordList(IFrameServices& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;

    // False: the form stays on the current user.
    bool SaveCurrentUser();
    void UpdateControls();
    void FillList();
    void ClearFields();

    // The list's click, and the buttons.
    void OnClickList();
    void OnNewUser();
    void OnDeleteUser();
    void OnOK();
    void OnCancel();

    CTumbixListCtrl* List() const { return m_list; }
    QLineEdit* UserNameEdit() const { return m_userName; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* RightBox(int bit) const;
    QPushButton* NewUserButton() const { return m_newUser; }
    QPushButton* DeleteUserButton() const { return m_deleteUser; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    int SelectedIndex() const { return m_selected; }
    bool ListChanged() const { return m_listChanged; }
    bool UserChanged() const { return m_userChanged; }
    bool AddingNewUser() const { return m_addingNewUser; }
    bool FirstPaintDone() const { return !m_firstPaint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    uint32_t FieldRights() const;
    void ShowSelectedRow();
    // Whether the list would keep a user who may edit users if the user at
    // index had these rights (or, without rights, were removed).
    bool KeepsUserEditor(int index, bool removed, uint32_t rights) const;
    void ShowLockOutRefusal();
    bool NameIsUsable();
    void Leave();
    void ApplyLayout();

    IFrameServices& m_frame;
    CPasswordListData& m_users;
    CTumbixListCtrl* m_list;
    QLabel* m_userNameLabel;
    QLineEdit* m_userName;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    QCheckBox* m_viewing;
    QCheckBox* m_editSiteList;
    QCheckBox* m_editConfiguration;
    QCheckBox* m_editUsers;
    QPushButton* m_newUser;
    QPushButton* m_deleteUser;
    QPushButton* m_ok;
    QPushButton* m_cancel;

    bool m_listChanged = false;
    int m_selected = -1;
    bool m_userChanged = false;
    bool m_listRebuilt = false;
    bool m_addingNewUser = false;
    bool m_firstPaint = true;
};
