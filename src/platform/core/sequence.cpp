#include "platform/core/sequence.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/io/log.hpp"

namespace tolva {

namespace detail {

enum class TaskKind { Sequence, DelayedCall };

// What the frame that just suspended asked the scheduler to do next.
enum class Signal { None, Waiting, Descend, Finished };

// One started sequence or delayed call. It stays at one address for its whole life, because frames point to it.
struct Task {
    const SchedulerClock* clock = nullptr;
    Scheduler::TaskId id = 0;
    TaskKind kind = TaskKind::Sequence;
    SequenceOwner* owner = nullptr;
    std::string name;
    bool dead = false;          // over: frames gone, the record goes once no scheduler call runs
    bool stopRequested = false; // stopped while running: frames go when it next suspends
    int running = 0;            // inside a resume, a predicate or a call of this record

    // Sequence: the innermost frame (the one to resume); parents are reached through the promises.
    Sequence::Handle current;
    Signal signal = Signal::None;
    WaitKind wait = WaitKind::None;
    double deadline = 0;
    std::uint64_t waitFrame = 0; // the frame the wait began in: it never fires in that frame
    std::function<bool()> predicate;
    // The last wait that fired, so that the next one can count from its deadline instead of from now.
    WaitKind firedWait = WaitKind::None;
    double firedDeadline = 0;
    std::uint64_t firedFrame = 0;

    // Delayed call.
    std::function<void()> call;
    double due = 0;
    double every = 0;
    bool repeating = false;
    bool firedOnce = false;
    double firedAt = 0;
};

} // namespace detail

namespace {

using detail::Signal;
using detail::Task;
using detail::TaskKind;
using detail::WaitKind;

// 30 frames of 1/60 s sum to just under 0.5 s; without slack a 0.5 s wait would fire a frame late.
constexpr double kTolerance = 1e-9;

double timeOn(const SchedulerClock& clock, WaitKind kind) {
    return kind == WaitKind::Realtime ? clock.realTime : clock.scaledTime;
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

std::string label(const Task& task) {
    const char* what = task.kind == TaskKind::Sequence ? "sequence" : "delayed call";
    if (task.name.empty()) {
        return std::string(what) + " #" + std::to_string(task.id);
    }
    return std::string(what) + " '" + task.name + "'";
}

double sanitizedDelay(double seconds, const char* what) {
    if (std::isnan(seconds)) {
        Debug::LogWarning(std::string(what) + " of NaN seconds, waiting no time instead");
        return 0.0;
    }
    return std::max(seconds, 0.0);
}

bool isLive(const Task& task) {
    return !task.dead && !task.stopRequested;
}

} // namespace

// ---- Sequence ------------------------------------------------------------------------------------------------

Sequence::Sequence(Sequence&& other) noexcept : m_handle(other.release()) {}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        if (m_handle) {
            m_handle.destroy();
        }
        m_handle = other.release();
    }
    return *this;
}

Sequence::~Sequence() {
    // Only a sequence that was never started or awaited still owns its frame.
    if (m_handle) {
        m_handle.destroy();
    }
}

Sequence::Handle Sequence::release() noexcept {
    return std::exchange(m_handle, {});
}

detail::ChildAwaiter Sequence::promise_type::await_transform(Sequence&& child) const {
    Handle handle = child.release();
    if (!handle) {
        Debug::LogWarning("awaited an empty sequence; carrying on at once");
    }
    return detail::ChildAwaiter(handle);
}

// ---- Awaiters ------------------------------------------------------------------------------------------------

void detail::WaitAwaiter::await_suspend(Sequence::Handle frame) {
    m_promise = &frame.promise();
    Task& task = *m_promise->m_task;
    const SchedulerClock& clock = *task.clock;
    task.wait = m_kind;
    task.waitFrame = clock.frame;
    task.predicate = nullptr;
    if (m_kind == WaitKind::Scaled || m_kind == WaitKind::Realtime) {
        const double seconds = sanitizedDelay(m_seconds, "a wait");
        const double now = timeOn(clock, m_kind);
        // Counting from the deadline that just fired keeps a loop of short waits from drifting; once that
        // deadline is too far behind (a hitch), counting from now keeps the loop from firing in a burst.
        const bool chained = task.firedWait == m_kind && task.firedFrame == clock.frame &&
                             task.firedDeadline + seconds > now;
        task.deadline = (chained ? task.firedDeadline : now) + seconds;
    } else if (m_kind == WaitKind::Until) {
        // The task keeps its own copy: the wait object may be a temporary, or shared with other sequences.
        if (*m_predicate) {
            task.predicate = *m_predicate;
        } else {
            Debug::LogWarning("WaitUntil without a predicate in " + label(task) + "; resuming at the next frame");
        }
    }
    task.signal = Signal::Waiting;
}

void detail::WaitAwaiter::await_resume() {
    if (m_promise != nullptr && m_promise->m_resumeException) {
        std::rethrow_exception(std::exchange(m_promise->m_resumeException, nullptr));
    }
}

void detail::ChildAwaiter::await_suspend(Sequence::Handle parent) noexcept {
    // The scheduler's loop resumes the child; resuming it from here would nest one stack frame per level.
    m_parent = &parent.promise();
    Task& task = *m_parent->m_task;
    Sequence::promise_type& child = m_child.promise();
    child.m_parent = parent;
    child.m_task = &task;
    task.current = m_child;
    task.signal = Signal::Descend;
}

void detail::ChildAwaiter::await_resume() {
    if (m_parent != nullptr && m_parent->m_resumeException) {
        std::rethrow_exception(std::exchange(m_parent->m_resumeException, nullptr));
    }
}

void detail::FinalAwaiter::await_suspend(Sequence::Handle frame) noexcept {
    if (Task* task = frame.promise().m_task) {
        task->signal = Signal::Finished;
    }
}

// ---- Scheduler -----------------------------------------------------------------------------------------------

// Every call that can run user code holds one; records are removed only when the outermost one ends.
class Scheduler::CallScope {
public:
    explicit CallScope(Scheduler& scheduler) : m_scheduler(scheduler) { ++m_scheduler.m_depth; }
    ~CallScope() {
        if (--m_scheduler.m_depth == 0) {
            m_scheduler.removeDead();
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    Scheduler& m_scheduler;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    Clear();
}

void Scheduler::SetClock(const SchedulerClock& now) {
    m_clock = now;
}

detail::Task* Scheduler::find(TaskId id) const {
    // Ids grow with start order and records keep that order, so a binary search finds one.
    auto it = std::lower_bound(m_tasks.begin(), m_tasks.end(), id,
                               [](const std::unique_ptr<Task>& task, TaskId key) { return task->id < key; });
    return it != m_tasks.end() && (*it)->id == id ? it->get() : nullptr;
}

detail::Task& Scheduler::append(SequenceOwner* owner, std::string name) {
    auto task = std::make_unique<Task>();
    task->clock = &m_clock;
    task->id = ++m_lastId;
    task->owner = owner;
    task->name = std::move(name);
    m_tasks.push_back(std::move(task));
    return *m_tasks.back();
}

Scheduler::TaskId Scheduler::Start(SequenceOwner* owner, std::string name, Sequence sequence) {
    Sequence::Handle handle = sequence.release();
    if (!handle) {
        Debug::LogWarning("cannot start an empty sequence" + (name.empty() ? std::string() : " '" + name + "'"));
        return 0;
    }
    CallScope scope(*this);
    Task& task = append(owner, std::move(name));
    task.kind = TaskKind::Sequence;
    task.current = handle;
    handle.promise().m_task = &task;
    drive(task);
    return task.dead ? 0 : task.id;
}

void Scheduler::drive(Task& task) {
    ++task.running;
    for (;;) {
        if (task.stopRequested) {
            break;
        }
        Sequence::Handle frame = task.current;
        task.signal = Signal::None;
        frame.resume();
        const Signal signal = task.signal;
        if (signal == Signal::Finished && !frame.promise().m_parent) {
            if (frame.promise().m_exception) {
                Debug::LogError(label(task) + " ended by an exception: " + describe(frame.promise().m_exception));
            }
            break;
        }
        if (task.stopRequested) {
            break;
        }
        if (signal == Signal::Waiting) {
            --task.running;
            return;
        }
        if (signal == Signal::Descend) {
            continue;
        }
        if (signal == Signal::Finished) {
            // Back to the parent: it rethrows the child's exception, if any, at its co_await.
            Sequence::Handle parent = frame.promise().m_parent;
            parent.promise().m_resumeException = std::exchange(frame.promise().m_exception, nullptr);
            task.current = parent;
            frame.destroy();
            continue;
        }
        Debug::LogError(label(task) + " suspended without a wait of the scheduler; ending it");
        break;
    }
    --task.running;
    destroyChain(task);
}

void Scheduler::destroyChain(Task& task) {
    // Marked over first, so that frame destructors that call back into the scheduler leave this record alone.
    task.dead = true;
    task.stopRequested = true;
    Sequence::Handle frame = std::exchange(task.current, {});
    std::function<bool()> predicate = std::move(task.predicate);
    // Innermost first, in a loop: a recursive teardown of a deep chain would overflow the stack.
    while (frame) {
        Sequence::Handle parent = frame.promise().m_parent;
        frame.destroy();
        frame = parent;
    }
}

void Scheduler::requestStop(Task& task) {
    if (task.dead || task.kind != TaskKind::Sequence) {
        return;
    }
    if (task.running > 0) {
        // The sequence is on the stack: its frames can only go when it next suspends.
        task.stopRequested = true;
        return;
    }
    destroyChain(task);
}

void Scheduler::Stop(TaskId id) {
    CallScope scope(*this);
    if (Task* task = find(id)) {
        requestStop(*task);
    }
}

void Scheduler::Stop(const SequenceOwner* owner, std::string_view name) {
    // Sequences started without a name cannot be stopped by name.
    if (name.empty()) {
        return;
    }
    CallScope scope(*this);
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        Task& task = *m_tasks[i];
        if (task.kind == TaskKind::Sequence && task.owner == owner && task.name == name) {
            requestStop(task);
        }
    }
}

void Scheduler::StopAll(const SequenceOwner* owner) {
    CallScope scope(*this);
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        Task& task = *m_tasks[i];
        if (task.kind == TaskKind::Sequence && task.owner == owner) {
            requestStop(task);
        }
    }
}

void Scheduler::StopWhere(const std::function<bool(const SequenceOwner*)>& matches) {
    if (!matches) {
        return;
    }
    CallScope scope(*this);
    // By index and up to the current size: frame destructors may start sequences that match as well.
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        Task& task = *m_tasks[i];
        if (task.kind != TaskKind::Sequence || !isLive(task)) {
            continue;
        }
        bool involved = task.owner != nullptr && matches(task.owner);
        for (Sequence::Handle frame = task.current; frame && !involved; frame = frame.promise().m_parent) {
            const SequenceOwner* owner = frame.promise().m_owner;
            involved = owner != nullptr && matches(owner);
        }
        if (involved) {
            requestStop(task);
        }
    }
}

bool Scheduler::IsRunning(TaskId id) const {
    const Task* task = find(id);
    return task != nullptr && task->kind == TaskKind::Sequence && isLive(*task);
}

std::size_t Scheduler::Count(const SequenceOwner* owner) const {
    return static_cast<std::size_t>(std::count_if(m_tasks.begin(), m_tasks.end(), [owner](const auto& task) {
        return task->kind == TaskKind::Sequence && task->owner == owner && isLive(*task);
    }));
}

void Scheduler::Invoke(SequenceOwner* owner, std::string name, double delay, std::function<void()> fn) {
    if (!fn) {
        Debug::LogWarning("Invoke without a function" + (name.empty() ? std::string() : " ('" + name + "')"));
        return;
    }
    CallScope scope(*this);
    Task& task = append(owner, std::move(name));
    task.kind = TaskKind::DelayedCall;
    task.call = std::move(fn);
    task.due = m_clock.scaledTime + sanitizedDelay(delay, "Invoke");
}

void Scheduler::InvokeRepeating(SequenceOwner* owner, std::string name, double first, double every,
                                std::function<void()> fn) {
    if (!fn) {
        Debug::LogWarning("InvokeRepeating without a function" +
                          (name.empty() ? std::string() : " ('" + name + "')"));
        return;
    }
    if (!(every > 0)) {
        Debug::LogWarning("InvokeRepeating '" + name + "' with a period of " + std::to_string(every) +
                          " s; calling it once per frame instead");
    }
    CallScope scope(*this);
    Task& task = append(owner, std::move(name));
    task.kind = TaskKind::DelayedCall;
    task.call = std::move(fn);
    task.due = m_clock.scaledTime + sanitizedDelay(first, "InvokeRepeating");
    task.every = every > 0 ? every : 0.0;
    task.repeating = true;
}

bool Scheduler::IsInvoking(const SequenceOwner* owner, std::string_view name) const {
    return std::any_of(m_tasks.begin(), m_tasks.end(), [owner, name](const auto& task) {
        return task->kind == TaskKind::DelayedCall && !task->dead && task->owner == owner &&
               (name.empty() || task->name == name);
    });
}

void Scheduler::CancelInvoke(const SequenceOwner* owner, std::string_view name) {
    CallScope scope(*this);
    for (auto& task : m_tasks) {
        // The function itself goes with the record, later: it may be the one running right now.
        if (task->kind == TaskKind::DelayedCall && task->owner == owner && (name.empty() || task->name == name)) {
            task->dead = true;
        }
    }
}

void Scheduler::ForgetOwner(const SequenceOwner* owner) {
    if (owner == nullptr) {
        return;
    }
    CallScope scope(*this);
    StopWhere([owner](const SequenceOwner* candidate) { return candidate == owner; });
    CancelInvoke(owner);
}

bool Scheduler::isDue(Task& task) {
    if (m_clock.frame <= task.waitFrame) {
        return false;
    }
    switch (task.wait) {
    case WaitKind::NextFrame:
        return true;
    case WaitKind::Scaled:
    case WaitKind::Realtime:
        return timeOn(m_clock, task.wait) >= task.deadline - kTolerance;
    case WaitKind::Until:
        break;
    case WaitKind::None:
        return false;
    }
    if (!task.predicate) {
        return true;
    }
    // Counted as running, so that a predicate that stops its own sequence cannot destroy itself mid-call.
    bool ready = false;
    ++task.running;
    try {
        ready = task.predicate();
    } catch (...) {
        task.current.promise().m_resumeException = std::current_exception();
        ready = true;
    }
    --task.running;
    if (task.stopRequested) {
        destroyChain(task);
        return false;
    }
    return ready;
}

void Scheduler::runDelayedCall(Task& task) {
    const double now = m_clock.scaledTime;
    // A once-per-frame call still stands still while scaled time does.
    const bool due = task.repeating && task.every <= 0 && task.firedOnce ? now > task.firedAt
                                                                          : now >= task.due - kTolerance;
    if (!due) {
        return;
    }
    if (task.repeating) {
        const double next = task.due + task.every;
        task.due = next > now ? next : now + task.every;
        task.firedOnce = true;
        task.firedAt = now;
    } else {
        task.dead = true;
    }
    ++task.running;
    try {
        task.call();
    } catch (...) {
        Debug::LogError(label(task) + " threw: " + describe(std::current_exception()));
    }
    --task.running;
}

void Scheduler::Tick() {
    CallScope scope(*this);
    // Records started during this tick lie beyond `count`: they ran to their first wait already.
    const std::size_t count = m_tasks.size();
    for (std::size_t i = 0; i < count; ++i) {
        Task& task = *m_tasks[i];
        if (!isLive(task) || task.running > 0) {
            continue;
        }
        if (task.kind == TaskKind::DelayedCall) {
            runDelayedCall(task);
            continue;
        }
        if (!isDue(task)) {
            continue;
        }
        task.firedWait = task.wait;
        task.firedDeadline = task.deadline;
        task.firedFrame = m_clock.frame;
        drive(task);
    }
}

void Scheduler::Clear() {
    CallScope scope(*this);
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        Task& task = *m_tasks[i];
        if (task.kind == TaskKind::Sequence) {
            requestStop(task);
        } else {
            task.dead = true;
        }
    }
}

std::size_t Scheduler::TaskCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_tasks.begin(), m_tasks.end(), [](const auto& task) { return isLive(*task); }));
}

void Scheduler::removeDead() {
    // Dead records can hold user functions whose destructors call back in; destroy them outside the list.
    for (;;) {
        std::vector<std::unique_ptr<Task>> dead;
        std::size_t kept = 0;
        for (auto& task : m_tasks) {
            if (task->dead) {
                dead.push_back(std::move(task));
            } else {
                m_tasks[kept++] = std::move(task);
            }
        }
        if (dead.empty()) {
            return;
        }
        m_tasks.resize(kept);
        ++m_depth;
        dead.clear();
        --m_depth;
    }
}

} // namespace tolva
