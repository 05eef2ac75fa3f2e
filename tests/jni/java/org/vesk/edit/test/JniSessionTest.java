package org.vesk.edit.test;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import javax.imageio.ImageIO;
import org.vesk.edit.VeskEngine;

/**
 * One ID-photo session through the Java API, as an Android app plays it: launch, the
 * sample portrait from a file, faces answered by the Java callback from the portrait's
 * landmarks, retouch settings, a PNG save and exit. Every check is made here, on the Java
 * side; exit status 0 when all pass.
 *
 * <p>Arguments: the portrait (512 x 512), its landmark file, a work folder.
 */
public final class JniSessionTest {
  private static final String SCENE = "EditSceneMessageController";
  private static final String RETOUCH = "mopi,0.8|meibai,0.6";

  private final List<String> failures = new ArrayList<>();
  private VeskEngine engine;
  private int frame;

  public static void main(String[] args) throws IOException {
    final JniSessionTest test = new JniSessionTest();
    test.run(Path.of(args[0]), Path.of(args[1]), Path.of(args[2]));
    for (HostEditCallback.Call call : HostEditCallback.calls()) System.out.println("call " + call);
    for (String failure : test.failures) System.out.println("FAILED: " + failure);
    if (!test.failures.isEmpty()) System.exit(1);
    System.out.println("JNI session: all checks passed");
  }

  private void run(Path photo, Path landmarks, Path work) throws IOException {
    Files.createDirectories(work);
    final Landmarks face = Landmarks.read(landmarks);
    HostEditCallback.faces = face.answer();
    // The first canvas report fails in the host; the session must go on regardless.
    HostEditCallback.throwOnce = "onCanvasTransformChanged";
    RenderPlugin.load();

    engine = VeskEngine.create(config(work));

    engine.setScreenSize(1080, 1920);
    check(engine.sendMessage("EditController", "EditEngineLaunch", null), "launch is queued");
    frames(2);
    engine.sendMessage(SCENE, "SetEditSourceTexture", "0,0,0," + photo + ",0,2048");
    frames(8);
    engine.sendMessage(SCENE, "SetRenderingParams", RETOUCH + "###0,FFFFFF,FFFFFF");
    frames(4);
    // A path outside the basic plane checks that texts cross JNI as real UTF-16.
    final Path saved = work.resolve("résultat-\uD83D\uDE00.png");
    Files.deleteIfExists(saved);
    engine.sendMessage(SCENE, "RequestFinalTexture",
        "0#" + saved + "#" + RETOUCH + "###0,FFFFFF,FFFFFF##0");
    // The picture is written on the engine's worker and answered on a later frame.
    for (int i = 0; i < 3000 && first(HostEditCallback.calls(), "onEditImagedSavedSuccess") == null; ++i) {
      frames(1);
      if (i > 3) {
        try {
          Thread.sleep(1);
        } catch (InterruptedException interrupted) {
          Thread.currentThread().interrupt();
        }
      }
    }
    // A tap on the canvas: it moves nothing, but every native method is bound by now.
    engine.touch(0, VeskEngine.TOUCH_BEGAN, 540, 960);
    frames(1);
    engine.touch(0, VeskEngine.TOUCH_ENDED, 540, 960);
    frames(1);
    final VeskEngine.ViewTexture view = engine.viewTexture();
    check(view.id != 0 && view.width == 1080 && view.height == 1920,
        "the view is a 1080 x 1920 texture, got " + view.id + " " + view.width + "x" + view.height);
    check(engine.glObjects() > 0 && engine.glObjects() <= VeskEngine.liveGlObjects(),
        "the engine counts its own GL objects: " + engine.glObjects());
    engine.sendMessage("EditController", "EditEngineExit", null);
    frames(1);
    engine.destroy();
    engine.destroy();  // a second destroy does nothing
    check(engine.glObjects() == 0, "a destroyed engine holds nothing");
    check(VeskEngine.liveGlObjects() == 0,
        "no GL object outlives the engine, " + VeskEngine.liveGlObjects() + " left");

    checkCalls(saved.toString());
    checkSavedPicture(saved, photo, face);
    checkBadInput(work);
  }

  // The app's folders stay inside the work folder.
  private static VeskEngine.Config config(Path work) {
    final VeskEngine.Config config = new VeskEngine.Config();
    config.persistentDataDir = work.resolve("persistent").toString();
    config.temporaryCacheDir = work.resolve("cache").toString();
    config.streamingAssetsDir = work.resolve("streaming").toString();
    config.editCallbackClass = "org.vesk.edit.test.HostEditCallback";
    config.renderPluginLibrary = RenderPlugin.LIBRARY;
    return config;
  }

  private void frames(int count) {
    for (int i = 0; i < count; ++i) {
      try {
        engine.runFrame(++frame / 60.0);
      } catch (Throwable thrown) {
        failures.add("frame " + frame + " let a Java exception through: " + thrown);
      }
    }
  }

  private void checkCalls(String savedPath) {
    final List<HostEditCallback.Call> calls = HostEditCallback.calls();
    final List<String> names = new ArrayList<>();
    for (HostEditCallback.Call call : calls) names.add(call.name);

    final HostEditCallback.Call faces = first(calls, "editUpdateFaceData");
    if (check(faces != null, "the engine asked for faces")) {
      // A half-size copy of the 512 x 512 portrait, as a GL texture.
      checkArgs(faces, Integer.class, Integer.class, Integer.class);
      check((Integer) faces.args[0] > 0 && faces.args[1].equals(256) && faces.args[2].equals(256),
          "faces are asked on a 256 x 256 texture: " + faces);
    }
    final int prepared = names.indexOf("tavoEditComponentPrepared");
    check(prepared > 0 && names.get(prepared - 1).equals("event 10001"),
        "render event 10001 comes right before tavoEditComponentPrepared: " + names);
    check(first(calls, "tavoEditComponentPrepared") == null
            || first(calls, "tavoEditComponentPrepared").args.length == 0,
        "tavoEditComponentPrepared has no arguments");

    // The first canvas report threw in the host; the session went on after it.
    final List<HostEditCallback.Call> canvas = all(calls, "onCanvasTransformChanged");
    check(!canvas.isEmpty() && names.indexOf("onCanvasTransformChanged") < names.size() - 1,
        "calls go on after the canvas report that threw: " + names);
    for (HostEditCallback.Call call : canvas) {
      checkArgs(call, Float.class, Float.class, Float.class, Float.class, Float.class,
          Float.class, Float.class, Float.class, Float.class);
      // The square portrait fits the 1080-wide screen.
      check(call.args[0].equals(1080f) && call.args[1].equals(1920f) && call.args[2].equals(1080f)
              && call.args[3].equals(1080f),
          "the canvas report gives the screen and the fitted canvas: " + call);
    }
    check(names.contains("reportInitRendererComplete"), "the first render is reported");

    final HostEditCallback.Call save = first(calls, "onEditImagedSavedSuccess");
    if (check(save != null, "the save is reported")) {
      checkArgs(save, String.class, Boolean.class);
      check(save.args[0].equals(savedPath) && save.args[1].equals(true),
          "the save reports its path and success: " + save);
    }
  }

  // The retouch reached the saved file: the face changed, it is the whole picture.
  private void checkSavedPicture(Path saved, Path photo, Landmarks face) throws IOException {
    if (!check(Files.exists(saved), "the picture was saved at " + saved)) return;
    final BufferedImage result = ImageIO.read(saved.toFile());
    final BufferedImage original = ImageIO.read(photo.toFile());
    if (!check(result != null && result.getWidth() == 512 && result.getHeight() == 512,
        "the saved picture is a 512 x 512 PNG")) {
      return;
    }
    int inside = 0;
    int changed = 0;
    for (int y = 0; y < 512; ++y) {
      for (int x = 0; x < 512; ++x) {
        if (!face.boxContains((x + 0.5f) / 512f, 1f - (y + 0.5f) / 512f)) continue;
        ++inside;
        if (distance(result.getRGB(x, y), original.getRGB(x, y)) > 6) ++changed;
      }
    }
    System.out.println("face pixels changed: " + changed + " of " + inside);
    check(changed > inside / 4,
        "the retouch changed the face in the saved file: " + changed + " of " + inside + " pixels");
  }

  // Refused input is an exception or a false on the Java side and changes nothing else.
  private void checkBadInput(Path work) {
    final VeskEngine.Config config = config(work);
    config.editCallbackClass = "org.vesk.edit.test.NoSuchCallback";
    boolean refused = false;
    try {
      VeskEngine.create(config).destroy();
    } catch (IllegalStateException expected) {
      refused = true;
    }
    check(refused, "an engine whose callback class is missing is not created");

    config.editCallbackClass = "org.vesk.edit.test.HostEditCallback";
    try (VeskEngine other = VeskEngine.create(config)) {
      check(!other.sendMessage(null, "EditEngineLaunch", null), "a message without object is refused");
      check(other.sendMessage("EditController", "EditEngineLaunch", null), "the engine still works");
      other.runFrame(1.0);
    }
    check(VeskEngine.liveGlObjects() == 0, "the second engine left no GL objects");
  }

  private static int distance(int a, int b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      most = Math.max(most, Math.abs(((a >> shift) & 0xff) - ((b >> shift) & 0xff)));
    }
    return most;
  }

  private void checkArgs(HostEditCallback.Call call, Class<?>... types) {
    boolean ok = call.args.length == types.length;
    for (int i = 0; ok && i < types.length; ++i) ok = types[i].isInstance(call.args[i]);
    check(ok, "argument types of " + call);
  }

  private boolean check(boolean condition, String what) {
    if (!condition) failures.add(what);
    return condition;
  }

  private static HostEditCallback.Call first(List<HostEditCallback.Call> calls, String name) {
    final List<HostEditCallback.Call> matching = all(calls, name);
    return matching.isEmpty() ? null : matching.get(0);
  }

  private static List<HostEditCallback.Call> all(List<HostEditCallback.Call> calls, String name) {
    final List<HostEditCallback.Call> matching = new ArrayList<>();
    for (HostEditCallback.Call call : calls) {
      if (call.name.equals(name)) matching.add(call);
    }
    return matching;
  }
}
