#pragma once

#include "config/ConfigBase.h"
#include "protocol/AccessControlSettings.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CIndividualAccContData;
class CSystemData;

constexpr int kMaxControllerName = 25;
// The card texts the card editor takes.
constexpr int kMaxCardNumber = 16;
constexpr int kMaxCardDescription = 40;

// One access controller on the page: the unit's record (null when the unit
// holds none), its settings as the page edits them and as they were read,
// and whether its cards were changed.
struct SControllerEntry {
    std::shared_ptr<CIndividualAccContData> record;
    SAccessControlSettings settings;
    SAccessControlSettings loaded;
    bool cardsChanged = false;
};

struct SAccessPage {
    std::vector<std::vector<SControllerEntry>> units; // per unit, controller number - 1
    int unit = -1;
    int controller = -1; // number from 1 of the controller shown
    bool sortByNumber = true;

    SControllerEntry* Shown();
};

// The reader types: (text, code).
const std::vector<std::pair<std::string, int>>& ReaderTypeChoices();
// The card list's line: number and description run together when either is
// empty, else "number (description)" or "description (number)".
std::string CardLine(const std::string& number, const std::string& description, bool sortByNumber);
// The first card other than skip whose stored number equals the number as
// it would be stored for the reader type; -1 when none.
int FindDuplicateCard(const CIndividualAccContData& record, const std::string& number, int readerType, int skip,
                      int from = 0);

void LoadAccessPage(const CSystemData& system, SAccessPage& page);
// Sends the settings of every controller whose settings changed and the
// cards of every one whose cards changed; false when any send failed. What
// was sent counts as read.
bool SaveAccessPage(SAccessPage& page, std::vector<SSaveFailure>& failures);
// Reads the settings and cards of every controller again.
void RevertAccessPage(SAccessPage& page);
