#pragma once

#include <QTest>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <stdexcept>

// Runs a task to completion from a test, processing events meanwhile, and answers its value or
// rethrows its failure. (QCoro::waitFor does not return when the task throws.)
namespace th {

template<typename T>
T await(QCoro::Task<T> &&task, int timeoutMs = 15000)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    run();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs)) {
        throw std::runtime_error("th::await: the task did not finish in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

inline void await(QCoro::Task<> &&task, int timeoutMs = 15000)
{
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    run();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs)) {
        throw std::runtime_error("th::await: the task did not finish in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace th
