/*
 * Handles one access controller: its settings, its card list and the requests for its
 * transactions. Load sets the controller number first, since the requests made here use it, then
 * reads settings and cards and finally the event days. Settings and cards are shared under
 * m_mutex, which is released before the unit is asked, so a slow request does not block readers.
 * Edits to cards stay local until SendCards, whereas SetSettings stores and sends at once.
 */
#include "site/records/IndividualAccContData.h"

#include "protocol/CommandProcessor.h"
#include "site/comms/UnitProcessorProvider.h"

namespace {

constexpr uint8_t kAccessSearchCode = 0x6E;
// Frames of a controller search shorter than this are passed over.
constexpr size_t kShortestAccessSearchFrame = 2;
// Length of the "W10" and "W00" prefixes that StoredCardNumber adds and GetCardNumber cuts off;
// the three must change together.
constexpr size_t kPrefixLength = 3;
// A minimum, not a limit: longer numbers are kept whole.
constexpr size_t kPaddedDigits = 5;

// Tells which reader types store their card numbers with a prefix; other types store them as
// given.
bool HasPrefix(int readerType)
{
    return readerType == 1 || readerType == 3;
}

} // namespace

CIndividualAccContData::CIndividualAccContData(int unitIndex)
    : CTransactionRecord(unitIndex, kAccessSearchCode, kShortestAccessSearchFrame)
{
}

bool CIndividualAccContData::Load(int controller)
{
    SetNumber(controller);
    if (!LoadSettings())
        return false;
    SAccessControlSettings settings;
    GetSettings(settings);
    // A disabled controller counts as loaded without its days being requested.
    return !settings.enabled || LoadDays();
}

bool CIndividualAccContData::LoadSettings()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before anything can fail, so SendCards refuses to work until a complete card
        // read has succeeded.
        m_cardsRead = false;
    }
    CCommandProcessor* processor = Client();
    if (!processor)
        return false;
    SAccessControlSettings settings;
    if (!processor->GetAccessControlValues(Number(), settings))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Kept even if the card request below fails, so a false result can still come with new
        // settings.
        m_settings = settings;
    }
    std::vector<std::string> numbers;
    std::vector<std::string> descriptions;
    if (!processor->GetAccessControlCards(Number(), numbers, descriptions))
        return false;
    std::vector<SCard> cards;
    // Runs to the longer of the two lists and fills gaps with empty text: three numbers and two
    // descriptions give a third card without a description.
    for (size_t i = 0; i < numbers.size() || i < descriptions.size(); ++i)
        cards.push_back({i < numbers.size() ? numbers[i] : std::string(),
                         i < descriptions.size() ? descriptions[i] : std::string()});
    std::lock_guard<std::mutex> lock(m_mutex);
    // The list and its flag change under one lock, so no reader sees the flag set with the old
    // cards. After an earlier failure the old cards remain, but marked unread.
    m_cards = std::move(cards);
    m_cardsRead = true;
    return true;
}

void CIndividualAccContData::GetSettings(SAccessControlSettings& settings) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    settings = m_settings;
}

bool CIndividualAccContData::SetSettings(bool enabled, int readerType, const std::string& name, int camera, int comPort,
                                         int speed, int setting, const CDateTime& preStore, const CDateTime& postStore,
                                         bool showNumber)
{
    SAccessControlSettings settings;
    settings.enabled = enabled;
    settings.readerType = static_cast<uint32_t>(readerType);
    settings.name = name;
    settings.camera = camera;
    settings.comPort = static_cast<uint32_t>(comPort);
    settings.speed = static_cast<uint32_t>(speed);
    settings.setting = static_cast<uint32_t>(setting);
    // Only minutes and seconds count, and any hour is ignored: 00:02:05 gives 125 seconds.
    settings.preStore = preStore.GetMinute() * 60 + preStore.GetSecond();
    settings.postStore = postStore.GetMinute() * 60 + postStore.GetSecond();
    settings.showNumber = showNumber;
    return SetSettings(settings);
}

bool CIndividualAccContData::SetSettings(const SAccessControlSettings& settings)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stored before sending and not rolled back, so the new settings remain here even when the
        // unit cannot be reached or refuses them.
        m_settings = settings;
    }
    CCommandProcessor* processor = Client();
    return processor && processor->SetAccessControlValues(Number(), settings);
}

std::string CIndividualAccContData::StoredCardNumber(const std::string& number, int readerType, bool raw)
{
    if (raw || !HasPrefix(readerType))
        return number;
    std::string digits = number;
    // Short numbers are padded on the left: "42" becomes "00042", stored as "W1000042" for reader
    // type 1 and "W0000042" for type 3.
    if (digits.size() < kPaddedDigits)
        digits.insert(0, kPaddedDigits - digits.size(), '0');
    return (readerType == 1 ? "W10" : "W00") + digits;
}

int CIndividualAccContData::GetCardCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_cards.size());
}

std::vector<CIndividualAccContData::SCard> CIndividualAccContData::GetCards() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cards;
}

std::string CIndividualAccContData::GetCardNumber(int index, int readerType, bool raw) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_cards.size())
        return std::string();
    const std::string& stored = m_cards[static_cast<size_t>(index)].number;
    if (raw || !HasPrefix(readerType))
        return stored;
    // Cuts by length without looking at the prefix, and the padding stays: "W1000042" gives
    // "00042". A stored number of three characters or fewer gives an empty string.
    return stored.size() > kPrefixLength ? stored.substr(kPrefixLength) : std::string();
}

std::string CIndividualAccContData::GetCardDescription(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_cards.size())
        return std::string();
    return m_cards[static_cast<size_t>(index)].description;
}

int CIndividualAccContData::AddCard(const std::string& number, const std::string& description, int readerType, bool raw)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // StoredCardNumber takes no lock, so it can be called while m_mutex is held. Cards are
    // appended unsorted, and duplicates are accepted.
    m_cards.push_back({StoredCardNumber(number, readerType, raw), description});
    return static_cast<int>(m_cards.size()) - 1;
}

int CIndividualAccContData::SetCard(int index, const std::string& number, const std::string& description,
                                    int readerType, bool raw)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_cards.size())
        return -1;
    m_cards[static_cast<size_t>(index)] = {StoredCardNumber(number, readerType, raw), description};
    return index;
}

bool CIndividualAccContData::RemoveCard(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_cards.size())
        return false;
    // Later cards move down by one, so indexes held by a caller past this point no longer match.
    m_cards.erase(m_cards.begin() + index);
    return true;
}

bool CIndividualAccContData::CardsRead() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cardsRead;
}

bool CIndividualAccContData::SendCards()
{
    CCommandProcessor* processor = Client();
    // Without a complete read the local list may not reflect the unit's cards, so it is not sent.
    if (!processor || !CardsRead())
        return false;
    std::vector<std::string> numbers;
    std::vector<std::string> descriptions;
    // GetCards returns a copy, so the mutex is free during the request.
    for (const SCard& card : GetCards()) {
        numbers.push_back(card.number);
        descriptions.push_back(card.description);
    }
    return processor->SetAccessControlCards(Number(), numbers, descriptions);
}

bool CIndividualAccContData::GetAvailDays(std::vector<CDateTime>& dates, std::vector<uint32_t>& counts)
{
    CCommandProcessor* processor = Client();
    return processor && processor->GetAccessControlDays(Number(), dates, counts);
}

bool CIndividualAccContData::GetTimesForDay(const CDateTime& day, std::vector<CDateTime>& starts,
                                            std::vector<CDateTime>& ends, std::vector<uint32_t>& values)
{
    CCommandProcessor* processor = Client();
    return processor && processor->GetAccessControlTimesForDay(Number(), day, starts, ends, values);
}

bool CIndividualAccContData::GetNewTransactions(CCommandProcessor& processor, const CDateTime& since,
                                                std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                                                std::vector<uint32_t>& values)
{
    // Uses the processor handed in by the caller instead of looking one up through Client.
    return processor.GetAccessControlNewTransList(Number(), since, starts, ends, values);
}

bool CIndividualAccContData::GetText(const CDateTime& start, std::string& text)
{
    CCommandProcessor* processor = Client();
    std::unique_ptr<char[]> buffer;
    int size = 0;
    if (!processor)
        return false;
    const bool ok = processor->GetAccessControlTransData(Number(), start, buffer, size);
    // The request's result goes along with the buffer, so a failed request also passes through
    // TextFromBuffer.
    return TextFromBuffer(ok, buffer, size, text);
}

CCommandProcessor* CIndividualAccContData::SearchClient() const
{
    IUnitProcessorProvider* provider = IUnitProcessorProvider::Current();
    // Gives null when no provider is current.
    return provider ? provider->GetCommandProcessor(UnitIndex()) : nullptr;
}

bool CIndividualAccContData::StartSearch(CCommandProcessor& processor, const CDateTime& from, const CDateTime& to,
                                         const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                                         bool caseFlag)
{
    // Number is read at the moment of the call, so SetNumber must already have been given the
    // right controller.
    return processor.StartAccessControlSearch(Number(), from, to, words, links, caseFlag);
}
