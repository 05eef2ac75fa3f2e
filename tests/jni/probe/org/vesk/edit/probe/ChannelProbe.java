package org.vesk.edit.probe;

/** Host methods of every shape the JNI channel meets, called by tests/jni/channel. */
public final class ChannelProbe {
  /** The last call of take(), as text. */
  public static String last = "";

  public static void take(Integer i, Float f, Boolean b, String s) {
    last = "take(" + i + ", " + f + ", " + b + ", " + s + ") on " + Thread.currentThread().getName();
  }

  public static boolean lastIs(String expected) {
    return last.equals(expected);
  }

  public static boolean not(Boolean value) {
    return !value;
  }

  public static Boolean boxedTrue() {
    return Boolean.TRUE;
  }

  /** UTF-16 units of the text: a character outside the basic plane counts two. */
  public static int length(String text) {
    return text.length();
  }

  public static Integer boxedNothing() {
    return null;
  }

  public static final class Inner {
    public float yaw = 0.5f;
    public Integer faceID = 7;
  }

  public static class Base {
    public int inherited = 3;
  }

  public static final class Answer extends Base {
    public static int ignoredStatic = 99;
    public float[] points = {1f, 2f, 3f};
    public String text = "caf\u00e9 \uD83D\uDE00";
    public boolean flag = true;
    public Inner inner = new Inner();
    public Inner absent;
    public long unreadLong = 5;
    public int[] unreadInts = {1};
  }

  public static Answer answer() {
    return new Answer();
  }

  public static final class Cycle {
    public Cycle self = this;
  }

  public static Cycle cycle() {
    return new Cycle();
  }

  public static void fail() {
    throw new IllegalStateException("probe failure");
  }

  public void notStatic() {}

  public static double unreadable() {
    return 1.0;
  }

  /** How many live Java threads carry this name. */
  public static int threadsNamed(String name) {
    int count = 0;
    for (Thread thread : Thread.getAllStackTraces().keySet()) {
      if (thread.getName().equals(name)) ++count;
    }
    return count;
  }
}
