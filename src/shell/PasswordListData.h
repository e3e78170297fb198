#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Rights bits of a user.
enum UserRights : uint32_t {
    RIGHT_VIEWING = 1,
    RIGHT_EDIT_SITE_LIST = 2,
    RIGHT_EDIT_CONFIGURATION = 4,
    RIGHT_EDIT_USER_LIST = 8,
    RIGHT_ALL = 15,
};

// The program's own list of users, kept in "Password.DAT" in the program's
// folder: every line (the header "KelmView Password List File V1.00", then
// name TAB rights TAB password per user) stored scrambled, with CR LF ends.
class CPasswordListData {
public:
    struct SPasswordData {
        std::string name;
        uint32_t rights = 0;
        std::string password;
    };

    static constexpr const char* kFileName = "Password.DAT";
    static std::string FilePath();

    // What the last Load found: a list (which may hold no user), no file at
    // all (a new installation), or a file that cannot be used because it
    // cannot be read or is not a user list (a damaged header).
    enum class LoadState { Loaded, Missing, Unusable };

    // Replaces the list with the file's users. False, with an empty list,
    // when the file is missing or unusable (a damaged header or user line:
    // LoadProblem then names the line, and the program's log has it).
    bool Load();
    // Replaces the list with the users of a user list file's bytes, as Load
    // does once it has read them (Load's result, state and problem).
    bool ReadList(const std::string& bytes);
    // The file's bytes for the list, as Save writes them.
    std::string FileBytes() const;
    LoadState GetLoadState() const { return m_loadState; }
    const std::string& LoadProblem() const { return m_loadProblem; }
    // Writes the list to a temporary file readable by its owner only and
    // renames it over the file, so a failed write leaves the old list. A
    // file the last Load found unusable is never written over: false.
    bool Save() const;

    bool CheckUser(const std::string& name, const std::string& password, uint32_t& rights) const;
    bool ParseLine(const std::string& line, char separator);
    static bool FormatLine(const SPasswordData* user, std::string& line, char separator);

    bool AddUser();
    bool GetUserName(int index, std::string& name) const;
    bool GetPassword(int index, std::string& password) const;
    bool GetRights(int index, uint32_t& rights) const;
    int FindUser(const std::string& name);
    bool SetCurrentUser(int index);
    int CurrentUser() const { return m_current; }
    bool SetUserName(const std::string& name);
    bool SetPassword(const std::string& password);
    bool SetRights(uint32_t rights);
    bool DeleteUser(int index);
    int GetCount() const { return static_cast<int>(m_users.size()); }

private:
    bool LoadFile();
    const SPasswordData* At(int index) const;
    SPasswordData* Current();

    std::vector<std::unique_ptr<SPasswordData>> m_users;
    int m_current = -1;
    LoadState m_loadState = LoadState::Missing;
    std::string m_loadProblem;
};
