#pragma once

#include <memory>
#include <type_traits>
#include <utility>

template <typename Signature>
class CCallableRef;

// A callable passed down a call and used only during it, without a copy:
// what an exchange hands its reply frames to. A std::function would copy a
// lambda that keeps more than two references on the heap, once for every
// exchange. It refers to the callable it was made from, so it must not
// outlive it: it is a parameter, never a member. Made from nothing (or from
// an empty std::function) it is empty and tests false.
template <typename R, typename... Args>
class CCallableRef<R(Args...)> {
public:
    CCallableRef() = default;

    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CCallableRef> &&
                                                      std::is_invocable_r_v<R, F&, Args...>>>
    // Not explicit: lambdas are passed where they are written.
    CCallableRef(F&& callable)
    {
        using Callable = std::remove_reference_t<F>;
        if constexpr (std::is_constructible_v<bool, Callable&>)
            if (!static_cast<bool>(callable))
                return;
        m_callable = const_cast<void*>(static_cast<const void*>(std::addressof(callable)));
        m_call = [](void* object, Args... args) -> R {
            return (*static_cast<Callable*>(object))(std::forward<Args>(args)...);
        };
    }

    R operator()(Args... args) const { return m_call(m_callable, std::forward<Args>(args)...); }
    explicit operator bool() const { return m_call != nullptr; }

private:
    void* m_callable = nullptr;
    R (*m_call)(void*, Args...) = nullptr;
};
