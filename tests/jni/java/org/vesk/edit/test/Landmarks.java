package org.vesk.edit.test;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * A face from the committed landmark file: "size W H", "pose YAW PITCH ROLL", then one
 * "INDEX X Y" line per landmark (normalised, y up); "#" starts a comment.
 */
final class Landmarks {
  final float[] points = new float[212];
  float yaw;
  float pitch;
  float roll;

  static Landmarks read(Path file) throws IOException {
    final Landmarks face = new Landmarks();
    int count = 0;
    for (String line : Files.readAllLines(file)) {
      final String[] words = line.trim().split("\\s+");
      if (words[0].isEmpty() || words[0].startsWith("#") || words[0].equals("size")) continue;
      if (words[0].equals("pose")) {
        face.yaw = Float.parseFloat(words[1]);
        face.pitch = Float.parseFloat(words[2]);
        face.roll = Float.parseFloat(words[3]);
        continue;
      }
      final int index = Integer.parseInt(words[0]);
      face.points[2 * index] = Float.parseFloat(words[1]);
      face.points[2 * index + 1] = Float.parseFloat(words[2]);
      ++count;
    }
    if (count != 106) throw new IOException(file + " holds " + count + " landmarks, not 106");
    return face;
  }

  /** The answer with this one face; face2 and face3 stay absent. */
  FaceAnswer answer() {
    final FaceAnswer answer = new FaceAnswer();
    answer.pointsPtr = points.clone();
    answer.face1 = new FaceAnswer.Face();
    answer.face1.yaw = yaw;
    answer.face1.pitch = pitch;
    answer.face1.roll = roll;
    answer.face1.faceID = 1;
    answer.faceCount = 1;
    return answer;
  }

  /** Whether (x, y), normalised and y up, lies inside the box of the face contour (0-32). */
  boolean boxContains(float x, float y) {
    float left = 1, right = 0, bottom = 1, top = 0;
    for (int i = 0; i <= 32; ++i) {
      left = Math.min(left, points[2 * i]);
      right = Math.max(right, points[2 * i]);
      bottom = Math.min(bottom, points[2 * i + 1]);
      top = Math.max(top, points[2 * i + 1]);
    }
    return x >= left && x <= right && y >= bottom && y <= top;
  }
}
