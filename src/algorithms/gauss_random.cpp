/*
 * Draws uniform and normally distributed numbers, and evaluates a log-normal density. Each draw
 * goes through uniform(), which asks the object's own source if it has one and otherwise a
 * generator shared by the whole process. Objects without a source therefore advance one common
 * sequence, and repeatable results need SeedShared before the first draw.
 */
#include "algorithms/gauss_random.h"

#include <chrono>
#include <cmath>
#include <random>

#include "platform/log/log.h"

namespace VeskEditEngine::Common::Noise {
namespace {

// Built on first use and seeded from the clock in milliseconds, cut to 32 bits.
std::mt19937& sharedGenerator() {
  static std::mt19937 generator(static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count()));
  return generator;
}

// A working source never gets near this; it only stops a broken injected one from hanging.
constexpr int kMaxPolarRejections = 1000;

}  // namespace

void GaussRandom::SeedShared(uint32_t seed) { sharedGenerator().seed(seed); }

double GaussRandom::SharedUniform() {
  // 53 random bits: exactly representable and strictly below 1.
  auto& g = sharedGenerator();
  // Two 32-bit outputs make 64 bits; dropping 11 leaves 53, the precision of a double.
  const uint64_t bits = (uint64_t{g()} << 32 | g()) >> 11;
  return static_cast<double>(bits) * 0x1.0p-53;
}

double GaussRandom::uniform() {
  const double u = source_ ? source_() : SharedUniform();
  return u >= 0.0 && u < 1.0 ? u : 0.0;  // keep a misbehaving source inside the contract
}

double GaussRandom::randomNormalDistribution() {
  for (int attempt = 0; attempt < kMaxPolarRejections; ++attempt) {
    const double u = 2 * uniform() - 1;
    const double v = 2 * uniform() - 1;
    const double s = u * u + v * v;
    // Zero would make the logarithm infinite, and s above 1 would put a negative number under the
    // root. About 79% of points pass.
    if (s == 0 || s >= 1) continue;
    return u * std::sqrt(-2 * std::log(s) / s);
  }
  // A source stuck at 0 gives u = v = -1 and s = 2 on each try and ends up here.
  vesk::log::error("GaussRandom: the uniform source never gave a point inside the unit circle; returning 0");
  return 0;
}

double GaussRandom::getNumberInNormalDistribution(double mean, double std_dev) {
  return mean + std_dev * randomNormalDistribution();
}

double GaussRandom::Random_Normal(double miu, double sigma, double min, double max) {
  const double mid = min + (max - min) * 0.5;
  // The range spans three deviations each side of its middle, so about 99.7% of results fall
  // inside. Nothing is clamped.
  return mid + ((max - mid) / 3) * randomNormalDistribution();
}

double GaussRandom::AverageRandom(double min, double max) { return min + (max - min) * uniform(); }

double GaussRandom::Normal(double x, double miu, double sigma) {
  constexpr double kSqrtTwoPi = 2.5066282746310002;
  const double d = std::log(x) - miu;
  return 1 / (x * kSqrtTwoPi * sigma) * std::exp(-(d * d) / (2 * sigma * sigma));
}

}  // namespace VeskEditEngine::Common::Noise
