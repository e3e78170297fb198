#pragma once

#include "automation/AutoBase.h"

// The "General Config" page (form 150): no controls; its Save writes the
// port list.
class CAutoGeneralConfig : public CAutoBase {
    Q_OBJECT
public:
    explicit CAutoGeneralConfig(CMainFrame& frame, QWidget* parent = nullptr);

    // False without a port list.
    bool Save() override;
};

// The port list's save that General Config and Port Config share.
bool SavePortList(CAutoBase& page, std::vector<SAutoTransferFailure>& failures);
