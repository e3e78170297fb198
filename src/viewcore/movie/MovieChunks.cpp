/*
 * Turns transaction lists and nested text tables into chunk data with BCD counts, and back. The
 * encoders append to a CBuildFile through small helpers and stop at the first append that fails.
 * The decoders walk the bytes through a CDataReader, which checks the remaining length before it
 * moves. An encoder and its decoder must keep the same order of fields and the same digit counts,
 * since the data holds no tags by which a reader could find its place again.
 */
#include "viewcore/movie/MovieChunks.h"

#include "protocol/FieldCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The value must fit into the given digits, so the encoders cut their counts and lengths before
// they call this. They ask for 2 or 4 digits.
bool AppendNumber(CBuildFile& data, uint64_t value, int digits)
{
    uint8_t field[8];
    const int size = IntToBcd(value, field, digits);
    return data.Append(field, static_cast<unsigned>(size)) >= 0;
}

bool AppendBytes(CBuildFile& data, const void* bytes, size_t count)
{
    // An empty text has no bytes to write and counts as success without touching the buffer.
    return count == 0 || data.Append(bytes, static_cast<unsigned>(count)) >= 0;
}

bool AppendDateTime(CBuildFile& data, const CDateTime& time)
{
    uint8_t field[kDateTimeFieldSize];
    WriteDateTimeField(time, field);
    return AppendBytes(data, field, sizeof field);
}

// Reads forward through a chunk's data, never past its end.
class CDataReader {
public:
    CDataReader(const uint8_t* data, size_t length)
        : m_data(data)
        , m_left(length)
    {
    }
    bool Number(int digits, size_t& value)
    {
        // The length is checked before the read, so a false result leaves both the position and
        // value as they were.
        const size_t size = DigitFieldSize(digits);
        if (m_left < size)
            return false;
        value = static_cast<size_t>(BcdToInt(m_data, digits));
        Skip(size);
        return true;
    }
    bool DateTime(CDateTime& time)
    {
        if (m_left < kDateTimeFieldSize)
            return false;
        time = ReadDateTimeField(m_data);
        Skip(kDateTimeFieldSize);
        return true;
    }
    bool Terminated(std::string& text)
    {
        const uint8_t* end = std::find(m_data, m_data + m_left, uint8_t{0});
        if (end == m_data + m_left)
            return false;
        text.assign(reinterpret_cast<const char*>(m_data), static_cast<size_t>(end - m_data));
        // The NUL is passed too: "AB" and its NUL give a text of two characters and move the
        // position by three bytes.
        Skip(text.size() + 1);
        return true;
    }
    bool Counted(size_t count, std::string& text)
    {
        if (m_left < count)
            return false;
        text.assign(reinterpret_cast<const char*>(m_data), count);
        Skip(count);
        return true;
    }

private:
    void Skip(size_t count)
    {
        m_data += count;
        m_left -= count;
    }
    const uint8_t* m_data;
    size_t m_left;
};

} // namespace

bool EncodeTransactionList(const CTransactionList& list, CBuildFile& data)
{
    // The cut number is both written and used as the loop's limit, so the count matches the
    // entries that follow it: 12000 entries give a count of 9999.
    const size_t entries = std::min(list.size(), kMaxMovieListEntries);
    bool ok = AppendNumber(data, entries, 4);
    for (size_t e = 0; ok && e < entries; ++e) {
        const SRegisterTransaction& entry = list[e];
        const size_t texts = std::min(entry.texts.size(), kMaxMovieEntryTexts);
        ok = AppendDateTime(data, entry.start) && AppendDateTime(data, entry.end) && AppendNumber(data, texts, 4);
        for (size_t t = 0; ok && t < texts; ++t) {
            const std::string& text = entry.texts[t];
            // Measured up to the first NUL, not by size(): the reader ends a text there, and bytes
            // after an embedded NUL would be taken for the next field.
            ok = AppendBytes(data, text.c_str(), std::strlen(text.c_str()) + 1);
        }
    }
    return ok;
}

bool EncodeTextTable(const CStringTable2& table, CBuildFile& data)
{
    const size_t rows = std::min(table.size(), kMaxMovieTableRows);
    bool ok = AppendNumber(data, rows, 2);
    for (size_t r = 0; ok && r < rows; ++r) {
        const CStringList* row = table[r].get();
        // A null row is written with a text count of 0, so the rows after it keep their numbers.
        const size_t texts = row ? std::min(row->size(), kMaxMovieRowTexts) : 0;
        ok = AppendNumber(data, texts, 2);
        for (size_t t = 0; ok && t < texts; ++t) {
            const std::string& text = (*row)[t];
            const size_t length = std::min(text.size(), kMaxMovieTextLength);
            ok = AppendNumber(data, length, 4) && AppendBytes(data, text.data(), length);
        }
    }
    return ok;
}

void DecodeTransactionList(const uint8_t* data, size_t length, CTransactionList& list)
{
    CDataReader reader(data, length);
    size_t entries = 0;
    if (!reader.Number(4, entries))
        return;
    for (size_t e = 0; e < entries; ++e) {
        SRegisterTransaction entry;
        size_t texts = 0;
        if (!reader.DateTime(entry.start) || !reader.DateTime(entry.end) || !reader.Number(4, texts))
            return;
        for (size_t t = 0; t < texts; ++t) {
            std::string text;
            if (!reader.Terminated(text))
                return;
            entry.texts.push_back(std::move(text));
        }
        // Only a complete entry is added. When the data ends inside one, the entries before it
        // stay in the list and its own texts are dropped.
        list.push_back(std::move(entry));
    }
}

void DecodeTextTable(const uint8_t* data, size_t length, CStringTable2& table)
{
    CDataReader reader(data, length);
    size_t rows = 0;
    if (!reader.Number(2, rows))
        return;
    for (size_t r = 0; r < rows; ++r) {
        size_t texts = 0;
        if (!reader.Number(2, texts))
            return;
        // The row is made before its texts are read, so a row with a count of 0 still exists
        // afterwards. Rows the table already has are kept and written into.
        if (table.size() <= r)
            table.resize(r + 1);
        if (!table[r])
            table[r] = std::make_unique<CStringList>();
        for (size_t t = 0; t < texts; ++t) {
            size_t size = 0;
            std::string text;
            if (!reader.Number(4, size) || !reader.Counted(size, text))
                return;
            SetTableString2(table, static_cast<int>(r + 1), static_cast<int>(t + 1), text);
        }
    }
}
