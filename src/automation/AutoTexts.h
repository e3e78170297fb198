#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class CSiteListData;
class CTumbixListCtrl;
class QWidget;

// Texts and small rules the automation pages share.

// "Com%d".
QString ComPortText(int32_t comPort);
// "Rolay/Rollette", "Air Key Receiver", "???" for any other usage.
QString UsageText(int32_t usage);
// "Rollette", "Rolay", "???".
QString DeviceTypeText(int32_t type);
// "Turn On" to "Force Off" for 1 to 4, "???" otherwise.
QString CommandText(int32_t command);
// The four commands a device of the type offers (text, command), none for
// a type other than Rolay and Rollette.
std::vector<std::pair<QString, int>> CommandChoices(int32_t type);
// A forced command's duration HHMM as "%d:%d" of hours and minutes.
QString DurationText(int32_t duration);
// The mask of a device: relay r (1 to 4) of a Rolay device is bit r-1;
// every other device has 0.
int32_t MakeRelayMask(int32_t type, int32_t relay);
// The number (1 to 4) of the lowest of the mask's four relay bits that is
// set, 0 when none is.
int32_t RelayOfMask(int32_t mask);
// "Unit %d" of the site's unit with the address, or noUnit when the site
// has none (only enabled units count when asked).
QString UnitOfAddress(const CSiteListData& sites, int site, uint32_t address, bool enabledOnly, const QString& noUnit);

// The pages' lists take their columns' widths in percent of the width they
// have once shown: the first paint of the page asks for this once, after
// the paint.
class CColumnSpreader {
public:
    CColumnSpreader(CTumbixListCtrl* list, std::vector<unsigned> percents)
        : m_list(list)
        , m_percents(std::move(percents))
    {
    }
    // Called from the page's paint event.
    void OnPaint(QWidget* page);

private:
    CTumbixListCtrl* m_list;
    std::vector<unsigned> m_percents;
    bool m_pending = true;
};
