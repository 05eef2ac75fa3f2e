package org.vesk.edit;

/**
 * The edit engine for a Java app: a thin wrapper over the engine's C API.
 *
 * <p>Threading: every method but {@link #sendMessage} must be called on the thread that owns
 * the engine's GL context (the app's render thread); {@code sendMessage} may be called from
 * any thread, and the message runs on the render thread at the start of the next frame.
 *
 * <p>The engine calls back into the app through static methods of the classes named in
 * {@link Config}: each argument arrives boxed ({@code Integer}, {@code Float},
 * {@code Boolean}) or as a {@code String}, so a callback is declared as, for example,
 * {@code public static void reportMagnifierTexture(Integer textureId, Integer width, Integer
 * height)}. Callbacks run on the render thread, inside {@link #runFrame}, with the engine's
 * GL context current; they may post messages but must not run frames or destroy the engine.
 * An exception thrown by a callback is logged and makes that engine operation stop; it
 * never reaches the caller of {@code runFrame}.
 */
public final class VeskEngine implements AutoCloseable {
  static {
    System.loadLibrary("vesk_edit_engine");
  }

  /** How the engine runs. Fields left null take the defaults. */
  public static final class Config {
    /** Use the EGL context current on the creating thread (Android); false: an own one. */
    public boolean adoptCurrentContext;
    /** Run without a host: calls a host would answer are skipped. */
    public boolean desktopEditor;
    public String persistentDataDir;
    public String temporaryCacheDir;
    public String streamingAssetsDir;
    /** Development: read built-in resources from this folder first. */
    public String resourceOverrideDir;
    /** Decoded pictures above this many pixels are refused; 0: the default budget. */
    public long maxImagePixels;
    /** Fully qualified name of the app's edit callback class, e.g. "com.example.HostEditCallback". */
    public String editCallbackClass;
    /** Fully qualified name of the app's general callback class; may stay null. */
    public String methodCallbackClass;
    /** The app's native library that exports "GetRenderEventFunc" for render events. */
    public String renderPluginLibrary = "tavo-interface";
  }

  /** A GL texture of the engine's context and its size; id 0 when there is none. */
  public static final class ViewTexture {
    public final int id;
    public final int width;
    public final int height;

    ViewTexture(int id, int width, int height) {
      this.id = id;
      this.width = width;
      this.height = height;
    }
  }

  /** Touch phases. */
  public static final int TOUCH_BEGAN = 0;
  public static final int TOUCH_MOVED = 1;
  public static final int TOUCH_STATIONARY = 2;
  public static final int TOUCH_ENDED = 3;
  public static final int TOUCH_CANCELLED = 4;

  private long handle;

  private VeskEngine(long handle) {
    this.handle = handle;
  }

  /**
   * Creates an engine; the callback classes are found now, on this thread, so call it from
   * a thread that sees the app's classes.
   *
   * @throws IllegalStateException when the engine cannot start (no GL context, a callback
   *     class not found); the engine's log says why
   */
  public static VeskEngine create(Config config) {
    final long handle = nativeCreate(config.adoptCurrentContext, config.desktopEditor,
        config.persistentDataDir, config.temporaryCacheDir, config.streamingAssetsDir,
        config.resourceOverrideDir, config.maxImagePixels, config.editCallbackClass,
        config.methodCallbackClass, config.renderPluginLibrary);
    if (handle == 0) throw new IllegalStateException("the vesk engine could not be created; see its log");
    return new VeskEngine(handle);
  }

  /**
   * Posts a message: a public method of a named engine object ("EditController",
   * "EditSceneMessageController") with one text argument, or none when {@code argument}
   * is null. Returns whether it was queued. Any thread.
   */
  public boolean sendMessage(String object, String method, String argument) {
    return nativeSendMessage(handle, object, method, argument);
  }

  /** Runs one frame at this monotonic time in seconds. */
  public void runFrame(double unscaledTime) {
    nativeRunFrame(handle, unscaledTime);
  }

  public void setScreenSize(int width, int height) {
    nativeSetScreenSize(handle, width, height);
  }

  /** One touch in screen pixels, origin bottom-left; applied at the next frame. */
  public void touch(int fingerId, int phase, float x, float y) {
    nativeTouch(handle, fingerId, phase, x, y);
  }

  /** The on-screen view the app shows. */
  public ViewTexture viewTexture() {
    final int[] size = new int[2];
    final int id = nativeViewTexture(handle, size);
    return new ViewTexture(id, size[0], size[1]);
  }

  /** The GL objects this engine holds; 0 once destroyed. */
  public long glObjects() {
    return nativeGlObjects(handle);
  }

  /** The GL objects all engines of this process hold; 0 once every engine is destroyed. */
  public static long liveGlObjects() {
    return nativeLiveGlObjects();
  }

  /** Releases every GL object and file the engine holds. Later calls do nothing. */
  public void destroy() {
    final long released = handle;
    handle = 0;
    nativeDestroy(released);
  }

  @Override
  public void close() {
    destroy();
  }

  private static native long nativeCreate(boolean adoptCurrentContext, boolean desktopEditor,
      String persistentDataDir, String temporaryCacheDir, String streamingAssetsDir,
      String resourceOverrideDir, long maxImagePixels, String editCallbackClass,
      String methodCallbackClass, String renderPluginLibrary);
  private static native void nativeDestroy(long engine);
  private static native boolean nativeSendMessage(long engine, String object, String method,
      String argument);
  private static native void nativeRunFrame(long engine, double unscaledTime);
  private static native void nativeSetScreenSize(long engine, int width, int height);
  private static native void nativeTouch(long engine, int fingerId, int phase, float x, float y);
  private static native int nativeViewTexture(long engine, int[] size);
  private static native long nativeGlObjects(long engine);
  private static native long nativeLiveGlObjects();
}
