#pragma once

#include <cstdint>
#include <functional>

namespace VeskEditEngine::Common::Noise {

enum class _Distribute_Type : int32_t { UNIFORM_DISTRIBUTE = 0, GAUSS_DISTRIBUTE = 1 };

// Normal and uniform draws. Every draw takes uniform doubles in [0, 1) from one source:
// by default the generator shared by all instances (seeded from the clock once, reseedable
// for tests), or a source given at construction.
class GaussRandom {
 public:
  using UniformSource = std::function<double()>;

  double MIN = 0;
  double MAX = 1;
  double mSigma = 1.0;

  GaussRandom() = default;
  explicit GaussRandom(UniformSource source) : source_(std::move(source)) {}

  // Reseeds the shared generator, for reproducible runs.
  static void SeedShared(uint32_t seed);
  // One uniform double in [0, 1) from the shared generator.
  static double SharedUniform();

  // Standard normal value by the Marsaglia polar method (the second value of the pair is
  // not kept).
  double randomNormalDistribution();
  double getNumberInNormalDistribution(double mean, double std_dev);
  // Normal around the middle of [min, max] with a third of the half range as deviation;
  // not clamped. `miu` and `sigma` are not used.
  double Random_Normal(double miu, double sigma, double min, double max);
  double AverageRandom(double min, double max);
  double Random_Average(double min, double max) { return AverageRandom(min, max); }
  // Log-normal density at x.
  static double Normal(double x, double miu, double sigma);

 private:
  double uniform();

  UniformSource source_;
};

}  // namespace VeskEditEngine::Common::Noise
