#pragma once

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace vesk {

// Runs `background` on a thread of its own while the calling thread runs `foreground`,
// and returns once both have finished; for two pieces of work that share nothing, such as
// decoding a picture while the GL side makes room for it. Without a thread to spare, both
// run here, one after the other. An exception of either is raised here once both are done.
template <class Background, class Foreground>
void RunBeside(Background&& background, Foreground&& foreground) {
  std::exception_ptr failure;
  std::thread thread;
  try {
    thread = std::thread([&] {
      try {
        background();
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    background();
    foreground();
    return;
  }
  try {
    foreground();
  } catch (...) {
    thread.join();
    throw;
  }
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vesk
