#pragma once

#include "config/ConfigBase.h"

#include <cstdint>
#include <string>

class CIPAddressCtrl;
class CMainFrame;
class QCheckBox;
class QLineEdit;
class QPushButton;
class SECMaskEditHex;

// The dial-back settings of the site's first unit as the site model holds
// them.
struct SDialBackSettings {
    std::string customer, site;
    bool useModem = false;
    std::string phone;
    int viewerAddress = 0;
    int viewerPort = 0, retries = 0;
    std::string userName, password;
    int setUpDelay = 0, comPort = 0;
};

// The "Dial Back" page (template 149): shows the dial-back settings of the
// site's first unit. The editor does not place it; its edits mark it
// modified but its save sends nothing.
class CConfigDialBack : public CConfigBase {
    Q_OBJECT
public:
    explicit CConfigDialBack(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;

    QLineEdit* CustomerEdit() const { return m_customer; }
    QLineEdit* SiteEdit() const { return m_site; }
    QPushButton* ResetButton() const { return m_reset; }
    QCheckBox* UseModemBox() const { return m_useModem; }
    SECMaskEditHex* PhoneEdit() const { return m_phone; }
    CIPAddressCtrl* ViewerAddressCtrl() const { return m_viewerAddress; }
    SECMaskEditHex* ViewerPortEdit() const { return m_viewerPort; }
    SECMaskEditHex* RetriesEdit() const { return m_retries; }
    SECMaskEditHex* UserNameEdit() const { return m_userName; }
    SECMaskEditHex* PasswordEdit() const { return m_password; }
    SECMaskEditHex* SetUpDelayEdit() const { return m_setUpDelay; }
    SECMaskEditHex* ComPortEdit() const { return m_comPort; }

    void OnResetCustomerSite();

private:
    void LoadSettings();

    QLineEdit* m_customer;
    QLineEdit* m_site;
    QPushButton* m_reset;
    QCheckBox* m_useModem;
    SECMaskEditHex* m_phone;
    CIPAddressCtrl* m_viewerAddress;
    SECMaskEditHex* m_viewerPort;
    SECMaskEditHex* m_retries;
    SECMaskEditHex* m_userName;
    SECMaskEditHex* m_password;
    SECMaskEditHex* m_setUpDelay;
    SECMaskEditHex* m_comPort;
    uint32_t m_shownAddress = 0;
};
