#pragma once

#include "framework/PropertySheet.h"

#include <cstdint>
#include <string>
#include <vector>

class CCheckList;
class QLineEdit;
class QPushButton;

// The Pellorin page: the log-on to the relay service and its servers in the
// order the discovery tries them, each ticked when in use. Written as a
// whole when anything changed.
class CPreferencesPellorin : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPreferencesPellorin(QWidget* parent = nullptr);

    void OnInitDialog() override;
    bool OnApply() override;
    void UpdateButtons();

    QLineEdit* UserNameEdit() const { return m_userNameEdit; }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    CCheckList* ServerList() const { return m_list; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* ModifyButton() const { return m_modify; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }

private:
    void OnNewServer();
    void OnModifyServer();
    void OnDeleteServer();
    void OnMove(int by);
    void OnCheckChange();
    void Changed();
    QString ServerText(size_t index) const;
    // The selected server when it lies within all three lists, else -1.
    int SelectedServer() const;

    QPushButton* m_new;
    QPushButton* m_delete;
    QPushButton* m_modify;
    QPushButton* m_up;
    QPushButton* m_down;
    QLineEdit* m_userNameEdit;
    QLineEdit* m_passwordEdit;
    std::vector<uint32_t> m_addresses;
    std::vector<uint32_t> m_ports;
    std::vector<bool> m_enabled;
    CCheckList* m_list;
    bool m_changed = false;
    bool m_initialising = false;
};
