#pragma once

#include "config/CommsPageState.h"
#include "config/ConfigBase.h"

class CIPAddressCtrl;
class CMainFrame;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class SECMaskEditHex;

// The "Comms" page (template 144): per unit up to four Ethernet interfaces
// (enabled, address, netmask, with the network and broadcast addresses
// derived), the gateway, and up to four modems. The values live in an
// SCommsPage; the widgets show the interface and modem chosen and write
// every change back into it. Save sends each changed unit's settings as one
// block, asking first where a unit's addresses change.
class CConfigComms : public CConfigBase {
    Q_OBJECT
public:
    explicit CConfigComms(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;

    const SCommsPage& State() const { return m_state; }

    QComboBox* UnitCombo() const { return m_unit; }
    SECMaskEditHex* InterfaceCountEdit() const { return m_interfaceCount; }
    QToolButton* InterfaceCountUp() const { return m_interfaceUp; }
    QToolButton* InterfaceCountDown() const { return m_interfaceDown; }
    QComboBox* InterfaceCombo() const { return m_interface; }
    QCheckBox* InterfaceEnabledBox() const { return m_interfaceEnabled; }
    CIPAddressCtrl* AddressCtrl() const { return m_address; }
    CIPAddressCtrl* NetmaskCtrl() const { return m_netmask; }
    CIPAddressCtrl* BroadcastCtrl() const { return m_broadcast; }
    CIPAddressCtrl* NetworkCtrl() const { return m_network; }
    CIPAddressCtrl* GatewayCtrl() const { return m_gateway; }
    SECMaskEditHex* ModemCountEdit() const { return m_modemCount; }
    QToolButton* ModemCountUp() const { return m_modemUp; }
    QToolButton* ModemCountDown() const { return m_modemDown; }
    QComboBox* ModemCombo() const { return m_modem; }
    QCheckBox* ModemEnabledBox() const { return m_modemEnabled; }
    QComboBox* CommsPortCombo() const { return m_commsPort; }
    QComboBox* PortSpeedCombo() const { return m_portSpeed; }
    QLineEdit* InitStringEdit() const { return m_initString; }
    SECMaskEditHex* AnswerRingsEdit() const { return m_answerRings; }
    QToolButton* AnswerRingsUp() const { return m_ringsUp; }
    QToolButton* AnswerRingsDown() const { return m_ringsDown; }
    CIPAddressCtrl* LocalAddressCtrl() const { return m_localAddress; }
    CIPAddressCtrl* RemoteAddressCtrl() const { return m_remoteAddress; }
    QComboBox* RingbackEnabledCombo() const { return m_ringbackEnabled; }
    QComboBox* RingbackTimeCombo() const { return m_ringbackTime; }

private:
    void LayOut();
    void Connect();
    void OnSelChangeUnit();
    void FillEntries(QComboBox* combo, SECMaskEditHex* countEdit, const char* prefix, int first, int count,
                     int current);
    void FillInterfaceCombo();
    void ShowInterface();
    void FillModemCombo();
    void ShowModem();
    void UpdateDerivedAddresses();
    void UpdateControlStates();
    // An operator's change of the interface or modem shown: store writes it
    // into the record, and the page is modified; nothing without one shown.
    template <typename Store>
    void ChangeInterface(Store store);
    template <typename Store>
    void ChangeModem(Store store);
    bool ConfirmAddressChange(int unit);

    SCommsPage m_state;
    QComboBox* m_unit;
    SECMaskEditHex* m_interfaceCount;
    QToolButton* m_interfaceUp = nullptr;
    QToolButton* m_interfaceDown = nullptr;
    QComboBox* m_interface;
    QCheckBox* m_interfaceEnabled;
    CIPAddressCtrl* m_address;
    CIPAddressCtrl* m_netmask;
    CIPAddressCtrl* m_broadcast;
    CIPAddressCtrl* m_network;
    CIPAddressCtrl* m_gateway;
    SECMaskEditHex* m_modemCount;
    QToolButton* m_modemUp = nullptr;
    QToolButton* m_modemDown = nullptr;
    QComboBox* m_modem;
    QCheckBox* m_modemEnabled;
    QComboBox* m_commsPort;
    QComboBox* m_portSpeed;
    QLineEdit* m_initString;
    SECMaskEditHex* m_answerRings;
    QToolButton* m_ringsUp = nullptr;
    QToolButton* m_ringsDown = nullptr;
    CIPAddressCtrl* m_localAddress;
    CIPAddressCtrl* m_remoteAddress;
    QComboBox* m_ringbackEnabled;
    QComboBox* m_ringbackTime;
};
