#pragma once

#include "framework/PropertySheet.h"

#include <cstdint>
#include <string>
#include <vector>

class CCheckList;
class IFrameServices;
class QLineEdit;

// The Show Cameras page: which cameras of the connected site are shown. The
// codes of the cameras not shown are stored for the site; the site model
// reads them at its next load.
class CPreferencesShowCameras : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPreferencesShowCameras(IFrameServices& frame, QWidget* parent = nullptr);

    void OnInitDialog() override;
    bool OnApply() override;

    QLineEdit* CustomerEdit() const { return m_customerEdit; }
    QLineEdit* SiteEdit() const { return m_siteEdit; }
    CCheckList* CameraList() const { return m_list; }

private:
    void OnCheckChange();

    IFrameServices& m_frame;
    QLineEdit* m_customerEdit;
    QLineEdit* m_siteEdit;
    std::string m_customer;
    std::string m_site;
    CCheckList* m_list;
    std::vector<std::string> m_cameraNames;
    std::vector<uint32_t> m_cameraCodes;
    std::vector<bool> m_shown;
    bool m_changed = false;
};
