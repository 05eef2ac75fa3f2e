#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <numbers>
#include <vector>

#include "algorithms/gauss_random.h"
#include "algorithms/noise_maker.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Common::Noise {
namespace {

// Plays back a fixed list of uniform values, then fails the test if asked for more.
GaussRandom scripted(std::vector<double> values) {
  auto queue = std::make_shared<std::deque<double>>(values.begin(), values.end());
  return GaussRandom([queue] {
    if (queue->empty()) {
      ADD_FAILURE() << "uniform source exhausted";
      return 0.25;
    }
    const double v = queue->front();
    queue->pop_front();
    return v;
  });
}

double polar(double u, double v) {
  const double s = u * u + v * v;
  return u * std::sqrt(-2 * std::log(s) / s);
}

TEST(GaussRandom, PolarMethodRejectsOutsideTheCircleAndUsesTheFirstDraw) {
  // (0.5, 0.5) maps to s = 0 and (0.95, 0.95) to s >= 1: both are redrawn. Then u = 0.5,
  // v = 0.25 (u from the first uniform of the pair).
  GaussRandom random = scripted({0.5, 0.5, 0.95, 0.95, 0.75, 0.625});
  EXPECT_DOUBLE_EQ(random.randomNormalDistribution(), polar(0.5, 0.25));
}

TEST(GaussRandom, DerivedDraws) {
  const double z = polar(0.5, 0.25);
  struct Case {
    const char* name;
    double (*draw)(GaussRandom&);
    double expected;
  };
  const Case cases[] = {
      {"getNumberInNormalDistribution", [](GaussRandom& r) { return r.getNumberInNormalDistribution(10, 2); },
       10 + 2 * z},
      {"Random_Normal", [](GaussRandom& r) { return r.Random_Normal(99, 99, 10, 20); }, 15 + (5.0 / 3) * z},
  };
  for (const auto& c : cases) {
    GaussRandom random = scripted({0.75, 0.625});
    EXPECT_DOUBLE_EQ(c.draw(random), c.expected) << c.name;
  }
  GaussRandom uniform = scripted({0.25, 0.75});
  EXPECT_DOUBLE_EQ(uniform.AverageRandom(2, 4), 2.5);
  EXPECT_DOUBLE_EQ(uniform.Random_Average(-1, 1), 0.5);
}

TEST(GaussRandom, LogNormalDensity) {
  EXPECT_DOUBLE_EQ(GaussRandom::Normal(1, 0, 1), 1 / 2.5066282746310002);
  const double e = std::numbers::e;
  EXPECT_DOUBLE_EQ(GaussRandom::Normal(e, 1, 0.5), 1 / (e * 2.5066282746310002 * 0.5));
  EXPECT_NEAR(GaussRandom::Normal(e * e, 1, 1), std::exp(-0.5) / (e * e * 2.5066282746310002), 1e-15);
}

TEST(GaussRandom, SharedGeneratorIsSeedableAndNormal) {
  GaussRandom::SeedShared(1234);
  GaussRandom first;
  std::vector<double> a;
  for (int i = 0; i < 5; ++i) a.push_back(first.randomNormalDistribution());
  GaussRandom::SeedShared(1234);
  GaussRandom second;  // every instance draws from the one shared generator
  for (int i = 0; i < 5; ++i) EXPECT_EQ(second.randomNormalDistribution(), a[i]);

  GaussRandom::SeedShared(99);
  double sum = 0, squares = 0;
  const int n = 40000;
  for (int i = 0; i < n; ++i) {
    const double u = GaussRandom::SharedUniform();
    ASSERT_TRUE(u >= 0 && u < 1);
    const double z = second.randomNormalDistribution();
    sum += z;
    squares += z * z;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 0, 0.03);
  EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 1, 0.03);
}

TEST(GaussRandom, BrokenSourceDoesNotHang) {
  vesk::test::LogCapture log;
  GaussRandom stuck([] { return 0.5; });  // always the centre: s = 0 forever
  EXPECT_EQ(stuck.randomNormalDistribution(), 0);
  EXPECT_TRUE(log.contains("GaussRandom"));
}

// Exposes the protected rule and replaces the draws with a script when one is given.
class TestNoiseMaker : public NoiseMaker {
 public:
  using NoiseMaker::isNeighbourSame;
  using NoiseMaker::NoiseMaker;

  std::deque<int> script;
  std::vector<int> draws;  // every value drawn, in order

 protected:
  int RandomValue(_Distribute_Type eType, float fAmout) override {
    int v;
    if (!script.empty()) {
      v = script.front();
      script.pop_front();
    } else {
      v = NoiseMaker::RandomValue(eType, fAmout);
    }
    draws.push_back(v);
    return v;
  }
};

TEST(NoiseMaker, NeighbourRuleLooksOnlyAtEarlierNeighbours) {
  TestNoiseMaker maker;
  // 3 x 3, row by row:   0 100 200
  //                     50 150 250
  //                     30 130 230
  const uint8_t reds[9] = {0, 100, 200, 50, 150, 250, 30, 130, 230};
  maker.mNoiseData.resize(9);
  for (int i = 0; i < 9; ++i) maker.mNoiseData[i].r = reds[i];
  struct Case {
    int index, value;
    bool same;
  };
  const Case cases[] = {
      {0, 0, false},    // no neighbours at all
      {4, 19, true},    // up-left within 19
      {4, 20, false},   // 20 apart is different
      {4, 69, true},    // left
      {4, 119, true},   // up
      {4, 181, true},   // up-right
      {4, 150, false},  // its own stored value does not count
      {4, 240, false},  // right (250) and the row below are not generated yet
      {2, 100, true},   // first row: only the left neighbour
      {2, 200, false},
      {3, 5, true},     // first column: up and up-right only
      {3, 95, true},
      {3, 200, false},  // the previous row's last pixel is not a left neighbour
      {5, 160, true},   // last column
      {5, 50, false},   // no up-right: that would wrap to the next row's first pixel
      {6, 250, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(maker.isNeighbourSame(c.index, 3, 3, c.value), c.same) << c.index << " / " << c.value;
  EXPECT_FALSE(maker.isNeighbourSame(100, 3, 3, 10));
  EXPECT_FALSE(maker.isNeighbourSame(4, 0, 3, 10));
}

TEST(NoiseMaker, MonochromeFramesRedrawUntilNeighboursDiffer) {
  TestNoiseMaker maker;
  // 2 x 2: pixel 0 takes the first draw; pixel 1 rejects 110 (left 100); pixel 2 rejects
  // 105 (up 100) and 125 (up-right 130); pixel 3 rejects 140 (left 150) and 112 (up-left
  // 100) and takes 60.
  maker.script = {100, 110, 130, 105, 125, 150, 140, 112, 60};
  const std::vector<vesk::Color32> frame =
      maker.MakeNoiseFrameRGBA(2, 2, _Distribute_Type::GAUSS_DISTRIBUTE, true);
  const std::vector<vesk::Color32> expected = {
      {100, 100, 100, 255}, {130, 130, 130, 255}, {150, 150, 150, 255}, {60, 60, 60, 255}};
  EXPECT_EQ(frame, expected);
  EXPECT_EQ(maker.mNoiseData, frame);
  EXPECT_TRUE(maker.script.empty());
}

TEST(NoiseMaker, MonochromeFrameHoldsTheRuleEverywhere) {
  GaussRandom::SeedShared(7);
  TestNoiseMaker maker;
  const int w = 40, h = 30;
  const std::vector<vesk::Color32> frame = maker.MakeNoiseFrameRGBA(w, h, _Distribute_Type::GAUSS_DISTRIBUTE, true);
  ASSERT_EQ(frame.size(), size_t(w * h));
  // Replay: the last draw of each pixel is the accepted one; earlier ones were rejected.
  size_t draw = 0;
  for (int index = 0; index < w * h; ++index) {
    int accepted = 0;
    while (true) {
      ASSERT_LT(draw, maker.draws.size());
      const int v = maker.draws[draw++];
      const int row = index / w, col = index % w;
      bool clash = false;
      for (auto [dr, dc] : {std::pair{-1, -1}, {0, -1}, {-1, 0}, {-1, 1}}) {
        const int r = row + dr, c = col + dc;
        if (r >= 0 && c >= 0 && c < w && std::abs(int{frame[r * w + c].r} - v) < 20) clash = true;
      }
      if (!clash) {
        accepted = v;
        break;
      }
    }
    const vesk::Color32 p = frame[index];
    EXPECT_EQ(p.r, static_cast<uint8_t>(accepted & 0xFF)) << index;  // low 8 bits
    EXPECT_TRUE(p.g == p.r && p.b == p.r && p.a == 255) << index;
  }
  EXPECT_EQ(draw, maker.draws.size());
}

TEST(NoiseMaker, ColourFramesTakeThreeDrawsPerPixelAndWrap) {
  TestNoiseMaker maker;
  maker.script = {1, 2, 3, 300, -1, 256};
  const auto frame = maker.MakeNoiseFrameRGBA(2, 1, _Distribute_Type::UNIFORM_DISTRIBUTE, false);
  EXPECT_EQ(frame, (std::vector<vesk::Color32>{{1, 2, 3, 255}, {44, 255, 0, 255}}));
}

TEST(NoiseMaker, RandomValueCentresOnAHundred) {
  GaussRandom::SeedShared(3);
  TestNoiseMaker maker;
  const auto frame = maker.MakeNoiseFrameRGBA(64, 64, _Distribute_Type::GAUSS_DISTRIBUTE, false);
  double sum = 0, squares = 0;
  for (int v : maker.draws) {
    sum += v;
    squares += double(v) * v;
  }
  const double n = double(maker.draws.size());
  EXPECT_EQ(n, 64 * 64 * 3);
  EXPECT_NEAR(sum / n, 99.5, 1.5);  // truncation toward zero lowers the mean by about half
  EXPECT_NEAR(std::sqrt(squares / n - (sum / n) * (sum / n)), 33.3, 1.5);
}

TEST(NoiseMaker, EmptyAndAbsurdSizes) {
  TestNoiseMaker maker;
  maker.MakeNoiseFrameRGBA(4, 4, _Distribute_Type::GAUSS_DISTRIBUTE, true);
  const std::vector<vesk::Color32> kept = maker.mNoiseData;
  {
    vesk::test::LogCapture log;
    EXPECT_TRUE(maker.MakeNoiseFrameRGBA(100000, 100000, _Distribute_Type::GAUSS_DISTRIBUTE, true).empty());
    EXPECT_TRUE(maker.MakeNoiseFrameRGBA(16384, 16384, _Distribute_Type::GAUSS_DISTRIBUTE, true).empty());
    EXPECT_EQ(log.count("NoiseMaker"), 2u);
    EXPECT_EQ(maker.mNoiseData, kept);  // a refused size changes nothing
  }
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 5}}) {
    EXPECT_TRUE(maker.MakeNoiseFrameRGBA(w, h, _Distribute_Type::GAUSS_DISTRIBUTE, true).empty());
    EXPECT_TRUE(maker.mNoiseData.empty());
  }
}

}  // namespace
}  // namespace VeskEditEngine::Common::Noise
