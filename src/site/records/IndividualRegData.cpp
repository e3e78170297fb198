/*
 * Serves one register's data by two routes: the command-port client when Client() gives one,
 * otherwise, for days, day times and receipt texts, a cgi request whose reply lines go to a
 * parser. Load sets the number first because the requests carry Number(), then reads settings,
 * days and search support in that order. The settings are shared under m_settingsMutex, which is
 * released before a request goes to the unit or taken only after its answer.
 */
#include "site/records/IndividualRegData.h"

#include "platform/AppLog.h"
#include "platform/HttpFile.h"
#include "protocol/CommandProcessor.h"
#include "protocol/UnitDirectory.h"
#include "site/comms/UnitComms.h"

namespace {
constexpr uint32_t kRegisterSearchCode = 0x34;
// Frames of a register search shorter than this are passed over.
constexpr size_t kShortestRegisterSearchFrame = 3;
// The longest reply line read at once; a longer one comes as several.
constexpr size_t kReplyLineLength = 1023;
} // namespace

CIndividualRegData::CIndividualRegData(int unitIndex)
    : CTransactionRecord(unitIndex, kRegisterSearchCode, kShortestRegisterSearchFrame)
{
}

bool CIndividualRegData::Load(int reg)
{
    SetNumber(reg);
    if (!LoadSettings())
        return false;
    SRegisterSettings settings;
    GetSettings(settings);
    // A disabled register counts as loaded: the result is true, but no days are read and search
    // support is not asked for.
    if (!settings.enabled)
        return true;
    // The result of the days is held back so that search support is still checked when they fail;
    // that check has no influence on what Load returns.
    const bool days = LoadDays();
    CheckSearchSupport();
    return days;
}

bool CIndividualRegData::LoadSettings()
{
    CCommandProcessor* processor = Client();
    // The unit's answer goes into a local first, so a failed request leaves the stored settings as
    // they were and GetSettings never waits on the unit.
    SRegisterSettings settings;
    if (!processor || !processor->GetRegisterValues(Number(), settings))
        return false;
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings = settings;
    return true;
}

void CIndividualRegData::GetSettings(SRegisterSettings& settings) const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    settings = m_settings;
}

bool CIndividualRegData::SetSettings(const SRegisterSettings& settings)
{
    {
        // The inner block ends the lock before the request below, so readers see the new values at
        // once and are not held up by the sending.
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_settings = settings;
    }
    CCommandProcessor* processor = Client();
    return processor && processor->SetRegisterValues(Number(), settings);
}

bool CIndividualRegData::CheckSearchSupport()
{
    // Cleared before the client is looked up, so a register that loses its client stops reporting
    // support. The return value only tells whether there was a client to ask; the answer itself is
    // in m_searchSupported.
    m_searchSupported = false;
    CCommandProcessor* processor = Client();
    if (!processor)
        return false;
    m_searchSupported = processor->GetCommandVersion(kRegisterSearchCode) > 0;
    return true;
}

int CIndividualRegData::MinimumDuration() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return static_cast<int>(m_settings.minimumDuration);
}

bool CIndividualRegData::AskCgi(const char* operation, const std::string& object,
                                const std::function<bool(const ReplyLineSource&)>& read)
{
    IUnitComms* comms = Comms();
    if (!comms)
        return false;
    std::unique_ptr<CHttpFile> request = comms->SendHTTPRequest(UnitIndex(), object);
    // A null request skips the reading. The lambda borrows request by reference, so read must use
    // the line source during this call and not keep it.
    const bool result =
        request && read([&request](std::string& line) { return request->ReadString(line, kReplyLineLength); });
    if (!result)
        WriteAppLog(IUnitDirectory::DescribeUnit(UnitIndex()),
                    std::string("register ") + operation + ": the request " + object +
                        (request ? " had no reply that could be read." : " could not be sent."));
    return result;
}

bool CIndividualRegData::GetAvailDays(std::vector<CDateTime>& dates, std::vector<uint32_t>& counts)
{
    if (CCommandProcessor* processor = Client())
        return processor->GetRegisterDays(Number(), dates, counts);
    // The cgi parser fills only the dates; counts is emptied so that values from an earlier call
    // cannot pass for this reply's.
    counts.clear();
    return AskCgi("GetAvailDays", "/cgi-bin/cashdays.cgi?till=" + std::to_string(Number()),
                  [&dates](const ReplyLineSource& next) { return ParseCashDaysReply(next, dates); });
}

bool CIndividualRegData::GetTimesForDay(const CDateTime& day, std::vector<CDateTime>& starts,
                                        std::vector<CDateTime>& ends, std::vector<uint32_t>& values)
{
    if (CCommandProcessor* processor = Client())
        return processor->GetRegisterTimesForDay(Number(), day, starts, ends, values);
    // The day travels as day/month/year: 5 March 2024 gives date=05/03/2024.
    return AskCgi("GetTimesForDay",
                  "/cgi-bin/cashtime.cgi?till=" + std::to_string(Number()) + "&date=" + day.Format("%d/%m/%Y"),
                  [&starts, &ends](const ReplyLineSource& next) { return ParseCashTimesReply(next, starts, ends); });
}

bool CIndividualRegData::GetNewTransactions(CCommandProcessor& processor, const CDateTime& since,
                                            std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                                            std::vector<uint32_t>& values)
{
    return processor.GetRegisterNewTransList(Number(), since, starts, ends, values);
}

bool CIndividualRegData::GetText(const CDateTime& start, std::string& text)
{
    CCommandProcessor* processor = Client();
    // The start goes out as one run of digits, the last two always 00: 14:05:09 on 5 March 2024
    // gives start=2024030514050900.
    if (!processor)
        return AskCgi("ReqTransData",
                      "/cgi-bin/buildcas.cgi?till=" + std::to_string(Number()) +
                          "&start=" + start.Format("%Y%m%d%H%M%S00"),
                      [&text](const ReplyLineSource& next) { return ParseTransDataReply(next, text); });
    std::unique_ptr<char[]> buffer;
    int size = 0;
    const bool ok = processor->GetRegisterTransData(Number(), start, buffer, size);
    return TextFromBuffer(ok, buffer, size, text);
}

bool CIndividualRegData::StartSearch(CCommandProcessor& processor, const CDateTime& from, const CDateTime& to,
                                     const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                                     bool caseFlag)
{
    return processor.StartRegisterSearch(Number(), from, to, words, links, caseFlag);
}
