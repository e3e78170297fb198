#pragma once

#include "platform/LargeArrayAllocator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The sites as the site list keeps them: one text store, the records and
// their units. The site list file is read into them and written from them;
// the list of sites (CSiteListData) owns them and keeps their rules.
struct SSiteRecords {
    static constexpr uint32_t kDefaultPort = 5200;

    // A text of the list: where it lies in the text store, which is the
    // file's own bytes as read, followed by the texts set since.
    struct SText {
        uint32_t start = 0;
        uint32_t length = 0;
    };

    struct SUnit {
        SText address;
        uint32_t port = kDefaultPort;
        bool enabled = true;
    };

    // Working data of a connection, never stored.
    struct SWorking {
        std::vector<uint32_t> addresses;
        std::vector<uint32_t> ports;
        std::vector<bool> viaRelay;
    };

    // One site, small and of fixed size: its texts lie in the text store and
    // its units in the unit array, so a long list is a few large blocks
    // rather than a dozen allocations per site, and sorting moves small
    // records.
    struct SSiteData {
        SText customer;
        SText site;
        SText address; // line breaks as CR LF
        SText contactPhone;
        SText contactFax;
        SText contactName;
        SText userName;
        // The plain password, when known; while only the form read from the
        // file is held, it is unscrambled when asked for.
        SText password;
        SText relayCustomer;
        SText relaySite;
        SText systemPhone;
        // The password's form in the file it was read from; written back
        // while the password is unchanged (also when it could not be read);
        // dropped when the password is set to another.
        SText storedPassword;
        int32_t connectionType = 0; // 1 dial-up, 2 network, 3 relay service
        uint32_t firstUnit = 0;
        uint32_t unitCount = 0;
        bool autoTest = false;
        bool hasStoredPassword = false;
        bool passwordKnown = true;
        std::unique_ptr<SWorking> working;
    };

    std::string_view View(const SText& text) const { return {texts.data() + text.start, text.length}; }
    std::string Text(const SText& text) const { return std::string(View(text)); }

    // Appends text to the store; false (nothing stored) past the store's
    // 4 GiB reach. Throws bad_alloc.
    bool Store(std::string_view text, SText& where)
    {
        if (text.size() > UINT32_MAX - texts.size())
            return false;
        where = {static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(text.size())};
        texts.append(text);
        return true;
    }

    void Clear()
    {
        sites.clear();
        texts.clear();
        units.clear();
    }

    // A long list's records and units are its largest arrays besides the
    // text: they are filled at once, on large pages where the system has them.
    std::vector<SSiteData, CLargeArrayAllocator<SSiteData>> sites;
    // The texts of every site. A setter appends the new text; what it
    // replaced stays unused until the next load, as do the lines that were
    // not read.
    std::string texts;
    std::vector<SUnit, CLargeArrayAllocator<SUnit>> units;
};
