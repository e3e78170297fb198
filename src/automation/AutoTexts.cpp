/*
 * Turns stored automation codes into the words shown for them, converts between relay numbers and
 * masks, and sizes list columns. Codes outside the known values give a placeholder text, zero or
 * no choices rather than an error. CommandChoices takes its wording from CommandText, so the two
 * cannot drift apart. Only the column spreader keeps state, a flag that limits it to one run.
 */
#include "automation/AutoTexts.h"

#include "config/UnitChoice.h"
#include "controls/TumbixListCtrl.h"
#include "framework/TextCodec.h"
#include "site/automation/AutoDeviceFile.h"
#include "site/automation/AutoPortFile.h"
#include "site/sitelist/SiteListData.h"

#include <QPointer>

namespace {

const QString kUnknown = QStringLiteral("???");

} // namespace

QString ComPortText(int32_t comPort)
{
    return QStringLiteral("Com%1").arg(comPort);
}

QString UsageText(int32_t usage)
{
    if (usage == SPortData::kUsageRolay)
        return QStringLiteral("Rolay/Rollette");
    if (usage == SPortData::kUsageAirKey)
        return QStringLiteral("Air Key Receiver");
    return kUnknown;
}

QString DeviceTypeText(int32_t type)
{
    if (type == SAutoDeviceData::kTypeRollette)
        return QStringLiteral("Rollette");
    if (type == SAutoDeviceData::kTypeRolay)
        return QStringLiteral("Rolay");
    return kUnknown;
}

QString CommandText(int32_t command)
{
    static const char* const kTexts[] = {"Turn On", "Turn Off", "Force On", "Force Off"};
    // The range test comes first because the command is used as an index, shifted by one: 3 reads
    // entry 2, "Force On".
    return command >= 1 && command <= 4 ? QString::fromLatin1(kTexts[command - 1]) : kUnknown;
}

std::vector<std::pair<QString, int>> CommandChoices(int32_t type)
{
    if (type != SAutoDeviceData::kTypeRollette && type != SAutoDeviceData::kTypeRolay)
        return {};
    std::vector<std::pair<QString, int>> choices;
    for (int command = 1; command <= 4; ++command)
        choices.emplace_back(CommandText(command), command);
    return choices;
}

QString DurationText(int32_t duration)
{
    // Hours are the digits above the last two, so 130 gives "1:30".
    return QStringLiteral("%1:%2").arg(duration / 100).arg(duration % 100);
}

int32_t MakeRelayMask(int32_t type, int32_t relay)
{
    // Relay 3 gives 1 << 2 = 4; a relay outside 1 to 4 gives 0, which also keeps the shift valid.
    return type == SAutoDeviceData::kTypeRolay && relay >= 1 && relay <= 4 ? 1 << (relay - 1) : 0;
}

int32_t RelayOfMask(int32_t mask)
{
    // Mask 6 has bits 1 and 2 set and gives relay 2; a negative mask skips the loop and gives 0.
    for (int32_t relay = 1; relay <= 4 && mask > 0; ++relay)
        if (mask & (1 << (relay - 1)))
            return relay;
    return 0;
}

QString UnitOfAddress(const CSiteListData& sites, int site, uint32_t address, bool enabledOnly, const QString& noUnit)
{
    const int unit = sites.FindUnitByIP(site, address);
    if (unit < 0)
        return noUnit;
    std::string name;
    bool enabled = false;
    sites.GetUnitName(site, unit, name, enabled);
    if (enabledOnly && !enabled)
        return noUnit;
    return FromCore(UnitDisplayName(sites, site, unit));
}

void CColumnSpreader::OnPaint(QWidget* page)
{
    if (!m_pending)
        return;
    // Cleared before the call is queued, so further paints cannot queue a second one.
    m_pending = false;
    // The queued call holds copies and a guarded pointer, so it needs nothing of this object and
    // does nothing if the list is destroyed first.
    QPointer<CTumbixListCtrl> list = m_list;
    const std::vector<unsigned> percents = m_percents;
    QMetaObject::invokeMethod(
        page,
        [list, percents] {
            if (!list)
                return;
            const int total = list->viewport()->width() - 1;
            for (size_t i = 0; i < percents.size(); ++i)
                list->setColumnWidth(static_cast<int>(i), total * static_cast<int>(percents[i]) / 100);
        },
        Qt::QueuedConnection);
}
