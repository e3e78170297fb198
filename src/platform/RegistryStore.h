#pragma once

#include "platform/DataRoot.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A key below the program's settings key, one name per level. Names are kept
// as given (any bytes, back-slashes included) and compared without case.
using RegistryKeyPath = std::vector<std::string>;

// Value types, numbered as the registry numbers them.
enum RegistryValueType : uint32_t {
    kRegSz = 1,
    kRegBinary = 3,
    kRegDword = 4,
};

// The settings store: the tree of keys and typed values that the program kept
// under HKEY_CURRENT_USER\Software\Kelmora\KelmView, held in an INI file.
//
// An object is one session: the constructor locks the file against other
// sessions (threads or processes) and reads it; changes stay in memory until
// Commit writes the whole store to a temporary file and renames it over the
// old one. A session opened while the same thread holds another one does not
// wait for the lock; whichever commits last wins, so avoid nesting them.
//
// A file that cannot be read or parsed is never overwritten: the session is
// then not open, reads find nothing and writes fail.
class CRegistryStore {
public:
    // Keys nest at most this deep, as in the registry the store stands in
    // for; a deeper key is not created and a file holding one is damaged.
    static constexpr size_t kMaxKeyDepth = 512;

    explicit CRegistryStore(std::string filePath = RegistryFilePath());
    ~CRegistryStore();
    CRegistryStore(const CRegistryStore&) = delete;
    CRegistryStore& operator=(const CRegistryStore&) = delete;

    bool IsOpen() const { return m_open; }
    // Why the file could not be read, or why the last Commit failed.
    const std::string& GetError() const { return m_error; }

    bool KeyExists(const RegistryKeyPath& key) const;
    // Creates the key and every missing key above it.
    bool CreateKey(const RegistryKeyPath& key);
    // Deletes the key with everything below it; false when it does not exist.
    bool DeleteKey(const RegistryKeyPath& key);
    // The name of the index-th subkey (in order of creation); false past the last.
    bool EnumKey(const RegistryKeyPath& key, size_t index, std::string& name) const;

    // A value's type and bytes; false when the key or value is missing.
    bool ReadValue(const RegistryKeyPath& key, const std::string& name, uint32_t& type, std::string& data) const;
    // A REG_SZ value; the text is emptied when there is none.
    bool ReadText(const RegistryKeyPath& key, const std::string& name, std::string& text) const;
    // A REG_DWORD value; the number is left unchanged when there is none.
    bool ReadNumber(const RegistryKeyPath& key, const std::string& name, uint32_t& number) const;

    // Writes into an existing key; false when the key is missing.
    bool WriteValue(const RegistryKeyPath& key, const std::string& name, uint32_t type, const std::string& data);
    bool WriteText(const RegistryKeyPath& key, const std::string& name, const std::string& text);
    bool WriteNumber(const RegistryKeyPath& key, const std::string& name, uint32_t number);
    bool DeleteValue(const RegistryKeyPath& key, const std::string& name);

    // Writes the changes made in this session. True when there were none or
    // the new file is in place; false (the old file untouched) otherwise.
    bool Commit();

    // The INI text of the store, and the store read from such a text; used by
    // Commit and the constructor, public for the tests of the format.
    std::string Serialize() const;
    bool Parse(const std::string& text);

    struct Key;

private:
    Key* Find(const RegistryKeyPath& path) const;
    // Whether a session of this thread has the file open already.
    static bool ThreadHolds(const std::string& path);

    static thread_local CRegistryStore* t_newest;

    std::string m_path;
    std::unique_ptr<Key> m_root;
    std::string m_error;
    int m_lockFd = -1;
    bool m_open = false;
    bool m_changed = false;
    CRegistryStore* m_older = nullptr; // the thread's session opened before this one
};
