/*
 * Answers the commands that the register and access-control families have in common.
 * RegisterSharedTransactionCommands binds four command codes to handlers, which read the request,
 * get the transaction list through the family's finder, pick entries from it and pass them through
 * TransRecords and FramedReplies. A request that cannot be read or names an unknown number gets a
 * single failed status. The search also talks to the client over the link while its handler is
 * still running. Selections are pointers into the unit's own lists, so these lists must stay
 * unchanged until the records are written.
 */
#include "TransactionReplies.h"

#include "FrameLink.h"
#include "FrameLog.h"
#include "UnitDescription.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr uint8_t kStatusProgress = 3;

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which a plain char may hold for bytes above 127.
std::string Folded(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// There is one link fewer than there are words: links[i - 1] tells how words[i] joins what stands
// before it. ReadSearch keeps the two lists in step, and Matches relies on it. Both from and to
// belong to the range.
struct SSearchTerms {
    CDateTime from;
    CDateTime to;
    std::vector<std::string> words;
    std::vector<uint32_t> links; // before each further word: 0 none, 1 and, 2 or
    bool ignoreCase = false;
};

// An empty word is found in every text, so a search with one empty word selects by time alone.
bool Contains(const STransaction& transaction, const std::string& word, bool ignoreCase)
{
    return ignoreCase ? Folded(transaction.text).find(Folded(word)) != std::string::npos
                      : transaction.text.find(word) != std::string::npos;
}

// The words joined left to right; a word with the link "none" is left out.
bool Matches(const STransaction& transaction, const SSearchTerms& terms)
{
    // Only the start has to lie in the range; the end of the transaction plays no part.
    if (transaction.start < terms.from || transaction.start > terms.to)
        return false;
    // The first word has no link and always counts. There is no precedence after it: "cash" or
    // "card" and "void" is taken as (cash or card) and void, so a text with only "cash" in it does
    // not match.
    bool result = terms.words.empty() || Contains(transaction, terms.words[0], terms.ignoreCase);
    for (size_t i = 1; i < terms.words.size(); ++i) {
        const bool found = Contains(transaction, terms.words[i], terms.ignoreCase);
        if (terms.links[i - 1] == 1)
            result = result && found;
        else if (terms.links[i - 1] == 2)
            result = result || found;
    }
    return result;
}

// Reads the search request behind its code byte. Below version 2 it ends after the case flag; from
// version 2 on, a count and that many pairs of link and word follow. Bytes left over make it fail
// in both forms, so a request in the longer form is refused by a unit that reports an older
// version.
bool ReadSearch(const Bytes& request, unsigned version, unsigned& number, SSearchTerms& terms)
{
    CFieldReader reader(request);
    std::string first;
    if (!reader.Seek(1) || !reader.ReadBcd(2, number) || !reader.ReadDateTime(terms.from) ||
        !reader.ReadDateTime(terms.to) || !reader.ReadCountedText(first) || !reader.ReadBcdFlag(2, terms.ignoreCase))
        return false;
    terms.words = {first};
    uint32_t pairs = 0;
    if (version < 2)
        return reader.Remaining() == 0;
    if (!reader.ReadBcd(2, pairs))
        return false;
    for (uint32_t i = 0; i < pairs; ++i) {
        uint32_t link = 0;
        std::string word;
        if (!reader.ReadBcd(2, link) || !reader.ReadCountedText(word))
            return false;
        terms.links.push_back(link);
        terms.words.push_back(word);
    }
    return reader.Remaining() == 0;
}

// The zero byte after the status stands where the result frames of the search have theirs. The
// three counts take eight BCD digits, or four bytes, each.
Bytes ProgressFrame(uint8_t code, size_t total, size_t searched, size_t found)
{
    Bytes frame = StatusReply(code, kStatusProgress);
    CFieldWriter writer(frame);
    writer.WriteByte(0);
    writer.WriteBcd(8, total);
    writer.WriteBcd(8, searched);
    writer.WriteBcd(8, found);
    return frame;
}

// Sends progress frames while it "searches", watching between them for the
// client's abort, which ends the search with the abort's answer and no
// results.
std::vector<Bytes> Search(uint8_t code, const Bytes& request, SCommandContext& context, const TransactionFinder& find)
{
    unsigned number = 0;
    SSearchTerms terms;
    if (!ReadSearch(request, CommandVersion(context.unit, code), number, terms))
        return {StatusReply(code, kStatusFailed)};
    // The finder gives null for a number the unit does not have; a known number with an empty list
    // goes on and ends in one frame with a count of 0.
    std::vector<STransaction>* transactions = find(context.unit, number);
    if (!transactions)
        return {StatusReply(code, kStatusFailed)};
    // The whole result is worked out before the first progress frame; the steps below only spread
    // its counts over time.
    std::vector<const STransaction*> hits;
    for (const STransaction& transaction : *transactions)
        if (Matches(transaction, terms))
            hits.push_back(&transaction);

    const STransactionData& data = context.unit.transactions;
    const size_t total = transactions->size();
    // Multiplying before dividing makes the last step reach the exact totals: 10 transactions with
    // 3 hits in 4 steps report 2, 5, 7, 10 searched and 0, 1, 2, 3 found. Without a link the loop
    // is skipped and the results come at once.
    for (unsigned step = 1; step <= data.searchSteps && context.link; ++step) {
        if (!context.link->SendReplies(
                {ProgressFrame(code, total, total * step / data.searchSteps, hits.size() * step / data.searchSteps)})) {
            // The client can no longer be reached, so the connection is closed and no results are
            // returned.
            context.closeAfterReply = true;
            return {};
        }
        // Waiting for a frame doubles as the pause of the step. A frame other than the abort is
        // logged and dropped without an answer, and it cuts that pause short.
        Bytes next;
        switch (context.link->ReadFrame(next, std::max(1u, data.searchStepMs))) {
        case CFrameLink::EReadResult::Frame:
            if (!next.empty() && next[0] == kAbort) {
                context.log.Event(context.connection, "search aborted");
                // The answer carries the code of the abort, not that of the search.
                return {StatusReply(kAbort, kStatusLast)};
            }
            context.log.Event(context.connection, "request ignored while searching");
            break;
        case CFrameLink::EReadResult::TimedOut:
            break;
        default:
            context.closeAfterReply = true;
            return {};
        }
    }
    // The header callback adds one zero byte between the status and the count.
    return FramedReplies(code, TransRecords(hits), data.recordsPerFrame,
                         [](Bytes& frame, size_t) { frame.push_back(0); });
}

// Keeps the order of the list and copies no transaction.
std::vector<const STransaction*> Select(const std::vector<STransaction>& list,
                                        const std::function<bool(const STransaction&)>& keep)
{
    std::vector<const STransaction*> kept;
    for (const STransaction& transaction : list)
        if (keep(transaction))
            kept.push_back(&transaction);
    return kept;
}

} // namespace

// Cuts the records in order: 120 of them at 50 per frame give frames of 50, 50 and 20, with the
// last status on the third only. Header runs after the status and before the count, so whatever it
// appends lands between them.
std::vector<Bytes> FramedReplies(uint8_t code, const std::vector<Bytes>& records, unsigned perFrame,
                                 const std::function<void(Bytes& frame, size_t index)>& header)
{
    std::vector<Bytes> frames;
    // At least 1, since with 0 the position would never advance and the loop would not end.
    const size_t per = std::max(1u, perFrame);
    size_t at = 0;
    // The test comes at the end so that an empty list still yields its one frame.
    do {
        const size_t count = std::min(per, records.size() - at);
        Bytes frame = StatusReply(code, at + count < records.size() ? kStatusMore : kStatusLast);
        // The frame is not in the list yet, so the size of the list is its 0-based index.
        header(frame, frames.size());
        CFieldWriter(frame).WriteBcd(4, count);
        for (size_t i = at; i < at + count; ++i)
            frame.insert(frame.end(), records[i].begin(), records[i].end());
        frames.push_back(std::move(frame));
        at += count;
    } while (at < records.size());
    return frames;
}

bool SameDay(const CDateTime& a, const CDateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

// Keeps days sorted and counts parallel to it, entry for entry. Starts on 3 May, 1 May and 3 May
// give the days 1 May and 3 May with the counts 1 and 2, whatever order they come in.
std::vector<Bytes> DayCountRecords(const std::vector<CDateTime>& starts)
{
    std::vector<CDateTime> days;
    std::vector<uint32_t> counts;
    for (const CDateTime& start : starts) {
        // Midnight of the day, so that starts at different times of one day compare equal.
        CDateTime day(start.GetYear(), start.GetMonth(), start.GetDay(), 0, 0, 0);
        const auto at = std::lower_bound(days.begin(), days.end(), day);
        // Taken before the insert below, which invalidates the iterator.
        const size_t index = static_cast<size_t>(at - days.begin());
        if (at != days.end() && *at == day) {
            ++counts[index];
        } else {
            days.insert(at, day);
            counts.insert(counts.begin() + static_cast<std::ptrdiff_t>(index), 1);
        }
    }
    std::vector<Bytes> records;
    for (size_t i = 0; i < days.size(); ++i) {
        Bytes record;
        CFieldWriter writer(record);
        writer.WriteBcd(4, static_cast<uint64_t>(days[i].GetYear()));
        writer.WriteBcd(2, static_cast<uint64_t>(days[i].GetMonth()));
        writer.WriteBcd(2, static_cast<uint64_t>(days[i].GetDay()));
        writer.WriteBcd(4, counts[i]);
        records.push_back(std::move(record));
    }
    return records;
}

// A record holds start, end and value but not the text, which a client fetches separately by the
// start time.
std::vector<Bytes> TransRecords(const std::vector<const STransaction*>& list)
{
    std::vector<Bytes> records;
    for (const STransaction* transaction : list) {
        Bytes record;
        CFieldWriter writer(record);
        writer.WriteDateTime(transaction->start);
        writer.WriteDateTime(transaction->end);
        writer.WriteBcd(6, transaction->value);
        records.push_back(std::move(record));
    }
    return records;
}

// Numbers that SetDate turns down fail just like a request that is too short. The day may be
// partly changed then, so use it only after true.
bool ReadDay(CFieldReader& reader, CDateTime& day)
{
    int year = 0;
    int month = 0;
    int date = 0;
    return reader.ReadBcd(4, year) && reader.ReadBcd(2, month) && reader.ReadBcd(2, date) &&
           day.SetDate(year, month, date) == 0;
}

// The handlers capture by value because they run long after this call has returned; each holds its
// own copy of the codes and of find.
void RegisterSharedTransactionCommands(CCommandRegistry& registry, uint8_t timesForDay, uint8_t text, uint8_t newList,
                                       uint8_t search, TransactionFinder find)
{
    const auto padded = [](Bytes& frame, size_t) { frame.push_back(0); };
    // code, BCD2 number, day -> frames of the day's transaction records.
    registry.Register(timesForDay, [=](const Bytes& request, SCommandContext& context) -> std::vector<Bytes> {
        CFieldReader reader(request);
        unsigned number = 0;
        CDateTime day;
        std::vector<STransaction>* list = nullptr;
        // The finder is asked last, once the number and the day have been read.
        if (!reader.Seek(1) || !reader.ReadBcd(2, number) || !ReadDay(reader, day) ||
            !(list = find(context.unit, number)))
            return {StatusReply(timesForDay, kStatusFailed)};
        // The start alone decides the day: a transaction from 23:58 to 00:03 is listed under the
        // day it began.
        const auto kept = Select(*list, [&](const STransaction& t) { return SameDay(t.start, day); });
        return FramedReplies(timesForDay, TransRecords(kept), context.unit.transactions.recordsPerFrame, padded);
    });
    // code, BCD2 number, start -> code, 0, 0, the text as a counted text.
    registry.Register(text, [=](const Bytes& request, SCommandContext& context) -> std::vector<Bytes> {
        CFieldReader reader(request);
        unsigned number = 0;
        CDateTime start;
        std::vector<STransaction>* list = nullptr;
        if (!reader.Seek(1) || !reader.ReadBcd(2, number) || !reader.ReadDateTime(start) ||
            !(list = find(context.unit, number)))
            return {StatusReply(text, kStatusFailed)};
        // The start must match exactly, and of several transactions with the same start the first
        // in the list answers. Here text is the command code, while transaction.text holds the
        // words sent.
        for (const STransaction& transaction : *list)
            if (transaction.start == start) {
                Bytes reply = StatusReply(text, kStatusLast);
                CFieldWriter writer(reply);
                writer.WriteByte(0);
                writer.WriteCountedText(transaction.text);
                return {reply};
            }
        return {StatusReply(text, kStatusFailed)};
    });
    // code, BCD2 number, time -> frames of the transactions that started later.
    registry.Register(newList, [=](const Bytes& request, SCommandContext& context) -> std::vector<Bytes> {
        CFieldReader reader(request);
        unsigned number = 0;
        CDateTime since;
        std::vector<STransaction>* list = nullptr;
        if (!reader.Seek(1) || !reader.ReadBcd(2, number) || !reader.ReadDateTime(since) ||
            !(list = find(context.unit, number)))
            return {StatusReply(newList, kStatusFailed)};
        // Strictly later, so a client that passes the newest start it knows does not get that
        // transaction again.
        const auto kept = Select(*list, [&](const STransaction& t) { return t.start > since; });
        return FramedReplies(newList, TransRecords(kept), context.unit.transactions.recordsPerFrame, padded);
    });
    registry.Register(
        search, [=](const Bytes& request, SCommandContext& context) { return Search(search, request, context, find); });
}
