package org.vesk.edit.bench;

/** The host side of bench_jni_channel: the per-frame canvas report, summing its values. */
public final class BenchHost {
  public static int calls;
  public static float sum;  // of the last call

  private BenchHost() {}

  public static void onCanvasTransformChanged(Float screenWidth, Float screenHeight,
      Float origCanvasWidth, Float origCanvasHeight, Float newCanvasWidth, Float newCanvasHeight,
      Float canvasOffsetX, Float canvasOffsetY, Float canvaScale) {
    ++calls;
    sum = screenWidth + screenHeight + origCanvasWidth + origCanvasHeight + newCanvasWidth
        + newCanvasHeight + canvasOffsetX + canvasOffsetY + canvaScale;
  }
}
