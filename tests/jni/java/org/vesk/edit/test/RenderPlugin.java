package org.vesk.edit.test;

/** The Java side of the test's rendering plug-in library: events join the call record. */
public final class RenderPlugin {
  public static final String LIBRARY = "vesk_test_render_plugin";

  static {
    System.loadLibrary(LIBRARY);
  }

  private RenderPlugin() {}

  /** Loads the library (once), so the engine finds it already in the process. */
  public static void load() {}

  static void onRenderEvent(int eventId) {
    HostEditCallback.record("event " + eventId);
  }
}
