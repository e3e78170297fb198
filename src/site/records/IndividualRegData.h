#pragma once

#include "protocol/RegisterSettings.h"
#include "site/comms/RegisterCgiReplies.h"
#include "site/records/TransactionRecord.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

// One point-of-sale register of a unit: its settings as the unit reports
// them, its transaction days and its searches. Without a command-port client
// the days, a day's transactions and the receipt texts come from the unit's
// cgi programs through the connection manager.
class CIndividualRegData : public CTransactionRecord {
public:
    explicit CIndividualRegData(int unitIndex);

    // Settings; when enabled, days and search support too.
    bool Load(int reg);
    bool LoadSettings();
    void GetSettings(SRegisterSettings& settings) const;
    // Stores the settings and sends them; without a client they stay stored
    // and the result is false.
    bool SetSettings(const SRegisterSettings& settings);
    // Whether the unit offers the search (command 0x34 above version 0).
    bool CheckSearchSupport();
    bool IsSearchSupported() const { return m_searchSupported; }
    int FindDay(const CDateTime& date) const { return FindDayIndex(date); }

    bool GetAvailDays(std::vector<CDateTime>& dates, std::vector<uint32_t>& counts) override;
    bool GetTimesForDay(const CDateTime& day, std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                        std::vector<uint32_t>& values) override;

protected:
    bool CanLoadDays() const override { return Comms() != nullptr; }
    bool GetNewTransactions(CCommandProcessor& processor, const CDateTime& since, std::vector<CDateTime>& starts,
                            std::vector<CDateTime>& ends, std::vector<uint32_t>& values) override;
    bool GetText(const CDateTime& start, std::string& text) override;
    CCommandProcessor* SearchClient() const override { return Client(); }
    bool StartSearch(CCommandProcessor& processor, const CDateTime& from, const CDateTime& to,
                     const std::vector<std::string>& words, const std::vector<uint32_t>& links, bool caseFlag) override;
    int MinimumDuration() const override;

private:
    // Sends the cgi object to the unit and hands its answer to read; a request
    // that fails is told in the log under the operation's name.
    bool AskCgi(const char* operation, const std::string& object,
                const std::function<bool(const ReplyLineSource&)>& read);

    mutable std::mutex m_settingsMutex;
    SRegisterSettings m_settings;
    std::atomic<bool> m_searchSupported{false};
};
