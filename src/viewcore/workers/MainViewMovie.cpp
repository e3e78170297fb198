/*
 * Passes frame work on to a CMWFBuildFile and keeps the transaction lists and text table that are
 * written and read with it. The methods that touch this state hold m_lock for their whole body and
 * hand results out as copies, so nothing guarded is used after the lock is released. None of them
 * calls another that locks, because std::mutex is not recursive and a second lock on the same
 * thread would be undefined behaviour.
 */
#include "viewcore/workers/MainViewMovie.h"

#include "protocol/FrameTiming.h"
#include "viewcore/movie/TransactionLines.h"

CMainViewMovie::CMainViewMovie(CMovieHost* host)
    : m_host(host)
    , m_movie(host)
{
}

void CMainViewMovie::Clear()
{
    std::lock_guard hold(m_lock);
    m_movie.Reset();
    m_tableTexts.clear();
    for (CTransactionList& list : m_transactions)
        list.clear();
}

void CMainViewMovie::ClearFrames()
{
    std::lock_guard hold(m_lock);
    m_movie.Reset();
    m_tableTexts.clear();
}

// ---- frames ------------------------------------------------------------------------

void CMainViewMovie::Reserve(int64_t bytes, int frames)
{
    std::lock_guard hold(m_lock);
    m_movie.Reserve(bytes, frames);
}

bool CMainViewMovie::AddImage(const uint8_t* chunk, int length, const char* caption, std::string* error)
{
    std::lock_guard hold(m_lock);
    const bool added = m_movie.AddImage(chunk, length, caption);
    // The reason is read under the same lock as the append, so another thread's call cannot
    // replace it in between.
    if (!added && error)
        *error = m_movie.Error();
    return added;
}

bool CMainViewMovie::Flush(std::string* error)
{
    std::lock_guard hold(m_lock);
    const bool written = m_movie.Flush();
    if (!written && error)
        *error = m_movie.Error();
    return written;
}

int CMainViewMovie::FrameCount() const
{
    std::lock_guard hold(m_lock);
    return m_movie.GetFrameCount();
}

void CMainViewMovie::FrameTime(int n, CDateTime& time, int& milliseconds) const
{
    std::lock_guard hold(m_lock);
    m_movie.GetFrameTime(n, time, milliseconds);
}

int CMainViewMovie::FrameLength(int n) const
{
    std::lock_guard hold(m_lock);
    // Only numbers below 1 are caught here; one past the last frame is left to m_movie.
    return n >= 1 ? m_movie.GetFrameLength(n) : 0;
}

bool CMainViewMovie::CopyFrame(int n, std::vector<uint8_t>& chunk)
{
    std::lock_guard hold(m_lock);
    // The bytes belong to m_movie, so they are copied before the lock is released and another
    // thread can append or remove frames.
    const uint8_t* bytes = m_movie.GetFrame(n);
    const int length = bytes ? m_movie.GetFrameLength(n) : 0;
    if (length <= 0) {
        chunk.clear();
        return false;
    }
    chunk.assign(bytes, bytes + length);
    return true;
}

void CMainViewMovie::RemoveFrame(int n)
{
    std::lock_guard hold(m_lock);
    m_movie.RemoveFrame(n);
}

// Frames at 10:00:00.000, 10:00:00.500 and 10:00:02.000 give 0, 500 and 2000; a movie without
// frames gives an empty list.
std::vector<int64_t> CMainViewMovie::FrameOffsets() const
{
    std::lock_guard hold(m_lock);
    std::vector<int64_t> offsets;
    CDateTime first(1980, 1, 1, 0, 0, 0);
    int firstMilliseconds = 0;
    m_movie.GetFrameTime(1, first, firstMilliseconds);
    for (int i = 1; i <= m_movie.GetFrameCount(); ++i) {
        // Set afresh for each frame, since GetFrameTime may leave it unchanged; declared outside
        // the loop, it would carry over the time of the frame before.
        CDateTime time(1980, 1, 1, 0, 0, 0);
        int milliseconds = 0;
        m_movie.GetFrameTime(i, time, milliseconds);
        offsets.push_back(MillisecondsBetween(first, firstMilliseconds, time, milliseconds));
    }
    return offsets;
}

// ---- texts and transactions ---------------------------------------------------------

void CMainViewMovie::SetTexts(CStringTable2 texts)
{
    std::lock_guard hold(m_lock);
    m_tableTexts = std::move(texts);
}

void CMainViewMovie::SetTransactionList(size_t list, CTransactionList transactions)
{
    std::lock_guard hold(m_lock);
    // A list index above 2 is ignored.
    if (list < m_transactions.size())
        m_transactions[list] = std::move(transactions);
}

void CMainViewMovie::SetTransactions(const std::array<CTransactionList, 3>& lists)
{
    std::lock_guard hold(m_lock);
    m_transactions = lists;
}

std::array<CTransactionList, 3> CMainViewMovie::Transactions() const
{
    std::lock_guard hold(m_lock);
    return m_transactions;
}

CMainViewMovie::SFrameText CMainViewMovie::FrameText(const CDateTime& time, const CDateTime* previous)
{
    // The marks set on the transactions here are what SaveImageText later reads as shown, so the
    // text of a saved image depends on the last frame asked for.
    std::lock_guard hold(m_lock);
    SFrameText text;
    text.lines = FrameTransactionLines(m_transactions, time, previous);
    text.show = HasTransactions(m_transactions);
    return text;
}

std::string CMainViewMovie::SaveImageText(const CDateTime& time) const
{
    std::lock_guard hold(m_lock);
    return SaveImageTransactionText(m_transactions, time);
}

// Takes no lock of its own, so lists passed from a shared movie must be guarded by the caller.
// Transactions with lines A, B and then C give a line feed before each of A and B, then the
// separator on its own line, then C.
std::string SaveImageTransactionText(const std::array<CTransactionList, 3>& lists, const CDateTime& time)
{
    std::string text;
    bool firstGroup = true;
    for (const CTransactionList& list : lists)
        for (const SRegisterTransaction& t : list) {
            // Both ends of the span count as covered.
            if (!(t.shown || (t.start <= time && time <= t.end)))
                continue;
            if (!firstGroup)
                text += std::string("\n") + kTransactionSeparator;
            // A flag rather than a test for empty text: a transaction without lines still counts,
            // and the next one gets its separator.
            firstGroup = false;
            for (const std::string& line : t.texts)
                text += "\n" + line;
        }
    return text;
}

// ---- files ----------------------------------------------------------------------------

bool CMainViewMovie::Write(const std::string& path, std::string* error)
{
    std::lock_guard hold(m_lock);
    return m_movie.WriteFile(path, m_transactions[0], m_transactions[1], m_transactions[2], m_tableTexts, error);
}

bool CMainViewMovie::WriteFrame(const std::string& path, const std::vector<uint8_t>& frame, std::string* error)
{
    // Built before locking, as it uses only the caller's chunk; the lock is needed just for the
    // lists and the text table.
    CMWFBuildFile single(m_host);
    if (frame.empty() || !single.AppendFrame(frame.data(), static_cast<int>(frame.size()))) {
        if (error)
            *error = "the image held is not a movie frame";
        return false;
    }
    std::lock_guard hold(m_lock);
    return single.WriteFile(path, m_transactions[0], m_transactions[1], m_transactions[2], m_tableTexts, error);
}

bool CMainViewMovie::Read(const std::string& path, std::string* held)
{
    std::lock_guard hold(m_lock);
    const bool read =
        m_movie.ReadFile(path, m_transactions[0], m_transactions[1], m_transactions[2], m_tableTexts, nullptr);
    // Assigned whether or not the read succeeded, so the return value alone tells success.
    if (held)
        *held = m_movie.Error();
    return read;
}
