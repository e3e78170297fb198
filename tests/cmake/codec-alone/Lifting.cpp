// A row through the codec's lifting steps and back, called from this file
// as the transform calls them from its own.
#include "codec/WaveletLifting.h"

#include <cstdio>
#include <vector>

int main()
{
    const std::vector<int16_t> row = {5, -3, 100, 7, 0, -250, 31, 12, 9, -1, 64};
    const int n = static_cast<int>(row.size());
    std::vector<int16_t> halves(row.size()), back(row.size()), work(row.size());
    ForwardRow(row.data(), halves.data(), n, work.data());
    InverseRow(halves.data(), back.data(), n, false, work.data());
    std::vector<int16_t> high(4), low(4), even = {1, 2, 3, 4}, odd = {9, 8, 7, 6}, next = {2, 3, 4, 5};
    Predict(high.data(), odd.data(), even.data(), next.data(), 4);
    Update(low.data(), even.data(), high.data(), high.data(), 4);
    std::vector<int16_t> evenBack(4), oddBack(4);
    Unupdate(evenBack.data(), low.data(), high.data(), high.data(), 4);
    Unpredict(oddBack.data(), high.data(), evenBack.data(), next.data(), 4);
    const bool same = back == row && evenBack == even && oddBack == odd;
    std::puts(same ? "lifted and restored" : "lifting lost samples");
    return same ? 0 : 1;
}
