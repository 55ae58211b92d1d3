#pragma once

// A value or the ReadError that prevented it.

#include "readerror.h"

#include <utility>
#include <variant>

namespace quillmere::platform {

template <typename T> class [[nodiscard]] Expected {
public:
    Expected(T value) : state_(std::move(value)) {}
    Expected(ReadError error) : state_(error) {}

    [[nodiscard]] bool HasValue() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return HasValue(); }

    // Precondition for the accessors: HasValue().
    [[nodiscard]] T& operator*() & { return std::get<T>(state_); }
    [[nodiscard]] const T& operator*() const& { return std::get<T>(state_); }
    [[nodiscard]] T&& operator*() && { return std::get<T>(std::move(state_)); }
    T* operator->() { return &std::get<T>(state_); }
    const T* operator->() const { return &std::get<T>(state_); }

    // Precondition: !HasValue().
    [[nodiscard]] ReadError Error() const { return std::get<ReadError>(state_); }

private:
    std::variant<T, ReadError> state_;
};

// The outcome of an operation that yields nothing but success.
using Status = Expected<std::monostate>;

} // namespace quillmere::platform
