/*
 * Keeps the user list in memory and turns it into scrambled file lines and back. Load goes through
 * LoadFile to ReadList, which unscrambles the lines and hands them to ParseLine; Save takes the
 * opposite way through FileBytes and FormatLine. The load state links the two: while it is
 * Unusable, Save refuses to write. Edits work on a current user, an index set by AddUser, FindUser
 * or SetCurrentUser, which must be chosen before a setter is called.
 */
#include "shell/PasswordListData.h"

#include "platform/AppLog.h"
#include "platform/DataRoot.h"
#include "platform/WholeFile.h"
#include "protocol/PasswordScrambler.h"

#include <filesystem>

namespace {

constexpr const char* kHeaderText = "KelmView Password List File V";
constexpr const char* kVersion = "1.00";

// Skips blanks, takes one sign and reads digits up to the first other character, so "15x" gives 15
// and text without digits gives 0. The cap keeps the sum from overflowing however many digits
// follow: "99999999999" stops at 2^32, which becomes 0 as an int, while "4294967295" becomes -1,
// the same 32 bits.
int LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1LL << 32);
    return static_cast<int>(negative ? -value : value);
}

} // namespace

std::string CPasswordListData::FilePath()
{
    return ProgramFolder() + "/" + kFileName;
}

// Only this entry point writes to the log; ReadList called directly just leaves the state and the
// problem text.
bool CPasswordListData::Load()
{
    const bool loaded = LoadFile();
    // A new installation has no file; one that is there but cannot be used
    // keeps everybody from logging on.
    if (m_loadState == LoadState::Unusable)
        WriteAppLog("The user list " + FilePath() + " cannot be used: " + m_loadProblem + ".");
    return loaded;
}

bool CPasswordListData::LoadFile()
{
    m_users.clear();
    m_current = -1;
    m_loadProblem.clear();
    const std::string path = FilePath();
    std::error_code error;
    // The link itself is examined, not its target, so a link that points nowhere does not count as
    // a new installation. An error other than "not found" also goes on to the read.
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) {
        m_loadState = LoadState::Missing;
        m_loadProblem = "it does not exist";
        return false;
    }
    std::string bytes;
    std::string reason;
    // Set before the read so that a failing exit leaves Save blocked; only ReadList's last step
    // turns it into Loaded.
    m_loadState = LoadState::Unusable;
    if (!ReadWholeFile(path, bytes, &reason)) {
        m_loadProblem = reason;
        return false;
    }
    return ReadList(bytes);
}

bool CPasswordListData::ReadList(const std::string& bytes)
{
    // Reset here too, since ReadList can be called without LoadFile.
    m_users.clear();
    m_current = -1;
    m_loadProblem.clear();
    m_loadState = LoadState::Unusable;
    size_t start = 0;
    std::string line;
    if (!NextTextLine(bytes, start, line)) {
        m_loadProblem = "the file is empty";
        return false;
    }
    CPasswordScrambler::UnscramblePassword(line);
    // The header is matched without its version number, so a file with another version after the
    // "V" is read as well.
    if (line.find(kHeaderText) == std::string::npos) {
        m_loadProblem = "its first line is not the header of a user list (the file is damaged)";
        return false;
    }
    // A user line that cannot be read makes the whole list unusable, as a
    // damaged header does: reading the rest would drop that user for good at
    // the next save, and log on without them meanwhile. A blank line holds no
    // user and is passed over.
    size_t damaged = 0;
    for (size_t number = 2; NextTextLine(bytes, start, line); ++number) {
        if (line.empty())
            continue;
        CPasswordScrambler::UnscramblePassword(line);
        if (ParseLine(line, '\t'))
            continue;
        if (damaged++ == 0)
            m_loadProblem = "line " + std::to_string(number) + " does not hold a user (the file is damaged)";
    }
    if (damaged > 0) {
        if (damaged > 1)
            m_loadProblem += " (and " + std::to_string(damaged - 1) + " more lines)";
        // ParseLine has already added the users of the good lines; they must go, or a failed load
        // would leave part of a list.
        m_users.clear();
        return false;
    }
    m_loadState = LoadState::Loaded;
    return true;
}

std::string CPasswordListData::FileBytes() const
{
    std::string contents;
    std::string line = std::string(kHeaderText) + kVersion;
    CPasswordScrambler::ScramblePassword(line);
    contents += line + "\r\n";
    for (const auto& user : m_users) {
        // FormatLine clears the buffer first, so the scrambled text of the line before does not
        // carry over.
        FormatLine(user.get(), line, '\t');
        CPasswordScrambler::ScramblePassword(line);
        contents += line + "\r\n";
    }
    return contents;
}

bool CPasswordListData::Save() const
{
    // The operator may still mend or restore that file.
    if (m_loadState == LoadState::Unusable)
        return false;
    // The folder has to exist before the temporary file can be created in it.
    if (!MakeFolders(ProgramFolder()))
        return false;
    return WriteWholeFileAtomically(FilePath(), FileBytes(), 0600);
}

// Names and passwords are compared exactly, case included. The first entry with the name decides,
// so a later duplicate is not tried after a wrong password, and rights stay 0 on failure.
bool CPasswordListData::CheckUser(const std::string& name, const std::string& password, uint32_t& rights) const
{
    rights = 0;
    for (const auto& user : m_users) {
        if (user->name != name)
            continue;
        if (user->password != password)
            return false;
        rights = user->rights;
        return true;
    }
    return false;
}

// Needs two separators, or nothing is added. "guest", tab, "3", tab, "abc" gives name "guest",
// rights 3 and password "abc".
bool CPasswordListData::ParseLine(const std::string& line, char separator)
{
    const size_t first = line.find(separator);
    if (first == std::string::npos)
        return false;
    const size_t second = line.find(separator, first + 1);
    if (second == std::string::npos)
        return false;
    auto user = std::make_unique<SPasswordData>();
    user->name = line.substr(0, first);
    user->rights = static_cast<uint32_t>(LeadingNumber(line.substr(first + 1, second - first - 1)));
    const std::string rest = line.substr(second + 1);
    const size_t third = rest.find(separator);
    // A third separator ends the password and the text after it is dropped; if the rest begins
    // with a separator, it is kept whole.
    user->password = third != std::string::npos && third > 0 ? rest.substr(0, third) : rest;
    m_users.push_back(std::move(user));
    return true;
}

bool CPasswordListData::FormatLine(const SPasswordData* user, std::string& line, char separator)
{
    line.clear();
    if (!user)
        return false;
    // Rights are written as a signed number, which LeadingNumber reads back to the same bits:
    // 0xFFFFFFFF is stored as "-1".
    line = user->name + separator + std::to_string(static_cast<int32_t>(user->rights)) + separator + user->password;
    return true;
}

// The new user is blank with no rights and becomes current, so the setters can fill it in right
// away.
bool CPasswordListData::AddUser()
{
    m_users.push_back(std::make_unique<SPasswordData>());
    m_current = GetCount() - 1;
    return true;
}

const CPasswordListData::SPasswordData* CPasswordListData::At(int index) const
{
    return index >= 0 && index < GetCount() ? m_users[static_cast<size_t>(index)].get() : nullptr;
}

// Gives null when no user is current, which makes the setters return false and change nothing.
CPasswordListData::SPasswordData* CPasswordListData::Current()
{
    return m_current >= 0 && m_current < GetCount() ? m_users[static_cast<size_t>(m_current)].get() : nullptr;
}

// The output is cleared first in this and the next two getters, so a bad index leaves no old value
// behind.
bool CPasswordListData::GetUserName(int index, std::string& name) const
{
    name.clear();
    const SPasswordData* user = At(index);
    if (user)
        name = user->name;
    return user != nullptr;
}

bool CPasswordListData::GetPassword(int index, std::string& password) const
{
    password.clear();
    const SPasswordData* user = At(index);
    if (user)
        password = user->password;
    return user != nullptr;
}

bool CPasswordListData::GetRights(int index, uint32_t& rights) const
{
    rights = 0;
    const SPasswordData* user = At(index);
    if (user)
        rights = user->rights;
    return user != nullptr;
}

// A hit also makes the user current; a miss leaves the earlier choice in place, unlike
// SetCurrentUser, which drops it on a bad index.
int CPasswordListData::FindUser(const std::string& name)
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_users[static_cast<size_t>(i)]->name == name) {
            m_current = i;
            return i;
        }
    }
    return -1;
}

bool CPasswordListData::SetCurrentUser(int index)
{
    if (!At(index)) {
        m_current = -1;
        return false;
    }
    m_current = index;
    return true;
}

bool CPasswordListData::SetUserName(const std::string& name)
{
    SPasswordData* user = Current();
    if (user)
        user->name = name;
    return user != nullptr;
}

bool CPasswordListData::SetPassword(const std::string& password)
{
    SPasswordData* user = Current();
    if (user)
        user->password = password;
    return user != nullptr;
}

bool CPasswordListData::SetRights(uint32_t rights)
{
    SPasswordData* user = Current();
    if (user)
        user->rights = rights;
    return user != nullptr;
}

bool CPasswordListData::DeleteUser(int index)
{
    if (!At(index))
        return false;
    m_users.erase(m_users.begin() + index);
    // Drops a current index that now lies past the end: with three users and the last one current,
    // a deletion leaves two, and index 2 becomes -1.
    if (m_current >= GetCount())
        m_current = -1;
    return true;
}
