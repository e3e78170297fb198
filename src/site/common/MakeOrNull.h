#pragma once

#include <memory>
#include <new>
#include <utility>

// A new object, or null when it could not be allocated: the site model keeps
// a null slot for an object it could not make instead of failing as a whole.
template <typename T, typename... Args>
std::unique_ptr<T> MakeOrNull(Args&&... args)
{
    return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}
