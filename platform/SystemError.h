#pragma once

#include <QString>
#include <utility>
#include <variant>

// The one error style of the program: a system error number, when there is one, and the reason
// in words a user understands.
struct SystemError {
    int code = 0; // errno, or 0 when the refusal is our own (a name that is not allowed)
    QString reason;
};

// The reason for an errno value in plain words.
QString reasonForErrno(int code);

SystemError errorFromErrno(int code);

// Either a value or the error that prevented it.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::move(value)) {}
    Result(SystemError error)
        : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T& value() const& { return std::get<T>(m_state); }
    T& value() & { return std::get<T>(m_state); }
    T&& value() && { return std::get<T>(std::move(m_state)); }
    const SystemError& error() const { return std::get<SystemError>(m_state); }

private:
    std::variant<T, SystemError> m_state;
};

// Success, or the error of an operation that gives no value.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(SystemError error)
        : m_error(std::move(error))
        , m_failed(true) {}

    bool ok() const { return !m_failed; }
    const SystemError& error() const { return m_error; }

private:
    SystemError m_error;
    bool m_failed = false;
};
