/*
 * Runs the site-wide work over a vector of unit objects whose index is the unit number; a unit
 * that could not be made leaves a null slot, which the loops skip. Connecting, loading,
 * disconnecting and deleting go through batches on the worker pool, while refreshes and settings
 * walk the units on the calling thread. Work that makes, deletes or disconnects units first stops
 * the attached unit user. Camera lists, counts and searches share one walk over units, cards,
 * channels and cameras, and LoadAll must have run for its hidden cameras to be known.
 */
#include "site/model/SystemData.h"

#include "site/common/MakeOrNull.h"
#include "site/comms/UnitComms.h"
#include "site/model/UnitBatch.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteFrame.h"
#include "site/sitelist/SiteListData.h"

#include <algorithm>
#include <cstdio>

namespace {

// The format must hold exactly one int conversion; snprintf cuts the text at 63 characters, so a
// longer format stays within the buffer.
std::string FormatNumbered(const char* format, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// The user's rights and the camera limit as the main frame gives them.
bool MayEditConfiguration()
{
    ISiteFrame* frame = ISiteFrame::Current();
    return frame && (frame->UserRights() & kRightEditConfiguration) != 0;
}

// Zero means no limit to WalkCameras, so without a main frame the cameras are not cut, although
// the user then also counts as having no right to edit.
int CameraLimit()
{
    ISiteFrame* frame = ISiteFrame::Current();
    return frame ? frame->CameraLimit() : 0;
}

} // namespace

// The unit user is stopped outside the lock: its thread may be asking to be
// attached meanwhile, which the lock answers with a refusal.
class CSystemData::CUnitsChange {
public:
    // Counting the change and fetching the user under one lock leaves no gap: a user attached
    // before is stopped here, one that comes later is refused. The shared pointer keeps the user
    // alive through the call.
    explicit CUnitsChange(CSystemData& site)
        : m_site(site)
    {
        std::shared_ptr<IUnitUser> user;
        {
            std::lock_guard hold(site.m_userLock);
            ++site.m_changing;
            user = site.m_user.lock();
        }
        if (user)
            user->StopUsingUnits();
    }
    ~CUnitsChange()
    {
        std::shared_ptr<IUnitUser> user;
        {
            std::lock_guard hold(m_site.m_userLock);
            // Changes may overlap, so just the last one to end resumes the user. With two under
            // way the count goes 2, 1, 0, and the first to finish resumes nobody.
            if (--m_site.m_changing == 0)
                user = m_site.m_user.lock();
        }
        if (user)
            user->ResumeUsingUnits();
    }
    CUnitsChange(const CUnitsChange&) = delete;
    CUnitsChange& operator=(const CUnitsChange&) = delete;

private:
    CSystemData& m_site;
};

CSystemData::CSystemData()
{
    IUnitProcessorProvider::Install(this);
}

CSystemData::~CSystemData()
{
    // The unit user stops for good: nothing resumes it.
    std::shared_ptr<IUnitUser> user;
    {
        std::lock_guard hold(m_userLock);
        // Never counted down again, so AttachUnitUser refuses any user from here on.
        ++m_changing;
        user = m_user.lock();
    }
    if (user)
        user->StopUsingUnits();
    // One after the other, without pumping messages: the owner is going.
    m_units.clear();
    // A site model built later may have installed itself meanwhile; its registration must stay.
    if (IUnitProcessorProvider::Current() == this)
        IUnitProcessorProvider::Install(nullptr);
}

CServerData* CSystemData::Unit(int unit) const
{
    if (unit < 0 || static_cast<size_t>(unit) >= m_units.size())
        return nullptr;
    return m_units[static_cast<size_t>(unit)].get();
}

// Runs on the calling thread, one unit after the other. Null slots do not count as failures, so a
// site without units gives true.
template <typename Call>
bool CSystemData::EveryUnit(Call call)
{
    bool all = true;
    for (const std::unique_ptr<CServerData>& unit : m_units)
        if (unit && !call(*unit))
            all = false;
    return all;
}

bool CSystemData::SetComms(IUnitComms* comms)
{
    // A null is refused and the former comms stay in use. The pointer is kept without ownership,
    // and units made later get it in CreateUnits.
    if (!comms)
        return false;
    m_comms = comms;
    for (const std::unique_ptr<CServerData>& unit : m_units)
        if (unit)
            unit->SetComms(comms);
    return true;
}

int CSystemData::BatchThreads() const
{
    // Relay units too: their call-backs come to one shared listener.
    return CUnitBatch::kMostAtOnce;
}

bool CSystemData::AttachUnitUser(std::weak_ptr<IUnitUser> user)
{
    std::lock_guard hold(m_userLock);
    // An accepted user replaces the one attached before, which is not stopped here.
    if (m_changing > 0 || user.expired())
        return false;
    m_user = std::move(user);
    return true;
}

bool CSystemData::CreateUnits(int count, bool checkPing, bool quiet, int timeoutMultiplier)
{
    const CUnitsChange change(*this);
    DeleteUnitsNow();
    // Read once for the whole site, before its units connect side by side.
    int liveImageLimit = 0;
    int downloadLimit = 0;
    CRegistry().ReadLiveImageLimit(liveImageLimit);
    CRegistry().ReadDownloadLimit(downloadLimit);
    bool allMade = true;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CServerData> unit = MakeOrNull<CServerData>();
        if (unit) {
            unit->SetComms(m_comms);
            // The units keep the address of m_cancelled, which is declared after m_units and so
            // destroyed before it; that is why the destructor empties m_units itself.
            unit->SetCancelFlag(&m_cancelled);
            unit->SetLiveImageLimit(liveImageLimit);
            unit->SetDownloadLimit(downloadLimit);
        } else {
            allMade = false;
        }
        // A null is pushed too, so that index i stays unit i. All slots exist before the batch
        // starts, as growing the vector during it would move them under the running jobs.
        m_units.push_back(std::move(unit));
    }
    // Whether a unit is usable shows in its client, not here.
    CUnitBatch::Run(
        m_pool, count, BatchThreads(),
        [&](int i) {
            if (CServerData* unit = m_units[static_cast<size_t>(i)].get())
                unit->Connect(i, checkPing, quiet, timeoutMultiplier);
        },
        &m_cancelled);
    return allMade;
}

void CSystemData::DeleteUnits()
{
    const CUnitsChange change(*this);
    DeleteUnitsNow();
}

void CSystemData::DeleteUnitsNow()
{
    // Each unit logs off and closes its links as it goes: side by side, so
    // that their log-offs do not add up.
    CUnitBatch::Run(m_pool, static_cast<int>(m_units.size()), BatchThreads(),
                    [&](int i) { m_units[static_cast<size_t>(i)].reset(); });
    // Shrinks the vector only after the batch; until then its size is fixed and each job resets
    // just its own slot.
    m_units.clear();
}

bool CSystemData::LoadAll()
{
    // Emptied first so that nothing from an earlier load or user remains; for a user who may edit
    // the configuration the list stays empty.
    m_hiddenCameras.clear();
    if (!MayEditConfiguration()) {
        ISiteFrame* frame = ISiteFrame::Current();
        const CSiteListData* list = frame ? frame->SiteList() : nullptr;
        std::string customer;
        std::string site;
        if (list && list->GetCustomer(list->GetCurrentSite(), customer) && list->GetSite(list->GetCurrentSite(), site))
            CRegistry().ReadHiddenCameras(customer, site, m_hiddenCameras);
    }
    // Each unit's own slot: no two jobs write the same element.
    std::vector<char> loaded(m_units.size(), 1);
    CUnitBatch::Run(
        m_pool, static_cast<int>(m_units.size()), BatchThreads(),
        [&](int i) {
            if (CServerData* unit = m_units[static_cast<size_t>(i)].get())
                loaded[static_cast<size_t>(i)] = unit->LoadOnThisThread();
        },
        &m_cancelled);
    return std::find(loaded.begin(), loaded.end(), 0) == loaded.end();
}

bool CSystemData::RefreshAll(int maximumAgeSeconds)
{
    return EveryUnit([&](CServerData& unit) { return unit.Refresh(maximumAgeSeconds); });
}

void CSystemData::DisconnectAll()
{
    // Side by side, as the units connect: a unit that stopped answering holds
    // up its own log-off only, so the site is left once the slowest unit has
    // given up, not after every silent unit's attempts in turn. The unit
    // user stops first: each log-off deletes its unit's command processor.
    const CUnitsChange change(*this);
    // The unit objects stay in their slots, merely disconnected; the unit user resumes when the
    // change ends on return.
    CUnitBatch::Run(m_pool, static_cast<int>(m_units.size()), BatchThreads(), [&](int i) {
        if (CServerData* unit = m_units[static_cast<size_t>(i)].get())
            unit->Disconnect();
    });
}

bool CSystemData::CommitToFlash()
{
    return EveryUnit([](CServerData& unit) { return unit.CommitToFlash(); });
}

bool CSystemData::ReloadData()
{
    return EveryUnit([](CServerData& unit) { return unit.ReloadData(); });
}

bool CSystemData::SetTransmitSize(int level)
{
    return EveryUnit([&](CServerData& unit) { return unit.SetTransmitSize(level); });
}

bool CSystemData::ResetServers()
{
    // Goes from the last unit down to unit 0. The test comes before the decrement, so the unsigned
    // index never wraps inside the loop: three units give 2, 1, 0, and no units give no pass.
    for (size_t i = m_units.size(); i-- > 0;)
        if (m_units[i])
            m_units[i]->ResetServer();
    return true;
}

CDateTimeSpan CSystemData::GetTimeZoneOffset() const
{
    const CServerData* first = Unit(0);
    return first ? first->GetTimeZoneOffset() : CDateTimeSpan();
}

// ---- the site's cameras ----------------------------------------------------------------

bool CSystemData::IsHidden(int card, int channel, int camera) const
{
    // A code is split by its decimal digits: 213 is card 2, channel 1, camera 3. The unit takes no
    // part in the match, so an entry hides that camera on every unit.
    for (uint32_t hidden : m_hiddenCameras)
        if (static_cast<int>(hidden / 100) == card && static_cast<int>(hidden % 100 / 10) == channel &&
            static_cast<int>(hidden % 10) == camera)
            return true;
    return false;
}

template <typename Visit>
void CSystemData::WalkCameras(bool limited, Visit visit) const
{
    // The limit applies per channel, not to the site's total, and before hidden cameras are left
    // out: with 6 cameras, a limit of 4 and camera 2 hidden, the walk visits 1, 3 and 4.
    const int limit = limited && !MayEditConfiguration() ? CameraLimit() : 0;
    for (size_t u = 0; u < m_units.size(); ++u) {
        const CServerData* unit = m_units[u].get();
        if (!unit)
            continue;
        for (int card = 1; card <= unit->GetCardCount(); ++card)
            for (int channel = 1; channel <= unit->GetChannelCount(card); ++channel) {
                int count = unit->GetCameraCount(card, channel);
                if (limit > 0 && limit < count)
                    count = limit;
                for (int camera = 1; camera <= count; ++camera) {
                    if (limited && IsHidden(card, channel, camera))
                        continue;
                    if (!visit(*unit, static_cast<int>(u), card, channel, camera))
                        return;
                }
            }
    }
}

bool CSystemData::GetCameraList(std::vector<std::string>& names, std::vector<uint32_t>& codes) const
{
    names.clear();
    codes.clear();
    int running = 0;
    WalkCameras(true, [&](const CServerData& unit, int u, int card, int channel, int camera) {
        // Counts named cameras too, so an unnamed one after a named first camera becomes "Camera
        // 2".
        ++running;
        std::string name;
        unit.GetCameraName(card, channel, camera, name);
        names.push_back(name.empty() ? FormatNumbered("Camera %d", running) : name);
        // Pushed together with the name, so both lists share their indexes. Unit 1, card 2,
        // channel 1, camera 3 gives 65536 + 213 = 65749.
        codes.push_back(CameraCode(u, card, channel, camera));
        return true;
    });
    return true;
}

int CSystemData::GetTotalCameraCount() const
{
    int count = 0;
    WalkCameras(true, [&](const CServerData&, int, int, int, int) {
        ++count;
        return true;
    });
    return count;
}

// Searches without the camera limit and with hidden cameras included, and numbers unnamed cameras
// over that full walk. With duplicate names the first in site order wins.
bool CSystemData::FindCamera(const std::string& name, int& unit, int& card, int& channel, int& camera) const
{
    int running = 0;
    bool found = false;
    WalkCameras(false, [&](const CServerData& server, int u, int c, int h, int k) {
        ++running;
        std::string own;
        server.GetCameraName(c, h, k, own);
        if ((own.empty() ? FormatNumbered("Camera %d", running) : own) != name)
            return true;
        unit = u;
        card = c;
        channel = h;
        camera = k;
        found = true;
        return false;
    });
    // Without a match card and channel keep the caller's values.
    if (!found)
        unit = camera = 0;
    return found;
}

// ---- camera names ------------------------------------------------------------------------------

bool CSystemData::GetCameraName(int unit, int card, int channel, int camera, std::string& text) const
{
    const CServerData* server = Unit(unit);
    if (server && server->GetCameraName(card, channel, camera, text))
        return true;
    // The number joins the three digits, so card 1, channel 2, camera 3 reads "Camera 123". False
    // tells the caller that the text is made up, though it can be shown.
    text = FormatNumbered("Camera %d", card * 100 + channel * 10 + camera);
    return false;
}

bool CSystemData::GetCameraNameByNumber(int unit, int number, std::string& text) const
{
    const CServerData* server = Unit(unit);
    if (server && server->GetCameraNameByNumber(number, text))
        return true;
    text = FormatNumbered("Camera %d", number);
    return false;
}

bool CSystemData::GetCameraCaption(int unit, int card, int channel, int camera, std::string& text) const
{
    const CServerData* server = Unit(unit);
    if (server && server->GetCameraCaption(card, channel, camera, text))
        return true;
    // The doubled percent sign leaves a literal "%s" in the result: camera 2 on unit 1 gives "%s
    // Camera 8". The result is thus itself a format and needs filling before it is shown.
    text = FormatNumbered("%%s Camera %d", camera + 6 * unit);
    return false;
}
