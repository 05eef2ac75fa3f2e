/*
 * Implements the suspend, resume and cleanup steps of the coroutine type and its awaitables. A
 * co_await on a child links it to its parent, and the child's end transfers control back along
 * that link, carrying any failure. Frame, time and handle waits instead register the coroutine
 * with the current scheduler, and a promise destroyed while registered removes itself from there.
 */
#include "platform/runtime/task.h"

#include <string>

#include "platform/log/log.h"
#include "platform/runtime/task_scheduler.h"

namespace vesk {
namespace detail {

std::string DescribeFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace detail

namespace {

TaskScheduler* SchedulerFor(const char* what) {
  TaskScheduler* scheduler = TaskScheduler::Current();
  if (!scheduler) {
    log::error(std::string("A task waits for ") + what +
               " outside a running engine; it will never resume");
  }
  return scheduler;
}

}  // namespace

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    // The old frame goes to a temporary whose destructor reports and destroys it, after handle_
    // already holds the new one.
    Task dropped(std::exchange(handle_, std::exchange(other.handle_, {})));
  }
  return *this;
}

Task::~Task() {
  if (!handle_) return;
  promise_type& promise = handle_.promise();
  if (handle_.done() && promise.failure && !promise.failureReported) {
    log::error("A task that was never started failed: " + detail::DescribeFailure(promise.failure));
  }
  handle_.destroy();
}

void Task::Awaiter::await_suspend(Handle parent) noexcept {
  child.promise().parent = &parent.promise();
}

void Task::Awaiter::await_resume() const {
  if (!child) return;
  promise_type& promise = child.promise();
  if (promise.failure) {
    // Marked before the rethrow, so the child's destructor does not log a failure the parent now
    // carries.
    promise.failureReported = true;
    std::rethrow_exception(promise.failure);
  }
}

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(Handle self) noexcept {
  promise_type& promise = self.promise();
  // An awaited task hands control straight back to the task waiting for it.
  if (promise.parent) return Handle::from_promise(*promise.parent);
  // Only the id is queued here: this frame is still suspending, so the scheduler destroys it
  // later. A task finishing before Start has no owner, and Start finds it done.
  if (promise.owner) promise.owner->OnRootFinished(promise.id);
  return std::noop_coroutine();
}

Task::promise_type::~promise_type() {
  if (waitingIn) waitingIn->Forget(*this);
}

Task::promise_type& Task::promise_type::root() noexcept {
  promise_type* p = this;
  while (p->parent) p = p->parent;
  return *p;
}

bool TaskHandle::Awaiter::await_ready() const noexcept {
  TaskScheduler* scheduler = TaskScheduler::Current();
  return !scheduler || !scheduler->IsRunning({id});
}

bool TaskHandle::Awaiter::await_suspend(Task::Handle waiter) noexcept {
  TaskScheduler* scheduler = TaskScheduler::Current();
  // False resumes the waiter at once, for instance when it would wait for its own chain.
  return scheduler && scheduler->WaitForTask(waiter, id);
}

void WaitForEndOfFrame::await_suspend(Task::Handle waiter) noexcept {
  if (TaskScheduler* scheduler = SchedulerFor("the end of the frame")) {
    scheduler->WaitEndOfFrame(waiter);
  }
}

void WaitForNextFrame::await_suspend(Task::Handle waiter) noexcept {
  if (TaskScheduler* scheduler = SchedulerFor("the next frame")) scheduler->WaitNextFrame(waiter, 0);
}

void WaitForSeconds::await_suspend(Task::Handle waiter) noexcept {
  if (TaskScheduler* scheduler = SchedulerFor("some seconds")) {
    scheduler->WaitNextFrame(waiter, seconds);
  }
}

}  // namespace vesk
