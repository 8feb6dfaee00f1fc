#pragma once

#include <QString>
#include <exception>
#include <optional>

// The three-state value every data source yields: loading, error (text and exception) or data.
// `isRefreshing` is set while a reload runs and the last value (or error) is still shown.
template<typename T>
class AsyncValue {
public:
    enum class Kind { Loading, Error, Data };

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v._kind = Kind::Data;
        v._value = std::move(value);
        return v;
    }
    static AsyncValue error(QString text, std::exception_ptr exception = {})
    {
        AsyncValue v;
        v._kind = Kind::Error;
        v._errorText = std::move(text);
        v._exception = std::move(exception);
        return v;
    }

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] bool isLoading() const { return _kind == Kind::Loading; }
    [[nodiscard]] bool hasError() const { return _kind == Kind::Error; }
    [[nodiscard]] bool hasData() const { return _kind == Kind::Data; }
    [[nodiscard]] bool isRefreshing() const { return _refreshing; }

    // The value; only valid with hasData().
    [[nodiscard]] const T &value() const { return *_value; }
    // The value when there is one, else null.
    [[nodiscard]] const T *valueOrNull() const { return _kind == Kind::Data ? &*_value : nullptr; }
    [[nodiscard]] const QString &errorText() const { return _errorText; }
    [[nodiscard]] const std::exception_ptr &exception() const { return _exception; }

    [[nodiscard]] AsyncValue refreshing(bool on) const
    {
        AsyncValue v = *this;
        v._refreshing = on;
        return v;
    }

private:
    Kind _kind = Kind::Loading;
    std::optional<T> _value;
    QString _errorText;
    std::exception_ptr _exception;
    bool _refreshing = false;
};
