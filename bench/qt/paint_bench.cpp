// Painting a 100,000-sample flick with FlickDraw on the Qt backend's device
// context, against one QPainter::drawPolyline of the same points on the
// same image; prints the ratio of the two, measured in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "flick/flick.h"
#include "platform/qt/qtbackend.h"
#include "view/flickgraph.h"

namespace {

constexpr int kSamples = 100000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

std::int32_t g_clock = 0;
std::int32_t BenchClock() { return g_clock; }

// A long flick that stays mostly inside the image: the clock advances one
// millisecond every 128 samples, the total climbs and falls in a sawtooth.
void RecordFlick() {
  FlickSetClock(&BenchClock);
  for (int i = 0; i < kSamples; ++i) {
    g_clock = i / 128;
    FlickOnWheel(static_cast<std::int16_t>((i / 300) % 2 == 0 ? 120 : -120));
  }
}

QImage& Surface() {
  static QImage image(kWidth, kHeight, QImage::Format_RGB32);
  return image;
}

void BM_FlickDraw(benchmark::State& state) {
  const RECT client{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    Surface().fill(Qt::white);
    QPainter painter(&Surface());
    const HDC hdc = QtCreateDC(&painter, QApplication::font(), Surface().rect());
    {
      CDeviceDC dc(hdc);
      FlickDraw(dc, client);
    }  // the last lines are drawn as the DC ends
    QtDeleteDC(hdc);
  }
}
BENCHMARK(BM_FlickDraw)->Unit(benchmark::kMillisecond);

void BM_DrawPolyline(benchmark::State& state) {
  QPolygon points;
  points.reserve(kSamples + 1);
  points << QPoint(kFlickOrigin, kFlickOrigin);
  for (std::size_t i = 0; i < FlickSampleCount(); ++i) {
    const CPoint p = FlickPointAt(i);
    points << QPoint(p.x, p.y);
  }
  for (auto _ : state) {
    Surface().fill(Qt::white);
    QPainter painter(&Surface());
    painter.setPen(QPen(Qt::black, 0));
    painter.drawPolyline(points);
  }
}
BENCHMARK(BM_DrawPolyline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RecordFlick();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double paint = reporter.perIteration["BM_FlickDraw"];
  const double polyline = reporter.perIteration["BM_DrawPolyline"];
  if (paint > 0 && polyline > 0) {
    std::printf("ratio paint/drawPolyline = %.2f (target <= 2)\n", paint / polyline);
  }
  benchmark::Shutdown();
  return 0;
}
