/*
 * Brings the link to a site up and takes it down. A connect first tears down the site before it,
 * may wait, turns automatic dialling off, and then dials, goes to the relay service or just builds
 * the unit endpoints, depending on the connection type. A disconnect can arrive while a connect
 * runs: one event tells the connect to give up, another tells the disconnect that the connect is
 * over. The duty to hang up is taken by atomic exchange, so one dial is hung up once. The caller's
 * status object is held only during a connect, under a mutex.
 */
#include "site/comms/Comms.h"

#include "platform/Dialler.h"
#include "platform/FtpConnection.h"
#include "platform/HttpConnection.h"
#include "platform/InternetFile.h"
#include "platform/InternetSession.h"
#include "platform/MessagePump.h"
#include "platform/NmcliDialler.h"
#include "platform/ProgramStop.h"
#include "platform/Timeouts.h"
#include "protocol/CommandProcessor.h"
#include "site/comms/CommsClock.h"
#include "site/comms/CommsStatus.h"
#include "site/comms/CommsTexts.h"
#include "site/comms/ReconnectOptions.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"

namespace {

constexpr uint32_t kConnectTimeoutMs = 15000;
constexpr uint32_t kAnswerPauseMs = 2000;
constexpr uint32_t kDisconnectWaitMs = 60000;
// A dial that neither connects nor fails within this has failed.
constexpr uint32_t kDialBoundMs = 120000;
constexpr uint32_t kWaitSliceMs = 10;

} // namespace

CComms::CComms(CSiteListData* siteList, const std::string& agent)
    : m_siteList(siteList)
    , m_session(std::make_unique<CInternetSession>(agent.empty() ? "AppUnknown" : agent))
    , m_dialler(std::make_unique<CNmcliDialler>())
    , m_clock(std::make_shared<CSystemClock>())
{
    // A session that did not open is dropped, so a null pointer is the one sign of failure that
    // later code has to test.
    if (!m_session->IsOpen())
        m_session.reset();
    else
        m_session->SetConnectTimeout(kConnectTimeoutMs);
}

CComms::~CComms()
{
    // The open file came from an FTP connection and the connections from the session, so they are
    // released in that order.
    m_openFile.reset();
    CloseConnections();
    SetRelay(nullptr);
    // A link this manager dialled does not outlive it, nor does its change
    // to automatic dialling.
    if (m_dialHandle.exchange(false))
        m_dialler->HangUp();
    RestoreAutodial();
    m_session.reset();
}

void CComms::SetDialler(std::unique_ptr<IDialler> dialler)
{
    if (dialler)
        m_dialler = std::move(dialler);
}

void CComms::SetClock(std::shared_ptr<ICommsClock> clock)
{
    if (clock)
        m_clock = std::move(clock);
}

void CComms::SetCommandLineOptions(const std::string& connection, const std::string& reconnectTime)
{
    m_connectionOption = connection;
    m_reconnectTimeOption = reconnectTime;
}

void CComms::ShowStatus(const std::string& text)
{
    // The lock keeps the status object from being detached by an ending connect while its text is
    // being set.
    std::lock_guard lock(m_statusMutex);
    if (m_status && !text.empty())
        m_status->SetText(text);
}

void CComms::CloseConnections()
{
    m_ftp.clear();
    m_http.clear();
}

void CComms::WaitReconnectDelay()
{
    std::string saved;
    {
        std::lock_guard lock(m_statusMutex);
        if (m_status) {
            saved = m_status->GetText();
            m_status->SetText(CommsText::kDelaying);
        }
    }
    const uint32_t wait = ParseReconnectTime(m_reconnectTimeOption).ManagerDelayMs();
    const uint32_t start = m_clock->Now();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    while (m_clock->Now() - start < wait && !ConnectCancelled()) {
        PumpMessages();
        m_clock->Sleep(kWaitSliceMs);
    }
    // Taken again because the lock is not held during the wait; the status pointer is therefore
    // tested a second time.
    std::lock_guard lock(m_statusMutex);
    if (m_status)
        m_status->SetText(saved);
}

bool CComms::Connect(int siteIndex, bool& notDialUp, int& unitCount, ICommsStatus* status, bool automatic,
                     bool reconnect)
{
    {
        std::lock_guard lock(m_statusMutex);
        m_status = status;
    }
    SetRelay(nullptr);
    // Must come before the idle event is reset below. Otherwise Disconnect would take this connect
    // for one in progress and wait for it until its 60000 ms bound.
    if (m_currentSite >= 0)
        Disconnect();
    // Clears a cancellation left by an earlier Disconnect; without this the new connect would give
    // up at once.
    m_connectAllowed.Set();
    m_connectIdle.Reset();
    m_currentSite = siteIndex;

    // The returns below all go through here. The status pointer is cleared before the idle event
    // is set, so whoever waits for idle finds the status object no longer in use.
    auto finish = [this](bool result) {
        {
            std::lock_guard lock(m_statusMutex);
            m_status = nullptr;
        }
        m_connectIdle.Set();
        return result;
    };

    int32_t type = 0;
    if (!m_siteList || !m_siteList->GetConnectionType(siteIndex, type))
        return finish(false);

    if (automatic && !reconnect) {
        // The answer to a unit's call: the unit is on the line already.
        if (type == 1)
            type = 2;
        m_clock->Sleep(kAnswerPauseMs);
    } else if (automatic && m_connectMade) {
        WaitReconnectDelay();
    }
    // Set before the outcome is known, so an automatic reconnection after a failed first attempt
    // is delayed too.
    m_connectMade = true;

    notDialUp = type != 1;
    unitCount = m_siteList->GetUnitCount(siteIndex);
    DisableAutodial();

    bool link;
    if (type == 1) {
        link = DialUp();
        // Built only after the dial has ended, whereas the direct case below can build them at
        // once.
        m_siteList->BuildUnitEndpoints(siteIndex);
    } else if (type == 3) {
        link = ConnectPellorin();
    } else {
        link = true;
        m_siteList->BuildUnitEndpoints(siteIndex);
    }
    CloseConnections();

    // A link alone is not enough: a site without units, or a cancellation that came in while the
    // link was built, turns success into failure.
    const bool result = link && unitCount > 0 && !ConnectCancelled();
    if (!result && link) {
        ShowStatus(CommsText::kProblemConnecting);
        // Before the connect turns idle: a Disconnect waiting for it tears
        // down only after this one is done.
        HangUpSite(m_currentSite.exchange(-1));
        DropLink();
    }
    return finish(result);
}

bool CComms::ConnectCancelled() const
{
    return !m_connectAllowed.IsSet() || ProgramStopRequested();
}

bool CComms::Disconnect()
{
    // Only a running connect is cancelled. It notices at its next ConnectCancelled test, in a wait
    // loop or before it reports its result.
    if (!m_connectIdle.IsSet())
        m_connectAllowed.Reset();
    // The exchange hands the site to one caller; a second Disconnect gets -1 and returns false.
    const int site = m_currentSite.exchange(-1);
    HangUpSite(site);
    const uint32_t start = m_clock->Now();
    // Waits in short slices so that messages are still pumped, and goes on with the teardown after
    // 60000 ms even if the connect has not ended.
    while (!m_connectIdle.IsSet() && m_clock->Now() - start < kDisconnectWaitMs) {
        PumpMessages();
        m_connectIdle.Wait(kWaitSliceMs);
    }
    DropLink();
    return site >= 0;
}

void CComms::HangUpSite(int site)
{
    int32_t type = 0;
    // The exchange stands last, so the dial flag is cleared only when the site is dial-up and the
    // hang-up really follows.
    if (site >= 0 && m_siteList && m_siteList->GetConnectionType(site, type) && type == 1 &&
        m_dialHandle.exchange(false))
        m_dialler->HangUp();
}

void CComms::DropLink()
{
    CloseConnections();
    SetRelay(nullptr);
    RestoreAutodial();
}

void CComms::SetRelay(std::unique_ptr<CCommandProcessor> relay)
{
    // Declared outside the locked block so that the old client is destroyed after the mutex is
    // released, and GetRelayClient is not held up meanwhile.
    std::unique_ptr<CCommandProcessor> old;
    {
        std::lock_guard lock(m_relayMutex);
        old = std::exchange(m_relay, std::move(relay));
    }
}

CCommandProcessor* CComms::GetRelayClient() const
{
    // The lock covers the read alone. The manager keeps ownership, and the pointer is good only
    // until SetRelay next replaces the client.
    std::lock_guard lock(m_relayMutex);
    return m_relay.get();
}

void CComms::SaveAutodial()
{
    // The first successful read is kept until it is restored; a second save would otherwise
    // overwrite it with the zeros DisableAutodial writes.
    if (!m_autodialSaved)
        m_autodialSaved = CRegistry().ReadAutodial(m_savedAutodial[0], m_savedAutodial[1]);
}

void CComms::RestoreAutodial()
{
    // With nothing saved, the registry is left alone rather than overwritten with the initial
    // zeros.
    if (!m_autodialSaved)
        return;
    CRegistry().WriteAutodial(m_savedAutodial[0], m_savedAutodial[1]);
    m_autodialSaved = false;
}

bool CComms::DisableAutodial()
{
    return CRegistry().WriteAutodial(0, 0);
}

// Called by the dialler as the dial progresses. It turns each state into a status text and tells
// the loop in DialUp, through two flags, when the dial is over and how it ended.
void CComms::OnDialState(int state, int error, const std::string& errorText)
{
    std::string text;
    bool ends = false;
    switch (state) {
    case IDialler::kOpenPort:
        text = CommsText::kDialConnecting;
        break;
    case IDialler::kAuthenticate:
        text = CommsText::kDialLoggingOn;
        break;
    case IDialler::kAuthenticated:
        text = CommsText::kDialLoggedOn;
        break;
    case IDialler::kConnected:
        text = CommsText::kDialCompleting;
        m_dialConnected = true;
        ends = true;
        break;
    case IDialler::kDisconnected:
        // A link that went down ends the dial, with or without an error.
        text = CommsText::kDialDisconnected;
        ends = true;
        break;
    default:
        break;
    }
    // An error outranks the state: a connected state reported with error 5 and no text shows
    // "Dial-up error 5." and counts as not connected.
    if (error != 0) {
        text = errorText.empty() ? "Dial-up error " + std::to_string(error) + "." : errorText;
        m_dialConnected = false;
        ends = true;
    }
    ShowStatus(text);
    // Set last, so that when DialUp sees the dial finished, the connected flag already holds the
    // final result.
    if (ends)
        m_dialFinished = true;
}

bool CComms::DialUp()
{
    const std::string entry = m_connectionOption.empty() ? "Linux" : m_connectionOption;
    std::vector<std::string> names;
    std::string error;
    if (!m_dialler->ListEntries(names, error)) {
        ShowStatus(error);
        return false;
    }
    bool found = false;
    for (const std::string& name : names)
        found = found || name == entry;
    if (!found) {
        ShowStatus("There is no dial-up connection named \"" + entry + "\".");
        return false;
    }
    const int site = m_currentSite;
    SDialParameters parameters;
    parameters.entry = entry;
    m_siteList->GetSystemPhone(site, parameters.phoneNumber);
    m_siteList->GetUserName(site, parameters.userName);
    m_siteList->GetPassword(site, parameters.password);

    // Cleared before dialling: a callback may report before Dial returns, and clearing later would
    // lose its result.
    m_dialHandle = false;
    m_dialFinished = false;
    m_dialConnected = false;
    if (!m_dialler->Dial(
            parameters, [this](int state, int code, const std::string& text) { OnDialState(state, code, text); },
            error)) {
        ShowStatus(error);
        return false;
    }
    m_dialHandle = true;

    // Bounded, and ended early by a disconnect.
    const uint32_t bound = ScaledTimeout(kDialBoundMs);
    const uint32_t start = m_clock->Now();
    while (!m_dialFinished && !ConnectCancelled() && m_clock->Now() - start < bound) {
        PumpMessages();
        m_clock->Sleep(kWaitSliceMs);
    }
    if (!m_dialFinished && !ConnectCancelled())
        ShowStatus(CommsText::kDialTimedOut);
    // A cancelled or timed-out dial leaves the finished flag unset and so counts as failed, even
    // though no error was reported.
    const bool connected = m_dialFinished && m_dialConnected;
    // A Disconnect may have hung up already; the exchange then yields false and the dialler is not
    // called twice.
    if (!connected && m_dialHandle.exchange(false))
        m_dialler->HangUp();
    return connected;
}
