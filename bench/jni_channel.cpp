// The cost of one host call through JNI: the canvas report the engine sends every frame
// of an animation ("onCanvasTransformChanged", nine boxed floats), made through the JNI
// channel to a Java method (bench/jni/BenchHost.java) and through the C channel to a C
// callback doing the same sum, in the same run. Reported in ns per call and as the ratio
// JNI / C. Both hosts' sums are compared after timing, so a call that does nothing fails.
#include <benchmark/benchmark.h>

#include <jni.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "support/embedded_jvm.h"
#include "jni/jni_host_channel.h"
#include "platform/host/c_host_channel.h"

namespace {

using Clock = std::chrono::steady_clock;

JNIEnv* Jvm() {
  static JNIEnv* env = vesk::test::StartEmbeddedJvm(VESK_BENCH_JAR);
  return env;
}

// The C host: the same count and sum as BenchHost.
int cCalls = 0;
float cSum = 0;

int SumCall(void*, const char*, const char*, const vesk_host_value* args, size_t count,
            vesk_host_result*) {
  ++cCalls;
  cSum = 0;
  for (size_t i = 0; i < count; ++i) cSum += args[i].as.f;
  return VESK_HOST_OK;
}

double nanoseconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::nano>(b - a).count();
}

void BM_CanvasReport(benchmark::State& state) {
  JNIEnv* env = Jvm();
  if (env == nullptr) {
    state.SkipWithError("no JVM starts in this process");
    return;
  }
  auto jni = vesk::jni::JniHostChannel::Create(
      env, {{{"HostEditCallback", "org.vesk.edit.bench.BenchHost"}}, ""});
  if (!jni) {
    state.SkipWithError("the bench host class is missing");
    return;
  }
  vesk::CHostChannel c(vesk_host_channel{nullptr, &SumCall, nullptr});
  // The benchmark body runs several times; each run counts its own calls.
  jclass host = env->FindClass("org/vesk/edit/bench/BenchHost");
  env->SetStaticIntField(host, env->GetStaticFieldID(host, "calls", "I"), 0);
  cCalls = 0;
  const std::vector<vesk::HostValue> args = {1080.0f, 1920.0f, 1080.0f, 1440.0f, 1400.0f,
                                             1866.67f, 0.0f, 0.0f, 1.2963f};
  float perCall = 0;
  for (const vesk::HostValue& v : args) perCall += std::get<float>(v);

  constexpr int kBatch = 256;
  double jniNs = 0, cNs = 0;
  int64_t calls = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) jni->Call("HostEditCallback", "onCanvasTransformChanged", args);
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) c.Call("HostEditCallback", "onCanvasTransformChanged", args);
    const auto t2 = Clock::now();
    jniNs += nanoseconds(t0, t1);
    cNs += nanoseconds(t1, t2);
    calls += kBatch;
    state.SetIterationTime(nanoseconds(t0, t1) * 1e-9);
  }

  const jint javaCalls = env->GetStaticIntField(host, env->GetStaticFieldID(host, "calls", "I"));
  const float javaSum = env->GetStaticFloatField(host, env->GetStaticFieldID(host, "sum", "F"));
  env->DeleteLocalRef(host);
  const auto near = [&](float sum) { return std::abs(sum - perCall) <= perCall * 1e-5f; };
  if (javaCalls != calls || cCalls != calls || !near(javaSum) || !near(cSum)) {
    state.SkipWithError("a host did not receive every call with its values");
    return;
  }
  state.counters["jni_ns_per_call"] = jniNs / double(calls);
  state.counters["c_ns_per_call"] = cNs / double(calls);
  state.counters["ratio_jni_vs_c"] = jniNs / cNs;
  state.SetItemsProcessed(calls);
}
BENCHMARK(BM_CanvasReport)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
