// Waits until a foreign image has loaded, so that its size and pixels can be taken.
package com.tarvex;

import java.awt.Component;
import java.awt.Image;
import java.awt.MediaTracker;

public final class ImageWaiter extends Component {
    private static final long serialVersionUID = 1L;
    /** Polls of the height after the tracker, and the pause between them. */
    private static final int HEIGHT_POLLS = 20;
    private static final long HEIGHT_POLL_MS = 200;
    /** Longest wait for the tracker: an image source that never ends cannot hold a thread. */
    private static final long TRACKER_WAIT_MS = 30000;

    // A lightweight component: the tracker needs one, and it works without a display.
    private static final ImageWaiter INSTANCE = new ImageWaiter();

    private ImageWaiter() {}

    /** False when the waiting thread was interrupted, otherwise true. */
    public static boolean waitFor(Image image) {
        MediaTracker tracker = new MediaTracker(INSTANCE);
        tracker.addImage(image, 0);
        try {
            tracker.waitForID(0, TRACKER_WAIT_MS);
            for (int i = 0; i < HEIGHT_POLLS && image.getHeight(null) == -1; ++i) Thread.sleep(HEIGHT_POLL_MS);
        } catch (InterruptedException e) {
            return false;
        } finally {
            tracker.removeImage(image);
        }
        return true;
    }
}
