/*
 * Keeps a tree of keys and typed values in memory and turns it into INI text and back. The
 * constructor takes the lock before it reads and parses the file; lookups then walk the tree from
 * its root, changes set m_changed, and Commit writes the whole tree when that is set. Access to
 * keys and values depends on m_open, which stays false after a failed read or parse, so that such
 * a file is not replaced. Names are found by their folded form but written as they were given.
 */
#include "platform/RegistryStore.h"

#include "platform/AppLog.h"
#include "platform/NoCase.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// The folded form of a name, under which a key finds its values and subkeys.
std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        c = FoldCase(c);
    return folded;
}

} // namespace

// Values and subkeys keep their order (that of creation) in vectors and are
// found through an index by folded name, so that a key with many of them
// reads and parses in linear time.
struct CRegistryStore::Key {
    // data holds raw bytes whatever the type: a number is four bytes, low byte first, and a text
    // gets no terminator.
    struct Value {
        std::string name;
        uint32_t type;
        std::string data;
    };

    std::string name;
    std::vector<Value> values;
    // Held by pointer so that a key's address survives growth of the vector; CreateKey and Parse
    // hold such an address while they add children.
    std::vector<std::unique_ptr<Key>> children;
    // Both indexes map a folded name to a position in their vector, so they must be brought up to
    // date with every insert and erase.
    std::unordered_map<std::string, size_t> valueIndex;
    std::unordered_map<std::string, size_t> childIndex;

    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Frees the keys below without recursion: however deep the tree, the
    // stack does not grow with it.
    ~Key()
    {
        // Each key taken from the list hands over its children and is destroyed childless at the
        // end of its turn, so its own destructor has nothing to walk.
        std::vector<std::unique_ptr<Key>> pending = std::move(children);
        while (!pending.empty()) {
            std::unique_ptr<Key> key = std::move(pending.back());
            pending.pop_back();
            for (auto& child : key->children)
                pending.push_back(std::move(child));
            // The moved-out elements are still there as null pointers; left in place, this key's
            // own destructor would take them over and dereference them.
            key->children.clear();
        }
    }

    Key* Child(const std::string& childName) const
    {
        const auto found = childIndex.find(Folded(childName));
        return found == childIndex.end() ? nullptr : children[found->second].get();
    }

    // Callers look the name up first: emplace does not replace an entry, so a second child with
    // the same folded name would be hidden behind the first.
    Key* AddChild(const std::string& childName)
    {
        children.push_back(std::make_unique<Key>());
        children.back()->name = childName;
        childIndex.emplace(Folded(childName), children.size() - 1);
        return children.back().get();
    }

    bool RemoveChild(const std::string& childName)
    {
        const auto found = childIndex.find(Folded(childName));
        if (found == childIndex.end())
            return false;
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(found->second));
        // Later children move down one place, so all positions are worked out anew: removing a
        // from a, b, c leaves b at 0 and c at 1.
        childIndex.clear();
        for (size_t i = 0; i < children.size(); ++i)
            childIndex.emplace(Folded(children[i]->name), i);
        return true;
    }

    // The pointer leads into the vector and holds only until a value is added or removed.
    Value* FindValue(const std::string& valueName)
    {
        const auto found = valueIndex.find(Folded(valueName));
        return found == valueIndex.end() ? nullptr : &values[found->second];
    }

    // Replaces the value of that name, or appends it.
    void SetValue(Value value)
    {
        // The new spelling of the name replaces the old one; both fold alike, so the index entry
        // stays right.
        if (Value* existing = FindValue(value.name)) {
            *existing = std::move(value);
            return;
        }
        valueIndex.emplace(Folded(value.name), values.size());
        values.push_back(std::move(value));
    }

    bool RemoveValue(const std::string& valueName)
    {
        const auto found = valueIndex.find(Folded(valueName));
        if (found == valueIndex.end())
            return false;
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(found->second));
        valueIndex.clear();
        for (size_t i = 0; i < values.size(); ++i)
            valueIndex.emplace(Folded(values[i].name), i);
        return true;
    }
};

namespace {

// The settings file holds the scrambled relay password: owner only.
constexpr unsigned kFileMode = 0600;

const char kHex[] = "0123456789ABCDEF";

// Takes lower case too, though the writer produces upper case; -1 marks any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An equals sign, 0x3D, becomes %3D. The parameter is unsigned so that the shift gives an index
// from 0 to 15.
void AppendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// Key and value names may hold any byte; those that mean something in the
// file's syntax, and control characters, are written as %XX.
std::string EscapeName(const std::string& name)
{
    std::string out;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // A back-slash separates the levels of a header, = ends a value name, and % starts an
        // escape, so a name holding one must not show it plainly: "a=b" becomes a%3Db.
        if (u < 0x20 || u == 0x7F || c == '%' || c == '\\' || c == '=' || c == '[' || c == ']' || c == ';' || c == '#')
            AppendEscaped(out, u);
        else
            out += c;
    }
    return out;
}

// Texts only need their line breaks and other control characters escaped.
std::string EscapeText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // ParseValue splits at the first = only, so = and brackets may stand in a text. A plain %
        // would be read as an escape, so "50%" becomes 50%25.
        if (u < 0x20 || u == 0x7F || c == '%')
            AppendEscaped(out, u);
        else
            out += c;
    }
    return out;
}

// Fails on a % without two hex digits after it; out then holds the part decoded so far.
bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // In "a%4" the % is at 1, and 1 + 2 is not below 3, so high is -1, the second digit is not
        // looked at and the text is refused.
        const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string HexBytes(const std::string& data)
{
    std::string out;
    for (const char c : data) {
        out += kHex[static_cast<unsigned char>(c) >> 4];
        out += kHex[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

bool ParseHexBytes(const std::string& text, std::string& data)
{
    // Two digits make one byte, so an odd length is refused; an empty text is valid and gives no
    // bytes.
    if (text.size() % 2 != 0)
        return false;
    data.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        data += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Low byte first whatever the machine's own order: 0x12345678 gives 78 56 34 12.
std::string DwordBytes(uint32_t number)
{
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[static_cast<size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return data;
}

// Reads four bytes without checking the size, so callers make sure of it first.
uint32_t DwordValue(const std::string& data)
{
    uint32_t number = 0;
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | static_cast<unsigned char>(data[static_cast<size_t>(i)]);
    return number;
}

std::string FormatValue(const CRegistryStore::Key::Value& value)
{
    std::string line = EscapeName(value.name) + "=";
    if (value.type == kRegSz)
        return line + "sz:" + EscapeText(value.data);
    // A number that is not four bytes long takes the general form at the end, which keeps type and
    // bytes: 01 02 03 becomes hex(4):010203.
    if (value.type == kRegDword && value.data.size() == 4) {
        char number[16];
        std::snprintf(number, sizeof number, "%08X", static_cast<unsigned>(DwordValue(value.data)));
        return line + "dword:" + number;
    }
    if (value.type == kRegBinary)
        return line + "hex:" + HexBytes(value.data);
    return line + "hex(" + std::to_string(value.type) + "):" + HexBytes(value.data);
}

bool ParseValue(const std::string& line, CRegistryStore::Key::Value& value)
{
    // EscapeName leaves no = in a name, so the first one ends it even when the text after it holds
    // more.
    const size_t equals = line.find('=');
    if (equals == std::string::npos || !Unescape(line.substr(0, equals), value.name))
        return false;
    const std::string rest = line.substr(equals + 1);
    if (rest.starts_with("sz:")) {
        value.type = kRegSz;
        return Unescape(rest.substr(3), value.data);
    }
    if (rest.starts_with("dword:")) {
        // Exactly eight digits must follow the six characters of the prefix, so the shifts below
        // fill 32 bits and lose none.
        if (rest.size() != 6 + 8)
            return false;
        uint32_t number = 0;
        for (size_t i = 6; i < rest.size(); ++i) {
            const int digit = HexDigit(rest[i]);
            if (digit < 0)
                return false;
            number = (number << 4) | static_cast<uint32_t>(digit);
        }
        value.type = kRegDword;
        value.data = DwordBytes(number);
        return true;
    }
    if (rest.starts_with("hex:")) {
        value.type = kRegBinary;
        return ParseHexBytes(rest.substr(4), value.data);
    }
    if (rest.starts_with("hex(")) {
        const size_t close = rest.find("):");
        // The digits start at 4, so a close of 4 means none and 14 means ten, as many as
        // 4294967295 has. Ten digits cannot overflow the 64-bit sum, which is then checked against
        // 32 bits.
        if (close == std::string::npos || close == 4 || close > 14)
            return false;
        uint64_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            if (rest[i] < '0' || rest[i] > '9')
                return false;
            type = type * 10 + static_cast<uint64_t>(rest[i] - '0');
        }
        if (type > UINT32_MAX)
            return false;
        value.type = static_cast<uint32_t>(type);
        return ParseHexBytes(rest.substr(close + 2), value.data);
    }
    return false;
}

// Every key is written once, depth first in order of creation. A key's
// header holds its whole path; a key without values whose subkeys follow
// needs none, as their headers create it, so that a deep chain of keys
// costs the length of its deepest path instead of the square of its depth.
void SerializeTree(const CRegistryStore::Key& root, std::string& out)
{
    // The root's values must come before any header, because Parse gives the lines ahead of the
    // first header to the root.
    for (const auto& value : root.values)
        out += FormatValue(value) + "\n";
    struct Pending {
        const CRegistryStore::Key* key;
        size_t depth;
    };
    std::vector<Pending> pending;
    // Pushed in reverse because keys are taken from the end: the first child comes off first,
    // followed by its whole subtree.
    for (auto it = root.children.rbegin(); it != root.children.rend(); ++it)
        pending.push_back({it->get(), 1});
    std::vector<std::string> path; // escaped names from below the root
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        // Cuts the path back to the parent's: after a\b\c, a key d at depth 2 keeps only a and
        // becomes a\d.
        path.resize(next.depth - 1);
        path.push_back(EscapeName(next.key->name));
        const CRegistryStore::Key& key = *next.key;
        // A key with neither values nor subkeys still gets a header, or it would be gone after the
        // next load.
        if (!key.values.empty() || key.children.empty()) {
            out += "\n[";
            for (size_t i = 0; i < path.size(); ++i)
                out += (i == 0 ? "" : "\\") + path[i];
            out += "]\n";
            for (const auto& value : key.values)
                out += FormatValue(value) + "\n";
        }
        for (auto it = key.children.rbegin(); it != key.children.rend(); ++it)
            pending.push_back({it->get(), next.depth + 1});
    }
}

} // namespace

// The sessions open on this thread, newest first, linked through the
// sessions themselves: a nested session on the same thread must not wait for
// itself. A plain pointer has no destructor, so a session that is a static
// object, destroyed at exit after the thread's own objects, still finds it.
thread_local CRegistryStore* CRegistryStore::t_newest = nullptr;

// A flock lock belongs to one opening of the file, so a second opening by the same thread would
// wait for the first; the constructor asks here before it locks. Paths are compared as plain text.
bool CRegistryStore::ThreadHolds(const std::string& path)
{
    for (const CRegistryStore* store = t_newest; store; store = store->m_older)
        if (store->m_path == path)
            return true;
    return false;
}

// Leaves the session open, with the file's tree or an empty one when there is no file, or not
// open; callers tell the two apart through IsOpen.
CRegistryStore::CRegistryStore(std::string filePath)
    : m_path(std::move(filePath))
    , m_root(std::make_unique<Key>())
{
    const std::string folder = std::filesystem::path(m_path).parent_path().string();
    if (!folder.empty())
        MakeFolders(folder);
    // Without a lock file (a read-only folder) the store is still readable.
    const bool nested = ThreadHolds(m_path);
    // Linked in only after the check above, which would otherwise find this very session and skip
    // the lock.
    m_older = t_newest;
    t_newest = this;
    if (!nested) {
        // The lock has a file of its own because Commit renames a new file over the settings file:
        // a lock held on the old one would not stop a session that opens the new one.
        m_lockFd = ::open((m_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
        if (m_lockFd >= 0) {
            // A signal can break off the wait, which is then taken up again.
            while (::flock(m_lockFd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }

    struct stat info;
    // Looked at under the lock, as another session may just have created the file. Other failures
    // go on to the read, so that a file out of reach is not taken for a missing one and later
    // replaced.
    if (::stat(m_path.c_str(), &info) != 0 && errno == ENOENT) {
        m_open = true;
        return;
    }
    std::string text;
    // Nothing is read from it and nothing written to it: the log says why.
    if (!ReadWholeFile(m_path, text, &m_error)) {
        WriteAppLog("The settings file " + m_path + " is not used: " + m_error + ".");
        return;
    }
    if (!Parse(text)) {
        m_error = "the settings file " + m_path + " is damaged and is left as it is";
        WriteAppLog("The settings file " + m_path +
                    " is damaged: the program's defaults are used, and it is left as "
                    "it is.");
        m_root = std::make_unique<Key>();
        return;
    }
    m_open = true;
}

// Changes that were not committed are dropped.
CRegistryStore::~CRegistryStore()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
    // Sessions need not end newest first, so the list is searched. link is the address of the
    // pointer that leads here, t_newest or a newer session's m_older, and one assignment unlinks
    // either way.
    for (CRegistryStore** link = &t_newest; *link; link = &(*link)->m_older)
        if (*link == this) {
            *link = m_older;
            break;
        }
}

// An empty path gives the root. m_open is not looked at here; the callers check it.
CRegistryStore::Key* CRegistryStore::Find(const RegistryKeyPath& path) const
{
    Key* key = m_root.get();
    for (const std::string& name : path) {
        key = key->Child(name);
        if (!key)
            return nullptr;
    }
    return key;
}

bool CRegistryStore::KeyExists(const RegistryKeyPath& key) const
{
    return m_open && Find(key) != nullptr;
}

bool CRegistryStore::CreateKey(const RegistryKeyPath& path)
{
    // Parse refuses a file with deeper keys, so one created here would make the whole saved file
    // count as damaged. Checking before the walk leaves no half-made path behind; an empty path
    // succeeds and changes nothing.
    if (!m_open || path.size() > kMaxKeyDepth)
        return false;
    Key* key = m_root.get();
    for (const std::string& name : path) {
        Key* child = key->Child(name);
        if (!child) {
            child = key->AddChild(name);
            m_changed = true;
        }
        key = child;
    }
    return true;
}

bool CRegistryStore::DeleteKey(const RegistryKeyPath& path)
{
    // The root cannot be deleted: it has no parent, and path.end() - 1 below needs at least one
    // name.
    if (!m_open || path.empty())
        return false;
    Key* parent = Find(RegistryKeyPath(path.begin(), path.end() - 1));
    if (!parent)
        return false;
    if (!parent->RemoveChild(path.back()))
        return false;
    m_changed = true;
    return true;
}

// Deleting a subkey moves the later ones down an index, so a loop that deletes as it goes must
// stay at the same index or run backwards.
bool CRegistryStore::EnumKey(const RegistryKeyPath& path, size_t index, std::string& name) const
{
    const Key* key = m_open ? Find(path) : nullptr;
    if (!key || index >= key->children.size())
        return false;
    name = key->children[index]->name;
    return true;
}

// On failure type and data keep what they held.
bool CRegistryStore::ReadValue(const RegistryKeyPath& path, const std::string& name, uint32_t& type,
                               std::string& data) const
{
    Key* key = m_open ? Find(path) : nullptr;
    const Key::Value* value = key ? key->FindValue(name) : nullptr;
    if (!value)
        return false;
    type = value->type;
    data = value->data;
    return true;
}

bool CRegistryStore::ReadText(const RegistryKeyPath& key, const std::string& name, std::string& text) const
{
    uint32_t type = 0;
    std::string data;
    text.clear();
    if (!ReadValue(key, name, type, data) || type != kRegSz)
        return false;
    text = std::move(data);
    return true;
}

bool CRegistryStore::ReadNumber(const RegistryKeyPath& key, const std::string& name, uint32_t& number) const
{
    uint32_t type = 0;
    std::string data;
    // WriteValue or a hex(4): line can leave a number with fewer than four bytes, and DwordValue
    // would read past its end.
    if (!ReadValue(key, name, type, data) || type != kRegDword || data.size() != 4)
        return false;
    number = DwordValue(data);
    return true;
}

bool CRegistryStore::WriteValue(const RegistryKeyPath& path, const std::string& name, uint32_t type,
                                const std::string& data)
{
    Key* key = m_open ? Find(path) : nullptr;
    if (!key)
        return false;
    if (Key::Value* value = key->FindValue(name)) {
        // Writing an equal value does not count as a change, so it causes no rewrite of the file.
        // An existing value keeps its old spelling of the name here.
        if (value->type == type && value->data == data)
            return true;
        value->type = type;
        value->data = data;
    } else {
        key->SetValue({name, type, data});
    }
    m_changed = true;
    return true;
}

bool CRegistryStore::WriteText(const RegistryKeyPath& key, const std::string& name, const std::string& text)
{
    return WriteValue(key, name, kRegSz, text);
}

bool CRegistryStore::WriteNumber(const RegistryKeyPath& key, const std::string& name, uint32_t number)
{
    return WriteValue(key, name, kRegDword, DwordBytes(number));
}

bool CRegistryStore::DeleteValue(const RegistryKeyPath& path, const std::string& name)
{
    Key* key = m_open ? Find(path) : nullptr;
    if (!key)
        return false;
    if (!key->RemoveValue(name))
        return false;
    m_changed = true;
    return true;
}

bool CRegistryStore::Commit()
{
    if (!m_open) {
        if (m_error.empty())
            m_error = "the settings store is not open";
        return false;
    }
    // A session that only reads therefore never creates the settings file.
    if (!m_changed)
        return true;
    // On failure m_changed stays set, so a later Commit tries again.
    if (!WriteWholeFileAtomically(m_path, Serialize(), kFileMode, &m_error))
        return false;
    m_changed = false;
    return true;
}

std::string CRegistryStore::Serialize() const
{
    std::string out = "; KelmView settings\n";
    SerializeTree(*m_root, out);
    return out;
}

// Builds a separate tree and puts it in place only after the last line, so a text that fails
// halfway leaves the store as it was. m_changed is not set, as loading is not a change to be
// saved.
bool CRegistryStore::Parse(const std::string& text)
{
    auto root = std::make_unique<Key>();
    Key* current = root.get();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Accepts CR LF line ends; a carriage return inside a name or text is written as %0D and
        // is not lost here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // A lone [ fails this test too, so there are two brackets to cut off below.
            if (line.back() != ']')
                return false;
            const std::string inner = line.substr(1, line.size() - 2);
            // A header holds the whole path, so the walk starts at the root again. Missing levels
            // are created, and a repeated header leads back to the same key.
            current = root.get();
            size_t from = 0;
            for (size_t depth = 1;; ++depth) {
                if (depth > kMaxKeyDepth)
                    return false;
                // Split before unescaping, as a back-slash within a name is written %5C: a\b%5Cc
                // gives the names a and b\c.
                const size_t slash = inner.find('\\', from);
                std::string name;
                if (!Unescape(inner.substr(from, slash == std::string::npos ? std::string::npos : slash - from), name))
                    return false;
                Key* child = current->Child(name);
                current = child ? child : current->AddChild(name);
                if (slash == std::string::npos)
                    break;
                from = slash + 1;
            }
            continue;
        }
        Key::Value value;
        if (!ParseValue(line, value))
            return false;
        // A name repeated within a key keeps its first place and takes the last value.
        current->SetValue(std::move(value));
    }
    m_root = std::move(root);
    return true;
}
