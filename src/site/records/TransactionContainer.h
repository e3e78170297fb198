#pragma once

#include <memory>
#include <mutex>
#include <new>
#include <vector>

class CCommandProcessor;
class IUnitComms;

// A unit's registers or access controllers: entry n-1 is number n, null
// when that one failed to load. Records are shared, so that one handed out
// stays alive while its user holds it, even across a reload.
template <typename TRecord>
class CTransactionContainer {
public:
    explicit CTransactionContainer(int unitIndex)
        : m_unitIndex(unitIndex)
    {
    }

    // Stores the unit's connection manager and client for the records;
    // false, storing nothing, when both are null.
    bool SetComms(IUnitComms* comms, CCommandProcessor* processor)
    {
        if (!comms && !processor)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_comms = comms;
        m_processor = processor;
        return true;
    }

    // Rebuilds the records 1 to count, each loaded from the unit; the old
    // ones are replaced once the new ones are in. False only when a record
    // could not be made.
    bool LoadAll(int count)
    {
        IUnitComms* comms = nullptr;
        CCommandProcessor* processor = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.clear();
            comms = m_comms;
            processor = m_processor;
        }
        std::vector<std::shared_ptr<TRecord>> records;
        bool result = true;
        for (int number = 1; number <= count; ++number) {
            std::shared_ptr<TRecord> record;
            try {
                record = std::make_shared<TRecord>(m_unitIndex);
            } catch (const std::bad_alloc&) {
                result = false;
            }
            if (record) {
                record->SetComms(comms, processor);
                if (!record->Load(number))
                    record.reset();
            }
            records.push_back(std::move(record));
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records = std::move(records);
        return result;
    }

    // Number n (1-based), null outside the entries or for one that failed.
    std::shared_ptr<TRecord> Get(int number) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (number < 1 || static_cast<size_t>(number) > m_records.size())
            return nullptr;
        return m_records[static_cast<size_t>(number) - 1];
    }

    int GetCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_records.size());
    }

    int UnitIndex() const { return m_unitIndex; }

private:
    const int m_unitIndex;
    mutable std::mutex m_mutex;
    IUnitComms* m_comms = nullptr;
    CCommandProcessor* m_processor = nullptr;
    std::vector<std::shared_ptr<TRecord>> m_records;
};
