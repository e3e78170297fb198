#pragma once

#include "config/AccessPageState.h"
#include "config/ConfigBase.h"

class CMainFrame;
class CTumbixListBox;
class QCheckBox;
class QComboBox;
class QTimeEdit;
class SECMaskEditHex;

// The "Access Control" page (template 178): per unit the settings of each
// access controller, kept in an SAccessPage, and its cards, which are
// changed in the site model's controller record at once. Save sends what
// changed; leaving the editor without a save reads the controllers again.
class CConfigAccessControl : public CConfigBase {
    Q_OBJECT
public:
    explicit CConfigAccessControl(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;
    bool Revert() override;

    const SAccessPage& State() const { return m_state; }

    QComboBox* UnitCombo() const { return m_unit; }
    QComboBox* ControllerCombo() const { return m_controller; }
    QCheckBox* EnabledBox() const { return m_enabled; }
    QComboBox* TypeCombo() const { return m_type; }
    SECMaskEditHex* NameEdit() const { return m_name; }
    QComboBox* CameraCombo() const { return m_camera; }
    QComboBox* PortCombo() const { return m_port; }
    QComboBox* SpeedCombo() const { return m_speed; }
    QComboBox* SettingCombo() const { return m_setting; }
    QTimeEdit* PrestoreEdit() const { return m_prestore; }
    QTimeEdit* PoststoreEdit() const { return m_poststore; }
    QCheckBox* ShowNumberBox() const { return m_showNumber; }
    CTumbixListBox* CardList() const { return m_cards; }

    void OnNewCard();
    void OnEditCard(int position);
    void OnDeleteCard(int position);
    void SortByNumber(bool byNumber);

private:
    void LayOut();
    void Connect();
    void OnSelChangeUnit();
    void ExchangeController(bool store, bool show);
    void ShowCards();
    void OnFieldChanged();
    void UpdateControls();
    int ReaderType() const;
    bool ConfirmDuplicate(const std::string& number);
    void OnPopupMenuItem(int command, int position);

    SAccessPage m_state;
    QComboBox* m_unit;
    QComboBox* m_controller;
    QCheckBox* m_enabled;
    QComboBox* m_type;
    SECMaskEditHex* m_name;
    QComboBox* m_camera;
    QComboBox* m_port;
    QComboBox* m_speed;
    QComboBox* m_setting;
    QTimeEdit* m_prestore;
    QTimeEdit* m_poststore;
    QCheckBox* m_showNumber;
    CTumbixListBox* m_cards;
    std::vector<QWidget*> m_fields; // with their labels
    QWidget* m_controllerLabel = nullptr;
    struct SOptions {
        int sortBy = 0, byNumber = 0, byDescription = 0, add = 0, remove = 0, edit = 0;
    } m_options;
};

// A time control of the page showing seconds: minutes and seconds, or
// hours too for a time of an hour or more, so that no part is hidden.
void ShowSeconds(QTimeEdit* edit, int seconds);
int ShownSeconds(const QTimeEdit* edit);
