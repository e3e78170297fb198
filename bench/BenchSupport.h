#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

// Adds up the bytes and time of each benchmark of a pair and prints their
// rates and ratio at the end, so one run shows the protocol against the
// plain transfer.
class RatePair {
public:
    void Record(const std::string& name, size_t bytes, double seconds)
    {
        Total& total = m_totals[name];
        total.bytes += static_cast<double>(bytes);
        total.seconds += seconds;
        m_rates[name] = total.bytes / 1e6 / total.seconds;
    }
    void Print(const std::string& measured, const std::string& plain) const
    {
        const auto a = m_rates.find(measured);
        const auto b = m_rates.find(plain);
        if (a == m_rates.end() || b == m_rates.end() || b->second <= 0)
            return;
        std::printf("%s: %.1f MB/s, %s: %.1f MB/s, ratio %.3f\n", measured.c_str(), a->second, plain.c_str(), b->second,
                    a->second / b->second);
    }

    // The rate of measured over that of plain, 0 when one is missing.
    double Ratio(const std::string& measured, const std::string& plain) const
    {
        const auto a = m_rates.find(measured);
        const auto b = m_rates.find(plain);
        return a == m_rates.end() || b == m_rates.end() || b->second <= 0 ? 0.0 : a->second / b->second;
    }

private:
    struct Total {
        double bytes = 0;
        double seconds = 0;
    };
    std::map<std::string, Total> m_totals;
    std::map<std::string, double> m_rates;
};
