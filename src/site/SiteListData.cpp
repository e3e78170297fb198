/*
 * Keeps the site list in memory and in a TAB-separated text file: a header line with the version,
 * then one line for each site, its units at the end. Load passes the file through ReadList and
 * ParseRecord and leaves the records in natural order; Save writes them in the 1.05 layout
 * whatever version was read. Most setters change the current record, which AddSite, SetCurrentSite
 * or FindSite selects, while getters take an index. A changed name only marks the list unsorted
 * until Sort runs. A problem met in loading is remembered, so that Save first keeps the old file
 * under a backup name.
 */
#include "site/SiteListData.h"

#include "platform/DataRoot.h"
#include "platform/WholeFile.h"
#include "protocol/NaturalCompare.h"
#include "site/IPv4Text.h"
#include "site/Registry.h"
#include "site/StoredPassword.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <new>
#include <string_view>

namespace {

// The marker is 25 characters long, and HeaderVersion reads the version from offset 25, so the two
// must change together.
const char kMarker[] = "KelmView Site List File V";
const char kDefaultFile[] = "C:\\KelmView\\SiteList.DAT";
const char kLineEnd[] = "\r\n";
// The scrambler's length field has four digits.
constexpr size_t kMaxPasswordLength = 9999;
// Holds the sites' scrambled passwords: owner only.
constexpr unsigned kFileMode = 0600;
// Every version's line has at least this many fields before its units.
constexpr size_t kLeastSeparators = 9;
// What a unit's port may be.
constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;

using SSiteData = CSiteListData::SSiteData;

// The list's order: customer, then site, in natural order.
int CompareKeys(const std::string& customerA, const std::string& siteA, const std::string& customerB,
                const std::string& siteB)
{
    const int customer = NaturalCompare(customerA, customerB);
    return customer != 0 ? customer : NaturalCompare(siteA, siteB);
}

int CompareKeys(const SSiteData& a, const SSiteData& b)
{
    return CompareKeys(a.customer, a.site, b.customer, b.site);
}

// Whether text holds at least count TABs.
bool HasSeparators(std::string_view text, size_t count)
{
    // The search goes on one character after each TAB found. That may be the end of the text,
    // where find reports nothing; a count of 0 is met by any text.
    for (size_t at = 0; count > 0; --count, ++at) {
        at = text.find('\t', at);
        if (at == std::string_view::npos)
            return false;
    }
    return true;
}

// Appends text to out with every from replaced by to.
void AppendReplaced(std::string& out, const std::string& text, std::string_view from, std::string_view to)
{
    // The inserted text is not searched again. The from text must not be empty, since start would
    // then stay where it is and the loop would not end.
    size_t start = 0;
    for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size())
        out.append(text, start, at - start).append(to);
    out.append(text, start, std::string::npos);
}

std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    AppendReplaced(out, text, from, to);
    return out;
}

// The natural-sort keys of many records, each made once, held in one text:
// a record's key is its customer's key followed by its site's.
class CSortKeys {
public:
    // Offsets into the shared text and not views, because the text may move in memory as more keys
    // are appended.
    struct SKey {
        size_t start;
        size_t customerLength;
        size_t length;
    };

    explicit CSortKeys(size_t expectedBytes) { m_text.reserve(expectedBytes); }

    // The customer's key length is kept apart from the total, so that Less can tell where the
    // site's key begins.
    SKey Add(std::string_view customer, std::string_view site)
    {
        SKey key{m_text.size(), 0, 0};
        AppendNaturalSortKey(customer, m_text);
        key.customerLength = m_text.size() - key.start;
        AppendNaturalSortKey(site, m_text);
        key.length = m_text.size() - key.start;
        return key;
    }

    // Customer first, then site, each as NaturalCompare orders them.
    bool Less(const SKey& a, const SKey& b) const
    {
        const std::string_view ka(m_text.data() + a.start, a.length);
        const std::string_view kb(m_text.data() + b.start, b.length);
        // The customer parts are compared alone first. Compared as one joined text, a short
        // customer key would run on into its site key and be weighed against the rest of a longer
        // customer key.
        const int customer = ka.substr(0, a.customerLength).compare(kb.substr(0, b.customerLength));
        return customer != 0 ? customer < 0 : ka.substr(a.customerLength) < kb.substr(b.customerLength);
    }

private:
    std::string m_text;
};

void AppendNumber(std::string& out, uint64_t value)
{
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room here.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// The number at the start of a field: digits after an optional sign, none
// giving 0; held to the 32-bit range.
int32_t LeadingDecimal(const std::string& field)
{
    size_t pos = 0;
    const bool negative = !field.empty() && field[0] == '-';
    if (!field.empty() && (field[0] == '-' || field[0] == '+'))
        ++pos;
    // The value is capped at 2147483648 after each digit, so a long row of digits cannot overflow.
    // That cap is one above the largest positive result, which lets the lowest negative number
    // through: "-99999999999" gives -2147483648, "99999999999" gives 2147483647, and "12ab" gives
    // 12.
    int64_t value = 0;
    for (; pos < field.size() && field[pos] >= '0' && field[pos] <= '9'; ++pos)
        value = std::min<int64_t>(value * 10 + (field[pos] - '0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
    return static_cast<int32_t>(value);
}

// Version number from the header: the four characters at 25 to 28.
int32_t HeaderVersion(const std::string& header)
{
    const std::string text = header.size() > 25 ? header.substr(25, 4) : std::string();
    // "1.05" gives 105 and "1.01" gives 101; a header that is too short or has any other text
    // there gives 100.
    for (int32_t version = 105; version > 100; --version)
        if (text == "1.0" + std::to_string(version - 100))
            return version;
    return 100;
}

// Walks the fields of a site line, each ended by the separator.
class CFieldReader {
public:
    // Only a reference to the line is kept, so the line must outlive the reader and stay unchanged
    // meanwhile.
    CFieldReader(const std::string& line, char separator)
        : m_line(line)
        , m_separator(separator)
    {
    }

    // A last field without a closing separator is not taken: the result is false and the position
    // stays, so that NextOrRest can still fetch it.
    bool Next(std::string& field)
    {
        const size_t end = m_pos <= m_line.size() ? m_line.find(m_separator, m_pos) : std::string::npos;
        if (end == std::string::npos)
            return false;
        field.assign(m_line, m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }

    // A field that may also run to the end of the line.
    void NextOrRest(std::string& field)
    {
        if (!Next(field)) {
            // For "a" TAB "b", Next gives "a" and NextOrRest gives "b"; the position then becomes
            // 4, one past the end of the three characters, which makes later calls of Next fail.
            field.assign(m_line, std::min(m_pos, m_line.size()), std::string::npos);
            m_pos = m_line.size() + 1;
        }
    }

    bool Skip()
    {
        std::string ignored;
        return Next(ignored);
    }

private:
    const std::string& m_line;
    char m_separator;
    size_t m_pos = 0;
};

// A field the file keeps on one line: no TAB and no line break.
bool FitsOneField(const std::string& text)
{
    return text.find_first_of("\t\r\n") == std::string::npos;
}

// The site list's path as the preferences hold it.
std::string ConfiguredPath()
{
    // The preferences are asked at each call, so a path changed there is used by the next Load or
    // Save.
    std::string path;
    CRegistry().ReadSiteListFile(path);
    return path;
}

} // namespace

// Maps the path just as LoadFile does for m_loadedPath; KeepUnreadableFile compares the two as
// text to see whether a save would replace the file that was read.
std::string CSiteListData::FilePath()
{
    const std::string path = ConfiguredPath();
    return MapWindowsPath(path.empty() ? kDefaultFile : path);
}

bool CSiteListData::Load()
{
    try {
        return LoadFile();
    } catch (const std::bad_alloc&) {
        // A half-built list is dropped, and the recorded problem is what KeepUnreadableFile looks
        // at before a later Save.
        m_sites.clear();
        m_loadProblem = "there is not enough memory to read it";
        return false;
    }
}

bool CSiteListData::LoadFile()
{
    m_sites.clear();
    m_sorted = true;
    // Cleared before reading, so ReloadIfChanged does not repeat a load that fails.
    m_reloadPending = false;
    m_loadProblem.clear();
    std::string path = ConfiguredPath();
    // With no path configured, the default becomes the first entry of the stored path list;
    // further entries there are kept.
    if (path.empty()) {
        path = kDefaultFile;
        CRegistry registry;
        std::vector<std::string> paths;
        registry.ReadSiteListFiles(paths);
        if (paths.empty())
            paths.push_back(path);
        else
            paths[0] = path;
        registry.WriteSiteListFiles(paths);
    }
    m_loadedPath = MapWindowsPath(path);

    std::string bytes;
    std::string reason;
    if (!ReadWholeFile(m_loadedPath, bytes, &reason)) {
        std::error_code error;
        // A file that does not exist is no problem to record: Load returns false with an empty
        // reason, and a later Save can simply create it. symlink_status does not follow links, so
        // a link whose target is gone counts as present.
        if (std::filesystem::symlink_status(m_loadedPath, error).type() != std::filesystem::file_type::not_found)
            m_loadProblem = reason;
        return false;
    }
    return ReadList(bytes);
}

bool CSiteListData::ReadList(const std::string& bytes)
{
    m_sites.clear();
    m_sorted = true;
    m_loadProblem.clear();
    std::string reason;
    std::string line;
    size_t start = 0;
    // An empty file and one without the header both give an empty list and true. Only the second
    // records a problem, which makes Save back the file up before writing over it.
    if (!NextTextLine(bytes, start, line) || line.find(kMarker) == std::string::npos) {
        if (!bytes.empty())
            m_loadProblem = "its first line is not the header of a site list";
        return true;
    }
    // Must be set before the lines are parsed, because ParseRecord chooses the layout by it.
    m_fileVersion = HeaderVersion(line);

    // The lines are sorted stably by customer and site (their first two
    // fields) before they are read, which gives the order that inserting
    // each record after all equal keys gives, in n log n; each record is then
    // built once, in its place. A line that is not read is named; the reason
    // of the first in the file is kept.
    bool whole = true;
    size_t refused = 0;
    size_t firstRefused = 0;
    SSiteData scratch;
    const auto notRead = [&](size_t number, LineResult result) {
        if (refused++ == 0 || number < firstRefused) {
            firstRefused = number;
            m_loadProblem = "line " + std::to_string(number) + " " + reason;
        }
        whole = whole && result == LineResult::damaged;
    };
    try {
        // Only positions are held for a line, so its text is not copied until it is parsed.
        struct SLine {
            size_t start;
            size_t length;
            size_t number;
            CSortKeys::SKey key;
        };
        std::vector<SLine> lines;
        // The first two fields take about a fifth of a line, and their keys
        // about twice their length.
        CSortKeys keys(bytes.size() / 2);
        for (size_t at = start, number = 2; at < bytes.size(); ++number) {
            // The last line may lack its line feed; find then reports nothing, and the minimum
            // gives the end of the text.
            const size_t end = std::min(bytes.find('\n', at), bytes.size());
            size_t length = end - at;
            if (length > 0 && bytes[at + length - 1] == '\r')
                --length;
            const std::string_view text(bytes.data() + at, length);
            const size_t at0 = at;
            at = end + 1;
            // A line past the bound, or with fewer fields than any version
            // has, is not read; it is told at once and takes no room.
            if (length > kMaxLineLength || !HasSeparators(text, kLeastSeparators)) {
                line.assign(text);
                scratch = SSiteData();
                // An empty line between others also comes here and counts as one that was not
                // read. The call is made for its reason text, which notRead puts into the message.
                const LineResult result = ParseRecord(line, '\t', scratch, &reason);
                if (result != LineResult::read)
                    notRead(number, result);
                else
                    lines.push_back({at0, length, number, keys.Add(scratch.customer, scratch.site)});
                continue;
            }
            // HasSeparators has just found at least nine TABs, so neither search for the first two
            // fields can fail.
            const size_t tab = text.find('\t');
            const std::string_view rest = text.substr(tab + 1);
            lines.push_back({at0, length, number, keys.Add(text.substr(0, tab), rest.substr(0, rest.find('\t')))});
        }
        std::stable_sort(lines.begin(), lines.end(),
                         [&keys](const SLine& a, const SLine& b) { return keys.Less(a.key, b.key); });
        // All room is taken at once, so records already built are not moved while the list grows.
        m_sites.reserve(lines.size());
        for (const SLine& entry : lines) {
            line.assign(bytes, entry.start, entry.length);
            m_sites.emplace_back();
            const LineResult result = ParseRecord(line, '\t', m_sites.back(), &reason);
            if (result == LineResult::read)
                continue;
            // A failed parse leaves the record partly filled, so it is taken off again.
            m_sites.pop_back();
            notRead(entry.number, result);
        }
        // With three lines not read, the message names the first and adds "and 2 more".
        if (refused > 1)
            m_loadProblem += " (and " + std::to_string(refused - 1) + " more lines were not read)";
        m_sorted = true;
    } catch (const std::bad_alloc&) {
        m_sites.clear();
        m_loadProblem = "there is not enough memory to read it";
        return false;
    }
    return whole;
}

// Returns true when Save may go on: nothing went wrong in loading, the save goes to another path,
// the file is gone, or a backup now exists.
bool CSiteListData::KeepUnreadableFile(const std::string& path)
{
    if (m_loadProblem.empty() || path != m_loadedPath)
        return true;
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) {
        m_loadProblem.clear();
        return true;
    }
    // A second name for the same file keeps it byte for byte, whatever it
    // holds; where the file system has no such names, a copy does.
    std::string reason = "no free backup name";
    // The names tried are the path with ".damaged", then ".damaged-2" and so on up to
    // ".damaged-999".
    for (int n = 1; n <= 999; ++n) {
        const std::string backup = path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        // Only a name known to be free is used; one whose status cannot be read counts as taken.
        if (std::filesystem::symlink_status(backup, error).type() != std::filesystem::file_type::not_found)
            continue;
        // Both names share the same data. The backup therefore keeps the old content only as long
        // as saving puts a new file in place of the old one; a write into the existing file would
        // change the backup too.
        std::filesystem::create_hard_link(path, backup, error);
        if (error) {
            std::string bytes;
            if (!ReadWholeFile(path, bytes, &reason) || !WriteWholeFileAtomically(backup, bytes, kFileMode, &reason))
                break;
        }
        // With the problem cleared, the next Save does not make another backup of what is by then
        // a file written by this program.
        m_backupPath = backup;
        m_loadProblem.clear();
        return true;
    }
    m_saveError = "the site list file " + path + " could not be read whole (" + m_loadProblem +
                  ") and could not be kept under a backup name (" + reason + "), so it was not written over";
    return false;
}

bool CSiteListData::Save()
{
    const std::string path = FilePath();
    std::string bytes = std::string(kMarker) + "1.05" + kLineEnd;
    // Room for every line at once, so the text is not copied as it grows.
    size_t size = bytes.size();
    // The sum is an estimate, and a low one costs only another allocation. For a unit, the flag
    // with its TAB takes 2, the TAB after the address 1, a port up to 5 and its TAB 1, which makes
    // 9 of the 10 added.
    for (const SSiteData& record : m_sites) {
        size += 48 + record.customer.size() + record.site.size() + record.address.size() + record.contactPhone.size() +
                record.contactFax.size() + record.contactName.size() + record.systemPhone.size() +
                record.userName.size() + record.relayCustomer.size() + record.relaySite.size() +
                (record.storedPassword ? record.storedPassword->size() : record.password.size() * 2 + 8);
        for (const SUnit& unit : record.units)
            size += unit.address.size() + 10;
    }
    bytes.reserve(size);
    for (const SSiteData& record : m_sites)
        AppendLine(record, bytes);
    // A bare file name has no parent folder, and there is then nothing to create.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty())
        MakeFolders(folder);
    // Both are cleared before KeepUnreadableFile, which may fill either, so afterwards they
    // describe this save alone.
    m_saveError.clear();
    m_backupPath.clear();
    // The file that could not be read whole is kept before it is replaced.
    if (!KeepUnreadableFile(path))
        return false;
    return WriteWholeFileAtomically(path, bytes, kFileMode, &m_saveError);
}

void CSiteListData::ReloadIfChanged()
{
    if (m_reloadPending)
        Load();
}

// Returns true only when records have moved. Indexes taken before, m_currentSite among them, may
// then stand for other records.
bool CSiteListData::Sort()
{
    // Each record's key is made once, in one compact array: comparing two is
    // a plain byte comparison that orders as NaturalCompare does.
    if (m_sorted)
        return false;
    m_sorted = true;
    struct SIndexedKey {
        CSortKeys::SKey key;
        size_t index;
    };
    CSortKeys keys(m_sites.size() * 64);
    std::vector<SIndexedKey> order;
    order.reserve(m_sites.size());
    for (size_t i = 0; i < m_sites.size(); ++i)
        order.push_back({keys.Add(m_sites[i].customer, m_sites[i].site), i});
    const auto less = [&keys](const SIndexedKey& a, const SIndexedKey& b) { return keys.Less(a.key, b.key); };
    // A list already in order is left alone, so its records stay at their addresses and the result
    // is false.
    if (std::is_sorted(order.begin(), order.end(), less))
        return false;
    // Records with equal keys keep their relative order, as they do in ReadList.
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<SSiteData> sorted;
    sorted.reserve(m_sites.size());
    // Each record is moved from exactly once, since order holds each index once; the emptied old
    // list is then replaced.
    for (const SIndexedKey& entry : order)
        sorted.push_back(std::move(m_sites[entry.index]));
    m_sites = std::move(sorted);
    return true;
}

// Reads the line in the layout of m_fileVersion and adds the record only when it parsed
// completely, so a false result from parsing leaves the list as it was.
bool CSiteListData::ParseLine(const std::string& line, char separator)
{
    try {
        SSiteData record;
        if (ParseRecord(line, separator, record, nullptr) != LineResult::read)
            return false;
        InsertSorted(std::move(record));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Reads one line in the layout of m_fileVersion. Version 102 added the automatic test flag, 103 a
// numeric connection type, one user name and password for the site and a flag for each unit, 104
// the unit ports and 105 the relay fields. A line with too few fields is damaged; one that is too
// long or has a value outside its limits is refused.
CSiteListData::LineResult CSiteListData::ParseRecord(const std::string& line, char separator, SSiteData& record,
                                                     std::string* reason) const
{
    // Set in advance, since it fits each damaged result below; the refused cases replace it.
    if (reason)
        *reason = "lacks a field";
    if (line.size() > kMaxLineLength) {
        if (reason)
            *reason = "is longer than a line may be (at most " + std::to_string(kMaxLineLength) + " bytes)";
        return LineResult::refused;
    }
    const int32_t version = m_fileVersion;
    CFieldReader fields(line, separator);
    std::string field;
    if (!fields.Next(record.customer) || !fields.Next(record.site) || !fields.Next(field))
        return LineResult::damaged;
    // The file holds a line break as a back-slash and "n"; AppendLine makes the opposite change.
    record.address = ReplaceAll(field, "\\n", "\r\n");
    if (!fields.Next(record.contactPhone) || !fields.Next(record.contactFax) || !fields.Next(record.contactName))
        return LineResult::damaged;
    if (version >= 102) {
        if (!fields.Next(field))
            return LineResult::damaged;
        record.autoTest = LeadingDecimal(field) != 0;
    }
    if (!fields.Next(field))
        return LineResult::damaged;
    // A negative count passes the check below and gives a site without units, as the unit loop
    // then does not run.
    const int32_t units = LeadingDecimal(field);
    if (units > static_cast<int32_t>(kMaxUnits)) {
        if (reason)
            *reason = "names " + std::to_string(units) + " units (at most " + std::to_string(kMaxUnits) + ")";
        return LineResult::refused;
    }
    if (!fields.Next(field))
        return LineResult::damaged;
    if (version >= 103)
        record.connectionType = LeadingDecimal(field);
    else
        record.connectionType = !field.empty() && (field[0] == 'Y' || field[0] == 'y') ? 1 : 2;
    if (!fields.Next(record.systemPhone))
        return LineResult::damaged;
    if (version >= 103) {
        if (!fields.Next(record.userName) || !fields.Next(field))
            return LineResult::damaged;
        // The text is kept as it was read beside the readable password, so Save can write it back
        // unchanged until the password changes.
        record.storedPassword = field;
        record.password = UnscrambledPassword(field);
    }
    if (version >= 105 && (!fields.Next(record.relayCustomer) || !fields.Next(record.relaySite)))
        return LineResult::damaged;

    for (int32_t unit = 0; unit < units; ++unit) {
        // These values stand for what older layouts lack: the flag before version 103 and the port
        // before 104.
        bool enabled = true;
        uint32_t port = kDefaultPort;
        if (version <= 102 && !fields.Skip())
            return LineResult::damaged;
        if (version >= 103) {
            if (!fields.Next(field))
                return LineResult::damaged;
            enabled = LeadingDecimal(field) != 0;
        }
        std::string address;
        if (!fields.Next(address))
            return LineResult::damaged;
        if (version >= 104) {
            if (!fields.Next(field))
                return LineResult::damaged;
            const int32_t number = LeadingDecimal(field);
            // A field without digits reads as 0 and is refused like "0" or "70000". Only its first
            // 20 characters go into the message, which keeps that short.
            if (number < kLowestPort || number > kHighestPort) {
                if (reason)
                    *reason = "gives unit " + std::to_string(unit + 1) + " the port " + field.substr(0, 20) +
                              ", outside 1 to 65535";
                return LineResult::refused;
            }
            port = static_cast<uint32_t>(number);
        }
        // Up to version 102 the user name and password are repeated for each unit, but the record
        // has room for one pair, so those of the last unit remain.
        if (version <= 102) {
            if (!fields.Next(record.userName))
                return LineResult::damaged;
            // The password of the last unit may end the line without a closing TAB; all other
            // fields need theirs.
            if (unit == units - 1)
                fields.NextOrRest(field);
            else if (!fields.Next(field))
                return LineResult::damaged;
            if (version >= 101) {
                // Version 100 has the password as plain text, so there is no stored form to keep
                // and AppendLine makes one.
                record.storedPassword = field;
                record.password = UnscrambledPassword(field);
            } else {
                record.password = field;
            }
        }
        record.units.push_back({std::move(address), port, enabled});
    }
    return LineResult::read;
}

// Finds the first record that sorts after the new one, which puts the new one behind all equal
// keys. This gives the right place only while the list is in order.
void CSiteListData::InsertSorted(SSiteData&& record)
{
    auto at = std::find_if(m_sites.begin(), m_sites.end(),
                           [&](const SSiteData& other) { return CompareKeys(other, record) > 0; });
    m_sites.insert(at, std::move(record));
}

// A null record gives an empty line and false; otherwise the line has the 1.05 layout, with its
// line end.
bool CSiteListData::FormatLine(const SSiteData* record, std::string& line) const
{
    line.clear();
    if (!record)
        return false;
    AppendLine(*record, line);
    return true;
}

// The order of the fields must stay the one ParseRecord reads for version 105. Text goes out as it
// is, which is why the setters refuse TABs and line breaks.
void CSiteListData::AppendLine(const SSiteData& record, std::string& line)
{
    const auto field = [&line](const std::string& text) { line.append(text) += '\t'; };
    const auto number = [&line](uint64_t value) {
        AppendNumber(line, value);
        line += '\t';
    };
    field(record.customer);
    field(record.site);
    AppendReplaced(line, record.address, "\r\n", "\\n");
    line += '\t';
    field(record.contactPhone);
    field(record.contactFax);
    field(record.contactName);
    line += record.autoTest ? "1\t" : "0\t";
    number(record.units.size());
    // The type is signed and may hold any number read from a file; the number helper takes an
    // unsigned value and would write a negative one as a huge number.
    field(std::to_string(record.connectionType));
    field(record.systemPhone);
    field(record.userName);
    // The stored form is dropped when the password changes, so one still
    // held is the password's.
    if (record.storedPassword)
        field(*record.storedPassword);
    else
        field(ScrambledPassword(record.password));
    field(record.relayCustomer);
    field(record.relaySite);
    for (const SUnit& unit : record.units) {
        line += unit.enabled ? "1\t" : "0\t";
        field(unit.address);
        number(unit.port);
    }
    line += kLineEnd;
}

// The empty record goes to the end and becomes the current one, ready for the setters. It has no
// name yet, so the list counts as unsorted until Sort runs.
bool CSiteListData::AddSite()
{
    try {
        m_sites.emplace_back();
        m_sorted = false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_currentSite = static_cast<int>(m_sites.size()) - 1;
    return true;
}

// An index out of range leaves no current site, so setters that work on the current record fail
// instead of changing the one selected before.
bool CSiteListData::SetCurrentSite(int site)
{
    m_currentSite = Record(site) ? site : -1;
    return m_currentSite >= 0;
}

// The records behind the removed one move down by one, so an index above it must be taken anew.
// The order of the others is not disturbed, and m_sorted needs no change.
bool CSiteListData::RemoveSite(int site)
{
    if (!Record(site))
        return false;
    m_sites.erase(m_sites.begin() + site);
    return true;
}

// Both names must match exactly, including case, unlike the natural order used for sorting. A
// match also becomes the current site; without one the selection stays as it was.
int CSiteListData::FindSite(const std::string& customer, const std::string& site)
{
    for (size_t i = 0; i < m_sites.size(); ++i) {
        if (m_sites[i].customer == customer && m_sites[i].site == site) {
            m_currentSite = static_cast<int>(i);
            return m_currentSite;
        }
    }
    return -1;
}

// The range check that the getters and Current rely on, with null for an index outside the list.
// The pointer is valid only until records are added, removed or sorted.
const SSiteData* CSiteListData::Record(int site) const
{
    return site >= 0 && static_cast<size_t>(site) < m_sites.size() ? &m_sites[static_cast<size_t>(site)] : nullptr;
}

SSiteData* CSiteListData::Current()
{
    // Dropping const is permitted, as this method is not const and the list itself is not a
    // constant object.
    return const_cast<SSiteData*>(Record(m_currentSite));
}

bool CSiteListData::GetText(int site, std::string SSiteData::*field, std::string& text) const
{
    // Emptied first, so the caller does not keep an old value when there is no such site.
    text.clear();
    const SSiteData* record = Record(site);
    if (record)
        text = record->*field;
    return record != nullptr;
}

bool CSiteListData::GetCustomer(int site, std::string& customer) const
{
    return GetText(site, &SSiteData::customer, customer);
}

bool CSiteListData::GetAddress(int site, std::string& address) const
{
    return GetText(site, &SSiteData::address, address);
}

bool CSiteListData::GetContactPhone(int site, std::string& phone) const
{
    return GetText(site, &SSiteData::contactPhone, phone);
}

bool CSiteListData::GetContactFax(int site, std::string& fax) const
{
    return GetText(site, &SSiteData::contactFax, fax);
}

bool CSiteListData::GetContactName(int site, std::string& name) const
{
    return GetText(site, &SSiteData::contactName, name);
}

bool CSiteListData::GetSystemPhone(int site, std::string& phone) const
{
    return GetText(site, &SSiteData::systemPhone, phone);
}

bool CSiteListData::GetUserName(int site, std::string& userName) const
{
    return GetText(site, &SSiteData::userName, userName);
}

bool CSiteListData::GetPassword(int site, std::string& password) const
{
    return GetText(site, &SSiteData::password, password);
}

// Without a customer the site name of the record at the index. With one, the
// index counts that customer's records only: the index-th of them, else its
// last one, else (no record of that customer) the list's first record.
bool CSiteListData::GetSite(int site, std::string& name, const std::string* customer) const
{
    name.clear();
    // The index must lie within the whole list even when it counts one customer's records. This
    // also ensures that front() below has a record to give.
    if (!Record(site))
        return false;
    if (!customer || customer->empty()) {
        name = Record(site)->site;
        return true;
    }
    const SSiteData* chosen = &m_sites.front();
    int seen = 0;
    for (const SSiteData& record : m_sites) {
        if (record.customer != *customer)
            continue;
        // Chosen moves on with each match. If the customer's records are at 2, 3 and 4, index 1
        // stops at record 3, while index 9 in a list of ten runs out of matches and stays at
        // record 4.
        chosen = &record;
        if (seen++ == site)
            break;
    }
    name = chosen->site;
    return true;
}

bool CSiteListData::GetConnectionType(int site, int32_t& type) const
{
    const SSiteData* record = Record(site);
    // Type 2 is also what SetConnectionType stores for a number outside its range.
    type = record ? record->connectionType : 2;
    return record != nullptr;
}

bool CSiteListData::GetPellorinAccount(int site, std::string& relayCustomer, std::string& relaySite) const
{
    relayCustomer.clear();
    relaySite.clear();
    const SSiteData* record = Record(site);
    if (!record)
        return false;
    relayCustomer = record->relayCustomer;
    relaySite = record->relaySite;
    return true;
}

bool CSiteListData::GetAutoTest(int site, bool& autoTest) const
{
    const SSiteData* record = Record(site);
    autoTest = record && record->autoTest;
    return record != nullptr;
}

// Returns -1 for a missing site, which differs from 0 for a site without units.
int CSiteListData::GetUnitCount(int site) const
{
    const SSiteData* record = Record(site);
    return record ? static_cast<int>(record->units.size()) : -1;
}

// Takes an index and leaves the current site alone, unlike the setters that work on the current
// record.
bool CSiteListData::SetAutoTest(int site, bool autoTest)
{
    if (!Record(site))
        return false;
    m_sites[static_cast<size_t>(site)].autoTest = autoTest;
    return true;
}

// The address is given as the text stored for the unit, which need not be a numeric one. On false
// the outputs hold an empty address, the default port and disabled.
bool CSiteListData::GetUnitAddress(int site, int unit, std::string& address, uint32_t& port, bool& enabled) const
{
    address.clear();
    port = kDefaultPort;
    enabled = false;
    const SSiteData* record = Record(site);
    if (!record || unit < 0 || static_cast<size_t>(unit) >= record->units.size())
        return false;
    const SUnit& entry = record->units[static_cast<size_t>(unit)];
    address = entry.address;
    port = entry.port;
    enabled = entry.enabled;
    return true;
}

bool CSiteListData::GetUnitIPAddress(int site, int unit, uint32_t& address, uint32_t& port, bool& enabled) const
{
    std::string text;
    // True means only that the unit exists, not that its text could be turned into an address.
    const bool found = GetUnitAddress(site, unit, text, port, enabled);
    address = ConvertAddressText(text);
    return found;
}

bool CSiteListData::GetUnitName(int site, int unit, std::string& name, bool& enabled) const
{
    name.clear();
    enabled = false;
    const SSiteData* record = Record(site);
    if (!record || unit < 0 || static_cast<size_t>(unit) >= record->units.size())
        return false;
    // Units have no stored names: index 0 is shown as "Unit 1".
    name = "Unit " + std::to_string(unit + 1);
    enabled = record->units[static_cast<size_t>(unit)].enabled;
    return true;
}

int CSiteListData::FindUnitByIP(int site, uint32_t address) const
{
    const SSiteData* record = Record(site);
    if (!record)
        return -1;
    // Compares the converted numbers and not the texts, and returns the first unit that matches.
    for (size_t unit = 0; unit < record->units.size(); ++unit)
        if (ConvertAddressText(record->units[unit].address) == address)
            return static_cast<int>(unit);
    return -1;
}

bool CSiteListData::IsStorableText(const std::string& text)
{
    return FitsOneField(text);
}

// Pairs of CR LF are replaced before the check, so a CR or LF still left stands alone and is
// refused: "A\r\nB" can be stored, "A\nB" cannot.
bool CSiteListData::IsStorableAddress(const std::string& address)
{
    // Line breaks are written as a back-slash and "n", so the address may hold
    // CR LF pairs but no other line break and no back-slash "n" of its own.
    return address.find("\\n") == std::string::npos && FitsOneField(ReplaceAll(address, "\r\n", "\\n"));
}

bool CSiteListData::IsStorablePassword(const std::string& password)
{
    return password.size() <= kMaxPasswordLength;
}

// Fails without a current site or when the text would break its line in the file. It does not
// touch m_sorted, so setters of the two sort fields must clear that themselves.
bool CSiteListData::SetCurrentText(std::string SSiteData::*field, const std::string& text)
{
    SSiteData* record = Current();
    if (!record || !FitsOneField(text))
        return false;
    record->*field = text;
    return true;
}

bool CSiteListData::SetCustomer(const std::string& customer)
{
    if (!SetCurrentText(&SSiteData::customer, customer))
        return false;
    // The record stays where it is until Sort runs, so the current index remains right while its
    // other fields are filled in.
    m_sorted = false;
    return true;
}

bool CSiteListData::SetSite(const std::string& site)
{
    if (!SetCurrentText(&SSiteData::site, site))
        return false;
    m_sorted = false;
    return true;
}

bool CSiteListData::SetAddress(const std::string& address)
{
    SSiteData* record = Current();
    if (!record || !IsStorableAddress(address))
        return false;
    record->address = address;
    return true;
}

bool CSiteListData::SetContactPhone(const std::string& phone)
{
    return SetCurrentText(&SSiteData::contactPhone, phone);
}

bool CSiteListData::SetContactFax(const std::string& fax)
{
    return SetCurrentText(&SSiteData::contactFax, fax);
}

bool CSiteListData::SetContactName(const std::string& name)
{
    return SetCurrentText(&SSiteData::contactName, name);
}

bool CSiteListData::SetConnectionType(int32_t type)
{
    SSiteData* record = Current();
    if (!record)
        return false;
    // A type of 1 to 3 is kept and any other becomes 2, so 7 is stored as 2 and the result is
    // still true.
    record->connectionType = type >= 1 && type <= 3 ? type : 2;
    return true;
}

bool CSiteListData::SetSystemPhone(const std::string& phone)
{
    return SetCurrentText(&SSiteData::systemPhone, phone);
}

bool CSiteListData::SetPellorinAccount(const std::string& relayCustomer, const std::string& relaySite)
{
    SSiteData* record = Current();
    // Both texts are checked before either is stored, so a refusal does not leave half of the pair
    // changed.
    if (!record || !FitsOneField(relayCustomer) || !FitsOneField(relaySite))
        return false;
    record->relayCustomer = relayCustomer;
    record->relaySite = relaySite;
    return true;
}

// Replaces the units, user name and password of the current site. All checks come before the first
// change, so a false result leaves the record as it was. The working endpoints are not updated
// here; BuildUnitEndpoints or SetUnitEndpoints does that.
bool CSiteListData::SetUnits(const std::vector<uint32_t>& addresses, const std::vector<uint32_t>& ports,
                             const std::vector<bool>& enabled, const std::string& userName, const std::string& password)
{
    SSiteData* record = Current();
    if (!record || !FitsOneField(userName) || !IsStorablePassword(password) || addresses.size() > kMaxUnits)
        return false;
    // The file keeps only ports it can read back.
    for (size_t i = 0; i < addresses.size() && i < ports.size(); ++i)
        if (ports[i] < static_cast<uint32_t>(kLowestPort) || ports[i] > static_cast<uint32_t>(kHighestPort))
            return false;
    record->units.clear();
    record->userName = userName;
    // Must be compared before the new password is assigned. An unchanged password keeps its stored
    // form, and the file then gets the same text back; a changed one is scrambled anew by
    // AppendLine.
    if (password != record->password)
        record->storedPassword.reset();
    record->password = password;
    // The list of addresses decides the number of units. With three addresses but one port and one
    // flag, units 2 and 3 get the default port and are disabled; surplus ports or flags are
    // ignored.
    for (size_t i = 0; i < addresses.size(); ++i)
        record->units.push_back(
            {FormatIPv4(addresses[i]), i < ports.size() ? ports[i] : kDefaultPort, i < enabled.size() && enabled[i]});
    return true;
}

// Refills the three working lists from the stored units, with no unit marked as relayed. An
// address that cannot be used still gets an entry of 0, so the position in each list remains the
// unit's index.
void CSiteListData::BuildUnitEndpoints(int site)
{
    if (!Record(site))
        return;
    SSiteData& record = m_sites[static_cast<size_t>(site)];
    record.workingAddresses.clear();
    record.workingPorts.clear();
    record.viaRelay.clear();
    for (const SUnit& unit : record.units) {
        const std::string& text = unit.address;
        // A host name or 0.0.0.0 gets no address: GetUnitEndpoint refuses it.
        record.workingAddresses.push_back(IsUsableAddressText(text) ? ConvertAddressText(text) : 0);
        record.workingPorts.push_back(unit.port);
        record.viaRelay.push_back(false);
    }
}

// Takes the lists as they are, without comparing their lengths; GetUnitEndpoint checks each list
// before reading from it.
bool CSiteListData::SetUnitEndpoints(int site, const std::vector<uint32_t>& addresses,
                                     const std::vector<uint32_t>& ports, const std::vector<bool>& viaRelay)
{
    if (!Record(site))
        return false;
    SSiteData& record = m_sites[static_cast<size_t>(site)];
    record.workingAddresses = addresses;
    record.workingPorts = ports;
    record.viaRelay = viaRelay;
    return true;
}

// Gives the working address of a unit, so BuildUnitEndpoints or SetUnitEndpoints must have run
// before. A disabled unit is not refused: the caller has to look at the enabled output.
bool CSiteListData::GetUnitEndpoint(int site, int unit, uint32_t& address, uint32_t& port, bool& enabled,
                                    bool& viaRelay, std::string* reason) const
{
    address = 0;
    port = kDefaultPort;
    enabled = false;
    viaRelay = false;
    const SSiteData* record = Record(site);
    const std::string unitName = "Unit " + std::to_string(unit + 1);
    // The bound is the number of working addresses, not of units, so a unit whose endpoint has not
    // been set up is reported as having no address to connect to.
    if (!record || unit < 0 || static_cast<size_t>(unit) >= record->workingAddresses.size()) {
        if (reason)
            *reason = !record ? "The site list has no site " + std::to_string(site) + "."
                              : unitName + " has no address to connect to.";
        return false;
    }
    const size_t u = static_cast<size_t>(unit);
    address = record->workingAddresses[u];
    if (u < record->workingPorts.size())
        port = record->workingPorts[u];
    if (u < record->units.size())
        enabled = record->units[u].enabled;
    if (u < record->viaRelay.size())
        viaRelay = record->viaRelay[u];
    // Address 0 marks an endpoint that cannot be used. The port and both flags are already filled
    // in at this point, even though the result is false.
    if (address != 0)
        return true;
    if (reason) {
        // The stored text is blamed only for a unit that is connected to directly; a relayed unit,
        // or an endpoint without a stored unit, gets the general message.
        const bool badText = u < record->units.size() && !viaRelay;
        *reason = badText ? unitName + " cannot be reached: its address \"" + record->units[u].address +
                                "\" is not a usable IPv4 address (dotted numbers, not 0.0.0.0)."
                          : unitName + " cannot be reached: it has no IPv4 address.";
    }
    return false;
}
