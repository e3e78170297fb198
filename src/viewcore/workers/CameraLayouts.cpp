/*
 * Keeps the camera codes shown in each layout and matches them to the connected site. A snapshot
 * of the site's cameras is taken first; Load reads the stored codes, repairs them against that
 * snapshot and swaps the result in. Later changes alter the list in memory under the lock and then
 * write that layout back to the settings store.
 */
#include "viewcore/workers/CameraLayouts.h"

#include "protocol/ViewLayout.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"

#include <algorithm>

SSiteCameras SSiteCameras::From(const CSystemData& system)
{
    SSiteCameras site;
    system.GetCameraList(site.names, site.codes);
    site.totalCameras = system.GetTotalCameraCount();
    for (int unit = 0; unit < system.GetUnitCount(); ++unit) {
        // An entry is added even for a unit or card with nothing below it, so that positions keep
        // matching the unit index and card - 1 that HasCamera looks up.
        auto& cards = site.cameraCounts.emplace_back();
        for (int card = 1; card <= system.GetCardCount(unit); ++card) {
            auto& channels = cards.emplace_back();
            for (int channel = 1; channel <= system.GetChannelCount(unit, card); ++channel)
                channels.push_back(system.GetCameraCount(unit, card, channel));
        }
    }
    return site;
}

// Code 0x00010079 has unit 1 and number 121, so card 1, channel 2, camera 1: cameraCounts[1][0][1]
// must be at least 1. The kind bits are not looked at; RepairLayout tests them first.
bool SSiteCameras::HasCamera(uint32_t code) const
{
    const size_t unit = size_t(CodeUnit(code));
    const int number = CodeNumber(code);
    const int card = number / 100;
    const int channel = number % 100 / 10;
    const int camera = number % 10;
    if (unit >= cameraCounts.size() || card < 1 || size_t(card) > cameraCounts[unit].size())
        return false;
    const auto& channels = cameraCounts[unit][size_t(card) - 1];
    if (channel < 1 || size_t(channel) > channels.size())
        return false;
    return camera >= 1 && camera <= channels[size_t(channel) - 1];
}

std::vector<uint32_t> RepairLayout(const std::vector<uint32_t>& stored, int capacity, const SSiteCameras& site)
{
    std::vector<uint32_t> layout;
    for (uint32_t code : stored) {
        const int kind = CodeKind(code);
        if (kind == 0 ? site.HasCamera(code) : kind == 1 && site.totalCameras > capacity)
            layout.push_back(code);
    }
    // A negative capacity is raised to 0 before the cast, which would otherwise make it huge. With
    // capacity 4, three site cameras and one stored code kept, wanted is 3 and two cameras are
    // added.
    const size_t wanted = std::min(size_t(std::max(capacity, 0)), site.codes.size());
    for (size_t i = 0; i < site.codes.size() && layout.size() < wanted; ++i)
        if (std::find(layout.begin(), layout.end(), site.codes[i]) == layout.end())
            layout.push_back(site.codes[i]);
    return layout;
}

// Putting C into cell 0 of A, B, C gives C, B, A. If no other cell held the new code, the old one
// simply leaves the list.
bool PutCameraInCell(std::vector<uint32_t>& list, int cell, uint32_t code)
{
    if (cell < 0 || size_t(cell) >= list.size())
        return false;
    const uint32_t old = list[size_t(cell)];
    if (old == code)
        return true;
    list[size_t(cell)] = code;
    for (size_t i = 0; i < list.size(); ++i)
        if (int(i) != cell && list[i] == code) {
            list[i] = old;
            break;
        }
    return true;
}

void CCameraLayouts::Load(const SSiteCameras& site)
{
    std::vector<std::vector<uint32_t>> layouts;
    CRegistry registry;
    for (int layout = 0; layout < kLayoutCount; ++layout) {
        const int capacity = CamerasPerLayout(layout);
        std::vector<uint32_t> stored;
        registry.ReadMultiCamView(nullptr, nullptr, capacity, stored);
        layouts.push_back(RepairLayout(stored, capacity, site));
    }
    // The store is read before the lock is taken, so readers do not wait for it and see either the
    // old set or the complete new one.
    std::lock_guard hold(m_lock);
    m_layouts = std::move(layouts);
}

void CCameraLayouts::Clear()
{
    std::lock_guard hold(m_lock);
    m_layouts.clear();
}

bool CCameraLayouts::IsLoaded() const
{
    std::lock_guard hold(m_lock);
    return !m_layouts.empty();
}

bool CCameraLayouts::GetCode(int layout, int cell, uint32_t& code) const
{
    std::lock_guard hold(m_lock);
    if (layout < 0 || size_t(layout) >= m_layouts.size() || cell < 0 ||
        size_t(cell) >= m_layouts[size_t(layout)].size())
        return false;
    code = m_layouts[size_t(layout)][size_t(cell)];
    return true;
}

std::vector<uint32_t> CCameraLayouts::Layout(int layout) const
{
    std::lock_guard hold(m_lock);
    if (layout < 0 || size_t(layout) >= m_layouts.size())
        return {};
    return m_layouts[size_t(layout)];
}

bool CCameraLayouts::SetCellCamera(int layout, int cell, uint32_t code)
{
    {
        // The lock must be released before Write, which takes it again through Layout; a
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard hold(m_lock);
        if (layout < 0 || size_t(layout) >= m_layouts.size() || !PutCameraInCell(m_layouts[size_t(layout)], cell, code))
            return false;
    }
    Write(layout);
    return true;
}

void CCameraLayouts::SetSingleCamera(uint32_t code)
{
    {
        std::lock_guard hold(m_lock);
        // Without loaded layouts, empty ones are made so that entry 0 exists.
        if (m_layouts.empty())
            m_layouts.resize(kLayoutCount);
        std::vector<uint32_t>& single = m_layouts[0];
        if (single.empty())
            single.push_back(code);
        else
            single[0] = code;
    }
    Write(0);
}

bool CCameraLayouts::Write(int layout) const
{
    // Working on a copy keeps the lock free during the write.
    const std::vector<uint32_t> list = Layout(layout);
    return CRegistry().WriteMultiCamView(nullptr, nullptr, CamerasPerLayout(layout), list);
}
