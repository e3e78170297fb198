/*
 * Checks packed BCD by testing both halves of each byte.
 */
#include "Fields.h"

bool IsValidBcd(const uint8_t* data, int digits)
{
    for (size_t i = 0; i < DigitFieldSize(digits); ++i)
        if ((data[i] >> 4) > 9 || (data[i] & 0x0F) > 9)
            return false;
    return true;
}
