#pragma once

#include "platform/DateTime.h"
#include "protocol/NestedTable.h"
#include "viewcore/movie/MWFBuildFile.h"
#include "viewcore/movie/RegisterTransaction.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CMovieHost;

// The main view's movie (m_movie): the frames of a history download or of
// an opened file, with the three transaction lists (m_transactions: register,
// access control and a third kind) and the text table (m_tableTexts) that are
// saved beside them, and the current frame (m_nFrame, 1-based). The live
// session keeps the transactions of the camera shown in the same lists, so
// that a saved or printed live image carries them.
//
// One object shared by the history download (which appends), the playback
// (which reads, and drops a frame it cannot decode), the live session and the
// interface thread (saving, opening, the buttons), under a lock of its own.
// The lock is held only inside each operation, never while a picture is
// decoded or composed; where both are needed it is taken after the image lock
// (the caption of a saved image reads the transactions), never before it.
class CMainViewMovie {
public:
    // The host gives the segment size; the movie shows no progress.
    explicit CMainViewMovie(CMovieHost* host);
    CMainViewMovie(const CMainViewMovie&) = delete;
    CMainViewMovie& operator=(const CMainViewMovie&) = delete;

    // A new movie begins (live viewing, a history download, an opened file):
    // the frames, the text table and the transactions emptied. The current
    // frame stays until a frame is shown.
    void Clear();
    // The frames and the text table emptied, the transactions kept: a movie
    // of one frame stays as a still image with its overlay.
    void ClearFrames();

    // ---- frames --------------------------------------------------------------
    // Room for a download of about bytes in frames (CMWFBuildFile::Reserve).
    void Reserve(int64_t bytes, int frames);
    // Appends a frame chunk as received (see CMWFBuildFile::AddImage); when
    // the movie's own files took no more, the reason goes to error.
    bool AddImage(const uint8_t* chunk, int length, const char* caption, std::string* error = nullptr);
    // Writes the frames appended last into the movie's file (see
    // CMWFBuildFile::Flush); false with the reason when it took no more.
    bool Flush(std::string* error = nullptr);
    int FrameCount() const;
    // Leaves the outputs unchanged when n is out of range.
    void FrameTime(int n, CDateTime& time, int& milliseconds) const;
    int FrameLength(int n) const;
    // Frame n's chunk copied into chunk, whose buffer is kept; false (chunk
    // empty) when n is out of range or the read fails.
    bool CopyFrame(int n, std::vector<uint8_t>& chunk);
    void RemoveFrame(int n);
    // Each frame's time in milliseconds after frame 1's; a frame without a
    // time counts as 1980-01-01 00:00:00.
    std::vector<int64_t> FrameOffsets() const;

    int CurrentFrame() const { return m_nFrame.load(); }
    void SetCurrentFrame(int frame) { m_nFrame.store(frame); }

    // ---- texts and transactions -------------------------------------------
    void SetTexts(CStringTable2 texts);
    void SetTransactionList(size_t list, CTransactionList transactions);
    void SetTransactions(const std::array<CTransactionList, 3>& lists);
    std::array<CTransactionList, 3> Transactions() const;
    // The text lines of a frame shown at time (after the frame at previous,
    // when there is one), marking each transaction shown or not; show: the
    // frame shows its text panel (a list holds a transaction).
    struct SFrameText {
        std::vector<std::string> lines;
        bool show = false;
    };
    SFrameText FrameText(const CDateTime& time, const CDateTime* previous);
    // The transactions a saved or printed image at time shows (see
    // SaveImageTransactionText).
    std::string SaveImageText(const CDateTime& time) const;

    // ---- files ------------------------------------------------------------------
    // Writes the movie with its transactions and text table (see
    // CMWFBuildFile::WriteFile); the history download waits meanwhile.
    bool Write(const std::string& path, std::string* error = nullptr);
    // Writes the frame chunk alone as a movie, with the transactions and the
    // text table; false with the reason when the chunk is no movie frame or
    // the file could not be written.
    bool WriteFrame(const std::string& path, const std::vector<uint8_t>& frame, std::string* error = nullptr);
    // Replaces the movie, the transactions and the text table with those of
    // the movie file (see CMWFBuildFile::ReadFile); when the movie's own
    // files could not hold it all, the reason goes to held.
    bool Read(const std::string& path, std::string* held = nullptr);

private:
    CMovieHost* m_host;
    mutable std::mutex m_lock;
    CMWFBuildFile m_movie;                          // under m_lock
    CStringTable2 m_tableTexts;                     // under m_lock
    std::array<CTransactionList, 3> m_transactions; // under m_lock
    std::atomic<int> m_nFrame{0};
};

// The text of the transactions that a saved or printed image at time shows:
// every transaction of the three lists, in order, that covers the time or
// is marked shown, each line after a line feed, with a line of "=" between
// two transactions.
std::string SaveImageTransactionText(const std::array<CTransactionList, 3>& lists, const CDateTime& time);
