// FTP transfers to and from a unit over its FTP connection.
#include "site/comms/Comms.h"

#include "platform/CriticalSection.h"
#include "platform/FtpConnection.h"
#include "platform/InternetFile.h"
#include "platform/InternetSession.h"
#include "protocol/BuildFile.h"
#include "site/settings/Registry.h"

#include <cstdio>

namespace {

constexpr size_t kPiece = 4096;
constexpr uint32_t kBufferLockMs = 1000;

// These errors mean that the connection itself is gone, so ChangeFolder answers them with a new
// logon; other errors leave the connection in place.
bool DroppedLink(int error)
{
    return error == kInternetExtendedError || error == kInternetConnectionAborted || error == kInternetConnectionReset;
}

void Report(const char* what, const std::string& path, int error)
{
    std::fprintf(stderr, "FTP %s %s failed: error %d\n", what, path.c_str(), error);
}

// Empties the buffer and makes room for the expected size.
bool PrepareBuffer(CBuildFile& buffer, int sizeHint)
{
    buffer.Append(nullptr, 0);
    // A hint of zero or less means the size is not known: nothing is reserved, and that counts as
    // success.
    return sizeHint <= 0 || buffer.Reserve(static_cast<unsigned>(sizeHint)) != UINT32_MAX;
}

} // namespace

void CComms::SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    // Both separators count, and the last one wins: "/log/a.txt" gives "/log/" and "a.txt", while
    // "/log/" gives an empty name.
    const size_t last = path.find_last_of("/\\");
    if (last == std::string::npos) {
        name = path;
        folder.assign(1, '/');
        return;
    }
    name.assign(path, last + 1, std::string::npos);
    folder.assign(path, 0, last + 1);
}

void CComms::AttachFTPConnection(int unitIndex, std::unique_ptr<CFtpConnection> connection)
{
    if (unitIndex < 0)
        return;
    // Growing leaves null slots in between: attaching unit 3 to an empty list creates slots 0 to
    // 2, which FtpSlot reports as having no connection.
    if (m_ftp.size() <= static_cast<size_t>(unitIndex))
        m_ftp.resize(static_cast<size_t>(unitIndex) + 1);
    m_ftp[static_cast<size_t>(unitIndex)] = std::move(connection);
}

CFtpConnection* CComms::FtpSlot(int unitIndex) const
{
    if (unitIndex < 0 || static_cast<size_t>(unitIndex) >= m_ftp.size())
        return nullptr;
    return m_ftp[static_cast<size_t>(unitIndex)].get();
}

bool CComms::ChangeFolder(int unitIndex, const std::string& folder, int account, bool* timedOut)
{
    int error = 0;
    // The slot must hold a connection, as it is used without a test; callers check FtpSlot first.
    if (FtpSlot(unitIndex)->SetCurrentDirectory(folder, error))
        return true;
    if (!DroppedLink(error)) {
        if (error == kInternetTransferInProgress && timedOut)
            *timedOut = true;
        return false;
    }
    // Log on again, once, to the same server with the fallback account.
    std::unique_ptr<CFtpConnection>& slot = m_ftp[static_cast<size_t>(unitIndex)];
    // Server and port are copied before the reset below deletes the connection they are read from.
    const std::string server = slot->GetServerName();
    const uint16_t port = slot->GetPort();
    slot.reset();
    std::string userName;
    std::string password;
    CRegistry().ReadFallbackFTPAccount(account, userName, password);
    // Without a session the slot stays empty and error keeps the code of the dropped link, so the
    // failure is not reported as a timeout.
    if (m_session)
        slot = m_session->GetFtpConnection(server, userName, password, port, false, error);
    // The slot is now empty, so later transfers for this unit fail at their first check until a
    // connection is attached again.
    if (!slot) {
        if (timedOut && (error == kInternetCannotConnect || error == kInternetTimeout))
            *timedOut = true;
        return false;
    }
    // The new connection gets one attempt; a link that drops again here fails the call instead of
    // starting another logon.
    if (slot->SetCurrentDirectory(folder, error))
        return true;
    if (error == kInternetTransferInProgress && timedOut)
        *timedOut = true;
    return false;
}

int CComms::ReadPiece(CInternetFile& file, CBuildFile& buffer, CCriticalSection* sync, const CManualResetEvent* run,
                      const std::string& path)
{
    uint8_t piece[kPiece];
    // Read before the lock is taken, so that a slow network does not keep other users of the
    // buffer waiting.
    const int n = file.Read(piece, sizeof piece);
    if (n < 0) {
        Report("read of", path, file.Error());
        return -1;
    }
    if (n == 0)
        return 0;
    if (sync && !sync->TryLock(kBufferLockMs))
        return -1;
    const bool appended = buffer.Append(piece, static_cast<unsigned>(n)) >= 0;
    if (sync)
        sync->Unlock();
    // The run event is tested after the append, so a stopped transfer still leaves its last piece
    // in the buffer.
    if (!appended || (run && !run->IsSet()))
        return -1;
    return 1;
}

bool CComms::StartTransfer(int unitIndex, const std::string& path, bool changeFolder, bool* timedOut, std::string& name)
{
    if (timedOut)
        *timedOut = false;
    if (!FtpSlot(unitIndex))
        return false;
    std::string folder;
    SplitPath(path, folder, name);
    // Without a change of folder, the folder part of the path is ignored: "/log/a.txt" then means
    // "a.txt" in the connection's current folder.
    return !changeFolder || ChangeFolder(unitIndex, folder, 1, timedOut);
}

bool CComms::GetFTPFile(int unitIndex, const std::string& path, CBuildFile* buffer, int sizeHint,
                        CCriticalSection* sync, const CManualResetEvent* run, bool changeFolder, bool* timedOut)
{
    std::string name;
    if (!buffer || !StartTransfer(unitIndex, path, changeFolder, timedOut, name))
        return false;
    int error = 0;
    // The slot is looked up again because ChangeFolder may have replaced the connection; a pointer
    // taken before StartTransfer could be dangling.
    std::unique_ptr<CInternetFile> file = FtpSlot(unitIndex)->OpenFile(name, error);
    if (!file) {
        Report("open of", path, error);
        return false;
    }
    // Done only once the file is open, so a failed open leaves the buffer's earlier content alone.
    if (!PrepareBuffer(*buffer, sizeHint))
        return false;
    int result;
    // With full reads, a file of 10000 bytes arrives as 4096, 4096 and 1808 bytes, and the next
    // read returns 0 and ends the loop.
    while ((result = ReadPiece(*file, *buffer, sync, run, path)) > 0) {
    }
    // On failure the pieces read so far stay in the buffer, so its content counts only when this
    // returns true.
    return result == 0;
}

bool CComms::PutFTPFile(int unitIndex, const std::string& path, const uint8_t* data, int length, bool changeFolder,
                        bool* timedOut)
{
    std::string name;
    // Null data is accepted with length 0, which uploads an empty file.
    if (length < 0 || (!data && length > 0) || !StartTransfer(unitIndex, path, changeFolder, timedOut, name))
        return false;
    // Written under a temporary name and renamed once complete: a failed
    // upload leaves the file on the unit as it was.
    int error = 0;
    if (!FtpSlot(unitIndex)->PutFile(name, data, static_cast<size_t>(length), error)) {
        Report("upload of", path, error);
        return false;
    }
    return true;
}

bool CComms::OpenFTPFile(int unitIndex, const std::string& path, CBuildFile* buffer, int sizeHint,
                         CCriticalSection* sync, const CManualResetEvent* run)
{
    // Starts a transfer in steps: this call reads the first piece, each ReadFTPFile adds at most
    // one more, and CloseFTPFile ends it. The folder is always changed, with the second fallback
    // account.
    if (!FtpSlot(unitIndex) || !buffer)
        return false;
    std::string folder;
    std::string name;
    SplitPath(path, folder, name);
    if (!ChangeFolder(unitIndex, folder, 2, nullptr))
        return false;
    // There is one open file for the whole manager, not one for each unit, so opening a file
    // closes the one before it.
    m_openFile.reset();
    int error = 0;
    m_openFile = FtpSlot(unitIndex)->OpenFile(name, error);
    if (!m_openFile) {
        Report("open of", path, error);
        return false;
    }
    // Only a negative result fails: an empty file gives 0 and is opened successfully with nothing
    // in the buffer.
    if (!PrepareBuffer(*buffer, sizeHint) || ReadPiece(*m_openFile, *buffer, sync, run, path) < 0) {
        m_openFile.reset();
        return false;
    }
    return true;
}

bool CComms::ReadFTPFile(int unitIndex, const std::string& path, CBuildFile* buffer, int /*sizeHint*/,
                         CCriticalSection* sync, const CManualResetEvent* run)
{
    if (!FtpSlot(unitIndex) || !m_openFile || !buffer)
        return false;
    // The end of the file also returns true; the caller can tell it from the buffer, which no
    // longer grows. A failure closes the file, so further reads fail until it is opened again.
    if (ReadPiece(*m_openFile, *buffer, sync, run, path) < 0) {
        m_openFile.reset();
        return false;
    }
    return true;
}

bool CComms::CloseFTPFile(int unitIndex)
{
    // Closing twice is harmless, but the second call returns false because no file is open.
    if (!FtpSlot(unitIndex) || !m_openFile)
        return false;
    m_openFile.reset();
    return true;
}
