#pragma once

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Timed sequences are coroutines that return Sequence and wait with `co_await WaitForSeconds{t}` and friends.
// Write them as member functions of a component. Two rules keep them safe:
// - A coroutine lambda must capture nothing: captures live in the lambda object, which is gone long before the
//   sequence resumes. Pass what it needs as by-value parameters.
// - g++ 12 destroys some temporaries of a co_await expression twice: build aggregates and lambdas with
//   captures in a named local before the co_await, including arguments of an awaited child sequence.

namespace tolva {

// Anything that can own timed sequences and delayed calls (every Component is one).
class SequenceOwner {
public:
    virtual ~SequenceOwner() = default;
};

// Waits for this many seconds of scaled time: stands still while the time scale is 0.
class WaitForSeconds {
public:
    explicit WaitForSeconds(double seconds) : m_seconds(seconds) {}
    double seconds() const { return m_seconds; }

private:
    double m_seconds;
};

// Waits for this many seconds of real time: runs on while the game is paused.
class WaitForSecondsRealtime {
public:
    explicit WaitForSecondsRealtime(double seconds) : m_seconds(seconds) {}
    double seconds() const { return m_seconds; }

private:
    double m_seconds;
};

// Resumes at the next frame's tick.
class NextFrame {
public:
    NextFrame() = default;
};

// Resumes at the first tick after the await whose check of the predicate says true.
class WaitUntil {
public:
    explicit WaitUntil(std::function<bool()> predicate) : m_predicate(std::move(predicate)) {}

    // A temporary lambda with captures inside `co_await WaitUntil{...}` is destroyed twice by g++ 12, so such a
    // predicate must be named first: `auto ready = [...] {...}; co_await WaitUntil{ready};`.
    template <class F>
        requires(!std::is_trivially_destructible_v<F> && !std::same_as<std::remove_cv_t<F>, std::function<bool()>>)
    explicit WaitUntil(F&&) = delete;

private:
    friend class Sequence;
    std::function<bool()> m_predicate;
};

class Scheduler;

namespace detail {

struct Task;

enum class WaitKind { None, NextFrame, Scaled, Realtime, Until };

} // namespace detail

// The return type of a timed sequence. Move-only; it owns the coroutine until it is started or awaited.
class Sequence {
public:
    class promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() noexcept = default;
    Sequence(Sequence&& other) noexcept;
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

private:
    friend class Scheduler;
    explicit Sequence(Handle handle) noexcept : m_handle(handle) {}
    Handle release() noexcept;
    static const std::function<bool()>& predicateOf(const WaitUntil& wait) noexcept { return wait.m_predicate; }

    Handle m_handle;
};

namespace detail {

// Awaiters hold only plain pointers and values, so a compiler that destroys one twice does no harm.
class WaitAwaiter {
public:
    WaitAwaiter(WaitKind kind, double seconds, const std::function<bool()>* predicate) noexcept
        : m_kind(kind), m_seconds(seconds), m_predicate(predicate) {}
    bool await_ready() const noexcept { return false; }
    [[gnu::noinline]] void await_suspend(Sequence::Handle frame);
    void await_resume();

private:
    WaitKind m_kind;
    double m_seconds;
    const std::function<bool()>* m_predicate;
    Sequence::promise_type* m_promise = nullptr;
};

class ChildAwaiter {
public:
    explicit ChildAwaiter(Sequence::Handle child) noexcept : m_child(child) {}
    bool await_ready() const noexcept { return !m_child; }
    [[gnu::noinline]] void await_suspend(Sequence::Handle parent) noexcept;
    void await_resume();

private:
    Sequence::Handle m_child;
    Sequence::promise_type* m_parent = nullptr;
};

class FinalAwaiter {
public:
    FinalAwaiter() noexcept = default;
    bool await_ready() const noexcept { return false; }
    [[gnu::noinline]] void await_suspend(Sequence::Handle frame) noexcept;
    void await_resume() const noexcept {}
};

} // namespace detail

class Sequence::promise_type {
public:
    // The compiler passes the coroutine's parameters here, `*this` first for a member function, so a member
    // sequence of a SequenceOwner records it (so does a free one whose first parameter is the owner object).
    template <class... Args>
    explicit promise_type(Args&... args) noexcept : m_owner(ownerOf(args...)) {}

    Sequence get_return_object() noexcept { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    detail::FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { m_exception = std::current_exception(); }

    // Only the engine's waits and child sequences can be awaited; anything else does not compile.
    detail::WaitAwaiter await_transform(const WaitForSeconds& wait) const noexcept {
        return {detail::WaitKind::Scaled, wait.seconds(), nullptr};
    }
    detail::WaitAwaiter await_transform(const WaitForSecondsRealtime& wait) const noexcept {
        return {detail::WaitKind::Realtime, wait.seconds(), nullptr};
    }
    detail::WaitAwaiter await_transform(const NextFrame&) const noexcept {
        return {detail::WaitKind::NextFrame, 0.0, nullptr};
    }
    detail::WaitAwaiter await_transform(const WaitUntil& wait) const noexcept {
        return {detail::WaitKind::Until, 0.0, &Sequence::predicateOf(wait)};
    }
    detail::ChildAwaiter await_transform(Sequence&& child) const;

private:
    friend class Scheduler;
    friend class detail::WaitAwaiter;
    friend class detail::ChildAwaiter;
    friend class detail::FinalAwaiter;

    static const SequenceOwner* ownerOf() noexcept { return nullptr; }
    template <class First, class... Rest>
    static const SequenceOwner* ownerOf(First& first, Rest&...) noexcept {
        if constexpr (std::derived_from<std::remove_cvref_t<First>, SequenceOwner>) {
            return &first;
        } else {
            return nullptr;
        }
    }

    const SequenceOwner* m_owner = nullptr;
    Handle m_parent;                          // the frame that awaits this one, empty for the sequence started
    detail::Task* m_task = nullptr;           // the started sequence this frame runs in
    std::exception_ptr m_exception;           // escaped from this frame's body
    std::exception_ptr m_resumeException;     // to be rethrown at this frame's current co_await
};

// The engine's clock as seen by the scheduler, set at the start of each frame.
struct SchedulerClock {
    double scaledTime = 0;   // Time.time
    double realTime = 0;     // realtimeSinceStartup
    std::uint64_t frame = 0; // frame counter
};

// Runs timed sequences and delayed calls. Sequences and delayed calls due in the same tick run in the order they
// were started; anything started during a tick waits at least until the next one.
class Scheduler {
public:
    using TaskId = std::uint64_t;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void SetClock(const SchedulerClock& now);

    // Runs the sequence at once up to its first wait; 0 when it is empty or over before it waits.
    TaskId Start(SequenceOwner* owner, std::string name, Sequence sequence);
    void Stop(TaskId id);
    void Stop(const SequenceOwner* owner, std::string_view name);
    void StopAll(const SequenceOwner* owner);
    void StopWhere(const std::function<bool(const SequenceOwner*)>& matches);
    bool IsRunning(TaskId id) const;
    std::size_t Count(const SequenceOwner* owner) const;

    void Invoke(SequenceOwner* owner, std::string name, double delay, std::function<void()> fn);
    void InvokeRepeating(SequenceOwner* owner, std::string name, double first, double every,
                         std::function<void()> fn);
    bool IsInvoking(const SequenceOwner* owner, std::string_view name = {}) const;
    void CancelInvoke(const SequenceOwner* owner, std::string_view name = {});

    void ForgetOwner(const SequenceOwner* owner);

    void Tick();
    void Clear();
    std::size_t TaskCount() const;

private:
    class CallScope;

    detail::Task* find(TaskId id) const;
    detail::Task& append(SequenceOwner* owner, std::string name);
    void drive(detail::Task& task);
    bool isDue(detail::Task& task);
    void runDelayedCall(detail::Task& task);
    void requestStop(detail::Task& task);
    void destroyChain(detail::Task& task);
    void removeDead();

    SchedulerClock m_clock;
    std::vector<std::unique_ptr<detail::Task>> m_tasks; // start order; records stay put while a call runs
    TaskId m_lastId = 0;
    int m_depth = 0; // scheduler calls on the stack; dead records go only when it is back to 0
};

} // namespace tolva
