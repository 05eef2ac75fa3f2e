package org.vesk.edit.test;

/** What a phone host returns from editUpdateFaceData: landmarks of all faces, head poses. */
public final class FaceAnswer {
  /** A detected face's pose and id. */
  public static final class Face {
    public float yaw;
    public float pitch;
    public float roll;
    public int faceID;
  }

  /** 106 (x, y) pairs per face, normalised 0..1 along the detection picture, y up. */
  public float[] pointsPtr;
  public Face face1;
  public Face face2;
  public Face face3;
  public int faceCount;
}
