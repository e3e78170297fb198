#pragma once

#include "framework/WindowMessage.h"
#include "shell/KVFormView.h"

#include <QPointer>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

class CCheckList;
class CSiteListData;
class CTumbixListCtrl;
class CWindowTimers;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class IFrameServices;

// The site list form (form 133): the main frame's sites in a list above an
// editor of one site and its units. It serves one of three modes, fixed
// before it is pushed: edit (change the list, leave with OK or Cancel),
// connect (choose a site and push the connection view; an automatic connect
// looks its site up by itself) and auto test (tick the sites of the
// automatic test and start it with OK). While it is open the main, camera
// and video tool bars are hidden.
class CSiteList : public CKVFormView {
    Q_OBJECT
public:
    explicit CSiteList(IFrameServices& frame, QWidget* parent = nullptr);
    ~CSiteList() override;

    // Set before the view is pushed.
    void SetConnectMode(bool connect) { m_connectMode = connect; }
    // The main view, told with "KelmViewMainViewAutoTest" when the test is to start.
    void SetAutoTestMode(bool autoTest, QObject* autoTestWindow);
    void SetAutoConnect(const std::string& customer, const std::string& site, bool reconnect, bool unattended);

    void OnInitialUpdate() override;
    void OnActivateView() override;

    // Handlers, as the buttons and lists call them.
    void OnOK();
    void OnCancel();
    void OnConnect();
    void OnNewSite();
    void OnEditSite();
    void OnDeleteSite();
    void OnSaveSite();
    void OnNewUnit();
    void OnDeleteUnit();
    void OnModifyUnit();
    void OnUnitUp() { MoveUnit(-1); }
    void OnUnitDown() { MoveUnit(1); }
    void OnSelectAll() { SetAllAutoTest(1); }
    void OnDeselectAll() { SetAllAutoTest(0); }

    bool IsConnectMode() const { return m_connectMode; }
    bool IsAutoTestMode() const { return m_autoTestMode; }
    int CurrentSite() const { return m_currentSite; }
    bool IsEditing() const { return m_editing; }
    bool IsSiteModified() const { return m_siteModified; }
    bool IsListModified() const { return m_listModified; }
    // The site index each row shows.
    const std::vector<int>& RowSites() const { return m_rowSites; }

    CTumbixListCtrl* List() const { return m_list; }
    CCheckList* Systems() const { return m_systems; }
    QComboBox* CustomerFilter() const { return m_filter; }
    QComboBox* CustomerBox() const { return m_customer; }
    QLineEdit* SiteEdit() const { return m_site; }
    QPlainTextEdit* AddressEdit() const { return m_address; }
    QLineEdit* ContactPhoneEdit() const { return m_phone; }
    QLineEdit* ContactFaxEdit() const { return m_fax; }
    QLineEdit* ContactNameEdit() const { return m_contact; }
    QComboBox* ConnectionTypeBox() const { return m_connectionType; }
    QLineEdit* SystemPhoneEdit() const { return m_systemPhone; }
    QLineEdit* RelayCustomerEdit() const { return m_relayCustomer; }
    QLineEdit* RelaySiteEdit() const { return m_relaySite; }
    QLineEdit* UserNameEdit() const { return m_userName; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QPushButton* NewUnitButton() const { return m_newUnit; }
    QPushButton* DeleteUnitButton() const { return m_deleteUnit; }
    QPushButton* ModifyUnitButton() const { return m_modifyUnit; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }
    QPushButton* NewSiteButton() const { return m_newSite; }
    QPushButton* EditSiteButton() const { return m_editSite; }
    QPushButton* DeleteSiteButton() const { return m_deleteSite; }
    QPushButton* SaveSiteButton() const { return m_saveSite; }
    QPushButton* SelectAllButton() const { return m_selectAll; }
    QPushButton* DeselectAllButton() const { return m_deselectAll; }
    QCheckBox* SetTimeCheck() const { return m_setTime; }
    QCheckBox* TestImageTimeCheck() const { return m_testImageTime; }
    QTimeEdit* TimeField() const { return m_timeField; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* ConnectButton() const { return m_connect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void ConnectHandlers();
    void FirstPaint();
    void FillConnectionTypes();
    void FillSiteRows();
    QString ConnectionInfo(int site) const;
    void UpdateControls();
    void LayoutControls();
    int ConnectionType() const;
    void OnSelChanged(WPARAM wParam, LPARAM lParam);
    void ShowSite(int index);
    bool SaveSiteEdits(bool withoutAsking);
    bool EditorIsStorable();
    bool IsConnectedSite(int index) const;
    void ClearEditor();
    void OnCustomerSelChange();
    void OnCustomerKillFocus();
    void OnFieldChange();
    void OnCustomerFilterChange();
    void OnItemChanged(LPARAM lParam);
    void OnPopupMenuItem(WPARAM command);
    void OnSystemsCheckChange();
    void OnTimer(unsigned id);
    void MoveUnit(int direction);
    void SetAllAutoTest(intptr_t value);
    void StoreAutoTest(int row);
    // Saves the list; says why when it was not saved, and where a file that
    // could not be read whole was kept.
    bool SaveList();
    void Leave();
    void PushConnection(int site, bool automatic);
    int SelectedUnit() const;
    QString UnitText(size_t unit) const;
    void AddUnitEntry(size_t unit);
    static int AddSorted(QComboBox* box, const QString& text, const QVariant& data = QVariant());
    bool IsRelayService() const { return ConnectionType() == 3; }

    IFrameServices& m_frame;
    QLabel* m_filterLabel;
    QComboBox* m_filter;
    CTumbixListCtrl* m_list;
    QComboBox* m_customer;
    QLineEdit* m_site;
    QPlainTextEdit* m_address;
    QLineEdit* m_phone;
    QLineEdit* m_fax;
    QLineEdit* m_contact;
    QComboBox* m_connectionType;
    QLabel* m_systemPhoneLabel;
    QLineEdit* m_systemPhone;
    QLabel* m_relayCustomerLabel;
    QLineEdit* m_relayCustomer;
    QLabel* m_relaySiteLabel;
    QLineEdit* m_relaySite;
    QLabel* m_userNameLabel;
    QLineEdit* m_userName;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    QLabel* m_systemsLabel;
    CCheckList* m_systems;
    QPushButton* m_newUnit;
    QPushButton* m_deleteUnit;
    QPushButton* m_modifyUnit;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_newSite;
    QPushButton* m_editSite;
    QPushButton* m_deleteSite;
    QPushButton* m_saveSite;
    QPushButton* m_selectAll;
    QPushButton* m_deselectAll;
    QCheckBox* m_setTime;
    QCheckBox* m_testImageTime;
    QTimeEdit* m_timeField;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_connect;
    CWindowTimers* m_timers;

    bool m_connectMode = false;
    bool m_columnsPending = true;
    bool m_firstPaintQueued = false;
    bool m_listModified = false;
    bool m_siteModified = false;
    bool m_newSiteEdit = false;
    CSiteListData* m_siteList;
    int m_connectOption = 0;
    int m_newOption = 0;
    int m_editOption = 0;
    int m_deleteOption = 0;
    int m_currentSite = -1;
    bool m_editing = false;
    bool m_customerTyped = false;
    std::vector<uint32_t> m_unitAddresses;
    std::vector<uint32_t> m_unitPorts;
    std::vector<bool> m_unitEnabled;
    bool m_autoConnectPending = false;
    std::string m_autoCustomer;
    std::string m_autoSite;
    bool m_reconnect = false;
    bool m_unattended = false;
    unsigned m_autoTimer = 0;
    std::string m_customerFilter;
    bool m_autoTestMode = false;
    QPointer<QObject> m_autoTestWindow;
    QTime m_testImageTimeValue;
    bool m_initialised = false;
    // The site index of each row, as the rows were filled.
    std::vector<int> m_rowSites;
};
