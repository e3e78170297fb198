// Aids for the tests of the client's unit data records, which no real unit
// has: transactions that arrive while the client is connected, and a search
// whose last result frame is cut short.
#include "CommandHandlers.h"
#include "FrameLog.h"
#include "UnitDescription.h"

#include <atomic>
#include <memory>

namespace {

constexpr uint8_t kRecordAid = 0xEF;
constexpr uint8_t kAddTransaction = 1;
constexpr uint8_t kCutNextSearch = 2;
constexpr uint8_t kRegisterFamily = 0x30;
constexpr uint8_t kControllerFamily = 0x6A;

// Set by kCutNextSearch, taken by the next search that ends with results.
std::atomic<bool> g_cutNextSearch{false};

std::vector<STransaction>* Transactions(CUnitDescription& unit, uint8_t family, unsigned number)
{
    if (family == kRegisterFamily) {
        SRegisterUnit* reg = unit.transactions.FindRegister(number);
        return reg ? &reg->transactions : nullptr;
    }
    if (family == kControllerFamily) {
        SAccessController* controller = unit.transactions.FindController(number);
        return controller ? &controller->transactions : nullptr;
    }
    return nullptr;
}

// code, 1, family (0x30 registers, 0x6A controllers), BCD2 number, start,
// end, BCD6 value, counted text -> code, 0.
std::vector<Bytes> AddTransaction(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    uint8_t family = 0;
    unsigned number = 0;
    STransaction transaction;
    std::vector<STransaction>* list = nullptr;
    if (!reader.Seek(2) || !reader.ReadByte(family) || !reader.ReadBcd(2, number) ||
        !reader.ReadDateTime(transaction.start) || !reader.ReadDateTime(transaction.end) ||
        !reader.ReadBcd(6, transaction.value) || !reader.ReadCountedText(transaction.text) ||
        !(list = Transactions(context.unit, family, number)))
        return {StatusReply(kRecordAid, kStatusFailed)};
    list->push_back(transaction);
    context.log.Event(context.connection, "transaction added");
    return {StatusReply(kRecordAid, kStatusLast)};
}

} // namespace

void RegisterRecordAidCommands(CCommandRegistry& registry)
{
    registry.Register(kRecordAid, [](const Bytes& request, SCommandContext& context) -> std::vector<Bytes> {
        if (request.size() >= 2 && request[1] == kAddTransaction)
            return AddTransaction(request, context);
        if (request.size() == 2 && request[1] == kCutNextSearch) {
            g_cutNextSearch = true;
            return {StatusReply(kRecordAid, kStatusLast)};
        }
        return {StatusReply(kRecordAid, kStatusFailed)};
    });

    // The searches as the families answer them, the last result frame losing
    // its last byte when a cut was asked for.
    auto families = std::make_shared<CCommandRegistry>();
    RegisterRegisterCommands(*families);
    RegisterAccessControlCommands(*families);
    for (const uint8_t search : {uint8_t{0x34}, uint8_t{0x6E}})
        registry.Register(search, [families](const Bytes& request, SCommandContext& context) {
            std::vector<Bytes> replies = families->Dispatch(request, context);
            if (!replies.empty() && replies.back().size() > 5 && replies.back()[1] == kStatusLast &&
                g_cutNextSearch.exchange(false)) {
                replies.back().pop_back();
                context.log.Event(context.connection, "search result cut short");
            }
            return replies;
        });
}
