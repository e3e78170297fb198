/*
 * Holds one register's settings and forwards queries about its days, times, texts and searches to
 * the command processor, adding the register number. Load fetches the settings first, as they
 * decide whether the rest is asked for. The settings are shared under m_settingsMutex, which is
 * held only while they are copied and not during a processor call.
 */
#include "site/IndividualRegData.h"

#include "protocol/CommandProcessor.h"

namespace {
constexpr uint32_t kSearchCode = 0x34;
// Frames of a register search shorter than this are passed over.
constexpr size_t kShortestSearchFrame = 3;
}

CIndividualRegData::CIndividualRegData(int unitIndex)
    : CTransactionRecord(unitIndex, kSearchCode, kShortestSearchFrame)
{
}

// True for a disabled register means that its settings were read; its days and search support are
// then not asked for. For an enabled one the result is that of LoadDays, and the outcome of
// CheckSearchSupport does not change it.
bool CIndividualRegData::Load(int reg)
{
    SetNumber(reg);
    if (!LoadSettings())
        return false;
    SRegisterSettings settings;
    GetSettings(settings);
    if (!settings.enabled)
        return true;
    const bool days = LoadDays();
    CheckSearchSupport();
    return days;
}

bool CIndividualRegData::LoadSettings()
{
    CCommandProcessor* processor = Client();
    // Read into a local first, so a failed request leaves the previous settings in place.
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

// The new settings are kept here even when there is no processor or it reports failure; false
// tells only that they did not get through.
bool CIndividualRegData::SetSettings(const SRegisterSettings& settings)
{
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_settings = settings;
    }
    CCommandProcessor* processor = Client();
    return processor && processor->SetRegisterValues(Number(), settings);
}

// The result tells whether the question could be asked, not its answer: without a processor it is
// false, and otherwise m_searchSupported holds the answer, true for a command version above 0.
bool CIndividualRegData::CheckSearchSupport()
{
    m_searchSupported = false;
    CCommandProcessor* processor = Client();
    if (!processor)
        return false;
    m_searchSupported = processor->GetCommandVersion(kSearchCode) > 0;
    return true;
}

int CIndividualRegData::MinimumDuration() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return static_cast<int>(m_settings.minimumDuration);
}

bool CIndividualRegData::GetAvailDays(std::vector<CDateTime>& dates, std::vector<uint32_t>& counts)
{
    CCommandProcessor* processor = Client();
    return processor && processor->GetRegisterDays(Number(), dates, counts);
}

bool CIndividualRegData::GetTimesForDay(const CDateTime& day, std::vector<CDateTime>& starts,
                                        std::vector<CDateTime>& ends, std::vector<uint32_t>& values)
{
    CCommandProcessor* processor = Client();
    return processor && processor->GetRegisterTimesForDay(Number(), day, starts, ends, values);
}

// Works on the processor the caller passes, as StartSearch does, where the other queries take the
// one from Client().
bool CIndividualRegData::GetNewTransactions(CCommandProcessor& processor, const CDateTime& since,
                                            std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                                            std::vector<uint32_t>& values)
{
    return processor.GetRegisterNewTransList(Number(), since, starts, ends, values);
}

bool CIndividualRegData::GetText(const CDateTime& start, std::string& text)
{
    CCommandProcessor* processor = Client();
    std::unique_ptr<char[]> buffer;
    int size = 0;
    if (!processor)
        return false;
    // The outcome goes on to TextFromBuffer together with the buffer, so a failed request is
    // handled there as well.
    const bool ok = processor->GetRegisterTransData(Number(), start, buffer, size);
    return TextFromBuffer(ok, buffer, size, text);
}

bool CIndividualRegData::StartSearch(CCommandProcessor& processor, const CDateTime& from, const CDateTime& to,
                                     const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                                     bool caseFlag)
{
    return processor.StartRegisterSearch(Number(), from, to, words, links, caseFlag);
}
