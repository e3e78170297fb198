#pragma once

#include "protocol/AccessControlSettings.h"
#include "site/records/TransactionRecord.h"

#include <mutex>
#include <string>
#include <vector>

// One access controller of a unit: its settings and card list as the unit
// reports them, its transaction days and its searches.
class CIndividualAccContData : public CTransactionRecord {
public:
    // A card's stored number and its description travel together, so that
    // the two can never fall out of step.
    struct SCard {
        std::string number;
        std::string description;
        bool operator==(const SCard&) const = default;
    };

    explicit CIndividualAccContData(int unitIndex);

    // Settings and cards; when enabled, days too.
    bool Load(int controller);
    bool LoadSettings();
    void GetSettings(SAccessControlSettings& settings) const;
    // Stores the values (pre-store and post-store from the minutes and
    // seconds of their times) and sends them; without a client they stay
    // stored and the result is false.
    bool SetSettings(bool enabled, int readerType, const std::string& name, int camera, int comPort, int speed,
                     int setting, const CDateTime& preStore, const CDateTime& postStore, bool showNumber);
    // Stores the values as they stand, the times in whole seconds, and sends
    // them; without a client they stay stored and the result is false.
    bool SetSettings(const SAccessControlSettings& settings);

    int GetCardCount() const;
    std::vector<SCard> GetCards() const;
    // The number as shown: without its reader prefix for reader types 1 and
    // 3 unless raw; empty outside the list.
    std::string GetCardNumber(int index, int readerType, bool raw) const;
    std::string GetCardDescription(int index) const;
    int AddCard(const std::string& number, const std::string& description, int readerType, bool raw);
    // -1 outside the list; else replaces number and description, the index.
    int SetCard(int index, const std::string& number, const std::string& description, int readerType, bool raw);
    bool RemoveCard(int index);
    // Sends the card list, which replaces every card the unit holds: false,
    // sending nothing, unless the last read of the cards brought the whole
    // list (a list that failed to read would delete the unit's cards).
    bool SendCards();
    bool CardsRead() const;

    // The number as stored for the reader type: "W10" (type 1) or "W00"
    // (type 3) before it, padded to five digits; unchanged when raw.
    static std::string StoredCardNumber(const std::string& number, int readerType, bool raw);

    bool GetAvailDays(std::vector<CDateTime>& dates, std::vector<uint32_t>& counts) override;
    bool GetTimesForDay(const CDateTime& day, std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                        std::vector<uint32_t>& values) override;

protected:
    bool CanLoadDays() const override { return true; }
    bool GetNewTransactions(CCommandProcessor& processor, const CDateTime& since, std::vector<CDateTime>& starts,
                            std::vector<CDateTime>& ends, std::vector<uint32_t>& values) override;
    bool GetText(const CDateTime& start, std::string& text) override;
    // A controller searches through the unit's client of the site model.
    CCommandProcessor* SearchClient() const override;
    bool StartSearch(CCommandProcessor& processor, const CDateTime& from, const CDateTime& to,
                     const std::vector<std::string>& words, const std::vector<uint32_t>& links, bool caseFlag) override;
    int MinimumDuration() const override { return 1; }

private:
    mutable std::mutex m_mutex; // guards settings and cards
    SAccessControlSettings m_settings;
    std::vector<SCard> m_cards;
    bool m_cardsRead = false;
};
