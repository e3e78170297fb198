/*
 * Drops the time of day by rebuilding the value from its date fields.
 */
#include "site/common/DatePart.h"

CDateTime DatePart(const CDateTime& when)
{
    if (!when.IsValid())
        return when;
    return CDateTime(when.GetYear(), when.GetMonth(), when.GetDay(), 0, 0, 0);
}
