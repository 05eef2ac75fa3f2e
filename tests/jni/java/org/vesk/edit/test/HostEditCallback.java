package org.vesk.edit.test;

import java.util.ArrayList;
import java.util.List;

/**
 * The test app's edit callback class: every method the engine may call, with boxed
 * parameters, each recording its call (and the render plug-in its events) in one list.
 */
public final class HostEditCallback {
  /** One call as it arrived: the method's name and its arguments, boxed. */
  public static final class Call {
    public final String name;
    public final Object[] args;

    Call(String name, Object[] args) {
      this.name = name;
      this.args = args;
    }

    @Override
    public String toString() {
      final StringBuilder text = new StringBuilder(name).append('(');
      for (int i = 0; i < args.length; ++i) {
        if (i > 0) text.append(", ");
        text.append(args[i].getClass().getSimpleName()).append(' ').append(args[i]);
      }
      return text.append(')').toString();
    }
  }

  /** What editUpdateFaceData answers. */
  public static FaceAnswer faces;
  /** The method that throws on its first call; null: none. */
  public static String throwOnce;

  private static final List<Call> calls = new ArrayList<>();

  private HostEditCallback() {}

  public static synchronized List<Call> calls() {
    return new ArrayList<>(calls);
  }

  static synchronized void record(String name, Object... args) {
    calls.add(new Call(name, args));
    if (name.equals(throwOnce)) {
      throwOnce = null;
      throw new IllegalStateException("the test host refuses " + name + " once");
    }
  }

  public static void onHistorySavedSuccess(String path, Boolean success) {
    record("onHistorySavedSuccess", path, success);
  }

  public static void reportMagnifierRenderer() {
    record("reportMagnifierRenderer");
  }

  public static void reportMagnifierTexture(Integer textureId, Integer width, Integer height) {
    record("reportMagnifierTexture", textureId, width, height);
  }

  public static void tavoEditComponentPrepared() {
    record("tavoEditComponentPrepared");
  }

  public static void reportInitRendererComplete() {
    record("reportInitRendererComplete");
  }

  public static FaceAnswer editUpdateFaceData(Integer tid, Integer width, Integer height) {
    record("editUpdateFaceData", tid, width, height);
    return faces;
  }

  public static void onCanvasTransformChanged(Float screenWidth, Float screenHeight,
      Float origCanvasWidth, Float origCanvasHeight, Float newCanvasWidth, Float newCanvasHeight,
      Float canvasOffsetX, Float canvasOffsetY, Float canvaScale) {
    record("onCanvasTransformChanged", screenWidth, screenHeight, origCanvasWidth,
        origCanvasHeight, newCanvasWidth, newCanvasHeight, canvasOffsetX, canvasOffsetY,
        canvaScale);
  }

  public static void reportTavoStepManagerState(Boolean previousEnable, Boolean nextEnable) {
    record("reportTavoStepManagerState", previousEnable, nextEnable);
  }

  public static void onEditCurrentTextureUpdate(Integer textureId, Integer width, Integer height) {
    record("onEditCurrentTextureUpdate", textureId, width, height);
  }

  public static void onEditImagedSavedSuccess(String path, Boolean success) {
    record("onEditImagedSavedSuccess", path, success);
  }
}
